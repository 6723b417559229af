// What a user waits for between Preview of the Detailed Report of the largest element and the
// first page in the viewer: the layout the program ships for classified elements expanded over
// the element, the text prepared as the viewer prepares it, and converted into the viewer's
// pages. The conversion (the markup into documents and their text laid out) and the page
// layout (the laid-out lines placed on pages, headings kept with their text) are timed apart.
// The last lines print the whole time in seconds (target 10) and the page layout's share of
// the conversion's time (target at most 0.1).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "fixtures/ElementFixtures.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/Paths.h"
#include "platform/SpitTemplate.h"
#include "registry/OpenElements.h"
#include "reporting/DetailedReport.h"
#include "reporting/ReportMarkup.h"
#include "reporting/ReportOptions.h"
#include "reporting/qt/RichReport.h"

using namespace korva;

namespace {

size_t gMarkupBytes = 0;
// Seconds of each repetition: making the text, converting it, placing it on pages.
std::vector<double> gText, gConversion, gLayout;

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_DetailedReportToViewer(benchmark::State& state) {
    std::ifstream in(KORVA_DATA_DIR "/detailed.cxl", std::ios::binary);
    const std::string layoutText{std::istreambuf_iterator<char>(in), {}};
    TReportOpts opts = defaultReportOpts(rkDetailed);
    opts.fontName = "Times New Roman";
    opts.fontSize = 12;
    opts.printTOC = true;
    opts.templatePageBreak = true;
    DetailedRunHooks hooks;
    hooks.confirmMarkingErrors = [](const TElement&) { return true; };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const DetailedLayout layout = convertDetailedLayout(layoutText);
        TSpitTemplate engine(false, layout.templateText);
        if (!addDetailedReportValues(engine, layout, opts, gPrimaryFilter,
                                     OpenElements(gElements.data(), gElementCount), 0, hooks)) {
            state.SkipWithError("the report was cancelled");
            break;
        }
        const std::string markup = moveCoverToFront(
            normalisePageAdvances(postProcessDetailedText(engine.GenerateToString(), opts)));
        gMarkupBytes = markup.size();
        gText.push_back(secondsSince(start));
        const auto made = std::chrono::steady_clock::now();
        RichReport report;
        // As MarkupToRichText does it, in its two steps.
        bool ok = layOutMarkup(report, markup, nullptr, nullptr);
        gConversion.push_back(secondsSince(made));
        const auto converted = std::chrono::steady_clock::now();
        ok = report.paginate() && ok;
        gLayout.push_back(secondsSince(converted));
        std::fprintf(stderr, "text %.2f s (%.1f MB), conversion %.2f s, page layout %.3f s\n",
                     gText.back(), markup.size() / 1048576.0, gConversion.back(), gLayout.back());
        state.SetIterationTime(secondsSince(start));
        if (!ok) state.SkipWithError("the conversion failed");
        state.counters["pages"] = report.pageCount();
    }
}
BENCHMARK(BM_DetailedReportToViewer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    bench::offscreenWithoutDisplay();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    platform::setProgramFolderForTests(KORVA_DATA_DIR "/");
    classifiedProcessing = true;
    auto element = makeFixtureElement(maximumElementShape());
    TElement* open = appendOpenElement(element);
    for (TRiskType& group : open->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
    SetFilterElementCount(128);
    setResetFilterValues(gPrimaryFilter);
    ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gPrimaryFilter, fmPrimary,
                          -1);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    const double seconds = reporter.Seconds("BM_DetailedReportToViewer");
    if (seconds > 0) {
        const double conversion = median(gConversion);
        const double layout = median(gLayout);
        std::printf("BM_DetailedReportToViewer: %.1f s for %.1f MB of markup: text %.2f s, "
                    "conversion %.2f s, page layout %.3f s\n",
                    seconds, gMarkupBytes / 1048576.0, median(gText), conversion, layout);
        bench::printRatio("detailed-report-largest-element-seconds", seconds, 10);
        if (conversion > 0)
            bench::printRatio("detailed-report-page-layout-over-conversion", layout / conversion,
                              0.1);
    }
    return 0;
}
