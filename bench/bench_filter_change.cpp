// What a user waits for in the grid after pressing OK in the filter dialog, end to end, with 1,
// 16, 64 and 128 open maximum-capacity elements read from their files, every element expanded
// and every item in its scope: the dialog's apply path (the edited filter stored and applied to
// all open elements), the main window's refresh after a filter change (the roll-up, the rows,
// the row heights; the levels, unchanged by a filter, are not recomputed) and the repaint of the
// grid in view.
//
//   BM_FilterChange  the main filter switched between showing everything and showing the high
//                    risks only, as a user switches a level option
//   BM_SearchFilter  the main filter switched between two search phrases over every searched
//                    field that rarely match, so that every searched text is read
//   BM_SearchCommon  the same with two phrases that a good share of the items match outright
//                    ("item 1", "item 2": the items whose number starts so, by their notes)
//   BM_SearchWide    the same with two phrases that match widely: each of their terms occurs in
//                    nearly every searched text, the whole phrase in few ("notes of item 12"),
//                    so that every text is read with many places checked in full
//
// The filters test the elements on every processor the program may use; the "/threads:2"
// figures on two, as a small laptop has, and the "/threads:1" figures on one, for comparison. Each
// figure is the median of several repetitions in wall-clock time (what the user waits); "CPU" is
// the processor time of the interface thread and the counter "cpu_all_ms" that of every thread of
// the program, per change: on a machine that other programs keep busy the wall-clock time grows
// with their load, these much less. The last lines print the figures at 128 elements against their
// targets: "ratio filter-change-ms/128 <ms> target 100", "ratio search-filter-ms/128 <ms> target
// 300" (the rare phrases), "ratio search-common-ms/128 ..." and "ratio search-wide-ms/128 ..." (the
// widely matching ones), each again for two threads ("ratio filter-change-ms/128:2-threads ...").
// For the three search classes the rounds at 128 elements are also taken one by one and printed
// as percentiles, since a user feels the slow rounds:
// "search <class> at 128 elements, two threads: p50 <ms> p90 <ms> max <ms> (<n> rounds)".
#include "BenchElements.h"
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "filtering/FilterDialogState.h"
#include "filtering/qt/FilterForm.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "shell/DisplayRefresh.h"
#include "shell/Expansion.h"
#include "shell/Workspace.h"
#include "shell/qt/MainGrid.h"

