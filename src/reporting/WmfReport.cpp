/*
 * Runs a report record by record and turns its drawing into pages of recorded draw operations.
 * Execute prepares the destination and calls Generate, inside the host's progress window for all
 * but a memory run. Generate feeds the records to the report's events, which draw through the
 * canvas methods. BeginPage opens page_, record appends to it, and EndPage has deliver print,
 * export or store it. PagesDone is also the current page's index in PageList, so EndPage raises it
 * last. Geometry and scales are set before the first page opens, because page sizes and
 * coordinates derive from them.
 */
#include "reporting/WmfReport.h"

#include <cmath>
#include <exception>
#include <new>

#include "platform/NumUtils.h"
#include "platform/UiServices.h"
#include "reporting/ReportOptions.h"

namespace korva {

namespace {

void errorBox(std::string_view text, platform::MessageButtons buttons = platform::buttons::OK) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", buttons);
}

void InfoBox(std::string_view text) {
    platform::ui().messageBox(platform::MessageKind::Information, text, "", platform::buttons::OK);
}

} // namespace

// The struct's defaults describe the portrait page, so landscape replaces the four sizes. The far
// margins are what the printable area and the offset leave over: 6600 - 6400 - 100 = 100 pixels
// across in landscape.
PrinterGeometry fallbackPrinterGeometry(PageOrientation orientation) {
    PrinterGeometry g;
    if (orientation == PageOrientation::Landscape) {
        g.pageWidth = 6600;
        g.pageHeight = 5100;
        g.printableWidth = 6400;
        g.printableHeight = 4900;
    }
    g.rightMargin = g.pageWidth - g.printableWidth - g.offsetX;
    g.bottomMargin = g.pageHeight - g.printableHeight - g.offsetY;
    return g;
}

int32_t measureTextWidth(TextMeasurer& m, const FontSpec& font, std::string_view text) {
    return m.textWidth(font, text);
}

TWmfReport::TWmfReport(ReportHost& host) : host_(host) {}
TWmfReport::~TWmfReport() = default;

void TWmfReport::Execute(const std::string& settings) {
    printed_ = false;
    failed_ = false;
    // Checked before the lists are cleared, so a refused run leaves the pages of the previous one
    // in place.
    if (PrintDestination == pdFile && ExportFileName.empty()) {
        errorBox("No file name specifed for export!");
        return;
    }
    PageList.clear();
    Pages.clear();
    settings_ = settings;
    const auto generate = [this] { Generate(); };
    const auto cancel = [this] { Cancel(); };
    if (PrintDestination == pdPrinter) {
        host_.runProgress(FileName, AllowCancel, true, generate, cancel);
        if (failed_) return;
        // A cancelled run stays silent here, since having no pages then says nothing about the
        // records.
        if (PagesDone == 0 && !Canceled) {
            InfoBox("No records found!");
        } else if (PagesDone > 0 && !Canceled) {
            printed_ = true;
        }
        return;
    }
    if (PrintDestination == pdFile) {
        // The export must be open before generation starts, because deliver hands over every page
        // as soon as it is finished.
        if (!host_.beginPresentationExport(outputFilePath(ExportFileName), Orientation,
                                           IndividualObjects))
            return;
        if (!settings.empty()) host_.appendPresentationNotes(settings);
    }
    if (PrintDestination == pdMemory) {
        Generate();
    } else {
        host_.runProgress(FileName, AllowCancel, false, generate, cancel);
    }
    // Also reached after a failure: Generate's handlers set Canceled together with failed_, so the
    // host is told not to complete the file. A run without pages is ended the same way.
    if (PrintDestination == pdFile) host_.finishPresentationExport(Canceled || PagesDone == 0);
    if (Canceled || failed_) return;
    if (PagesDone == 0) {
        InfoBox("No records found!");
        return;
    }
    if (PrintDestination == pdScreen) {
        const int result = host_.showViewer(*this);
        if (result == platform::idYes && !ExportFileName.empty()) {
            printed_ = true;
            host_.offerToViewFile(outputFilePath(ExportFileName));
        }
    }
}

