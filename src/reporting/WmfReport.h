#pragma once
// The record-driven page engine of the graphic reports and of their cover pages. A report sets
// the engine's properties and events and calls Execute; the engine asks the report, record by
// record, whether to print the record and lets it draw, cuts the drawing into pages (display
// lists in reference-device pixels) and delivers them to the screen viewer, the printer, a
// presentation file or memory.
//
// Positions are report units of 0.1 mm from the top left of the printable area; fonts are in
// points. Everything that needs the desktop (printer, progress windows, the viewer, text
// measurement) goes through a ReportHost, so the engine runs headless in tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativePath.h"
#include "reporting/DisplayList.h"
#include "reporting/ReportWorkspace.h"

namespace korva {

enum TPrintDestination : uint8_t { pdScreen = 0, pdPrinter = 1, pdFile = 2, pdMemory = 3 };
enum class PageOrientation : uint8_t { Portrait = 0, Landscape = 1 };

// The separator of name=value pairs in a page-list entry.
inline constexpr char kPageAttrSep = '\x04';
// Markers an individual-objects export puts before right-aligned and centred texts.
inline constexpr char kRightMarker = '\xAC';
inline constexpr char kCenterMarker = '\xD0';

// A printer's measurements in its own pixels.
struct PrinterGeometry {
    int32_t dpiX = 600;
    int32_t dpiY = 600;
    int32_t pageWidth = 5100;
    int32_t pageHeight = 6600;
    int32_t printableWidth = 4900;
    int32_t printableHeight = 6400;
    int32_t offsetX = 100;
    int32_t offsetY = 100;
    int32_t rightMargin = 100;
    int32_t bottomMargin = 100;
};

// The printer-independent fallback: 600 dots per inch on a Letter page.
PrinterGeometry fallbackPrinterGeometry(PageOrientation orientation);

// An image file's size: a vector image (SVG) by its frame in hundredths of a millimetre, a
// raster image by its pixels.
struct ImageInfo {
    bool ok = false;
    bool vector = false;
    int32_t width = 0;
    int32_t height = 0;
    std::string error; // why it cannot be shown
};

// A rectangle in device pixels.
struct DeviceRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Text measurement in reference-device pixels.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual int32_t textWidth(const FontSpec& font, std::string_view text) = 0;
    virtual int32_t textHeight(const FontSpec& font, std::string_view text) = 0;
};

class TWmfReport;

// The desktop side of a report run.
class ReportHost {
public:
    virtual ~ReportHost() = default;
    // What the run reads of the program's workspace (nothing current, no rows, by default).
    ReportWorkspace workspace;
    // The printer's geometry for the orientation (which the host applies to the printer);
    // false when the printer cannot be asked.
    virtual bool printerGeometry(PageOrientation orientation, PrinterGeometry& out) = 0;
    virtual TextMeasurer& measurer() = 0;
    virtual int32_t screenPixelsPerInch() { return 96; }
    // Runs `generate` inside a modal progress window (printing or generating) whose Cancel
    // button, when allowed, calls `cancel`.
    virtual void runProgress(const std::string& caption, bool allowCancel, bool printing,
                             const std::function<void()>& generate,
                             const std::function<void()>& cancel) = 0;
    virtual void stepProgress(int32_t /*pagesDone*/) {}
    virtual void processEvents() {}
    // The printer document: begin, one call per page (stretched into `rect`), end.
    virtual bool beginDocument(const std::string& title, PageOrientation orientation) = 0;
    virtual void printPage(const ReportPage& page, const DeviceRect& rect, bool firstPage) = 0;
    virtual bool endDocument(bool abort) = 0;
    // Shows the viewer over the engine's pages; returns its modal result (6 after a print or
    // an export from the viewer).
    virtual int showViewer(TWmfReport& report) = 0;
    // The presentation destination; false when it cannot start (the host says why).
    virtual bool beginPresentationExport(const platform::NativePath& /*fileName*/,
                                         PageOrientation /*orientation*/,
                                         bool /*individualObjects*/) {
        return false;
    }
    // The run's settings text ("title=...", chr(4), "reportstyle=...") for the slides' tokens.
    virtual void appendPresentationNotes(const std::string& /*settings*/) {}
    virtual bool exportPresentationPage(const ReportPage& /*page*/,
                                        const std::string& /*attributes*/) {
        return false;
    }
    // The step after the last page of an export that was not cancelled; false cancels it.
    virtual bool finishPresentationPages() { return true; }
    // Ends the export: writes the file unless cancelled, and offers to open it.
    virtual void finishPresentationExport(bool /*cancelled*/) {}
    // The size of an image file the pages may draw.
    virtual ImageInfo imageInfo(const platform::NativePath& /*path*/) { return {}; }
    // Offers to open a file the run produced.
    virtual void offerToViewFile(const platform::NativePath& /*fileName*/) {}
};

class TWmfReport {
public:
    explicit TWmfReport(ReportHost& host);
    ~TWmfReport();

