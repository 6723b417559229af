// Report markup into a RichReport: lines of text with directives between bars and codes after
// a backslash (see reporting/ReportMarkup.h for the parts that need no document).
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "model/UteqDates.h"
#include "model/UteqFiles.h"
#include "model/UteqText.h"
#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SvgPicture.h"
#include "reporting/ReportMarkup.h"
#include "reporting/qt/RichReport.h"

namespace korva {

namespace {

constexpr const char* kDefaultTabs =
    "|TABS:576,1152,1728,2304,2880,3456,4032,4608,5184,5760,6336,6912,7488,8064,8640|";
constexpr int32_t kStatusIntervalMs = 500;
constexpr uint64_t kMaxPictureBytes = 64u * 1024u * 1024u;
// Paragraphs of one document after which a page advance starts the next document of the
// section (a few hundred pages).
constexpr int kParagraphsPerDocument = 10000;
// ... and after which even a paragraph break does (about 700 pages of the Detailed Report).
constexpr int kMaxParagraphsPerDocument = 25000;
// What the hanging-indent code writes before the label's continuation point; the walk turns
// it into a tab.
constexpr QChar kHangingMarker = QLatin1Char('|');

// A picture read for the document, sized in twips when placed.
struct Picture {
    QImage image;
    QSizeF natural; // the picture's own proportions
};

bool readPicture(const std::string& path, Picture& picture) {
    std::string bytes;
    if (platform::fileSystem()
            .readFile(platform::NativePath(path), kMaxPictureBytes, bytes)
            .error != platform::FsError::None)
        return false;
    const QByteArray data = QByteArray::fromStdString(bytes);
    if (ToLower(path).size() >= 4 && ToLower(path).substr(path.size() - 4) == ".svg") {
        const platform::SvgPicture svg(data);
        if (!svg.isValid()) return false;
        QSizeF size = svg.defaultSize();
        if (size.isEmpty()) size = QSizeF(400, 300);
        // Drawn at about 200 dots per inch of its placed width (7.5 inches at most).
        const double scale = 1500.0 / std::max(size.width(), 1.0);
        QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        picture.image = image;
        picture.natural = size;
        return true;
    }
    QImage image;
    if (!image.loadFromData(data)) return false;
    picture.image = image;
    picture.natural = image.size();
    return true;
}

class Converter {
public:
    Converter(RichReport& report, GenerationStatus* status, const QImage* cover)
        : report_(report), status_(status), cover_(cover) {
        font_.name = "Times New Roman";
        font_.size = 10;
        cursor_ = QTextCursor(report_.lastSection().body.get());
    }
    ~Converter() { endEdit(); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Writes the text into the documents and lays it out; the caller resets the status and the
    // cancel flag before and adds the footers' page numbers after.
    bool run(const std::string& markup, const TFontDesc* startFont) {
        if (startFont != nullptr) CopyFont(*startFont, font_);
        cursor_.setCharFormat(charFormat());
        lines_ = SplitLines(std::string(kDefaultTabs) + markup);
        QElapsedTimer clock;
        clock.start();
        // The text goes in as one edit of each document: laid out once at its end, instead of
        // once per insertion over everything written before it.
        beginEdit();
        for (size_t i = 0; i < lines_.size(); ++i) {
            current_ = i;
            // A copy: GENTOC inserts lines and may move the list.
            const std::string line = lines_[i];
            if (!convertLine(line)) return false;
            // Without a status the window messages still run, so that a Close of the viewer
            // stops a conversion made behind it.
            if (clock.elapsed() > kStatusIntervalMs) {
                ShowGenerationStatus(status_, QStringLiteral("Generating Report"));
                QCoreApplication::processEvents();
                clock.restart();
            }
            if (gReportCancelled) return false;
        }
        endEdit();
        // Laying out thousands of pages takes a while: a section at a time, with the window
        // messages run between sections so that Cancel is heard.
        return report_.layOutText([&] {
            ShowGenerationStatus(status_, QStringLiteral("Formatting Report"));
            QCoreApplication::processEvents();
            return !gReportCancelled;
        });
    }

    const TFontDesc& font() const { return font_; }

private:
    // The document being written is inside one edit block while the text goes in.
    void beginEdit() {
        endEdit();
        stops_.clear(); // format numbers are a document's own
        editing_ = cursor_.document();
        cursor_.beginEditBlock();
    }
    void endEdit() {
        if (editing_ == nullptr) return;
        QTextCursor(editing_).endEditBlock();
        editing_ = nullptr;
    }

    static std::vector<std::string> SplitLines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            size_t stop = end;
            if (stop > start && text[stop - 1] == '\r') --stop;
            lines.push_back(text.substr(start, stop - start));
            start = end + 1;
        }
        return lines;
    }