// Exceptions thrown while records are printed end inside this method as a message and the flags
// failed_ and Canceled. The closing steps after the try block therefore still run, and a printer
// document that was begun is also ended.
void TWmfReport::Generate() {
    PrinterGeometry g;
    if (!host_.printerGeometry(Orientation, g)) g = fallbackPrinterGeometry(Orientation);
    geometry_ = g;
    if (!OnPrintRecord) {
        errorBox("OnPrintRecord is not assigned!\r", platform::buttons::Cancel);
        return;
    }
    ScaleFactor = 10;
    // One inch comes off each dimension, matching the half-inch margins of InitPrinterMargins. At
    // 600 dots per inch a height of 6600 pixels gives 110 - 10 = 100 tenths, and a width of 5100
    // gives 85 - 10 = 75.
    PageHeightTenths = MulDiv(g.pageHeight, 10, g.dpiY) - 10;
    PageWidthTenths = MulDiv(g.pageWidth, 10, g.dpiX) - 10;
    XPixelsPer10In = g.dpiX * 10;
    YPixelsPer10In = g.dpiY * 10;
    PagesDone = 0;
    CurrentY = 0;
    PageNumber = 1;
    Done = false;
    documentBegun_ = false;
    firstPrinterPage_ = true;
    page_.reset();
    try {
        for (int32_t i = 0;; ++i) {
            // A count of 0 or more fixes the number of records, and Done is not consulted. A
            // negative count makes the run open-ended: with -1 the first test holds from the
            // start, so Done alone ends the loop.
            if (i >= RecordCount && (RecordCount >= 0 || Done)) break;
            RecordNumber = i;
            bool include = true;
            if (OnQueryRecord) {
                // A query handler has to accept the record explicitly; without a handler every
                // record is printed.
                include = false;
                OnQueryRecord(*this, i, include);
            }
            if (!include) continue;
            // The document is begun at the first included record, so a run that includes none
            // never starts a print job.
            if (PrintDestination == pdPrinter && !documentBegun_) {
                if (!host_.beginDocument("KORVA v4", Orientation)) {
                    Canceled = true;
                    break;
                }
                documentBegun_ = true;
                pageRect_ = InitPrinterMargins();
            }
            // A record handler may have ended its page, which leaves no page and CurrentY at 0;
            // the next record then gets a fresh one.
            if (CurrentY == 0 && !page_) BeginPage();
            OnPrintRecord(*this, i);
        }
        // Delivers the last, partly filled page. An open page whose CurrentY is still 0 is not
        // delivered and goes with the reset below.
        if (CurrentY != 0 && page_) EndPage();
    } catch (const std::bad_alloc&) {
        // A report that runs out of memory stops with one message; the program goes on.
        failed_ = true;
        Canceled = true;
        errorBox("Not enough memory to generate the report.\r\rThe report has been stopped.");
    } catch (const std::exception& e) {
        failed_ = true;
        Canceled = true;
        errorBox(std::string("The report has been stopped by an error:\r\r") + e.what());
    }
    page_.reset();
    if (PrintDestination == pdFile && !Canceled && PagesDone > 0 &&
        !host_.finishPresentationPages())
        Canceled = true;
    if (PrintDestination == pdPrinter && documentBegun_) {
        if (!host_.endDocument(Canceled)) failed_ = true;
        documentBegun_ = false;
    }
}

// Puts the page's entry at index PagesDone. An entry already there is overwritten; otherwise the
// list is brought to that length and the entry appended. PageNumber 3 with an offset of 1 gives
// "page=2".
void TWmfReport::BeginPage() {
    const std::string entry = "page=" + std::to_string(PageNumber - pageNumberOffset);
    if (static_cast<int32_t>(PageList.size()) > PagesDone) {
        PageList[static_cast<size_t>(PagesDone)] = entry;
    } else {
        PageList.resize(static_cast<size_t>(PagesDone));
        PageList.push_back(entry);
    }
    page_ = std::make_unique<ReportPage>();
    // The frame is in hundredths of a millimetre: 10 * 2540 * 75 / 100 = 19050, which is 7.5
    // inches. At 6000 pixels per ten inches that makes 19050 * 6000 / 25400 = 4500 pixels.
    page_->frameWidth = ScaleFactor * 2540 * PageWidthTenths / 100;
    page_->frameHeight = ScaleFactor * 2540 * PageHeightTenths / 100;
    page_->pixelWidth = MulDiv(page_->frameWidth, XPixelsPer10In, 25400);
    page_->pixelHeight = MulDiv(page_->frameHeight, YPixelsPer10In, 25400);
    // The remembered state must restart with the page's empty op list. The setters skip values
    // equal to the remembered ones, so a pen kept from the last page would never be recorded on
    // this one.
    font_ = FontSpec{};
    pen_ = PenSpec{};
    brush_ = BrushSpec{};
    textColor_ = 0;
    align_ = 0;
    CurrentY = 0;
    if (OnPrintPageHeader) OnPrintPageHeader(*this);
}

