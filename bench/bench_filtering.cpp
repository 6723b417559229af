// Applying the primary and the highlight filter to 1 to 128 open maximum-capacity elements read
// from their files, as the main window's refresh does, once without and once with a search
// phrase; and, beside the search, a plain case-insensitive scan of the same texts for the same
// terms (no upper-cased copies, no filter logic, each byte read once for all the terms): what
// reading the text bytes costs. The filters test the elements on one thread here, so that the
// figures compare the work with the scan's; bench_filter_change measures what a user waits for
// with every processor at work.
//
// Every item of every element lies in the extract scope, so each one is tested. The counter
// "per_item" is the time per tested item and question. Each figure is the median of several
// repetitions; the last lines print "ratio <name> <value> target <value>" for the search beside
// the plain scan at 128 elements (the whole refresh, and the search's own share of it as
// "matcher/one-pass-scan") and for the per-item cost at 128 elements beside that at 1.
#include "BenchElements.h"
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "filtering/SearchPhrase.h"
#include "model/ModelState.h"
#include "platform/CodePage.h"

namespace {

using namespace korva;

constexpr int32_t kElementCount = kMaxOpenElements;
constexpr int kRepetitions = 5;

// Every item of every element in the extract scope, so that each one is tested.
bench::FileElementPool& Pool() {
    static bench::FileElementPool pool([](TElement& element) {
        for (TRiskType& group : element.riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
    });
    return pool;
}

// Items and questions one application tests.
int64_t testedRecords() {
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
    setResetFilterValues(filter);
    filter.page1Hide = 0;
    filter.levelHigh = 1;
    return filter;
}

void Refresh(benchmark::State& state, const TFilter& primary) {
    if (!Pool().Open(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the elements did not open");
        return;
    }
    SetFilterElementCount(kElementCount);
    setFilterScanThreads(1);
    const TFilter highlight = HighlightFilter();
    const OpenElements open(gElements.data(), gElementCount);
    for (auto _ : state) {
        // As in the refresh: nothing else touches the elements between the two applications.
        const TFilterApplicationBatch batch;
        ApplyFilterToElements(open, primary, fmPrimary, -1);
        ApplyFilterToElements(open, highlight, fmHighlight, -1);
        benchmark::ClobberMemory();
    }
    const int64_t records = testedRecords();
    state.counters["records"] = static_cast<double>(records);
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(records),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_RefreshWithoutSearch(benchmark::State& state) {
    TFilter primary;
    setResetFilterValues(primary);
    Refresh(state, primary);
}

// Searched in every field; the phrase rarely matches, so every text is read.
constexpr const char* kPhrase = "valve leak | \"checked point 77\"";
constexpr std::array<std::string_view, 3> kPlainTerms = {"VALVE", "LEAK", "CHECKED POINT 77"};

void BM_RefreshWithSearch(benchmark::State& state) {
    TFilter primary;
    setResetFilterValues(primary);
    primary.searchPhrase = kPhrase;
    primary.searchFields = filterBit(kSearchNotes) | filterBit(kSearchText) |
                           filterBit(kSearchReference) | filterBit(kSearchActions) |
                           filterBit(kSearchNames);
    Refresh(state, primary);
}

// The code page's upper-case mapping as a table.
struct UpperTable {
    std::array<unsigned char, 256> map{};
    UpperTable() {
        for (int i = 0; i < 256; ++i)
            map[static_cast<size_t>(i)] = platform::upperCp1252(static_cast<unsigned char>(i));
    }
};
const UpperTable kUpper;

bool sameAt(const char* at, std::string_view upperTerm) {
    for (size_t k = 0; k < upperTerm.size(); ++k)
        if (kUpper.map[static_cast<unsigned char>(at[k])] !=
            static_cast<unsigned char>(upperTerm[k]))
            return false;
    return true;
}

constexpr uint32_t kAllTerms = (1u << kPlainTerms.size()) - 1;

// Marks in `found` (a bit per term) the terms that occur at `at`.
void checkAt(std::string_view text, size_t at, uint32_t& found) {
    for (size_t t = 0; t < kPlainTerms.size(); ++t) {
        const std::string_view term = kPlainTerms[t];
        if ((found & (1u << t)) == 0 && at + term.size() <= text.size() &&
            sameAt(text.data() + at, term))
            found |= 1u << t;
    }
}

// Which of the upper-case terms (plain ASCII, each starting with a letter) the text holds,
// letter case ignored, as a bit per term, reading each byte of the text once: every block of
// sixteen bytes is loaded once and compared with the first letter of each term in either case,
// and each candidate is checked through the code page's upper-case table.
uint32_t foundTerms(std::string_view text) {
    const size_t n = text.size();
    uint32_t found = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i caseBit = _mm_set1_epi8(0x20);
    __m128i firsts[kPlainTerms.size()];
    for (size_t t = 0; t < kPlainTerms.size(); ++t)
        firsts[t] = _mm_set1_epi8(static_cast<char>(kPlainTerms[t][0] | 0x20));
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)), caseBit);
        __m128i any = _mm_cmpeq_epi8(bytes, firsts[0]);
        for (size_t t = 1; t < kPlainTerms.size(); ++t)
            any = _mm_or_si128(any, _mm_cmpeq_epi8(bytes, firsts[t]));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(any));
        while (mask) {
            checkAt(text, i + static_cast<size_t>(__builtin_ctz(mask)), found);
            if (found == kAllTerms) return found;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n && found != kAllTerms; ++i) checkAt(text, i, found);
    return found;
}