    // The format of the text that follows; made again only when the font, colour or
    // underline changed since it was last made (every run of text asks for it).
    const QTextCharFormat& charFormat() const {
        const bool same = madeFormat_ && made_.name == font_.name && made_.size == font_.size &&
                          made_.bold == font_.bold && made_.italic == font_.italic &&
                          madeUnderline_ == underline_ && madeColor_ == color_;
        if (same) return format_;
        QTextCharFormat format;
        format.setFontFamilies({platform::fromCp1252(font_.name)});
        format.setFontPointSize(font_.size > 0 ? font_.size : 10);
        format.setFontWeight(font_.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(font_.italic);
        format.setFontUnderline(underline_);
        format.setForeground(platform::colorFromStored(color_));
        format_ = format;
        made_ = font_;
        madeUnderline_ = underline_;
        madeColor_ = color_;
        madeFormat_ = true;
        return format_;
    }

    bool convertLine(const std::string& line) {
        std::string pending;
        size_t pos = 0;
        for (;;) {
            const size_t open = line.find('|', pos);
            if (open == std::string::npos) break;
            const size_t close = line.find('|', open + 1);
            // A bar without a partner: the rest of the line is text.
            if (close == std::string::npos) break;
            pending += line.substr(pos, open - pos);
            if (!directive(line.substr(open + 1, close - open - 1), pending)) return false;
            pos = close + 1;
        }
        pending += line.substr(pos);
        writeText(pending);
        return true;
    }

    bool directive(const std::string& text, std::string& pending) {
        const size_t colon = text.find(':');
        const std::string keyword = ToUpper(text.substr(0, colon));
        const std::string argument =
            colon == std::string::npos ? std::string() : text.substr(colon + 1);
        if (keyword == "SECHDR") {
            sectionHeader(argument);
        } else if (keyword == "SECFTR") {
            storeFooter_ = convertNested(argument);
        } else if (keyword == "COVER") {
            coverPage(argument);
        } else if (keyword == "WMF") {
            const size_t semicolon = argument.find(';');
            metafile(platform::trimmed(argument.substr(0, semicolon)));
        } else if (keyword == "TOC") {
            toc_.push_back(platform::trimmed(argument));
        } else if (keyword == "GENTOC") {
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(current_ + 1), toc_.begin(),
                          toc_.end());
            toc_.clear();
        } else if (keyword == "FONT") {
            TextToFont(argument, font_);
            cursor_.setCharFormat(charFormat());
        } else if (keyword == "COLOR") {
            uint32_t color = 0;
            if (!parseMarkupColor(argument, color)) return false;
            color_ = color;
            cursor_.setCharFormat(charFormat());
        } else if (keyword == "TABS") {
            writeText(pending);
            pending.clear();
            setTabs(parseTabStops(argument));
        } else if (keyword == "ADVPAGE") {
            pageBreak();
        }
        // VIEW 100% is the viewer's; anything else is dropped.
        return true;
    }

    // --- Text and codes ---

    void insert(const QString& text) {
        if (!text.isEmpty()) cursor_.insertText(text, charFormat());
    }

