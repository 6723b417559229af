// The main window's refresh over 1, 16 and 128 open maximum-capacity elements: every item's
// level recomputed with its repairs, the main and the highlight filter applied, the level
// counts rolled up, the grid's rows rebuilt and the category display counts set, exactly as a
// refresh with recomputation does before the grid is repainted.
//
// Every element is expanded, so every item gets its row. The counter "per_item" is the time
// per item (templates, product risks and problems); it should stay about the same from 1 to
// 128 elements (linear growth), and the 128-element refresh should take well under a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "filtering/FilterApply.h"
#include "fixtures/ElementFixtures.h"
#include "fixtures/OpenElementPool.h"
#include "model/ModelState.h"
#include "shell/DisplayData.h"
#include "shell/DisplayRefresh.h"
#include "shell/Expansion.h"
#include "shell/RecomputeLevels.h"

namespace {

using namespace korva;

// Every element expanded and, as read from a file, every item and question in its scope.
OpenElementPool& Pool() {
    static OpenElementPool pool([](TElement& element) {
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

// Nanoseconds per item of each run, by element count, for the summary.
std::map<int64_t, double>& PerItem() {
    static std::map<int64_t, double> results;
    return results;
}

void BM_RefreshDisplay(benchmark::State& state) {
    const auto elements = static_cast<int32_t>(state.range(0));
    Pool().Open(elements);
    InitDisplayModelState();
    uint8_t warnings = 0;
    int32_t rows = 0;
    double seconds = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rows = RefreshDisplayModel(true, warnings);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        benchmark::ClobberMemory();
    }
    const int64_t items = Items();
    state.counters["items"] = static_cast<double>(items);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(items),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    if (runs > 0 && items > 0) {
        PerItem()[elements] =
            seconds * 1e9 / static_cast<double>(runs) / static_cast<double>(items);
    }
}

BENCHMARK(BM_RefreshDisplay)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

// The refresh without recomputation (expanding or collapsing a row): the rows and the category
// display counts alone.
void BM_RebuildRowsOnly(benchmark::State& state) {
    Pool().Open(static_cast<int32_t>(state.range(0)));
    InitDisplayModelState();
    uint8_t warnings = 0;
    RefreshDisplayModel(true, warnings);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RefreshDisplayModel(false, warnings));
        benchmark::ClobberMemory();
    }
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(Items()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(BM_RebuildRowsOnly)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

// The recomputation of every item's level with its repairs and the roll-up, the first step of
// a refresh with recomputation.
void BM_RecomputeAndRollUpOnly(benchmark::State& state) {
    Pool().Open(static_cast<int32_t>(state.range(0)));
    InitDisplayModelState();
    uint8_t warnings = 0;
    RefreshDisplayModel(true, warnings);
    for (auto _ : state) {
        RecomputeAllElements(warnings);
        RollUpLevels();
        benchmark::ClobberMemory();
    }
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(Items()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(BM_RecomputeAndRollUpOnly)->Arg(1)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& perItem = PerItem();
    for (const auto& [elements, ns] : perItem) {
        std::printf("RefreshDisplay, %3lld elements: %.1f ns per item, %.1f ms per refresh\n",
                    static_cast<long long>(elements), ns,
                    ns * static_cast<double>(elements) * 3 * kMaxItems / 1e6);
    }
    // One maximum element fits in the processor's caches; from 16 on the records come from
    // memory, so growth is judged from 16 to 128.
    if (perItem.count(16) && perItem.count(128)) {
        std::printf("Growth: per-item time at 128 elements / at 16 elements = %.2f (1.00 is "
                    "linear); goal: the 128-element refresh well under 1000 ms.\n",
                    perItem.at(128) / perItem.at(16));
    }
    korva::ResetModelState();
    return 0;
}
