#include "reporting/qt/RichReport.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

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

// Gives every page-number field of `doc` the number `number`; true when one changed.
bool setFieldNumbers(QTextDocument& doc, const std::function<int32_t(const QTextBlock&)>& number) {
    bool changed = false;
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
            changed = true;
            // The fragment list changed under the iterator: start the block again.
            it = block.begin();
            if (it.atEnd()) break;
        }
    }
    return changed;
}

bool isBlank(const QTextBlock& block) {
    return block.text().trimmed().isEmpty();
}

// Lengths of the text layout in its own unit, 1/64 of a layout unit (here a twip): positions
// and heights are whole numbers of it, so the page arithmetic is exact.
int64_t fixed(double value) {
    return std::llround(value * 64.0);
}

// Places the laid-out lines of `doc` on pages `pageHeight` tall: the rule of the text layout's
// own pages (a page break before or after a paragraph begins a page; a line that does not fit
// below the lines above it begins the next page, unless it is taller than a page), and headings
// kept with their text. Every run of headings (with the blank paragraphs between them) whose
// first line stands on a page before the one where its text begins goes to that page whole (a
// category name above an item's name, a question's number and its text of two lines); a run
// that already starts its page stays where it is. The
// headings are judged in order, each on the pages the moves before it made.
class LinePlacer {
public:
    LinePlacer(const QTextDocument& doc, int64_t pageHeight) : height_(pageHeight) {
        const QAbstractTextDocumentLayout* layout = doc.documentLayout();
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            Paragraph p;
            const QTextBlockFormat format = block.blockFormat();
            p.breakBefore = (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
            p.breakAfter = (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter) != 0;
            p.heading = isHeading(block);
            p.blank = isBlank(block);
            p.firstLine = lines_.size();
            const QTextLayout* text = block.layout();
            const double top = text != nullptr ? text->position().y() : 0.0;
            p.top = fixed(top);
            if (text != nullptr) {
                for (int i = 0; i < text->lineCount(); ++i) {
                    const QTextLine line = text->lineAt(i);
                    lines_.push_back({fixed(top + line.y()), fixed(line.height())});
                }
            }
            p.endLine = lines_.size();
            paragraphs_.push_back(p);
        }
        columnHeight_ = fixed(layout->documentSize().height());
        placed_.resize(lines_.size());
        states_.resize(paragraphs_.size());
    }

    RichSectionPages place() {
        if (height_ <= 0 || paragraphs_.empty()) {
            // One empty page, of a height the page lookups can divide by.
            RichSectionPages none;
            none.pageHeight = std::max<int64_t>(height_, 1);
            return none;
        }
        keepHeadingsWithText();
        // The moves are decided: once more from the top, noting where each run begins.
        runs_.clear();
        runs_.push_back({0, 0});
        state_ = State{};
        for (size_t i = 0; i < paragraphs_.size(); ++i) placeParagraph(i, true);
        RichSectionPages pages;
        pages.pageHeight = height_;
        pages.runs = runs_;
        const int64_t end = std::max<int64_t>(columnHeight_ + state_.offset, 1);
        pages.pages = static_cast<int32_t>(std::max<int64_t>(1, (end + height_ - 1) / height_));
        return pages;
    }

private:
    struct Paragraph {
        int64_t top = 0; // in the column
        size_t firstLine = 0;
        size_t endLine = 0;
        bool breakBefore = false;
        bool breakAfter = false;
        bool movedHeading = false; // a page break placed here to keep a heading with its text
        bool heading = false;
        bool blank = false;
    };
    struct Line {
        int64_t top = 0; // in the column
        int64_t height = 0;
    };
    // Where the paragraphs placed so far leave off: pages are the column position plus
    // `offset`, and the current page ends at `pageBottom`.
    struct State {
        int64_t offset = 0;
        int64_t pageBottom = 0;
    };

    // Begins a new page at column position `column`.
    void newPage(int64_t column, bool noteRun) {
        const int64_t at = column + state_.offset;
        state_.pageBottom += height_;
        const int64_t top = std::max(at, state_.pageBottom - height_);
        if (top == at) return;
        state_.offset += top - at;
        if (noteRun) runs_.push_back({column, state_.offset});
    }

    void placeParagraph(size_t i, bool noteRun) {
        if (i == 0) state_ = State{0, height_};
        states_[i] = state_;
        const Paragraph& p = paragraphs_[i];
        if (p.breakBefore || p.movedHeading) newPage(p.top, noteRun);
        for (size_t l = p.firstLine; l < p.endLine; ++l) {
            const Line& line = lines_[l];
            while (line.top + state_.offset + line.height > state_.pageBottom &&
                   height_ >= line.height)
                newPage(line.top, noteRun);
            placed_[l] = line.top + state_.offset;
        }
        if (p.breakAfter) {
            const int64_t end = i + 1 < paragraphs_.size() ? paragraphs_[i + 1].top : columnHeight_;
            newPage(end, noteRun);
        }
        placedUpTo_ = i + 1;
    }

