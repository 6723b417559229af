// Export and import of the largest element the model holds through the XML element format,
// beside libxml2's SAX2 parser going through the same document from memory (every start tag,
// end tag and run of text handed to callbacks that only count them, no tree kept): the floor a
// user would compare the import with. The last lines print the ratios: the
// import against libxml2 (target 2 or less), and patching the element with its own export
// against importing it (target 3 or less: a patch reads the same text and also looks every
// record up).
#include "fixtures/ElementFixtures.h"
#include "model/DeepCopy.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/XmlImport.h"
#include "model/XmlPatch.h"
#include "model/XmlWriter.h"
#include "platform/UiServices.h"

#include <benchmark/benchmark.h>
#ifdef KORVA_HAVE_LIBXML2
#include <libxml/parser.h>
#endif

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace korva;

namespace {

// The element and its own export are kept together so that the export, import, patch and libxml2
// runs all work on one document and report throughput against the same byte count.
struct Corpus {
    std::unique_ptr<TElement> element;
    std::string xml;
};

Corpus& theCorpus() {
    // A function-local static is built once, on the first call. main() makes that call before the
    // benchmarks run, so building the fixture falls into no measurement. The globals are set first
    // because the element is built and exported right after them, and they stay set for the whole
    // run.
    static Corpus corpus = [] {
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 1);
        classifiedProcessing = true;
        Corpus c;
        c.element = makeFixtureElement(maximumElementShape());
        c.xml = elementToXmlText(*c.element);
        return c;
    }();
    return corpus;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ExportXml(benchmark::State& state) {
    Corpus& c = theCorpus();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string text = elementToXmlText(*c.element);
        // Makes the text count as used, so the optimiser cannot drop the export. The string is
        // freed at the end of the loop body, after the time was taken.
        benchmark::DoNotOptimize(text.data());
        state.SetIterationTime(Seconds(start));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.xml.size()));
}
// With manual time the library takes the values given to SetIterationTime and adds "/manual_time"
// to the name; main() looks its results up under such longer names.
BENCHMARK(BM_ExportXml)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportXml(benchmark::State& state) {
    Corpus& c = theCorpus();
    for (auto _ : state) {
        XmlImportResult result;
        const auto start = Clock::now();
        const bool ok = importXmlText(c.xml, platform::NativePath("/bench/max.xml"), result);
        state.SetIterationTime(Seconds(start));
        // An error marks the run as failed, and RatioReporter leaves failed runs out, so no ratio
        // is printed from one.
        if (!ok) state.SkipWithError("the import failed");
        result.element.reset(); // releasing the records is not part of importing
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.xml.size()));
}
BENCHMARK(BM_ImportXml)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PatchXml(benchmark::State& state) {
    Corpus& c = theCorpus();
    for (auto _ : state) {
        // Patching works on its target in place, so each iteration gets a new copy of the element,
        // made before the clock starts and released after the time was taken.
        std::unique_ptr<TElement> target;
        DeepCopyElement(true, *c.element, target);
        XmlPatchResult result;
        const auto start = Clock::now();
        const bool ok = patchElementFromXmlText(*target, c.xml, kXmlPatchMode, result);
        state.SetIterationTime(Seconds(start));
        if (!ok || result.failed) state.SkipWithError("the patch failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.xml.size()));
}
BENCHMARK(BM_PatchXml)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef KORVA_HAVE_LIBXML2
// What the SAX2 callbacks see; counting it keeps the parse from being cut short.
struct SaxCounts {
    int64_t elements = 0;
    int64_t textBytes = 0;
};

void saxStartElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int,
                     const xmlChar**, int attributes, int, const xmlChar**) {
    auto* counts = static_cast<SaxCounts*>(context);
    // An element with two attributes adds 3 at its start tag and 1 at its end tag, 4 in all.
    counts->elements += 1 + attributes;
}

void saxEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    ++static_cast<SaxCounts*>(context)->elements;
}

void saxCharacters(void* context, const xmlChar*, int length) {
    static_cast<SaxCounts*>(context)->textBytes += length;
}

void BM_Libxml2Sax2(benchmark::State& state) {
    Corpus& c = theCorpus();
    xmlSAXHandler handler{};
    // libxml2 uses the namespace-aware start and end callbacks only when this mark is set.
    // Callbacks left null by the empty initialiser are skipped.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = saxStartElement;
    handler.endElementNs = saxEndElement;
    handler.characters = saxCharacters;
    handler.cdataBlock = saxCharacters;
    for (auto _ : state) {
        SaxCounts counts;
        const auto start = Clock::now();
        // The length goes in as an int, so the document must stay below 2 GiB.
        const int failed =
            xmlSAXUserParseMemory(&handler, &counts, c.xml.data(), static_cast<int>(c.xml.size()));
        state.SetIterationTime(Seconds(start));
        if (failed != 0) state.SkipWithError("libxml2 did not parse the document");
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.xml.size()));
}
BENCHMARK(BM_Libxml2Sax2)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> milliseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A failed run has no usable time, and a run without iterations would divide by zero.
            if (run.error_occurred || run.iterations == 0) continue;
            // The accumulated time is the run's total in seconds, here the manual time: 0.5 s over
            // 100 iterations gives 5 ms. When a name is repeated, the last run stays.
            milliseconds[run.benchmark_name()] =
                run.real_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const Corpus& c = theCorpus();
    std::printf("maximum element as XML: %zu bytes\n", c.xml.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // An entry is missing when its benchmark failed, was filtered out on the command line or, for
    // libxml2, was not compiled in; the ratio that needs it is then not printed.
    const auto ours = reporter.milliseconds.find("BM_ImportXml/manual_time");
    const auto floor = reporter.milliseconds.find("BM_Libxml2Sax2/manual_time");
    if (ours != reporter.milliseconds.end() && floor != reporter.milliseconds.end() &&
        floor->second > 0) {
        std::printf("import %.2f ms, libxml2 SAX2 %.2f ms\n", ours->second, floor->second);
        std::printf("ratio xml-import/libxml2 %.2f target 2\n", ours->second / floor->second);
    }
    const auto patch = reporter.milliseconds.find("BM_PatchXml/manual_time");
    if (ours != reporter.milliseconds.end() && patch != reporter.milliseconds.end() &&
        ours->second > 0) {
        std::printf("patch %.2f ms, import %.2f ms\n", patch->second, ours->second);
        std::printf("ratio xml-patch/xml-import %.2f target 3\n", patch->second / ours->second);
    }
    benchmark::Shutdown();
    return 0;
}