// The order matters: the footer and deliver still need this page's PageNumber and PagesDone, so
// the counters move afterwards. Called with no page open, it begins one first and delivers a page
// holding just what the header and footer draw.
void TWmfReport::EndPage() {
    if (!page_) BeginPage();
    if (OnPrintPageFooter) OnPrintPageFooter(*this);
    deliver();
    if (PrintDestination != pdPrinter) host_.stepProgress(PagesDone + 1);
    page_.reset();
    ++PageNumber;
    CurrentY = 0;
    host_.processEvents();
    ++PagesDone;
}

void TWmfReport::deliver() {
    switch (PrintDestination) {
    case pdPrinter:
        host_.printPage(*page_, pageRect_, firstPrinterPage_);
        firstPrinterPage_ = false;
        break;
    case pdFile:
        if (!host_.exportPresentationPage(*page_, currentPageEntry())) Canceled = true;
        break;
    case pdScreen:
    case pdMemory:
        // The page's content is moved out, so page_ must not be drawn on again before EndPage
        // resets it.
        Pages.push_back(std::move(*page_));
        break;
    }
}

// Ends the page if lines were advanced on it. With CurrentY at 0 an open page stays open and the
// progress is merely refreshed.
void TWmfReport::FlushPage() {
    if (CurrentY > 0) {
        EndPage();
    } else {
        host_.stepProgress(PagesDone);
    }
}

void TWmfReport::NewLine() {
    if (!page_ && CurrentY == 0) BeginPage();
    CurrentY += LineHeight;
    // A line that lands exactly on MaximumY still fits. With a LineHeight of 42 and a MaximumY of
    // 1690, the 40th advance from 0 reaches 1680 and stays; the 41st would reach 1722, so the page
    // ends and CurrentY restarts at the top of the next.
    if (CurrentY > MaximumY) {
        EndPage();
        BeginPage();
    }
}

// The reference holds until PageList grows or is cleared, so it must not be kept across pages.
// Text stored before the page begins is lost, because BeginPage overwrites the entry.
std::string& TWmfReport::currentPageEntry() {
    if (static_cast<int32_t>(PageList.size()) <= PagesDone)
        PageList.resize(static_cast<size_t>(PagesDone) + 1);
    return PageList[static_cast<size_t>(PagesDone)];
}

void TWmfReport::ensurePage() {
    if (!page_) BeginPage();
}

// Multiplying by the ScaleFactor of 10 turns 0.1 mm into hundredths, of which ten inches hold
// 25400. At 600 dots per inch, 254 units become 254 * 60000 / 25400 = 600 pixels.
int32_t TWmfReport::ScaleX(int32_t x) const {
    return MulDiv(x, ScaleFactor * XPixelsPer10In, 25400);
}

int32_t TWmfReport::ScaleY(int32_t y) const {
    return MulDiv(y, ScaleFactor * YPixelsPer10In, 25400);
}

// Works in 64 bits and cuts towards zero: 100 pixels give 2540000 / 60000 = 42 units. A zero
// resolution or scale yields 0 instead of a division by zero.
int32_t TWmfReport::UnscaleX(int32_t d) const {
    const int64_t divisor = int64_t{XPixelsPer10In} * ScaleFactor;
    if (divisor == 0) return 0;
    return static_cast<int32_t>(int64_t{d} * 25400 / divisor);
}

// Leaves half an inch of paper on all sides, counted from the printable corner, hence the
// subtracted offsets. With the portrait fallback, left is 300 - 100 = 200 and right is 5100 + 200
// - 600 = 4700, so the width is the page's own 4500 pixels. Reads geometry_, which must be set
// first.
DeviceRect TWmfReport::InitPrinterMargins() const {
    const PrinterGeometry& g = geometry_;
    DeviceRect r;
    r.left = g.dpiX / 2 - g.offsetX;
    r.top = g.dpiY / 2 - g.offsetY;
    r.right = g.pageWidth + r.left - g.dpiX;
    r.bottom = g.pageHeight + r.top - g.dpiY;
    return r;
}

