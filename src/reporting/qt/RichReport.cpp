#include "reporting/qt/RichReport.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

// The device every report document is laid out for: 1440 dots per inch, so that one layout
// unit is one twip. The layout then is the same on the screen, the printer and in the RTF.
QPaintDevice* twipsDevice() {
    static QImage* device = [] {
        auto* image = new QImage(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(1440 / 0.0254);
        image->setDotsPerMeterX(dotsPerMeter);
        image->setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// How much Qt widens the tab positions and picture sizes of a document laid out on
// TwipsDevice (the device's resolution over the screen's): measured once, from where a tab set
// at 1000 ends. It follows the screen, so it is measured rather than assumed.
double layoutScale() {
    static const double scale = [] {
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(twipsDevice());
        doc.setDocumentMargin(0);
        doc.setTextWidth(1e7);
        QTextCursor cursor(&doc);
        QTextBlockFormat format;
        format.setTabPositions({QTextOption::Tab(1000, QTextOption::LeftTab)});
        cursor.setBlockFormat(format);
        cursor.insertText(QStringLiteral("\tx"));
        doc.documentLayout()->documentSize();
        const QTextLayout* layout = doc.begin().layout();
        const double x =
            layout != nullptr && layout->lineCount() > 0 ? layout->lineAt(0).cursorToX(1) : 0.0;
        return x > 0 ? x / 1000.0 : 1.0;
    }();
    return scale;
}

std::unique_ptr<QTextDocument> cloneDocument(const QTextDocument& doc) {
    std::unique_ptr<QTextDocument> copy(doc.clone());
    copy->documentLayout()->setPaintDevice(twipsDevice());
    copy->setDocumentMargin(0);
    copy->setTextWidth(doc.textWidth());
    return copy;
}

// Gives every page-number field of `doc` the number `number`.
void setFieldNumbers(QTextDocument& doc, const std::function<int32_t(const QTextBlock&)>& number) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().hasProperty(kPageFieldProperty))
                continue;
            const QString text = QString::number(number(block));
            if (fragment.text() == text) continue;
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.insertText(text, fragment.charFormat());
            // The fragment list changed under the iterator: start the block again.
            it = block.begin();
            if (it.atEnd()) break;
        }
    }
}

// The page of the body that line `line` of `block` stands on.
int32_t pageOfLine(const QTextDocument& doc, const QTextBlock& block, int line) {
    const double top = doc.documentLayout()->blockBoundingRect(block).top();
    const QTextLayout* layout = block.layout();
    const double height = doc.pageSize().height();
    if (layout == nullptr || layout->lineCount() == 0 || height <= 0)
        return static_cast<int32_t>(top / std::max(height, 1.0));
    const QTextLine at = layout->lineAt(std::clamp(line, 0, layout->lineCount() - 1));
    // A line that does not fit at the foot of a page is moved onto the next one.
    return static_cast<int32_t>((top + at.y() + at.height() / 2) / height);
}

bool isBlank(const QTextBlock& block) {
    return block.text().trimmed().isEmpty();
}

// Moves every heading that ends a page while its text begins the next one onto that next page,
// with the headings and blank paragraphs directly above it (a category name above an item's
// name). A run of headings that already starts its page stays where it is.
void keepHeadingsWithText(QTextDocument& doc) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(kHeadingBreakProperty)) continue;
        format.clearProperty(kHeadingBreakProperty);
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        QTextCursor(block).setBlockFormat(format);
    }
    if (doc.pageSize().height() <= 0) return;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (!isHeading(block)) continue;
        QTextBlock text = block.next();
        while (text.isValid() && isBlank(text)) text = text.next();
        if (!text.isValid()) break;
        if (isHeading(text)) continue; // the run of headings is judged at its last
        const int32_t headingPage = pageOfLine(doc, block, block.lineCount() - 1);
        if (pageOfLine(doc, text, 0) <= headingPage) continue;
        QTextBlock first = block;
        for (QTextBlock above = block.previous(); above.isValid(); above = above.previous()) {
            if (first.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) break;
            if (isHeading(above))
                first = above;
            else if (!isBlank(above))
                break;
        }
        const QTextBlock before = first.previous();
        if (!before.isValid() ||
            (first.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0)
            continue;
        // Already at the top of its page: the run is as long as a page.
        if (pageOfLine(doc, before, before.lineCount() - 1) < pageOfLine(doc, first, 0)) continue;
        QTextBlockFormat format = first.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        format.setProperty(kHeadingBreakProperty, true);
        QTextCursor(first).setBlockFormat(format);
        block = text.previous();
    }
}

} // namespace

