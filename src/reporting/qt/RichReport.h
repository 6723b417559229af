#pragma once
// A text report as formatted pages: a series of sections, each a body with its own page
// header, page footer and margins, laid out in twips (1/1440 inch) whatever device shows it.
// Page-number fields are runs carrying kPageFieldProperty; they show the number of the page
// they are drawn on. MarkupToRichText fills one from report markup.
//
// Each body is laid out by the text layout as one column of the text width, and the report
// itself places that column's lines on pages: a line that does not fit at the foot of a page
// begins the next, a paragraph with a page break before it begins a page, and a heading that
// would end a page with its text on the next goes there with it. Placing the lines changes
// nothing in the documents, so no page placement lays the text out again.
#include <QFont>
#include <QImage>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextOption>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace korva {

inline constexpr int32_t kLetterWidthTwips = 12240;
inline constexpr int32_t kLetterHeightTwips = 15840;
inline constexpr int32_t kDefaultMarginTwips = 1440;
// Tab stops every half inch past a paragraph's last stop.
inline constexpr int32_t kDefaultTabTwips = 720;
// Where headers and footers stand: this far from the paper's top and bottom edge.
inline constexpr int32_t kHeaderDistanceTwips = 720;

// A run that is a page-number field.
inline constexpr int kPageFieldProperty = QTextFormat::UserProperty + 1;

// Whether a paragraph is a heading: it holds text and its first characters are bold. A
// heading is kept on one page with the paragraph of text that follows it.
bool isHeading(const QTextBlock& block);

// A document laid out in twips: fonts, indents, tab stops and pictures are all in twips.
std::unique_ptr<QTextDocument> newTwipsDocument();

// A paragraph's tab stops and a picture's size in twips. Qt multiplies the tab positions a
// paragraph keeps and the size a picture is given by the layout device's resolution over the
// screen's, so in a twips document they are stored divided by that factor: set and read them
// only through these.
void setTabStops(QTextBlockFormat& format, const QList<QTextOption::Tab>& twips);
QList<QTextOption::Tab> TabStops(const QTextBlockFormat& format);
void setPictureSize(QTextImageFormat& format, const QSizeF& twips);
QSizeF pictureSize(const QTextImageFormat& format);

struct RichSection {
    std::unique_ptr<QTextDocument> body;
    std::unique_ptr<QTextDocument> header; // may be absent
    std::unique_ptr<QTextDocument> footer; // may be absent
    int32_t topMargin = kDefaultMarginTwips;
    int32_t leftMargin = kDefaultMarginTwips;
    int32_t rightMargin = kDefaultMarginTwips;
    int32_t bottomMargin = kDefaultMarginTwips;
    bool mirrorMargins = false;
};

// Where a section's lines stand on its pages, in 1/64 twip (the text layout's own unit). The
// laid-out column is cut into runs: a run's lines stand on the pages at their column position
// plus the run's offset; a page break or a line moved to the next page begins a run.
struct RichPageRun {
    int64_t columnTop = 0;
    int64_t offset = 0;
};
struct RichSectionPages {
    int32_t pages = 1;
    int64_t pageHeight = 0;
    std::vector<RichPageRun> runs{RichPageRun{}};
};

class RichReport {
public:
    RichReport();

    std::vector<RichSection>& sections() { return sections_; }
    const std::vector<RichSection>& sections() const { return sections_; }
    RichSection& lastSection() { return sections_.back(); }
    int32_t pageWidth() const { return pageWidth_; }
    int32_t pageHeight() const { return pageHeight_; }

    // Pages before this one show the number 0 in their page-number fields (a cover page).
    void setFirstNumberedPage(int32_t page) { firstNumbered_ = page; }
    int32_t firstNumberedPage() const { return firstNumbered_; }

    // Lays the text of every section out at its text width, a section at a time: `goOn`, when
    // given, is asked after each section and stops the layout (returning false) when it answers
    // false. Only what changed since the last layout is laid out again.
    bool layOutText(const std::function<bool()>& goOn = {});
    // Places every section's laid-out lines on pages (laying out first what is not laid out
    // yet); call after changing the documents. No page ends in a heading whose text follows on
    // the next page.
    bool paginate(const std::function<bool()>& goOn = {});
    int32_t pageCount() const;
    // Draws page `page` (from 0) with its header and footer; the painter is in twips, the
    // paper's top left corner at the origin. A selection in a section's body is highlighted.
    void drawPage(QPainter& painter, int32_t page, const QTextCursor* selection = nullptr) const;
    // The body position at `point` (twips from the paper's top left corner) of page `page`: a
    // cursor in that section's body, null when the point is on no page.
    QTextCursor cursorAt(int32_t page, const QPointF& point) const;
    // All text of the body, paragraphs separated by "\n" (the tests and copy read it).
    QString plainText() const;
    // The body text page `page` (from 0) shows: its lines, each trimmed, separated by "\n".
    QString pageText(int32_t page) const;
    // The page (from 0) that line `line` of a paragraph of a section's body stands on; -1 for
    // a paragraph of no body or before the pages are placed.
    int32_t pageOf(const QTextBlock& block, int line) const;

private:
    struct PageRef {
        int32_t section = 0;
        int32_t pageInSection = 0;
    };
    PageRef pageRef(int32_t page) const;
    void drawField(QPainter& painter, const QTextDocument& doc, const QPointF& at, int32_t page,
                   bool fromBottom) const;
    // Draws the lines of `body` that stand between column positions `from` and `to` (1/64
    // twip), highlighting `selection` when given.
    static void drawColumnPart(QPainter& painter, const QTextDocument& body, int64_t from,
                               int64_t to, const QTextCursor* selection);
    // The run that holds column position `column` of section `section`.
    const RichPageRun& runAt(size_t section, int64_t column) const;

    std::vector<RichSection> sections_;
    std::vector<RichSectionPages> pages_;
    int32_t pageWidth_ = kLetterWidthTwips;
    int32_t pageHeight_ = kLetterHeightTwips;
    int32_t firstNumbered_ = 1;
};

// Progress of a conversion shown in a label-like control: the message and a growing run of
// dots, the step kept in `tag` (-1 at the start of a conversion).
struct GenerationStatus {
    std::function<void(const QString&)> show;
    int32_t tag = -1;
};
void ShowGenerationStatus(GenerationStatus* status, const QString& message);

// The font of a font text ("Arial;Bold;12").
QFont ReportFont(const std::string& fontText);

// Converts report markup (code-page text) into `report`, which must be fresh, and places it on
// pages. The status may be absent; the cover picture, when given, is the picture of a COVER
// directive. True when the whole text was converted; false on cancel or a fault, with what was
// converted so far.
bool MarkupToRichText(RichReport& report, const std::string& markup, GenerationStatus* status,
                      const QImage* cover);
// The conversion of MarkupToRichText up to laid-out text: what remains is RichReport::paginate.
bool layOutMarkup(RichReport& report, const std::string& markup, GenerationStatus* status,
                  const QImage* cover);

} // namespace korva
