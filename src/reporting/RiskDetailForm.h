#pragma once
// The working state and drawing routines of one Risk Detail Report run, shared by the files
// that draw its parts: the run and its page events (RiskDetailReport.cpp), the worksheet page
// up to the table (DetailWorksheet.cpp), the question and action tables (DetailTables.cpp) and
// the burn-down charts (BurnDownChart.cpp). Positions are report units of 0.1 mm.
#include <string>
#include <vector>

#include "model/Element.h"
#include "reporting/ReportOptions.h"
#include "reporting/RiskMatrixChart.h"
#include "reporting/WmfReport.h"

namespace korva {

// One small matrix of the step chart waiting to be drawn at the page end.
struct MatrixParams3D {
    int32_t x = 0, y = 0, cell = 0;
    bool dimmed = false;
    char level = 0;
    int32_t likelihood = 0, impact = 0;
    int32_t prevLikelihood = -1, prevImpact = -1;
};

// One point of the waterfall chart.
struct WaterfallPoint {
    int32_t date = 0;
    char level = 0;
    int32_t x = 0;
    int32_t y = -1; // -1: not drawn
    std::string label;
    bool done = false;
};

// One time column of the waterfall chart.
struct WaterfallSegment {
    int32_t month = 0, endMonth = 0, year = 0, endYear = 0;
    std::string label1, label2;
};

// The columns of the waterfall chart for the span from `start` to `end` (day numbers): twelve
// columns of `monthsPerColumn` months from `chartStart` to `chartEnd`.
struct WaterfallSpan {
    int32_t monthsPerColumn = 1;
    int32_t chartStart = 0;
    int32_t chartEnd = 0;
    std::vector<WaterfallSegment> segments;
};
WaterfallSpan computeWaterfallSpan(int32_t start, int32_t end);

// The four cursors that carry an item over its pages; -1 marks a part finished.
struct DetailCursors {
    int32_t step = 0;
    int32_t descLine = 0;
    int32_t row = 0;
    int32_t notesLine = 0;
};

inline constexpr TColor kLabelColor = 0x993300;

class RiskDetailForm {
public:
    RiskDetailForm(ReportHost& host, TReportOpts& opts) : report(host), opts(opts) {}

    void run(TPrintDestination destination, bool& printed);

    TWmfReport report;
    TReportOpts& opts;

    // ---- Run and page events (RiskDetailReport.cpp) ----
    void calculateMeasuringUnits();
    void queryRecord(int32_t n, bool& include);
    void printRecord(int32_t n);
    void pageHeader();
    void pageFooter();
    bool determineElementClassification();
    void scanRiskItem(int32_t group, TItem& item);
    void printTemplate(int32_t itemIndex);
    void drawTemplate(TItem& item);
    TItem& currentItem() { return *currentItem_; }