bool isHeading(const QTextBlock& block) {
    if (isBlank(block)) return false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || fragment.text().trimmed().isEmpty()) continue;
        return fragment.charFormat().fontWeight() >= QFont::Bold;
    }
    return false;
}

std::unique_ptr<QTextDocument> newTwipsDocument() {
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(twipsDevice());
    doc->setDocumentMargin(0);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(10);
    doc->setDefaultFont(font);
    // Past the last stop a tab goes on to the next half inch.
    QTextOption option = doc->defaultTextOption();
    option.setTabStopDistance(kDefaultTabTwips / layoutScale());
    doc->setDefaultTextOption(option);
    return doc;
}

void setTabStops(QTextBlockFormat& format, const QList<QTextOption::Tab>& twips) {
    QList<QTextOption::Tab> stored;
    for (QTextOption::Tab tab : twips) {
        tab.position /= layoutScale();
        stored.append(tab);
    }
    format.setTabPositions(stored);
}

void setPictureSize(QTextImageFormat& format, const QSizeF& twips) {
    format.setWidth(twips.width() / layoutScale());
    format.setHeight(twips.height() / layoutScale());
}

QSizeF pictureSize(const QTextImageFormat& format) {
    return QSizeF(std::round(format.width() * layoutScale()),
                  std::round(format.height() * layoutScale()));
}

QList<QTextOption::Tab> TabStops(const QTextBlockFormat& format) {
    QList<QTextOption::Tab> twips;
    for (QTextOption::Tab tab : format.tabPositions()) {
        tab.position = std::round(tab.position * layoutScale());
        twips.append(tab);
    }
    return twips;
}

RichReport::RichReport() {
    sections_.emplace_back();
    sections_.back().body = newTwipsDocument();
}

bool RichReport::paginate(const std::function<bool()>& goOn, bool keepHeadings) {
    sectionPages_.clear();
    int32_t first = 0;
    for (RichSection& s : sections_) {
        const double width = pageWidth_ - s.leftMargin - s.rightMargin;
        const double height = pageHeight_ - s.topMargin - s.bottomMargin;
        // A new page size lays the whole document out again, even when it is the size it had:
        // only a change is set, and edits since the last layout are laid out on their own.
        const QSizeF page(width, std::max(height, 720.0));
        if (s.body->pageSize() != page) s.body->setPageSize(page);
        if (s.header && s.header->textWidth() != width) s.header->setTextWidth(width);
        if (s.footer && s.footer->textWidth() != width) s.footer->setTextWidth(width);
        if (keepHeadings) keepHeadingsWithText(*s.body);
        const int32_t pages = std::max(1, s.body->pageCount());
        // Page-number fields in the body show the page they stand on.
        const int32_t numberedFrom = firstNumbered_;
        const double pageHeightInBody = s.body->pageSize().height();
        setFieldNumbers(*s.body, [&](const QTextBlock& block) {
            const QRectF box = s.body->documentLayout()->blockBoundingRect(block);
            const int32_t page = first + static_cast<int32_t>(box.top() / pageHeightInBody) + 1;
            return page < numberedFrom ? 0 : page;
        });
        sectionPages_.push_back(pages);
        first += pages;
        if (goOn && !goOn()) return false;
    }
    return true;
}