// Scans one text for every term; counts the hits so that nothing is optimised away.
void Scan(std::string_view text, int64_t& hits) {
    hits += __builtin_popcount(foundTerms(text));
}

// The texts and bytes one pass scans, counted once.
struct ScanSize {
    int64_t texts = 0;
    int64_t bytes = 0;
};
thread_local ScanSize* gScanSize = nullptr;

void Scan(const TText& text, int64_t& hits) {
    if (gScanSize) {
        ++gScanSize->texts;
        gScanSize->bytes += static_cast<int64_t>(text.size());
    }
    Scan(text.view(), hits);
}

void scanActions(const TActionItemList& actions, int64_t& hits) {
    const size_t count = std::min<size_t>(actions.count, actions.items.size());
    for (size_t i = 0; i < count; ++i) {
        if (const TActionItem* action = actions.items[i].get()) {
            Scan(action->text, hits);
            Scan(action->description, hits);
        }
    }
}

// The texts the search reads, each scanned once per filter application (twice per refresh,
// as the search runs in the primary filter only but the highlight filter reads the records).
void scanAll(int64_t& hits) {
    for (int32_t e = 0; e < gElementCount; ++e) {
        const TElement& element = *gElements[static_cast<size_t>(e)];
        for (const TRiskType& group : element.riskTypes) {
            for (int32_t i = 0; i < group.itemCount; ++i) {
                const TItem* item = group.items.Get(i);
                if (!item) continue;
                Scan(item->name, hits);
                Scan(item->notes, hits);
                if (const TProdRisk* risk = asProdRisk(item)) {
                    Scan(risk->desc, hits);
                    Scan(risk->refFiles, hits);
                    scanActions(risk->actions, hits);
                }
            }
        }
        const TRiskType& process = element.riskTypes[0];
        for (int32_t q = 0; q < process.questionCount; ++q) {
            const TQuestion* question = process.questions.Get(q);
            if (!question) continue;
            Scan(question->notes, hits);
            Scan(question->currentForm, hits);
            Scan(question->futureForm, hits);
            Scan(question->reference, hits);
            Scan(question->refFile, hits);
            scanActions(question->actions, hits);
        }
    }
}

void BM_PlainScan(benchmark::State& state) {
    if (!Pool().Open(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the elements did not open");
        return;
    }
    int64_t hits = 0;
    ScanSize size;
    gScanSize = &size;
    scanAll(hits);
    gScanSize = nullptr;
    for (auto _ : state) {
        scanAll(hits);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["texts"] = static_cast<double>(size.texts);
    state.SetBytesProcessed(state.iterations() * size.bytes);
    const int64_t records = testedRecords();
    state.counters["records"] = static_cast<double>(records);
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(records),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(BM_RefreshWithoutSearch) KORVA_ELEMENT_COUNTS KORVA_REPEATED;
BENCHMARK(BM_RefreshWithSearch) KORVA_ELEMENT_COUNTS KORVA_REPEATED;
BENCHMARK(BM_PlainScan) KORVA_ELEMENT_COUNTS KORVA_REPEATED;

} // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter)) return 1;
    // The search's own cost: the refresh with the search less the refresh without it.
    const double with = reporter.Seconds("BM_RefreshWithSearch/128");
    const double without = reporter.Seconds("BM_RefreshWithoutSearch/128");
    const double plain = reporter.Seconds("BM_PlainScan/128");
    if (with > 0 && without > 0 && plain > 0) {
        std::printf("128 elements: filters with search %.1f ms, without %.1f ms, plain scan of "
                    "the searched texts %.1f ms\n",
                    with * 1e3, without * 1e3, plain * 1e3);
        bench::printRatio("search-filter/plain-scan", with / plain, 3);
        // The search alone (the refresh's own work taken off) beside the one-pass scan.
        bench::printRatio("matcher/one-pass-scan", (with - without) / plain, 1.2);
    }
    bench::printGrowth(reporter, "BM_RefreshWithSearch", "search-filter-per-item/128:1");
    bench::printGrowth(reporter, "BM_RefreshWithoutSearch", "filter-per-item/128:1");
    Pool().Open(0);
    korva::resetModelState();
    return 0;
}