    // Places the paragraphs up to and including `i`.
    void placeTo(size_t i) {
        while (placedUpTo_ <= i) placeParagraph(placedUpTo_, false);
    }

    // The page a line stands on (its middle), once placed.
    int64_t pageOfLine(size_t line) const {
        return (2 * placed_[line] + lines_[line].height) / (2 * height_);
    }
    int64_t firstLinePage(size_t i) {
        placeTo(i);
        const Paragraph& p = paragraphs_[i];
        if (p.firstLine == p.endLine) return (p.top + states_[i].offset) / height_;
        return pageOfLine(p.firstLine);
    }
    int64_t lastLinePage(size_t i) {
        placeTo(i);
        const Paragraph& p = paragraphs_[i];
        if (p.firstLine == p.endLine) return (p.top + states_[i].offset) / height_;
        return pageOfLine(p.endLine - 1);
    }
    bool startsPage(const Paragraph& p) const { return p.breakBefore || p.movedHeading; }

    void keepHeadingsWithText() {
        const size_t count = paragraphs_.size();
        for (size_t h = 0; h < count; ++h) {
            if (!paragraphs_[h].heading) continue;
            size_t text = h + 1;
            while (text < count && paragraphs_[text].blank) ++text;
            if (text >= count) break;
            if (paragraphs_[text].heading) continue; // the run of headings is judged at its last
            size_t first = h;
            for (size_t above = h; above-- > 0;) {
                if (startsPage(paragraphs_[first])) break;
                if (paragraphs_[above].heading)
                    first = above;
                else if (!paragraphs_[above].blank)
                    break;
            }
            // The whole run, from its first line, stands on the page where its text begins: a
            // category name left at the foot above an item's name that went on, or a question
            // of two lines split across the page edge, goes with its text too.
            if (firstLinePage(text) <= firstLinePage(first)) continue;
            if (first == 0 || startsPage(paragraphs_[first])) continue;
            // Already at the top of its page: the run is as long as a page.
            if (lastLinePage(first - 1) < firstLinePage(first)) continue;
            paragraphs_[first].movedHeading = true;
            // Placed again from the moved heading on.
            state_ = states_[first];
            placedUpTo_ = first;
            h = text - 1;
        }
    }

    int64_t height_;
    int64_t columnHeight_ = 0;
    std::vector<Paragraph> paragraphs_;
    std::vector<Line> lines_;
    std::vector<int64_t> placed_; // each line's position on the pages
    std::vector<State> states_;   // the state before each paragraph, as last placed
    State state_;
    size_t placedUpTo_ = 0;
    std::vector<RichPageRun> runs_;
};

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
    doc->setUndoRedoEnabled(false);
    doc->documentLayout()->setPaintDevice(twipsDevice());
    doc->setDocumentMargin(0);
    // No size yet: nothing is laid out while the text goes in, only once it is all there.
    doc->setPageSize(QSizeF(0, 0));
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

bool RichReport::layOutText(const std::function<bool()>& goOn) {
    for (RichSection& s : sections_) {
        const double width = pageWidth_ - s.leftMargin - s.rightMargin;
        // The body is one column of the text width; a new width lays the whole document out
        // again, so only a change is set, and edits since the last layout are laid out alone.
        if (s.body->pageSize() != QSizeF(width, -1)) s.body->setTextWidth(width);
        if (s.header && s.header->textWidth() != width) s.header->setTextWidth(width);
        if (s.footer && s.footer->textWidth() != width) s.footer->setTextWidth(width);
        s.body->documentLayout()->documentSize();
        if (goOn && !goOn()) return false;
    }
    return true;
}