    void writeText(const std::string& text) {
        std::string run;
        const auto flush = [&] {
            insert(platform::fromCp1252(run));
            run.clear();
        };
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\') {
                run += text[i];
                continue;
            }
            if (i + 1 >= text.size()) break; // a lone backslash at the end is dropped
            const char code = text[++i];
            switch (code) {
            case 'T':
                run += '\t';
                continue;
            case 'P':
                continue;
            case '\\':
                run += '\\';
                continue;
            case 'V':
                run += '|';
                continue;
            default:
                break;
            }
            flush();
            switch (code) {
            case 'B':
                font_.bold = true;
                break;
            case 'b':
                font_.bold = false;
                break;
            case 'I':
                font_.italic = true;
                break;
            case 'i':
                font_.italic = false;
                break;
            case 'U':
                underline_ = true;
                break;
            case 'u':
                underline_ = false;
                break;
            case 'C':
                setCentred(true);
                break;
            case 'c':
                setCentred(false);
                break;
            case '*':
                newParagraph();
                break;
            case 'N':
                hangingMark();
                break;
            case '#':
                pageField();
                break;
            default:
                break; // both characters dropped
            }
            cursor_.setCharFormat(charFormat());
        }
        flush();
    }

    void setCentred(bool centred) {
        QTextBlockFormat format = cursor_.blockFormat();
        format.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
        cursor_.setBlockFormat(format);
    }

    // A paragraph's format without its hanging indent.
    static void clearHangingIndent(QTextBlockFormat& format) {
        format.clearProperty(QTextFormat::BlockLeftMargin);
        format.clearProperty(QTextFormat::TextIndent);
    }

    // A new paragraph with the current one's alignment and tab stops, without its marks.
    void newParagraph(bool pageBreakBefore = false) {
        // A section that runs on this long without a page advance goes on in its next document
        // on a new page, rather than outgrow the layout's range.
        if (!pageBreakBefore && cursor_.document()->blockCount() >= kMaxParagraphsPerDocument) {
            continueSection();
            return;
        }
        QTextBlockFormat format = cursor_.blockFormat();
        clearHangingIndent(format);
        format.setPageBreakPolicy(pageBreakBefore ? QTextFormat::PageBreak_AlwaysBefore
                                                  : QTextFormat::PageBreak_Auto);
        cursor_.insertBlock(format, charFormat());
        hanging_ = false;
    }

    // The hanging-indent code: the paragraph's continuation lines begin at the first tab stop
    // right of the text so far, which the marker becomes a tab to. Only the first code of a
    // paragraph sets the indent; a later one is written as its blank and marker.
    void hangingMark() {
        insert(QStringLiteral(" "));
        if (hanging_) {
            insert(QString(kHangingMarker));
            return;
        }
        hanging_ = true;
        const double stop = hangingStop();
        QTextBlockFormat format = cursor_.blockFormat();
        format.setLeftMargin(stop);
        format.setTextIndent(-stop);
        cursor_.setBlockFormat(format);
        insert(QStringLiteral("\t"));
    }

    // The first tab stop right of where the paragraph's text ends now: its text so far is laid
    // out on its own, as the document will lay out the paragraph's first lines, at the text
    // width of the section.
    double hangingStop() {
        const QTextBlock block = cursor_.block();
        const int marker = cursor_.positionInBlock();
        // The same labels begin many paragraphs: a text so far in the same formats and tab
        // stops ends at the same place. (The formats are the document's own numbers.)
        const RichSection& section = report_.lastSection();
        const double width = report_.pageWidth() - section.leftMargin - section.rightMargin;
        QString key = QString::number(width) + QLatin1Char(';');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            key += QString::number(fragment.charFormatIndex()) + QLatin1Char(':') +
                   fragment.text() + QChar(0x1F);
        }
        for (const QTextOption::Tab& tab : block.blockFormat().tabPositions())
            key += QString::number(tab.position) + QLatin1Char(',');
        if (const auto found = stops_.constFind(key); found != stops_.constEnd())
            return found.value();
        double x = 0;
        QTextLayout* layout = block.layout();
        if (layout != nullptr && marker > 0) {
            QTextOption option = cursor_.document()->defaultTextOption();
            option.setTabs(block.blockFormat().tabPositions());
            option.setAlignment(Qt::AlignLeft);
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine())
                line.setLineWidth(width);
            layout->endLayout();
            const QTextLine line = layout->lineForTextPosition(marker);
            if (line.isValid()) x = line.cursorToX(marker);
            layout->clearLayout();
        }
        double stop = -1;
        for (const QTextOption::Tab& tab : TabStops(block.blockFormat())) {
            if (tab.position > x) {
                stop = tab.position;
                break;
            }
        }
        if (stop < 0) stop = (std::floor(x / kDefaultTabTwips) + 1) * kDefaultTabTwips;
        stops_.insert(key, stop);
        return stop;
    }

    void pageField() {
        QTextCharFormat format = charFormat();
        format.setProperty(kPageFieldProperty, true);
        cursor_.insertText(QStringLiteral("1"), format);
    }

    void setTabs(const std::vector<int32_t>& stops) {
        QList<QTextOption::Tab> tabs;
        for (const int32_t stop : stops)
            if (stop != 0) tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
        tabs.append(QTextOption::Tab(kRightTabStop, QTextOption::RightTab));
        QTextBlockFormat format = cursor_.blockFormat();
        setTabStops(format, tabs);
        cursor_.setBlockFormat(format);
    }

    void pageBreak() {
        if (cursor_.document()->blockCount() >= kParagraphsPerDocument) {
            continueSection();
            return;
        }
        if (cursor_.block().length() <= 1 && cursor_.block().position() > 0) {
            QTextBlockFormat format = cursor_.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor_.setBlockFormat(format);
        } else if (cursor_.block().length() > 1) {
            newParagraph(true);
        }
        // In a document that holds nothing yet the advance makes no page: the document begins
        // a page of its own (a new section, or the report's first page), and the page would
        // hold only the running header.
    }

    // The report font and left alignment again, after a picture or a title page.
    void restoreParagraph() {
        newParagraph();
        setCentred(false);
        cursor_.setCharFormat(charFormat());
    }

    // --- Pictures ---

    // The file of a picture directive: as named, else the file of that name in the program
    // folder; metafiles are drawn from the SVG or PNG of the same name. `tried` is the last
    // name looked for.
    static bool findPicture(const std::string& given, Picture& picture, std::string& tried) {
        std::string name = given;
        std::replace(name.begin(), name.end(), '\\', '/');
        const auto candidates = [](const std::string& path) {
            std::vector<std::string> list;
            const std::string lower = ToLower(path);
            const std::string ext = lower.size() >= 4 ? lower.substr(lower.size() - 4) : "";
            if (ext == ".wmf" || ext == ".emf") {
                const std::string base = path.substr(0, path.size() - 4);
                list.push_back(base + ".svg");
                list.push_back(base + ".png");
            } else {
                list.push_back(path);
            }
            return list;
        };
        tried = name;
        for (const std::string& path : candidates(name))
            if (platform::isRegularFile(path) && readPicture(path, picture)) return true;
        const size_t slash = name.rfind('/');
        tried = ProgramFolder() + (slash == std::string::npos ? name : name.substr(slash + 1));
        for (const std::string& path : candidates(tried))
            if (platform::isRegularFile(path) && readPicture(path, picture)) return true;
        return false;
    }

    // Places a picture `width` twips wide (at most the text width), proportional, centred.
    void placePicture(const QImage& image, QSizeF natural, double width) {
        const QTextDocument* doc = cursor_.document();
        width = std::min(width, doc->pageSize().width() > 0
                                    ? doc->pageSize().width()
                                    : double(kLetterWidthTwips - 2 * kDefaultMarginTwips));
        if (natural.isEmpty()) natural = QSizeF(4, 3);
        const double height = width * natural.height() / natural.width();
        if (cursor_.block().length() > 1) newParagraph();
        setCentred(true);
        const QString name = QStringLiteral("korva-picture:%1").arg(++pictures_);
        cursor_.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        setPictureSize(format, QSizeF(width, height));
        cursor_.insertImage(format);
    }

    void fileNotFound(const std::string& path) {
        insert(platform::fromCp1252("<<File not found: " + path + ">>"));
        newParagraph();
    }

    void coverPage(const std::string& argument) {
        const size_t semicolon = argument.find(';');
        const std::string file = platform::trimmed(argument.substr(0, semicolon));
        const std::string title =
            semicolon == std::string::npos ? std::string() : argument.substr(semicolon + 1);
        if (cover_ != nullptr && !cover_->isNull()) {
            placePicture(*cover_, cover_->size(), 10800);
            restoreParagraph();
        } else {
            Picture picture;
            std::string tried;
            if (!findPicture(file, picture, tried)) {
                fileNotFound(tried);
            } else {
                placePicture(picture.image, picture.natural, 4320);
                titlePage(title);
            }
        }
        pageBreak();
    }

    void titlePage(const std::string& title) {
        const TFontDesc reportFont = font_;
        newParagraph();
        font_ = TFontDesc{"Times New Roman", 30, true, false, false, false, 0};
        cursor_.setCharFormat(charFormat());
        newParagraph();
        setCentred(true);
        newParagraph();
        writeText(title);
        for (int i = 0; i < 14; ++i) newParagraph();
        font_.size = 16;
        newParagraph();
        const QDate today =
            QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(dateTimeNow())));
        insert(QLocale::c().toString(today, QStringLiteral("MMMM d, yyyy")));
        font_ = reportFont;
        restoreParagraph();
    }

    void metafile(const std::string& file) {
        Picture picture;
        std::string tried;
        if (!findPicture(file, picture, tried)) {
            fileNotFound(tried);
            return;
        }
        placePicture(picture.image, picture.natural, 10800);
        restoreParagraph();
    }

    // --- Sections ---

    std::unique_ptr<QTextDocument> convertNested(const std::string& text) {
        RichReport nested;
        Converter converter(nested, nullptr, nullptr);
        converter.run("|FONT:" + FontToText(font_) + "|\r\n" + text, nullptr);
        return std::move(nested.sections().front().body);
    }

    void sectionHeader(const std::string& text) {
        if (haveHeader_ && text == lastHeader_) {
            pageBreak();
            return;
        }
        haveHeader_ = true;
        lastHeader_ = text;
        std::unique_ptr<QTextDocument> header = convertNested(text);
        const int32_t lines = header->blockCount();
        const QTextBlockFormat carried = cursor_.blockFormat();
        RichSection* section = &report_.lastSection();
        // A section that has written nothing yet (the report's first, or a long section's next
        // document begun by the page advance before this header) takes the new settings, rather
        // than stand as a page of its own that holds only its header.
        const bool reuse = section->body->characterCount() <= 1;
        const bool editing = editing_ != nullptr;
        if (!reuse) {
            dropTrailingPageBreak();
            endEdit(); // the section's document is finished
            report_.sections().emplace_back();
            section = &report_.lastSection();
            section->body = newTwipsDocument();
        }
        section->header = std::move(header);
        section->footer.reset(storeFooter_ ? storeFooter_->clone() : nullptr);
        if (section->footer)
            section->footer->documentLayout()->setPaintDevice(
                section->body->documentLayout()->paintDevice());
        section->mirrorMargins = false;
        section->topMargin = lines < 3 ? 1440 : (lines - 2) * 240 + 1440;
        section->leftMargin = section->rightMargin = section->bottomMargin = 1440;
        cursor_ = QTextCursor(section->body.get());
        if (editing && editing_ == nullptr) beginEdit();
        QTextBlockFormat format = carried;
        clearHangingIndent(format);
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        cursor_.setBlockFormat(format);
        cursor_.setCharFormat(charFormat());
        hanging_ = false;
    }

    // The next page of a long section goes into a document of its own, with the same header,
    // footer and margins: the layout of one document stays within the range its coordinates
    // can hold, and each document is laid out alone.
    void continueSection() {
        QTextDocument* doc = cursor_.document();
        const QTextBlockFormat carried = cursor_.blockFormat();
        // The empty paragraph that would have carried the page advance goes.
        if (cursor_.block().length() <= 1 && cursor_.block().previous().isValid()) {
            QTextCursor end(doc);
            end.movePosition(QTextCursor::End);
            end.deletePreviousChar();
        }
        const bool editing = editing_ != nullptr;
        endEdit();
        const RichSection& last = report_.lastSection();
        RichSection next;
        next.body = newTwipsDocument();
        const auto copy = [&](const std::unique_ptr<QTextDocument>& from) {
            std::unique_ptr<QTextDocument> to;
            if (!from) return to;
            to.reset(from->clone());
            to->documentLayout()->setPaintDevice(next.body->documentLayout()->paintDevice());
            return to;
        };
        next.header = copy(last.header);
        next.footer = copy(last.footer);
        next.topMargin = last.topMargin;
        next.leftMargin = last.leftMargin;
        next.rightMargin = last.rightMargin;
        next.bottomMargin = last.bottomMargin;
        next.mirrorMargins = last.mirrorMargins;
        report_.sections().push_back(std::move(next));
        cursor_ = QTextCursor(report_.lastSection().body.get());
        if (editing) beginEdit();
        QTextBlockFormat format = carried;
        clearHangingIndent(format);
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        cursor_.setBlockFormat(format);
        cursor_.setCharFormat(charFormat());
        hanging_ = false;
    }

    // A page advance just before a new section: the section begins a page of its own, so the
    // advance would leave a page that holds only the running header. The empty paragraph that
    // carries it goes.
    void dropTrailingPageBreak() {
        QTextDocument* doc = cursor_.document();
        const QTextBlock last = doc->lastBlock();
        if (last.length() > 1 || !last.previous().isValid() ||
            (last.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) == 0)
            return;
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        cursor.deletePreviousChar();
    }

    RichReport& report_;
    GenerationStatus* status_;
    const QImage* cover_;
    QTextCursor cursor_;
    TFontDesc font_;
    uint32_t color_ = 0;
    bool underline_ = false;
    std::vector<std::string> lines_;
    size_t current_ = 0;
    std::vector<std::string> toc_;
    std::string lastHeader_;
    bool haveHeader_ = false;
    std::unique_ptr<QTextDocument> storeFooter_;
    int32_t pictures_ = 0;
    QTextDocument* editing_ = nullptr; // the document inside the edit block, if any
    bool hanging_ = false;             // the current paragraph has its hanging indent
    QHash<QString, double> stops_;     // hanging-indent stops by text so far
    mutable QTextCharFormat format_;   // charFormat() as last made, from these:
    mutable TFontDesc made_;
    mutable bool madeUnderline_ = false;
    mutable uint32_t madeColor_ = 0;
    mutable bool madeFormat_ = false;
};

