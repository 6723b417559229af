// The page engine: the record loop, page breaks, page-list entries, units, fonts, markers,
// the destinations and the stop of a failing report.
#include "reporting/WmfReport.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "FakeReportHost.h"
#include "platform/UiServices.h"

namespace korva {
namespace {

using testing::FakeReportHost;

// Runs TWmfReport through Execute with small lambda handlers and inspects what comes out. A test
// sets the destination, the record count and the handlers before Execute; the handler then gets
// record numbers from 0, draws, moves CurrentY and may flush a page. Results are read from the
// report's pages and page list, from the fake host, which stands in for printer and viewer, and
// from the scripted UI, which records the messages.
class WmfReportTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setUi(&ui); }
    // The UI is registered by address, so it is unregistered here, before the fixture and its ui
    // member are destroyed.
    void TearDown() override { platform::setUi(nullptr); }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& call : ui.calls()) out.push_back(call.text);
        return out;
    }

    platform::ScriptedUi ui;
    FakeReportHost host;
};

TEST_F(WmfReportTest, NoIncludedRecordEndsWithNoRecordsFound) {
    for (const TPrintDestination d : {pdScreen, pdPrinter, pdMemory}) {
        TWmfReport report(host);
        report.PrintDestination = d;
        report.RecordCount = 0;
        report.OnPrintRecord = [](TWmfReport&, int32_t) {};
        report.Execute("");
        EXPECT_EQ(report.PagesDone, 0);
        EXPECT_FALSE(report.Printed());
    }
    // The three runs share one ui, so each destination adds its own copy of the message.
    EXPECT_EQ(messages(), std::vector<std::string>(3, "No records found!"));
    EXPECT_EQ(host.viewerShown, 0);
}

TEST_F(WmfReportTest, OpenEndedRunStopsWhenAHandlerSetsDone) {
    TWmfReport report(host);
    report.PrintDestination = pdMemory;
    // A count of -1 sets no upper limit; the run goes on until Done is set.
    report.RecordCount = -1;
    report.MaximumY = 1000;
    int32_t calls = 0;
    report.OnPrintRecord = [&](TWmfReport& r, int32_t n) {
        ++calls;
        r.TextOutAt(0, 0, std::to_string(n));
        r.CurrentY = 10;
        r.FlushPage();
        // Record 4 is the fifth call. Its page is flushed before Done is set, so five pages are
        // counted.
        if (n == 4) r.Done = true;
    };
    report.Execute("");
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(report.PagesDone, 5);
    EXPECT_EQ(report.PageList.back(), "page=5");
}

TEST_F(WmfReportTest, NewLineBreaksOnlyPastMaximumY) {
    TWmfReport report(host);
    report.PrintDestination = pdMemory;
    report.RecordCount = 1;
    // The offset is subtracted from the page number, so the entries below start at page=0 instead
    // of page=1.
    report.pageNumberOffset = 1;
    report.OnPrintRecord = [](TWmfReport& r, int32_t) {
        r.SetFont("Arial", false, false, 10);
        // Set after SetFont, which sets LineHeight from the font and would overwrite the 100. The
        // lines then land on 100, 200 and 300, and the fourth would reach 400.
        r.LineHeight = 100;
        r.MaximumY = 300;
        r.NewLine();
        r.NewLine();
        r.NewLine(); // exactly MaximumY: stays
        EXPECT_EQ(r.PagesDone, 0);
        r.NewLine(); // past it: a new page
        EXPECT_EQ(r.PagesDone, 1);
        EXPECT_EQ(r.CurrentY, 0);
        // The break has already happened, so the attribute goes to the second page's entry and
        // leaves the first alone.
        r.currentPageEntry() += std::string(1, kPageAttrSep) + "element=E";
        r.NewLine();
    };
    report.Execute("");
    EXPECT_EQ(report.PagesDone, 2);
    // The literal is split after \x04 because the e of element is a hex digit and would be read as
    // part of the escape. The second page is counted although the handler never flushes it:
    // Execute does so at the end.
    EXPECT_EQ(report.PageList, (std::vector<std::string>{"page=0", "page=1\x04"
                                                                   "element=E"}));
}