namespace {

using namespace korva;

constexpr int kRepetitions = 5;

bench::FileElementPool& Pool() {
    static bench::FileElementPool pool([](TElement& element) {
        ExpandElement(element, true);
        for (TRiskType& group : element.riskTypes) {
            group.filterBits[fmExtractScope].fill(0xFF);
            group.questionFilterBits[fmExtractScope].fill(0xFF);
        }
    });
    return pool;
}

// The main window's workspace over its grid, shown at the window's designed size.
struct Display {
    MainWorkspace workspace;
    TMainGrid grid{nullptr};
    Display() {
        workspace.setGrid(&grid);
        grid.setWorkspace(&workspace);
        workspace.initDisplayState();
        grid.resize(1100, 560);
        grid.show();
        QApplication::processEvents();
    }
    ~Display() { workspace.setGrid(nullptr); }
};

// Processor time of every thread of this program so far, in milliseconds.
double processCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

TFilter resetFilter() {
    TFilter filter;
    setResetFilterValues(filter);
    return filter;
}

// OK in the filter dialog of the main filter, as the Filter command carries it out, and the
// repainted grid.
void applyAsFromDialog(Display& display, const TFilter& edited) {
    commitFilterDialog(OpenElements(gElements.data(), gElementCount), edited, fmPrimary, -1,
                       gPrimaryFilter);
    display.workspace.refreshAfterFilterChange(fmPrimary);
    display.grid.viewport()->repaint();
}

// The wall-clock time of every round at 128 elements, in milliseconds, by "<class>/<threads>".
std::map<std::string, std::vector<double>>& RoundTimes() {
    static std::map<std::string, std::vector<double>> rounds;
    return rounds;
}

// The value below which the share `p` of the samples lies (nearest rank).
double Percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

// `roundsOf` names the class whose rounds at 128 elements are kept (nullptr: none).
template <class Edit>
void timeFilterChange(benchmark::State& state, Edit edit, const char* roundsOf = nullptr) {
    if (!Pool().Open(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the elements did not open");
        return;
    }
    setFilterScanThreads(static_cast<int32_t>(state.range(1)));
    Display display;
    display.workspace.refresh(true);
    TFilter filters[2] = {resetFilter(), resetFilter()};
    edit(filters[0], filters[1]);
    int flip = 0;
    std::vector<double>* rounds =
        roundsOf && state.range(0) == 128
            ? &RoundTimes()[std::string(roundsOf) + "/" + std::to_string(state.range(1))]
            : nullptr;
    const double processStart = processCpuMs();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        applyAsFromDialog(display, filters[flip]);
        if (rounds)
            rounds->push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        flip ^= 1;
    }
    state.counters["cpu_all_ms"] =
        benchmark::Counter(processCpuMs() - processStart, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = static_cast<double>(display.workspace.totalRows());
    setFilterScanThreads(0);
    resetProgramFilters(OpenElements(gElements.data(), gElementCount));
}

void BM_FilterChange(benchmark::State& state) {
    timeFilterChange(state, [](TFilter& first, TFilter& second) {
        first.page1Hide = 0;
        first.levelHigh = 1;
        (void)second; // everything shown
    });
}

// The main filter switched between two phrases searched in every field.
void timeSearch(benchmark::State& state, const char* roundsOf, const char* first,
                const char* second) {
    timeFilterChange(
        state,
        [&](TFilter& a, TFilter& b) {
            const uint8_t everyField = filterBit(kSearchNotes) | filterBit(kSearchText) |
                                       filterBit(kSearchReference) | filterBit(kSearchActions) |
                                       filterBit(kSearchNames);
            a.searchPhrase = first;
            a.searchFields = everyField;
            b.searchPhrase = second;
            b.searchFields = everyField;
        },
        roundsOf);
}

void BM_SearchFilter(benchmark::State& state) {
    timeSearch(state, "rare", "valve leak | \"checked point 77\"",
               "pump seal, \"cracked weld 12\"");
}

void BM_SearchCommon(benchmark::State& state) {
    timeSearch(state, "common", "item 1", "item 2");
}

void BM_SearchWide(benchmark::State& state) {
    timeSearch(state, "widely matching", "notes of item 12", "notes of item 13");
}

// Opening the filter dialog of the main filter as the Filter command does, up to its painted
// first page: the lists built from the open elements, the form loaded from the filter, shown
// and painted, then closed again.
void BM_FilterDialogOpen(benchmark::State& state) {
    if (!Pool().Open(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the elements did not open");
        return;
    }
    TFilterForm* form = FilterForm(true);
    const OpenElements open(gElements.data(), gElementCount);
    for (auto _ : state) {
        form->prepare(open, gPrimaryFilter, fmPrimary, -1);
        form->show();
        form->repaint();
        QApplication::processEvents();
        form->hide();
    }
    releaseFilterForm();
}
BENCHMARK(BM_FilterDialogOpen)
    ->Arg(1)
    ->Arg(128)
    ->ArgNames({"elements"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

// Arguments: open elements, scan threads (0 every processor, 2 as on a small laptop, 1 one).
#define KORVA_FILTER_ARGS                                                                          \
    ->Args({1, 0})                                                                                 \
        ->Args({16, 0})                                                                            \
        ->Args({64, 0})                                                                            \
        ->Args({128, 0})                                                                           \
        ->Args({128, 2})                                                                           \
        ->Args({128, 1})                                                                           \
        ->ArgNames({"elements", "threads"})                                                        \
        ->UseRealTime()                                                                            \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Repetitions(kRepetitions)                                                                \
        ->ReportAggregatesOnly()

BENCHMARK(BM_FilterChange) KORVA_FILTER_ARGS;
BENCHMARK(BM_SearchFilter) KORVA_FILTER_ARGS;
BENCHMARK(BM_SearchCommon) KORVA_FILTER_ARGS;
BENCHMARK(BM_SearchWide) KORVA_FILTER_ARGS;

} // namespace

int main(int argc, char** argv) {
    bench::offscreenWithoutDisplay();
    QApplication app(argc, argv);
    bench::MedianReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter)) return 1;
    const auto print = [&](const char* benchmark, const char* name, double target) {
        for (const auto& [threads, what] :
             {std::pair{"0", "every processor"}, std::pair{"2", "two threads"},
              std::pair{"1", "one thread"}}) {
            const double seconds =
                reporter.Seconds(std::string(benchmark) + "/elements:128/threads:" + threads);
            if (seconds > 0)
                std::printf("%s at 128 elements, %s: %.1f ms\n", benchmark, what, seconds * 1e3);
        }
        const double all = reporter.Seconds(std::string(benchmark) + "/elements:128/threads:0");
        if (all > 0) bench::printRatio(name, all * 1e3, target);
        const double two = reporter.Seconds(std::string(benchmark) + "/elements:128/threads:2");
        if (two > 0)
            bench::printRatio((std::string(name) + ":2-threads").c_str(), two * 1e3, target);
    };
    print("BM_FilterChange", "filter-change-ms/128", 100);
    print("BM_SearchFilter", "search-filter-ms/128", 300);
    print("BM_SearchCommon", "search-common-ms/128", 300);
    print("BM_SearchWide", "search-wide-ms/128", 300);
    for (const char* searchClass : {"rare", "common", "widely matching"}) {
        for (const auto& [threads, what] :
             {std::pair{"0", "every processor"}, std::pair{"2", "two threads"},
              std::pair{"1", "one thread"}}) {
            const auto found = RoundTimes().find(std::string(searchClass) + "/" + threads);
            if (found == RoundTimes().end() || found->second.empty()) continue;
            const std::vector<double>& rounds = found->second;
            std::printf("search %s at 128 elements, %s: p50 %.1f ms p90 %.1f ms max %.1f ms "
                        "(%zu rounds)\n",
                        searchClass, what, Percentile(rounds, 0.5), Percentile(rounds, 0.9),
                        *std::max_element(rounds.begin(), rounds.end()), rounds.size());
        }
    }
    const double dialog = reporter.Seconds("BM_FilterDialogOpen/elements:128");
    if (dialog > 0) bench::printRatio("filter-dialog-open-ms/128", dialog * 1e3, 100);
    Pool().Open(0);
    korva::resetModelState();
    return 0;
}