// A centred page-number field at the end of every section's footer.
void addFooterPageNumbers(RichReport& report) {
    for (RichSection& section : report.sections()) {
        if (!section.footer) {
            section.footer = newTwipsDocument();
        }
        QTextCursor cursor(section.footer.get());
        cursor.movePosition(QTextCursor::End);
        QTextBlockFormat format;
        format.setAlignment(Qt::AlignHCenter);
        if (section.footer->characterCount() > 1) {
            cursor.insertBlock(format);
        } else {
            cursor.setBlockFormat(format);
        }
        QTextCharFormat field;
        field.setFontFamilies({QStringLiteral("Times New Roman")});
        field.setFontPointSize(10);
        field.setProperty(kPageFieldProperty, true);
        cursor.insertText(QStringLiteral("1"), field);
    }
}

} // namespace

QFont ReportFont(const std::string& fontText) {
    TFontDesc font;
    font.name = "Times New Roman";
    TextToFont(fontText, font);
    QFont qfont(platform::fromCp1252(font.name));
    qfont.setPointSize(font.size > 0 ? font.size : 10);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    return qfont;
}

bool layOutMarkup(RichReport& report, const std::string& markup, GenerationStatus* status,
                  const QImage* cover) {
    if (status != nullptr) status->tag = -1;
    gReportCancelled = false;
    Converter converter(report, status, cover);
    bool ok = false;
    try {
        ok = converter.run(markup, nullptr);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) addFooterPageNumbers(report);
    return ok;
}

bool MarkupToRichText(RichReport& report, const std::string& markup, GenerationStatus* status,
                      const QImage* cover) {
    const bool ok = layOutMarkup(report, markup, status, cover);
    // A cancelled report is thrown away: laying it out again would only keep the user waiting.
    if (!gReportCancelled) report.paginate();
    return ok;
}

} // namespace korva
