// Applying the primary and the highlight filter to up to 128 open maximum-capacity elements,
// as the main window's refresh does, once without and once with a search phrase.
//
// Every item of every element lies in the extract scope, so each one is tested. The counter
// "per_item" is the time per tested item and question; the runs over 16 to 128 elements show
// whether the cost grows linearly with the number of items. The goal for the full set of 128
// elements is well under 100 ms per refresh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "filtering/SearchPhrase.h"
#include "fixtures/ElementFixtures.h"
#include "fixtures/OpenElementPool.h"
#include "model/ModelState.h"

namespace {

using namespace korva;

constexpr int32_t kElementCount = kMaxOpenElements;

// Every item of every element in the extract scope, so that each one is tested.
OpenElementPool& Pool() {
    static OpenElementPool pool([](TElement& element) {
        for (TRiskType& group : element.riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
    });
    return pool;
}

// Items and questions one application tests.
int64_t TestedRecords() {
    int64_t records = 0;
    for (int32_t e = 0; e < gElementCount; ++e) {
        const TElement& element = *gElements[static_cast<size_t>(e)];
        for (const TRiskType& group : element.riskTypes) records += group.itemCount;
        records += element.riskTypes[0].questionCount;
    }
    return records;
}

TFilter HighlightFilter() {
    TFilter filter;
    SetResetFilterValues(filter);
    filter.page1Hide = 0;
    filter.levelHigh = 1;
    return filter;
}

void Refresh(benchmark::State& state, const TFilter& primary) {
    Pool().Open(static_cast<int32_t>(state.range(0)));
    SetFilterElementCount(kElementCount);
    const TFilter highlight = HighlightFilter();
    for (auto _ : state) {
        // As in the refresh: nothing else touches the elements between the two applications.
        const TFilterApplicationBatch batch;
        ApplyFilterToElements(primary, fmPrimary, -1);
        ApplyFilterToElements(highlight, fmHighlight, -1);
        benchmark::ClobberMemory();
    }
    const int64_t records = TestedRecords();
    state.counters["records"] = static_cast<double>(records);
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(records),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_RefreshWithoutSearch(benchmark::State& state) {
    TFilter primary;
    SetResetFilterValues(primary);
    Refresh(state, primary);
}

void BM_RefreshWithSearch(benchmark::State& state) {
    TFilter primary;
    SetResetFilterValues(primary);
    // Searched in every field; the phrase rarely matches, so every text is read.
    primary.searchPhrase = "valve leak | \"checked point 77\"";
    primary.searchFields = FilterBit(kSearchNotes) | FilterBit(kSearchText) |
                           FilterBit(kSearchReference) | FilterBit(kSearchActions) |
                           FilterBit(kSearchNames);
    Refresh(state, primary);
}

BENCHMARK(BM_RefreshWithoutSearch)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshWithSearch)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Goal: the 128-element runs (both filters together) well under 100 ms, per_item "
                "about equal across 16 to 128 elements.\n");
    korva::ResetModelState();
    return 0;
}
