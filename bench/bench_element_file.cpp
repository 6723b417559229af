// Reading and writing the largest element the model holds, each beside its floor: what the
// same bytes cost without the element file's own work.
//   read floor:  read the file into memory and unscramble its body
//   write floor: scramble the body and write the file to disk
// The last lines print each ratio; the target is 3 or less.
#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/Scramble.h"
#include "model/UteqDates.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace korva;

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == bytes.size();
}

struct Corpus {
    std::unique_ptr<TElement> element; // the maximum element
    std::string image;                 // its file
    std::string folder;
    std::string inputPath;
    std::string outputPath;
};

Corpus& TheCorpus() {
    static Corpus corpus = [] {
        Corpus c;
        gTestMode = true; // the fixture's dates stay before "today"
        gVirtualDate = EncodeJulian(2024, 5, 1);
        c.element = MakeFixtureElement(MaximumElementShape());
        PrepareElementForWrite(*c.element);
        EncodeElementFile(*c.element, c.image);
        char folder[] = "/tmp/bench_element_file_XXXXXX";
        if (::mkdtemp(folder)) c.folder = folder;
        c.inputPath = c.folder + "/maximum.K4e";
        c.outputPath = c.folder + "/written.K4e";
        WriteWholeFile(c.inputPath, c.image);
        return c;
    }();
    return corpus;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ReadElementFile(benchmark::State& state) {
    Corpus& c = TheCorpus();
    for (auto _ : state) {
        auto element = std::make_unique<TElement>();
        const auto start = Clock::now();
        const TElementFileReport report = ReadElementImage(*element, ReadWholeFile(c.inputPath));
        state.SetIterationTime(Seconds(start));
        if (report.result != 0) state.SkipWithError(report.error.c_str());
        element.reset(); // releasing the records is not part of reading
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_ReadElementFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadFloor(benchmark::State& state) {
    Corpus& c = TheCorpus();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string bytes = ReadWholeFile(c.inputPath);
        ScrambleBytes(c.element->scrambleKey, kElementFileHeaderLength,
                      bytes.data() + kElementFileHeaderLength,
                      bytes.size() - kElementFileHeaderLength);
        benchmark::DoNotOptimize(bytes.data());
        state.SetIterationTime(Seconds(start));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_ReadFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WriteElementFile(benchmark::State& state) {
    Corpus& c = TheCorpus();
    std::string image;
    for (auto _ : state) {
        const auto start = Clock::now();
        const TElementFileReport report = EncodeElementFile(*c.element, image);
        const bool written = WriteWholeFile(c.outputPath, image);
        state.SetIterationTime(Seconds(start));
        if (report.result != 0 || !written) state.SkipWithError("the element was not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_WriteElementFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WriteFloor(benchmark::State& state) {
    Corpus& c = TheCorpus();
    std::string image = c.image;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The keystream is its own inverse, so scrambling in place each round costs the same
        // as scrambling a fresh body.
        ScrambleBytes(c.element->scrambleKey, kElementFileHeaderLength,
                      image.data() + kElementFileHeaderLength,
                      image.size() - kElementFileHeaderLength);
        const bool written = WriteWholeFile(c.outputPath, image);
        state.SetIterationTime(Seconds(start));
        if (!written) state.SkipWithError("the file was not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_WriteFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keeps the console output and remembers each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> milliseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            milliseconds[run.benchmark_name()] =
                run.real_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio(const RatioReporter& reporter, const char* what, const std::string& name,
                const std::string& floor) {
    const auto a = reporter.milliseconds.find(name + "/manual_time");
    const auto b = reporter.milliseconds.find(floor + "/manual_time");
    if (a == reporter.milliseconds.end() || b == reporter.milliseconds.end() || b->second <= 0) {
        return;
    }
    std::printf("%s the maximum element: %.2f ms, floor %.2f ms, ratio %.2f (target 3)\n", what,
                a->second, b->second, a->second / b->second);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const Corpus& c = TheCorpus();
    std::printf("maximum element file: %zu bytes\n", c.image.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "reading", "BM_ReadElementFile", "BM_ReadFloor");
    PrintRatio(reporter, "writing", "BM_WriteElementFile", "BM_WriteFloor");
    std::remove(c.inputPath.c_str());
    std::remove(c.outputPath.c_str());
    ::rmdir(c.folder.c_str());
    benchmark::Shutdown();
    return 0;
}