bool TWmfReport::PrintPages(int32_t fromPage, int32_t toPage) {
    const int32_t count = static_cast<int32_t>(Pages.size());
    int32_t first = 1;
    int32_t last = count;
    if (fromPage > 0 && toPage > 0) {
        first = std::max(1, fromPage);
        last = std::min(count, toPage);
    }
    if (first > last) return false;
    PrinterGeometry g;
    if (!host_.printerGeometry(Orientation, g)) g = fallbackPrinterGeometry(Orientation);
    geometry_ = g;
    if (!host_.beginDocument("KORVA v4", Orientation)) return false;
    const DeviceRect rect = InitPrinterMargins();
    for (int32_t p = first; p <= last; ++p) {
        host_.printPage(Pages[static_cast<size_t>(p - 1)], rect, p == first);
        host_.processEvents();
    }
    if (!host_.endDocument(false)) return false;
    printed_ = true;
    return true;
}

// ---- Canvas ----

void TWmfReport::record(DrawOp op) {
    // Drawing without an open page starts one, header included.
    ensurePage();
    page_->ops.push_back(std::move(op));
}

void TWmfReport::selectFontSpec(const FontSpec& font) {
    ensurePage();
    // On a page with no ops yet the font is recorded even when it equals the remembered one, so
    // the list names its font before the first text.
    if (font == font_ && !page_->ops.empty()) return;
    font_ = font;
    DrawOp op;
    op.kind = DrawOp::Kind::Font;
    op.font = font;
    record(std::move(op));
}

void TWmfReport::setCanvasFont(std::string_view name, bool bold, bool italic, int32_t points) {
    FontSpec f;
    f.name = std::string(name);
    f.bold = bold;
    f.italic = italic;
    f.points = points;
    // 12 points at 96 pixels per inch give 12 * 96 / 72 = 16 pixels.
    f.pixelHeight = MulDiv(points, screenPixelsPerInch(), 72);
    selectFontSpec(f);
}

void TWmfReport::setPen(TColor color, int32_t width, PenStyle style) {
    // Opening the page comes before the comparison because BeginPage resets pen_; compared with
    // the last page's pen, a needed change could be skipped. The brush and text colour follow the
    // same order.
    ensurePage();
    const PenSpec pen{color, width, style};
    if (pen == pen_) return;
    pen_ = pen;
    DrawOp op;
    op.kind = DrawOp::Kind::Pen;
    op.pen = pen;
    record(std::move(op));
}

void TWmfReport::setPenColor(TColor color) {
    setPen(color, pen_.width, pen_.style);
}
void TWmfReport::setPenWidth(int32_t width) {
    setPen(pen_.color, width, pen_.style);
}
void TWmfReport::setPenStyle(PenStyle style) {
    setPen(pen_.color, pen_.width, style);
}

void TWmfReport::setBrush(TColor color, BrushStyle style) {
    ensurePage();
    const BrushSpec brush{color, style};
    if (brush == brush_) return;
    brush_ = brush;
    DrawOp op;
    op.kind = DrawOp::Kind::Brush;
    op.brush = brush;
    record(std::move(op));
}

void TWmfReport::setBrushStyle(BrushStyle style) {
    setBrush(brush_.color, style);
}

void TWmfReport::setTextColor(TColor color) {
    ensurePage();
    if (color == textColor_) return;
    textColor_ = color;
    DrawOp op;
    op.kind = DrawOp::Kind::TextColor;
    op.color = color;
    record(std::move(op));
}

void TWmfReport::textOut(int32_t px, int32_t py, std::string_view text) {
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.x1 = px;
    op.y1 = py;
    // Alignment is no op of its own; every text carries the one in force when it was drawn.
    op.align = align_;
    op.text = std::string(text);
    record(std::move(op));
}

void TWmfReport::lineTo(int32_t px1, int32_t py1, int32_t px2, int32_t py2) {
    DrawOp op;
    op.kind = DrawOp::Kind::Line;
    op.x1 = px1;
    op.y1 = py1;
    op.x2 = px2;
    op.y2 = py2;
    record(std::move(op));
}

