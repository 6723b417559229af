#pragma once
// A headless report host for the engine tests: fixed text metrics (each character half the
// font's pixel height wide, a text as high as the font), a printer that keeps the pages it is
// given, and a viewer that answers with a scripted result.
#include <functional>
#include <string>
#include <vector>

#include "model/ModelState.h"
#include "reporting/WmfReport.h"

namespace korva::testing {

class FixedMeasurer : public TextMeasurer {
public:
    int32_t textWidth(const FontSpec& font, std::string_view text) override {
        return static_cast<int32_t>(text.size()) * font.pixelHeight / 2;
    }
    int32_t textHeight(const FontSpec& font, std::string_view) override { return font.pixelHeight; }
};

class FakeReportHost : public ReportHost {
public:
    // Reports on the program's open elements, where the tests open them.
    FakeReportHost() { workspace.elements = OpenElements(gElements.data(), gElementCount); }

    bool printerAvailable = true;
    PrinterGeometry geometry = fallbackPrinterGeometry(PageOrientation::Landscape);
    int viewerResult = 2;
    std::function<void(TWmfReport&)> onViewer;
    std::vector<ReportPage> printed;
    int documents = 0;
    int viewerShown = 0;
    FixedMeasurer fixed;

    bool printerGeometry(PageOrientation orientation, PrinterGeometry& out) override {
        if (!printerAvailable) return false;
        out = geometry;
        if ((orientation == PageOrientation::Landscape) != (out.pageWidth > out.pageHeight)) {
            std::swap(out.pageWidth, out.pageHeight);
            std::swap(out.printableWidth, out.printableHeight);
        }
        return true;
    }
    TextMeasurer& measurer() override { return fixed; }
    void runProgress(const std::string&, bool, bool, const std::function<void()>& generate,
                     const std::function<void()>&) override {
        generate();
    }
    bool beginDocument(const std::string&, PageOrientation) override {
        ++documents;
        return true;
    }
    void printPage(const ReportPage& page, const DeviceRect&, bool) override {
        printed.push_back(page);
    }
    bool endDocument(bool) override { return true; }
    int showViewer(TWmfReport& report) override {
        ++viewerShown;
        if (onViewer) onViewer(report);
        return viewerResult;
    }
};

} // namespace korva::testing