    // ---- Text routines ----
    int32_t GetCurrentTextWidth(std::string_view text);
    void formatWrappedText(const std::string& text, int32_t width, int32_t minLines);
    void rptTextOutEx(int32_t x, int32_t y, std::string line);
    void CenterRectTextOut(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::string text);
    void LeftRectTextOut(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::string text);
    std::string continuation(const std::string& text, int32_t firstLine, int32_t width);
    // The form font ("Arial Narrow") in the given style and size (at least 1 point).
    void formFont(bool bold, bool italic, int32_t points);
    void rptRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        report.rectangle(report.ScaleX(x1), report.ScaleY(y1), report.ScaleX(x2),
                         report.ScaleY(y2));
    }
    void rptEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        report.ellipse(report.ScaleX(x1), report.ScaleY(y1), report.ScaleX(x2), report.ScaleY(y2));
    }
    TColor shadeColor(TColor c) const { return ShadeColor(c, shadeDark); }
    TColor shadeTextColor(TColor c) const { return ShadeColor(c, shadeDark); }
    char levelOf(TItem& item, int32_t area);
    MatrixChartStyle chartStyle() const;

    // ---- The worksheet page (DetailWorksheet.cpp) ----
    void drawPage(TItem& item, DetailCursors& cursors);
    void drawLeftColumn(TItem& item);
    void drawHeaderBox(TItem& item, char level, const std::string& levelText,
                       const std::string& markPrefix, bool dimmed);
    // Description or notes from `cursor`; false when the page ends after them.
    bool drawText(const char* label, const std::string& text, int32_t& cursor, int32_t& n,
                  bool notes);
    void rptDrawDownArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void drawCrossMark(int32_t x, int32_t y, int32_t size);
    std::string scoreText(TItem& item);
    std::string markPrefix(TItem& item);

    // ---- Tables (DetailTables.cpp) ----
    void drawQuestionTable(TTemplate& item, DetailCursors& cursors);
    void drawActionTable(TProdRisk& item, DetailCursors& cursors);
    // The texts and ratings of one row of the action table: row 0 is the initial risk level.
    struct ActionTableRow {
        std::string text, dueText, beginText, completedText, startedText, label, notes;
        int32_t likelihood = 0, impact = 0;
        bool done = false, late = false, lateStart = false;
    };
    void drawActionTableHeader();
    ActionTableRow actionTableRow(TProdRisk& item, int32_t k, const TActionItem* action,
                                  int32_t today);
    void drawActionRowNotes(int32_t noteLines, int32_t bodyBottom, int32_t rowEnd);
    void drawActionRowDates(const ActionTableRow& row);
    void HandleProcessPageBreak(int32_t top);
    void plotIndividualTableLines(int32_t top, int32_t bottom);
    void plotTableLines();
    void DrawDiamondBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const std::string& label,
                        char level, TColor fill);
    void getLevelColors(int32_t group, int32_t impact, int32_t likelihood, bool done, TColor& fill,
                        TColor& text, char& level);

    // ---- Burn-down charts (BurnDownChart.cpp) ----
    void computeWaterfallStart(TItem& item);
    void placeBurnDowns(TProdRisk& item, DetailCursors& cursors);
    void drawTraditionalWaterfall(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TProdRisk& item);
    void drawWaterfallStep(const std::string& label, int32_t column, int32_t impact,
                           int32_t prevIndex, bool done, int32_t likelihood);
    void DrawColorBarsAtBottom();
    void moveChartArea(int32_t top);

    // ---- State ----
    int32_t fs = 8;
    int32_t leftColLeft = 10, leftColRight = 500;
    int32_t viewLabelLeft = 0, tableLeft = 530, viewBoxLeft = 0, tableRight = 0;
    int32_t qNumRight = 780, qTextRight = 2130, qRespRight = 2330;
    int32_t actNumRight = 610;
    int32_t colBegin = 0, colStarted = 0, colDue = 0, colCompleted = 0, colNewRisk = 0,
            colLevel = 0;
    int32_t elementTop = 160, impactsTop = 230, updatedTop = 360, personTop = 430, udfTop = 500,
            udsTop = 820, leftColBottom = 1190;
    int32_t headerTop = 160, headerBottom = 280;
    int32_t tableTop = 0;
    int32_t chartAreaTop = 0, miniBase = 0, miniTop = 0, chartAreaBottom = 0;
    int32_t tableLimit = 0;
    int32_t pageBottom = 1840;
    int32_t chartX[6] = {};
    int32_t chartY[6] = {};
    int32_t axisNumbersBottom = 0;
    int32_t curY = 0;
    int32_t lastRowBottom = 0;
    int32_t noteStep = 0, halfNoteStep = 0;
    int32_t groupIndex = -1;
    int32_t waterfallStart = 0;
    int32_t thinPen = 3, thickPen = 5;
    TElement* element = nullptr;
    TCategory* category = nullptr;
    int32_t bodySize = 11, levelSize = 14, labelSize = 11, dataSize = 10, captionSize = 16,
            subcaptionSize = 14;
    TColor shadeLight = 0xC3D9DD, shadeDark = 0xA6B8BC;
    int32_t pad = 20;
    std::vector<MatrixParams3D> params3D;
    std::vector<std::string> wrapList;
    bool printingOn = true;
    int32_t highestMark = 0;
    std::string continuationText;
    std::vector<std::string> markList;
    std::string savedClassText;
    int32_t savedClassIndex = 0;
    uint8_t savedClassState = 0;
    bool itemFinished = false;
    bool markerRectDone = false;
    // Whether the current page holds lines of the description or the notes (a table row that
    // does not fit below them moves to the next page; one that does not fit there either is
    // drawn clipped on its own page).
    bool textOnPage = false;
    int32_t rowsOnPage = 0;
    TItem* currentItem_ = nullptr; // the item being printed
};

} // namespace korva