void TWmfReport::rectangle(int32_t px1, int32_t py1, int32_t px2, int32_t py2) {
    DrawOp op;
    op.kind = DrawOp::Kind::Rect;
    op.x1 = px1;
    op.y1 = py1;
    op.x2 = px2;
    op.y2 = py2;
    record(std::move(op));
}

void TWmfReport::ellipse(int32_t px1, int32_t py1, int32_t px2, int32_t py2) {
    DrawOp op;
    op.kind = DrawOp::Kind::Ellipse;
    op.x1 = px1;
    op.y1 = py1;
    op.x2 = px2;
    op.y2 = py2;
    record(std::move(op));
}

void TWmfReport::polygon(const std::vector<int32_t>& points) {
    DrawOp op;
    op.kind = DrawOp::Kind::Polygon;
    op.points = points;
    record(std::move(op));
}

void TWmfReport::image(int32_t px1, int32_t py1, int32_t px2, int32_t py2,
                       const platform::NativePath& path) {
    DrawOp op;
    op.kind = DrawOp::Kind::Image;
    op.x1 = px1;
    op.y1 = py1;
    op.x2 = px2;
    op.y2 = py2;
    // The op keeps the path alone; the image file is not read here.
    op.text = path.bytes();
    record(std::move(op));
}

void TWmfReport::levelSymbol(char level, int32_t px, int32_t py, int32_t size) {
    DrawOp op;
    op.kind = DrawOp::Kind::LevelSymbol;
    op.level = level;
    op.x1 = px;
    op.y1 = py;
    // x2 carries the symbol's size here, not a right edge.
    op.x2 = size;
    record(std::move(op));
}

int32_t TWmfReport::textWidth(std::string_view text) {
    return host_.measurer().textWidth(font_, text);
}

int32_t TWmfReport::textHeight(std::string_view text) {
    return host_.measurer().textHeight(font_, text);
}

// ---- Report-unit drawing ----

void TWmfReport::SetFont(std::string_view name, bool bold, bool italic, double size) {
    ensurePage();
    // Enlarges the size so that the screen-based conversion in setCanvasFont ends at the page's
    // resolution. At 600 dots and 96 screen pixels per inch, size 12 becomes 10 * 12 * 6000 / 9600
    // = 75 points, then 75 * 96 / 72 = 100 pixels, which is 12/72 inch on the page.
    const double scaled = ScaleFactor * size * YPixelsPer10In / (screenPixelsPerInch() * 100.0);
    setCanvasFont(name, bold, italic, static_cast<int32_t>(std::lround(scaled)));
    // Line spacing follows the font just selected, so a LineHeight set by the report lasts until
    // the next SetFont.
    LineHeight = UnscaleX(textHeight("Mg"));
}

void TWmfReport::TextOutAt(int32_t x, int32_t y, std::string_view text) {
    ensurePage();
    textOut(ScaleX(x), ScaleY(y), text);
}

void TWmfReport::TextOutRight(int32_t x, int32_t y, std::string_view text) {
    // The page is opened before the alignment is saved, since BeginPage resets align_; otherwise
    // the restore at the end would bring back the last page's value.
    ensurePage();
    const uint8_t saved = align_;
    align_ = static_cast<uint8_t>(align_ | textalign::kRight);
    if (IndividualObjects) {
        textOut(ScaleX(x), ScaleY(y), std::string(1, kRightMarker) + std::string(text));
    } else {
        textOut(ScaleX(x), ScaleY(y), text);
    }
    align_ = saved;
}

void TWmfReport::TextOutCenter(int32_t x, int32_t y, std::string_view text) {
    ensurePage();
    const uint8_t saved = align_;
    align_ = static_cast<uint8_t>(align_ | textalign::kCenter);
    if (IndividualObjects) {
        textOut(ScaleX(x), ScaleY(y), std::string(1, kCenterMarker) + std::string(text));
    } else {
        textOut(ScaleX(x), ScaleY(y), text);
    }
    align_ = saved;
}

void TWmfReport::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ensurePage();
    lineTo(ScaleX(x1), ScaleY(y1), ScaleX(x2), ScaleY(y2));
}

} // namespace korva
