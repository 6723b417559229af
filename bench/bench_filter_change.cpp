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
//
// The filters test the elements on every processor the program may use; the "/threads:2"
// figures on two, as a small laptop has, and the "/threads:1" figures on one, for comparison. Each
// figure is the median of several repetitions in wall-clock time (what the user waits); "CPU" is
// the processor time of the interface thread and the counter "cpu_all_ms" that of every thread of
// the program, per change: on a machine that other programs keep busy the wall-clock time grows
// with their load, these much less. The last lines print the figures at 128 elements against their
// targets: "ratio filter-change-ms/128 <ms> target 100" and "ratio search-filter-ms/128 <ms> target
// 300", each again for two threads
// ("ratio filter-change-ms/128:2-threads ...").
#include "BenchElements.h"
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <time.h>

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

template <class Edit> void timeFilterChange(benchmark::State& state, Edit edit) {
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
    const double processStart = processCpuMs();
    for (auto _ : state) {
        applyAsFromDialog(display, filters[flip]);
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

void BM_SearchFilter(benchmark::State& state) {
    timeFilterChange(state, [](TFilter& first, TFilter& second) {
        const uint8_t everyField = filterBit(kSearchNotes) | filterBit(kSearchText) |
                                   filterBit(kSearchReference) | filterBit(kSearchActions) |
                                   filterBit(kSearchNames);
        first.searchPhrase = "valve leak | \"checked point 77\"";
        first.searchFields = everyField;
        second.searchPhrase = "pump seal, \"cracked weld 12\"";
        second.searchFields = everyField;
    });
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
    const double dialog = reporter.Seconds("BM_FilterDialogOpen/elements:128");
    if (dialog > 0) bench::printRatio("filter-dialog-open-ms/128", dialog * 1e3, 100);
    Pool().Open(0);
    korva::resetModelState();
    return 0;
}