bool RichReport::paginate(const std::function<bool()>& goOn) {
    if (!layOutText(goOn)) return false;
    pages_.clear();
    int32_t first = 0;
    for (size_t i = 0; i < sections_.size(); ++i) {
        RichSection& s = sections_[i];
        const int64_t height = fixed(std::max(pageHeight_ - s.topMargin - s.bottomMargin, 720));
        pages_.push_back(LinePlacer(*s.body, height).place());
        // Page-number fields in the body show the page they stand on; a number of another
        // width may wrap its paragraph anew, and then the lines are placed again.
        const int32_t numberedFrom = firstNumbered_;
        for (int round = 0; round < 3; ++round) {
            const bool changed = setFieldNumbers(*s.body, [&](const QTextBlock& block) {
                const QTextLayout* layout = block.layout();
                const int64_t top = fixed(layout != nullptr ? layout->position().y() : 0.0);
                const int32_t page =
                    first + static_cast<int32_t>((top + runAt(i, top).offset) / height) + 1;
                return page < numberedFrom ? 0 : page;
            });
            if (!changed) break;
            s.body->documentLayout()->documentSize();
            pages_.back() = LinePlacer(*s.body, height).place();
        }
        first += pages_.back().pages;
    }
    return true;
}

int32_t RichReport::pageCount() const {
    int32_t total = 0;
    for (const RichSectionPages& pages : pages_) total += pages.pages;
    return total;
}

RichReport::PageRef RichReport::pageRef(int32_t page) const {
    PageRef ref;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (page < pages_[i].pages || i + 1 == pages_.size()) {
            ref.section = static_cast<int32_t>(i);
            ref.pageInSection = std::min(page, pages_[i].pages - 1);
            return ref;
        }
        page -= pages_[i].pages;
    }
    return ref;
}

const RichPageRun& RichReport::runAt(size_t section, int64_t column) const {
    const std::vector<RichPageRun>& runs = pages_[section].runs;
    auto it =
        std::upper_bound(runs.begin(), runs.end(), column,
                         [](int64_t at, const RichPageRun& run) { return at < run.columnTop; });
    return it == runs.begin() ? runs.front() : *(it - 1);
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
    if (pages_.empty() || page < 0 || page >= pageCount()) return {};
    const PageRef ref = pageRef(page);
    const auto section = static_cast<size_t>(ref.section);
    const RichSection& s = sections_[section];
    const RichSectionPages& pages = pages_[section];
    const double width = s.body->textWidth();
    const double height = pages.pageHeight / 64.0;
    // Above or below the body the position is clamped to the page's first or last line.
    const double x = std::clamp(point.x() - s.leftMargin, 0.0, width);
    const double y = std::clamp(point.y() - s.topMargin, 0.0, height - 1);
    // The run that reaches the point on the page, and where that is in the column.
    const int64_t onPages = ref.pageInSection * pages.pageHeight + fixed(y);
    const RichPageRun* run = &pages.runs.front();
    for (const RichPageRun& r : pages.runs)
        if (r.columnTop + r.offset <= onPages) run = &r;
    const double column = (onPages - run->offset) / 64.0;
    const int position = s.body->documentLayout()->hitTest(QPointF(x, column), Qt::FuzzyHit);
    if (position < 0) return {};
    QTextCursor cursor(s.body.get());
    cursor.setPosition(position);
    return cursor;
}

void RichReport::drawPage(QPainter& painter, int32_t page, const QTextCursor* selection) const {
    if (pages_.empty()) return;
    const PageRef ref = pageRef(page);
    const auto section = static_cast<size_t>(ref.section);
    const RichSection& s = sections_[section];
    const RichSectionPages& pages = pages_[section];
    const double width = s.body->textWidth();
    const int64_t pageTop = ref.pageInSection * pages.pageHeight;
    const int64_t pageBottom = pageTop + pages.pageHeight;
    const bool selected =
        selection != nullptr && selection->hasSelection() && selection->document() == s.body.get();
    const int64_t columnEnd = std::numeric_limits<int64_t>::max() / 4;
    for (size_t r = 0; r < pages.runs.size(); ++r) {
        const RichPageRun& run = pages.runs[r];
        const int64_t runEnd = r + 1 < pages.runs.size() ? pages.runs[r + 1].columnTop : columnEnd;
        // The part of the column this run puts on the page.
        const int64_t from = std::max(run.columnTop, pageTop - run.offset);
        const int64_t to = std::min(runEnd, pageBottom - run.offset);
        if (from >= to) continue;
        painter.save();
        painter.translate(s.leftMargin, s.topMargin);
        painter.setClipRect(QRectF(0, 0, width, pages.pageHeight / 64.0), Qt::IntersectClip);
        painter.translate(0, (run.offset - pageTop) / 64.0);
        drawColumnPart(painter, *s.body, from, to, selected ? selection : nullptr);
        painter.restore();
    }
    if (s.header && !s.header->isEmpty())
        drawField(painter, *s.header, QPointF(s.leftMargin, kHeaderDistanceTwips), page, false);
    if (s.footer && !s.footer->isEmpty())
        drawField(painter, *s.footer, QPointF(s.leftMargin, pageHeight_ - kHeaderDistanceTwips),
                  page, true);
}

