// Report markup turned into the viewer's rich text (what every text report waits for before its
// first page shows), at 12 KB and 200 KB of markup shaped like the Detailed Report's: a page
// header and a contents line per element, items with bold titles, hanging-indent labels, tabs
// and paragraph breaks, a page break between elements and the contents at the end. The last
// line prints the time per kilobyte at 200 KB over that at 12 KB: 1 for a conversion whose
// cost grows with the text alone (target 1.5 or less).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchRatios.h"
#include "reporting/qt/RichReport.h"

using namespace korva;

namespace {

// Markup of at least `kilobytes` KB in the Detailed Report's shape: one element (one page
// header, so one long section, as a large element gives), a category line every 20 items and a
// page break between items; contents are derived from positions only.
std::string reportMarkup(int64_t kilobytes) {
    std::string text = "|FONT:Arial;10|\r\n|SECFTR:\\C\\IBench report\\i|\r\n"
                       "|SECHDR:\\BBench element\\b  -  Highest Impact|\r\n"
                       "|TOC:Bench element\\*|\r\n|TABS:1800,3600,5400|\r\n"
                       "\\B\\UProcess Risks\\u\\b\\*\\*\r\n";
    const size_t size = static_cast<size_t>(kilobytes) * 1024;
    for (int32_t item = 0; text.size() < size; ++item) {
        if (item % 20 == 0) {
            text += "\\BCategory " + std::to_string(item / 20 + 1) + "\\b\\*\r\n";
        } else {
            text += "|ADVPAGE|\r\n";
        }
        const std::string id = "A-" + std::to_string(item + 1);
        text += "\\B" + id + " Requirement baseline number " + std::to_string(item + 1) +
                "\\b\\TModerate\\*\r\n";
        text += "Initiator:\\NPat Lee\\*\r\nLast update:\\N05/01/2024\\*\r\n";
        text += "Likelihood:\\N3  (Moderate)\\*\r\nPerformance:\\N4  (High)\\*\r\n";
        text += "Notes:\\NThe baseline is agreed with the operator and reviewed every "
                "quarter;\\*the review records are kept with the contract.\\*\r\n";
        for (int32_t q = 1; q <= 3; ++q) {
            text += "\\*\\B" + id + "." + std::to_string(q) +
                    "\\b\\NIs the requirement traced to a test and a verification "
                    "method?\\*\r\nAnswer:\\NYES\\*\r\nWeight:\\N10\\*\r\n"
                    "\\IAction:\\i\\NReview the trace\\TDue 06/01/2024\\*\r\n";
        }
        text += "\\*\r\n";
    }
    text += "|ADVPAGE|\r\n|SECHDR:\\BContents\\b|\r\n|GENTOC|\r\n";
    return text;
}

void BM_MarkupToRichText(benchmark::State& state) {
    const std::string markup = reportMarkup(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RichReport report;
        const bool ok = MarkupToRichText(report, markup, nullptr, nullptr);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ok) state.SkipWithError("the conversion failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_MarkupToRichText)
    ->Arg(12)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    bench::offscreenWithoutDisplay();
    QApplication app(argc, argv);
    bench::MedianReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter)) return 1;
    const double small = reporter.Seconds("BM_MarkupToRichText/12");
    const double large = reporter.Seconds("BM_MarkupToRichText/200");
    if (small > 0 && large > 0) {
        std::printf("BM_MarkupToRichText: %.1f ms at 12 KB, %.1f ms at 200 KB\n", small * 1e3,
                    large * 1e3);
        bench::printRatio("rich-text-per-kb 200kb:12kb", (large / 200) / (small / 12), 1.5);
    }
    return 0;
}