    // ---- Properties ----
    bool Done = false;
    bool Canceled = false;
    std::string FileName; // caption of the progress windows
    int32_t PageNumber = 1;
    int32_t pageNumberOffset = 0;
    bool AllowCancel = true;
    std::string RegistryRoot;
    int32_t CurrentX = 0;
    int32_t CurrentY = 0;
    int32_t MaximumX = 0;
    int32_t MaximumY = 0;
    int32_t LineHeight = 0;
    PageOrientation Orientation = PageOrientation::Portrait;
    bool Printed() const { return printed_; }
    int32_t RecordCount = 0;
    int32_t RecordNumber = 0;
    std::string ReportName;
    TPrintDestination PrintDestination = pdScreen;
    std::string ExportFileName; // code-page text, as the options hold it

    std::function<void(TWmfReport&)> OnPrintPageHeader;
    std::function<void(TWmfReport&, int32_t recordNumber, bool& include)> OnQueryRecord;
    std::function<void(TWmfReport&, int32_t recordNumber)> OnPrintRecord;
    std::function<void(TWmfReport&)> OnPrintPageFooter;

    // ---- Public fields ----
    std::vector<std::string> PageList;
    int32_t PagesDone = 0;
    int32_t ScaleFactor = 10;
    int32_t XPixelsPer10In = 6000;
    int32_t YPixelsPer10In = 6000;
    int32_t PageWidthTenths = 75;
    int32_t PageHeightTenths = 100;
    bool IndividualObjects = false;
    // The delivered pages of a screen or memory run (the viewer shows them).
    std::vector<ReportPage> Pages;

    // ---- Operations ----
    void Execute(const std::string& settings);
    void Generate();
    void BeginPage();
    void EndPage();
    void FlushPage();
    void NewLine();
    void SetFont(std::string_view name, bool bold, bool italic, double size);
    void TextOutAt(int32_t x, int32_t y, std::string_view text);
    void TextOutRight(int32_t x, int32_t y, std::string_view text);
    void TextOutCenter(int32_t x, int32_t y, std::string_view text);
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    int32_t ScaleX(int32_t x) const;
    int32_t ScaleY(int32_t y) const;
    int32_t UnscaleX(int32_t d) const;
    void Cancel() { Canceled = true; }
    DeviceRect InitPrinterMargins() const;
    // Prints the stored pages (all, or fromPage..toPage when both are positive) on the printer.
    bool PrintPages(int32_t fromPage = 0, int32_t toPage = 0);
    const std::string& settingsText() const { return settings_; }
    ReportHost& host() { return host_; }

    // ---- The page's canvas (reference-device pixels); valid between BeginPage and EndPage ----
    bool hasCanvas() const { return page_ != nullptr; }
    const FontSpec& font() const { return font_; }
    const PenSpec& pen() const { return pen_; }
    const BrushSpec& brush() const { return brush_; }
    TColor textColor() const { return textColor_; }
    uint8_t textAlign() const { return align_; }
    // Selects a whole font description onto the page's canvas (a saved one, or one made here).
    void selectFontSpec(const FontSpec& font);
    // A font by name, style and canvas size in points (its pixel height from the screen's
    // pixels per inch, as a canvas font is sized).
    void setCanvasFont(std::string_view name, bool bold, bool italic, int32_t points);
    void setPen(TColor color, int32_t width, PenStyle style = PenStyle::Solid);
    void setPenColor(TColor color);
    void setPenWidth(int32_t width);
    void setPenStyle(PenStyle style);
    void setBrush(TColor color, BrushStyle style = BrushStyle::Solid);
    void setBrushStyle(BrushStyle style);
    void setTextColor(TColor color);
    void setTextAlign(uint8_t align) { align_ = align; }
    void textOut(int32_t px, int32_t py, std::string_view text);
    void lineTo(int32_t px1, int32_t py1, int32_t px2, int32_t py2);
    void rectangle(int32_t px1, int32_t py1, int32_t px2, int32_t py2);
    void ellipse(int32_t px1, int32_t py1, int32_t px2, int32_t py2);
    void polygon(const std::vector<int32_t>& points);
    void image(int32_t px1, int32_t py1, int32_t px2, int32_t py2,
               const platform::NativePath& path);
    void levelSymbol(char level, int32_t px, int32_t py, int32_t size);
    int32_t textWidth(std::string_view text);
    int32_t textHeight(std::string_view text);
    int32_t screenPixelsPerInch() { return host_.screenPixelsPerInch(); }

    // The current page entry (index PagesDone), for reports that replace or extend it.
    std::string& currentPageEntry();

private:
    void ensurePage();
    void record(DrawOp op);
    void applyState();
    void deliver();

    ReportHost& host_;
    bool printed_ = false;
    std::string settings_;
    PrinterGeometry geometry_;
    bool documentBegun_ = false;
    bool firstPrinterPage_ = true;
    DeviceRect pageRect_;
    std::unique_ptr<ReportPage> page_;
    FontSpec font_;
    PenSpec pen_;
    BrushSpec brush_;
    TColor textColor_ = 0;
    uint8_t align_ = 0;
    bool failed_ = false;
};

// The width and height the engine would measure, for code that lays out before a page exists.
int32_t measureTextWidth(TextMeasurer& m, const FontSpec& font, std::string_view text);

} // namespace korva