TEST_F(WmfReportTest, UnitsFontsAndMarginsFollowTheReferenceDevice) {
    host.printerAvailable = false; // the fallback: 600 dpi on a Letter page
    TWmfReport report(host);
    report.Orientation = PageOrientation::Portrait;
    report.PrintDestination = pdMemory;
    report.RecordCount = 1;
    report.IndividualObjects = true;
    report.OnPrintRecord = [](TWmfReport& r, int32_t) {
        EXPECT_EQ(r.PageWidthTenths, 75);
        EXPECT_EQ(r.PageHeightTenths, 100);
        EXPECT_EQ(r.XPixelsPer10In, 6000);
        // Report units are tenths of a millimetre, 254 to the inch. At 600 dpi the x of 100 used
        // below becomes 100 * 600 / 254 = 236 pixels.
        EXPECT_EQ(r.ScaleX(254), 600); // one inch
        EXPECT_EQ(r.ScaleY(127), 300);
        EXPECT_EQ(r.UnscaleX(601), 254);
        r.SetFont("Arial", true, false, 12);
        // 12 points true size at 600 dpi: canvas size 12 * 600 / 96 = 75, 100 pixels high.
        EXPECT_EQ(r.font().points, 75);
        EXPECT_EQ(r.font().pixelHeight, 100);
        EXPECT_EQ(r.LineHeight, r.UnscaleX(100));
        r.TextOutRight(100, 0, "Total");
        r.TextOutCenter(100, 0, "Mid");
        r.TextOutAt(0, 0, "Plain");
        const DeviceRect m = r.InitPrinterMargins();
        EXPECT_EQ(m.left, 200);
        EXPECT_EQ(m.top, 200);
        // Letter is 5100 by 6600 pixels at 600 dpi. Taking off 600 leaves 4500 by 6000, the 7.5 by
        // 10 inches reported above, shifted by the 200 pixel margin.
        EXPECT_EQ(m.right, 5100 + 200 - 600);
        EXPECT_EQ(m.bottom, 6600 + 200 - 600);
        r.CurrentY = 1;
    };
    report.Execute("");
    ASSERT_EQ(report.Pages.size(), 1u);
    // 7.5 inches in hundredths of a millimetre: 7.5 * 2540.
    EXPECT_EQ(report.Pages[0].frameWidth, 19050);
    EXPECT_EQ(report.Pages[0].pixelWidth, 4500);
    // Right-aligned and centred text carries a leading marker character; plain text has none.
    EXPECT_EQ(describePage(report.Pages[0]), "font Arial 75pt 100px bold\n"
                                             "text 236,0 right \"\xAC"
                                             "Total\"\n"
                                             "text 236,0 center \"\xD0Mid\"\n"
                                             "text 0,0 \"Plain\"\n");
}

TEST_F(WmfReportTest, PrinterRunPrintsEachPageOnceAndReportsPrinted) {
    TWmfReport report(host);
    report.PrintDestination = pdPrinter;
    report.RecordCount = 3;
    report.MaximumY = 1000;
    // Record 1 is left out before it reaches the print handler, so three records give two pages in
    // a single document.
    report.OnQueryRecord = [](TWmfReport&, int32_t n, bool& include) { include = n != 1; };
    report.OnPrintRecord = [](TWmfReport& r, int32_t n) {
        r.DrawLine(0, 0, 100, 100);
        r.CurrentY = 50;
        r.FlushPage();
        EXPECT_NE(n, 1);
    };
    report.Execute("");
    EXPECT_TRUE(report.Printed());
    EXPECT_EQ(host.documents, 1);
    ASSERT_EQ(host.printed.size(), 2u);
    EXPECT_EQ(describePage(host.printed[0]), "line 0,0 236,236\n");
}

TEST_F(WmfReportTest, ScreenRunShowsTheViewerWithThePages) {
    TWmfReport report(host);
    report.PrintDestination = pdScreen;
    report.RecordCount = 12;
    report.MaximumY = 1000;
    report.OnPrintRecord = [](TWmfReport& r, int32_t) {
        r.CurrentY = 10;
        r.FlushPage();
    };
    host.onViewer = [](TWmfReport& r) { EXPECT_EQ(r.Pages.size(), 12u); };
    report.Execute("");
    // The page check sits inside the viewer callback and would pass unnoticed if the viewer never
    // opened, so the call is counted too.
    EXPECT_EQ(host.viewerShown, 1);
    EXPECT_FALSE(report.Printed());
}

TEST_F(WmfReportTest, AFailingReportStopsWithOneMessage) {
    TWmfReport report(host);
    report.PrintDestination = pdScreen;
    report.RecordCount = 50;
    int32_t calls = 0;
    report.OnPrintRecord = [&](TWmfReport&, int32_t) {
        ++calls;
        throw std::runtime_error("bad record");
    };
    report.Execute("");
    // The first exception ends the run: the other 49 records are skipped, the viewer stays closed,
    // and no "No records found!" follows the error.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host.viewerShown, 0);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"The report has been stopped by an error:\r\rbad record"});
}

TEST_F(WmfReportTest, MissingHandlerAndMissingExportName) {
    TWmfReport report(host);
    report.PrintDestination = pdFile;
    report.RecordCount = 1;
    report.Execute("");
    report.PrintDestination = pdMemory;
    report.Execute("");
    // The export run stops at the missing file name, before the missing handler is reported. The
    // memory run reports the handler and then also ends without records.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"No file name specifed for export!",
                                        "OnPrintRecord is not assigned!\r", "No records found!"}));
}

} // namespace
} // namespace korva