void RichReport::drawColumnPart(QPainter& painter, const QTextDocument& body, int64_t from,
                                int64_t to, const QTextCursor* selection) {
    // The first paragraph that reaches into the part; the one before it is looked at too, in
    // case the hit lands past a paragraph's last line.
    const int hit = body.documentLayout()->hitTest(QPointF(0, from / 64.0), Qt::FuzzyHit);
    QTextBlock block = body.findBlock(std::max(hit, 0));
    if (block.isValid() && block.previous().isValid()) block = block.previous();
    painter.setPen(Qt::black);
    for (; block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout == nullptr || !block.isVisible()) continue;
        const QPointF at = layout->position();
        if (fixed(at.y()) >= to) break;
        // Only the lines that stand in this part are drawn: a line placed on the next page is
        // not also drawn, clipped away, at the foot of this one (where search and copy in a PDF
        // file would still find it), nor the last line of the page before at the top. The text
        // layout's own drawing also draws the line above its clip, so the lines are drawn one by
        // one.
        int first = layout->lineCount();
        int end = 0;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int64_t top = fixed(at.y() + line.y());
            if (top < to && top + fixed(line.height()) > from) {
                first = std::min(first, i);
                end = i + 1;
            }
        }
        if (first >= end) continue;
        const bool holdsSelection =
            selection != nullptr &&
            selection->selectionStart() < block.position() + block.length() &&
            selection->selectionEnd() > block.position();
        if (holdsSelection) {
            // On the screen only (nothing prints a selection): the painter's clip hides what the
            // text layout draws beyond the part.
            QTextLayout::FormatRange shown;
            shown.start = std::max(selection->selectionStart() - block.position(), 0);
            shown.length = std::min(selection->selectionEnd() - block.position(), block.length()) -
                           shown.start;
            shown.format.setBackground(QColor(0x33, 0x99, 0xFF));
            shown.format.setForeground(Qt::white);
            const QTextLine top = layout->lineAt(first);
            const QTextLine bottom = layout->lineAt(end - 1);
            const QRectF part(0, at.y() + top.y(), body.textWidth(),
                              bottom.y() + bottom.height() - top.y());
            painter.save();
            painter.setClipRect(part, Qt::IntersectClip);
            layout->draw(&painter, at, {shown}, part);
            painter.restore();
            continue;
        }
        for (int i = first; i < end; ++i) layout->lineAt(i).draw(&painter, at);
    }
}

QString RichReport::plainText() const {
    QString text;
    for (const RichSection& s : sections_) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += s.body->toPlainText();
    }
    return text;
}

int32_t RichReport::pageOf(const QTextBlock& block, int line) const {
    int32_t first = 0;
    for (size_t i = 0; i < sections_.size() && i < pages_.size(); ++i) {
        if (block.document() != sections_[i].body.get()) {
            first += pages_[i].pages;
            continue;
        }
        const QTextLayout* layout = block.layout();
        if (layout == nullptr) return -1;
        double top = layout->position().y();
        double height = 0;
        if (layout->lineCount() > 0) {
            const QTextLine at = layout->lineAt(std::clamp(line, 0, layout->lineCount() - 1));
            top += at.y();
            height = at.height();
        }
        const int64_t column = fixed(top);
        const int64_t onPages = column + runAt(i, column).offset;
        const int64_t page = (2 * onPages + fixed(height)) / (2 * pages_[i].pageHeight);
        return first + static_cast<int32_t>(std::min<int64_t>(page, pages_[i].pages - 1));
    }
    return -1;
}

QString RichReport::pageText(int32_t page) const {
    if (pages_.empty() || page < 0 || page >= pageCount()) return {};
    const PageRef ref = pageRef(page);
    const auto section = static_cast<size_t>(ref.section);
    const RichSection& s = sections_[section];
    const int64_t height = pages_[section].pageHeight;
    QStringList lines;
    for (QTextBlock block = s.body->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout == nullptr) continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int64_t top = fixed(layout->position().y() + line.y());
            const int64_t onPages = top + runAt(section, top).offset;
            if ((2 * onPages + fixed(line.height())) / (2 * height) != ref.pageInSection) continue;
            const QString text = block.text().mid(line.textStart(), line.textLength()).trimmed();
            if (!text.isEmpty()) lines.append(text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void ShowGenerationStatus(GenerationStatus* status, const QString& message) {
    if (status == nullptr) return;
    status->tag = status->tag >= 5 ? 0 : status->tag + 1;
    const QString dots = QStringLiteral(" . . . . .");
    if (status->show) status->show(message + dots.left(2 * status->tag));
}

} // namespace korva
