// The main window's refresh over 1, 2, 16, 64 and 128 open maximum-capacity elements, read from
// their files: every item's
// level recomputed with its repairs, the main and the highlight filter applied, the level
// counts rolled up, the grid's rows rebuilt and the category display counts set, exactly as a
// refresh with recomputation does before the grid is repainted.
//
// Every element is expanded, so every item gets its row. The counter "per_item" is the time
// per item (templates, product risks and problems); it should stay about the same from 1 to
// 128 elements (linear growth). The filters test the elements on one thread here, so that the
// processor time measured is all the work (bench_filter_change measures what a user waits for
// with every processor at work). Each figure is the median of several repetitions; the last
// lines print the per-item cost at 128 elements divided by that at 1 as
// "ratio <name> <value> target <value>".
#include "BenchElements.h"
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "filtering/FilterApply.h"
#include "fixtures/ElementFixtures.h"
#include "model/ModelState.h"
#include "shell/DisplayData.h"
#include "shell/DisplayRefresh.h"
#include "shell/Expansion.h"
#include "shell/RecomputeLevels.h"

namespace {

using namespace korva;

constexpr int kRepetitions = 5;

// Every element expanded and, as read from a file, every item and question in its scope.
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

int64_t Items() {
    int64_t items = 0;
    for (int32_t e = 0; e < gElementCount; ++e) {
        for (const TRiskType& group : gElements[static_cast<size_t>(e)]->riskTypes) {
            items += group.itemCount;
        }
    }
    return items;
}

void BM_RefreshDisplay(benchmark::State& state) {
    if (!Pool().Open(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the elements did not open");
        return;
    }
    initDisplayModelState();
    uint8_t warnings = 0;
    // One refresh first, as in the other two benchmarks, so that the display's row table has
    // grown to its size before the timing: its growth happens once, on the first refresh of a
    // set of elements, and with 128 elements the few timed iterations would otherwise each
    // carry a share of it that the thousands at one element do not.
    int32_t rows = refreshDisplayModel(true, warnings);
    for (auto _ : state) {
        rows = refreshDisplayModel(true, warnings);
        benchmark::ClobberMemory();
    }
    const int64_t items = Items();
    state.counters["items"] = static_cast<double>(items);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(items),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(BM_RefreshDisplay) KORVA_ELEMENT_COUNTS KORVA_REPEATED;

// The refresh without recomputation (expanding or collapsing a row): the rows and the category
// display counts alone.
void BM_RebuildRowsOnly(benchmark::State& state) {
    if (!Pool().Open(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the elements did not open");
        return;
    }
    initDisplayModelState();
    uint8_t warnings = 0;
    refreshDisplayModel(true, warnings);
    for (auto _ : state) {
        benchmark::DoNotOptimize(refreshDisplayModel(false, warnings));
        benchmark::ClobberMemory();
    }
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(Items()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(BM_RebuildRowsOnly) KORVA_ELEMENT_COUNTS KORVA_REPEATED;

// The recomputation of every item's level with its repairs and the roll-up, the first step of
// a refresh with recomputation.
void BM_RecomputeAndRollUpOnly(benchmark::State& state) {
    if (!Pool().Open(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the elements did not open");
        return;
    }
    initDisplayModelState();
    uint8_t warnings = 0;
    refreshDisplayModel(true, warnings);
    for (auto _ : state) {
        RecomputeAllElements(warnings);
        RollUpLevels();
        benchmark::ClobberMemory();
    }
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(Items()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(BM_RecomputeAndRollUpOnly) KORVA_ELEMENT_COUNTS KORVA_REPEATED;

} // namespace

int main(int argc, char** argv) {
    korva::setFilterScanThreads(1);
    bench::MedianReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter)) return 1;
    bench::printGrowth(reporter, "BM_RefreshDisplay", "refresh-per-item/128:1");
    bench::printGrowth(reporter, "BM_RecomputeAndRollUpOnly", "recompute-per-item/128:1");
    bench::printGrowth(reporter, "BM_RebuildRowsOnly", "rows-per-item/128:1");
    Pool().Open(0);
    korva::resetModelState();
    return 0;
}