int32_t RichReport::pageCount() const {
    int32_t total = 0;
    for (const int32_t pages : sectionPages_) total += pages;
    return total;
}

RichReport::PageRef RichReport::pageRef(int32_t page) const {
    PageRef ref;
    for (size_t i = 0; i < sectionPages_.size(); ++i) {
        if (page < sectionPages_[i] || i + 1 == sectionPages_.size()) {
            ref.section = static_cast<int32_t>(i);
            ref.pageInSection = std::min(page, sectionPages_[i] - 1);
            return ref;
        }
        page -= sectionPages_[i];
    }
    return ref;
}

void RichReport::drawField(QPainter& painter, const QTextDocument& doc, const QPointF& at,
                           int32_t page, bool fromBottom) const {
    std::unique_ptr<QTextDocument> copy = cloneDocument(doc);
    const int32_t number = page + 1 < firstNumbered_ ? 0 : page + 1;
    setFieldNumbers(*copy, [number](const QTextBlock&) { return number; });
    painter.save();
    const double height = copy->documentLayout()->documentSize().height();
    painter.translate(at.x(), fromBottom ? at.y() - height : at.y());
    copy->drawContents(&painter);
    painter.restore();
}

QTextCursor RichReport::cursorAt(int32_t page, const QPointF& point) const {
    if (sectionPages_.empty() || page < 0 || page >= pageCount()) return {};
    const PageRef ref = pageRef(page);
    const RichSection& s = sections_[static_cast<size_t>(ref.section)];
    const QSizeF body = s.body->pageSize();
    // Above or below the body the position is clamped to the page's first or last line.
    const double x = std::clamp(point.x() - s.leftMargin, 0.0, body.width());
    const double y = std::clamp(point.y() - s.topMargin, 0.0, body.height() - 1);
    const int position = s.body->documentLayout()->hitTest(
        QPointF(x, ref.pageInSection * body.height() + y), Qt::FuzzyHit);
    if (position < 0) return {};
    QTextCursor cursor(s.body.get());
    cursor.setPosition(position);
    return cursor;
}

void RichReport::drawPage(QPainter& painter, int32_t page, const QTextCursor* selection) const {
    if (sectionPages_.empty()) return;
    const PageRef ref = pageRef(page);
    const RichSection& s = sections_[static_cast<size_t>(ref.section)];
    const QSizeF body = s.body->pageSize();
    painter.save();
    painter.translate(s.leftMargin, s.topMargin);
    const QRectF shown(0, ref.pageInSection * body.height(), body.width(), body.height());
    painter.setClipRect(QRectF(QPointF(0, 0), body), Qt::IntersectClip);
    painter.translate(0, -shown.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = shown;
    context.palette.setColor(QPalette::Text, Qt::black);
    if (selection != nullptr && selection->hasSelection() &&
        selection->document() == s.body.get()) {
        QAbstractTextDocumentLayout::Selection shown;
        shown.cursor = *selection;
        shown.format.setBackground(QColor(0x33, 0x99, 0xFF));
        shown.format.setForeground(Qt::white);
        context.selections.append(shown);
    }
    s.body->documentLayout()->draw(&painter, context);
    painter.restore();
    if (s.header && !s.header->isEmpty())
        drawField(painter, *s.header, QPointF(s.leftMargin, kHeaderDistanceTwips), page, false);
    if (s.footer && !s.footer->isEmpty())
        drawField(painter, *s.footer, QPointF(s.leftMargin, pageHeight_ - kHeaderDistanceTwips),
                  page, true);
}

QString RichReport::plainText() const {
    QString text;
    for (const RichSection& s : sections_) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += s.body->toPlainText();
    }
    return text;
}

void ShowGenerationStatus(GenerationStatus* status, const QString& message) {
    if (status == nullptr) return;
    status->tag = status->tag >= 5 ? 0 : status->tag + 1;
    const QString dots = QStringLiteral(" . . . . .");
    if (status->show) status->show(message + dots.left(2 * status->tag));
}

} // namespace korva
