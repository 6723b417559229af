// Opening, releasing and saving the largest element the model holds through the program's own
// paths, each beside its floor: what the same bytes cost without the element file's own work.
//   open:           OpenElementFile (read, unscramble, parse, link, list), the element then
//                   released untimed
//   release:        taking the element out of the list and closing it
//   first open:     one open in a fresh process (cold code and allocator), beside the floor
//                   measured the same way
//   read floor:     read the file into memory and unscramble its body, round after round
//   floor after release: the same, each round timed just after an untimed open and release,
//                   where each timed open starts
//   save:           SaveElement (encode, scramble, temporary file, fsync, rename)
//   write floor:    write the same bytes to a file and fsync it
//   encode:         EncodeElementFile into a fresh image, as a save builds one (CPU and the
//                   new memory it touches), beside scrambling the same number of bytes
//   memory-library: peak resident memory of a fresh process of the model library alone holding
//                   128 maximum elements opened through OpenElementFile, divided by the size of
//                   their files (the real program's figure comes from scripts/measure-memory)
// Every timed figure is the median of several repetitions. The last lines print each ratio as
// "ratio <name> <value> target <value>". The open and encode ratios are paired: the median of
// the ratios of rounds that time the open (or the encode) and its floor one right after the
// other, so that a machine that speeds up or slows down between benchmarks moves both alike;
// each floor round of the open starts, as each open does, just after an open and release.
#include "BenchRatios.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/Scramble.h"
#include "model/Settings.h"
#include "model/UteqDates.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace korva;

namespace {

constexpr int kRepetitions = 7;
constexpr int kFreshProcessRuns = 7;
constexpr int kMemoryElements = kMaxOpenElements;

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

bool writeWholeFile(const std::string& path, const std::string& bytes, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool synced = !sync || ::fsync(fd) == 0;
    ::close(fd);
    return done == bytes.size() && synced;
}

void setUpModel() {
    gTestMode = true; // the fixture's dates stay before "today"
    gVirtualDate = EncodeJulian(2024, 5, 1);
    classifiedProcessing = true; // the fixture carries a classification set-up
}

// The floor of reading: the file's bytes in memory, the body unscrambled.
void readAndUnscramble(const std::string& path, uint32_t key) {
    std::string bytes = ReadWholeFile(path);
    if (bytes.size() > static_cast<size_t>(kElementFileHeaderLength)) {
        ScrambleBytes(key, kElementFileHeaderLength, bytes.data() + kElementFileHeaderLength,
                      bytes.size() - kElementFileHeaderLength);
    }
    benchmark::DoNotOptimize(bytes.data());
}

struct Corpus {
    std::string image; // the maximum element's file
    uint32_t scrambleKey = 0;
    std::string folder;
    std::string inputPath;
    std::string savePath;
    std::string floorPath;
};

Corpus& theCorpus() {
    static Corpus corpus = [] {
        Corpus c;
        setUpModel();
        std::unique_ptr<TElement> element = makeFixtureElement(maximumElementShape());
        prepareElementForWrite(*element);
        encodeElementFile(*element, c.image);
        c.scrambleKey = element->scrambleKey;
        char folder[] = "/tmp/bench_element_file_XXXXXX";
        if (::mkdtemp(folder)) c.folder = folder;
        c.inputPath = c.folder + "/maximum.K4e";
        c.savePath = c.folder + "/saved.K4e";
        c.floorPath = c.folder + "/floor.K4e";
        writeWholeFile(c.inputPath, c.image, false);
        writeWholeFile(c.savePath, c.image, false);
        return c;
    }();
    return corpus;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void releaseLastElement() {
    std::unique_ptr<TElement> element = removeOpenElement(gElementCount - 1);
    CloseElement(element);
}

void BM_Open(benchmark::State& state) {
    Corpus& c = theCorpus();
    const platform::NativePath path(c.inputPath);
    for (auto _ : state) {
        const auto start = Clock::now();
        const int32_t result = OpenElementFile(path);
        state.SetIterationTime(Seconds(start));
        if (result != kLoadOk) {
            state.SkipWithError("the element did not open");
            break;
        }
        releaseLastElement();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_Open)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

void BM_Release(benchmark::State& state) {
    Corpus& c = theCorpus();
    const platform::NativePath path(c.inputPath);
    for (auto _ : state) {
        if (OpenElementFile(path) != kLoadOk) {
            state.SkipWithError("the element did not open");
            break;
        }
        const auto start = Clock::now();
        releaseLastElement();
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(BM_Release)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

void BM_ReadFloor(benchmark::State& state) {
    Corpus& c = theCorpus();
    for (auto _ : state) {
        const auto start = Clock::now();
        readAndUnscramble(c.inputPath, c.scrambleKey);
        state.SetIterationTime(Seconds(start));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_ReadFloor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

// The floor timed from where each timed open starts: just after an element was opened and
// released (untimed), so that the caches hold what they hold for the open rather than the
// floor's own bytes of the round before.
void BM_ReadFloorAfterRelease(benchmark::State& state) {
    Corpus& c = theCorpus();
    const platform::NativePath path(c.inputPath);
    for (auto _ : state) {
        if (OpenElementFile(path) != kLoadOk) {
            state.SkipWithError("the element did not open");
            break;
        }
        releaseLastElement();
        const auto start = Clock::now();
        readAndUnscramble(c.inputPath, c.scrambleKey);
        state.SetIterationTime(Seconds(start));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_ReadFloorAfterRelease)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

void BM_Save(benchmark::State& state) {
    Corpus& c = theCorpus();
    if (OpenElementFile(platform::NativePath(c.savePath)) != kLoadOk) {
        state.SkipWithError("the element did not open");
        return;
    }
    TElement& element = *gElements[static_cast<size_t>(gElementCount - 1)];
    for (auto _ : state) {
        element.modified = 1;
        const auto start = Clock::now();
        const int32_t result = SaveElement(element, false);
        state.SetIterationTime(Seconds(start));
        if (result != 0) {
            state.SkipWithError("the element was not saved");
            break;
        }
    }
    releaseLastElement();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_Save)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

void BM_WriteFloor(benchmark::State& state) {
    Corpus& c = theCorpus();
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool written = writeWholeFile(c.floorPath, c.image, true);
        state.SetIterationTime(Seconds(start));
        if (!written) {
            state.SkipWithError("the file was not written");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_WriteFloor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

void BM_Encode(benchmark::State& state) {
    Corpus& c = theCorpus();
    std::unique_ptr<TElement> element = std::make_unique<TElement>();
    if (readElementImage(*element, c.image).result != 0) {
        state.SkipWithError("the element was not read");
        return;
    }
    for (auto _ : state) {
        // A fresh image each time, as a save builds one.
        std::string image;
        if (encodeElementFile(*element, image).result != 0) {
            state.SkipWithError("the element was not encoded");
            break;
        }
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_Encode)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

void BM_Scramble(benchmark::State& state) {
    Corpus& c = theCorpus();
    std::string image = c.image;
    for (auto _ : state) {
        // The keystream is its own inverse: scrambling in place each round costs the same as
        // scrambling a fresh body.
        ScrambleBytes(c.scrambleKey, kElementFileHeaderLength,
                      image.data() + kElementFileHeaderLength,
                      image.size() - kElementFileHeaderLength);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.image.size()));
}
BENCHMARK(BM_Scramble)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

// ---------------------------------------------------------------------------------------------
// Work done in a fresh process (this program started again with one of these options).

constexpr const char* kFirstOpen = "--first-open=";
constexpr const char* kFirstFloor = "--first-floor=";
constexpr const char* kMemory = "--memory=";
// Writes the maximum element's file and stops (for profiling a single open with --first-open).
constexpr const char* kWriteMaximum = "--write-maximum=";
// Opens and releases the element of a file the given number of times, each open followed by the
// floor, and prints both figures (for profiling warm opens: --open-loop=200,/tmp/maximum.K4e).
constexpr const char* kOpenLoop = "--open-loop=";
// Opens a file's element once, then encodes it into a fresh image and scrambles as many bytes,
// in turn, the given number of times (for profiling the encode: --encode-loop=200,FILE).
constexpr const char* kEncodeLoop = "--encode-loop=";

// One round of the encode beside its floor: the element encoded into a fresh image, as a save
// builds one, then as many bytes of `bytes` (a whole image) scrambled. The two times in seconds;
// false when the element was not encoded.
bool encodeBesideScramble(const TElement& element, std::string& bytes, uint32_t key, double& encode,
                          double& scramble) {
    auto start = Clock::now();
    std::string image;
    if (encodeElementFile(element, image).result != 0) return false;
    benchmark::DoNotOptimize(image.data());
    encode = Seconds(start);
    start = Clock::now();
    ScrambleBytes(key, kElementFileHeaderLength, bytes.data() + kElementFileHeaderLength,
                  bytes.size() - kElementFileHeaderLength);
    benchmark::DoNotOptimize(bytes.data());
    scramble = Seconds(start);
    return true;
}

long statusKilobytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0) {
            value = std::strtol(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

// Prints the milliseconds of one open, of the floor, or the resident kilobytes before and at
// the peak with `count` elements open; the exit code says whether it worked.
int runChild(const std::string& option) {
    setUpModel();
    if (option.rfind(kFirstOpen, 0) == 0) {
        const platform::NativePath path(option.substr(std::strlen(kFirstOpen)));
        const auto start = Clock::now();
        const int32_t result = OpenElementFile(path);
        std::printf("%.6f\n", Seconds(start) * 1e3);
        return result == kLoadOk ? 0 : 1;
    }
    if (option.rfind(kFirstFloor, 0) == 0) {
        const std::string rest = option.substr(std::strlen(kFirstFloor));
        const size_t comma = rest.find(',');
        const auto key = static_cast<uint32_t>(std::strtoul(rest.c_str(), nullptr, 10));
        const auto start = Clock::now();
        readAndUnscramble(rest.substr(comma + 1), key);
        std::printf("%.6f\n", Seconds(start) * 1e3);
        return 0;
    }
    if (option.rfind(kOpenLoop, 0) == 0) {
        const std::string rest = option.substr(std::strlen(kOpenLoop));
        const size_t comma = rest.find(',');
        const long count = std::strtol(rest.c_str(), nullptr, 10);
        const platform::NativePath path(rest.substr(comma + 1));
        std::vector<double> opens;
        std::vector<double> floors;
        for (long i = 0; i < count; ++i) {
            auto start = Clock::now();
            if (OpenElementFile(path) != kLoadOk) return 1;
            opens.push_back(Seconds(start) * 1e3);
            const uint32_t key = gElements[static_cast<size_t>(gElementCount - 1)]->scrambleKey;
            releaseLastElement();
            start = Clock::now();
            readAndUnscramble(path.bytes(), key);
            floors.push_back(Seconds(start) * 1e3);
        }
        if (opens.empty()) return 0;
        const double open = bench::Median(opens);
        const double floor = bench::Median(floors);
        std::printf("open min %.3f median %.3f ms, floor min %.3f median %.3f ms, ratio %.2f\n",
                    *std::min_element(opens.begin(), opens.end()), open,
                    *std::min_element(floors.begin(), floors.end()), floor, open / floor);
        return 0;
    }
    if (option.rfind(kEncodeLoop, 0) == 0) {
        // As the open loop, for the encode: the element opened once, then a fresh image
        // encoded and the same bytes scrambled, in turn.
        const std::string rest = option.substr(std::strlen(kEncodeLoop));
        const size_t comma = rest.find(',');
        const long count = std::strtol(rest.c_str(), nullptr, 10);
        if (OpenElementFile(platform::NativePath(rest.substr(comma + 1))) != kLoadOk) return 1;
        const TElement& element = *gElements[static_cast<size_t>(gElementCount - 1)];
        std::string bytes;
        if (encodeElementFile(element, bytes).result != 0) return 1;
        std::vector<double> encodes;
        std::vector<double> floors;
        std::vector<double> ratios;
        for (long i = 0; i < count; ++i) {
            double encode = 0;
            double scramble = 0;
            if (!encodeBesideScramble(element, bytes, element.scrambleKey, encode, scramble))
                return 1;
            encodes.push_back(encode * 1e3);
            floors.push_back(scramble * 1e3);
            ratios.push_back(encode / scramble);
        }
        if (encodes.empty()) return 0;
        std::printf("encode min %.3f median %.3f ms, scramble min %.3f median %.3f ms, "
                    "paired ratio %.2f\n",
                    *std::min_element(encodes.begin(), encodes.end()), bench::Median(encodes),
                    *std::min_element(floors.begin(), floors.end()), bench::Median(floors),
                    bench::Median(ratios));
        return 0;
    }
    if (option.rfind(kWriteMaximum, 0) == 0) {
        const std::string path = option.substr(std::strlen(kWriteMaximum));
        const bool written = writeWholeFile(path, theCorpus().image, false);
        std::remove(theCorpus().inputPath.c_str());
        std::remove(theCorpus().savePath.c_str());
        ::rmdir(theCorpus().folder.c_str());
        return written ? 0 : 1;
    }
    if (option.rfind(kMemory, 0) == 0) {
        const std::string folder = option.substr(std::strlen(kMemory));
        const long before = statusKilobytes("VmRSS:");
        for (int i = 0; i < kMemoryElements; ++i) {
            const std::string path = folder + "/memory-" + std::to_string(i) + ".K4e";
            if (OpenElementFile(platform::NativePath(path)) != kLoadOk) return 1;
        }
        std::printf("%ld %ld\n", before, statusKilobytes("VmHWM:"));
        return 0;
    }
    return 2;
}

// Runs this program with `option` and reads the numbers it prints; empty when it failed.
std::vector<double> runFresh(const char* self, const std::string& option) {
    const std::string command = std::string("'") + self + "' '" + option + "'";
    std::vector<double> numbers;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return numbers;
    double value = 0;
    while (std::fscanf(pipe, "%lf", &value) == 1) numbers.push_back(value);
    if (::pclose(pipe) != 0) numbers.clear();
    return numbers;
}

double medianOfFresh(const char* self, const std::string& option) {
    std::vector<double> samples;
    for (int i = 0; i < kFreshProcessRuns; ++i) {
        const std::vector<double> numbers = runFresh(self, option);
        if (numbers.empty()) return -1;
        samples.push_back(numbers[0]);
    }
    return bench::Median(samples);
}

void freshProcessFigures(const char* self) {
    const Corpus& c = theCorpus();
    const double open = medianOfFresh(self, kFirstOpen + c.inputPath);
    const double floor =
        medianOfFresh(self, kFirstFloor + std::to_string(c.scrambleKey) + "," + c.inputPath);
    if (open > 0 && floor > 0) {
        std::printf("first open in a fresh process: %.3f ms, floor %.3f ms (median of %d)\n", open,
                    floor, kFreshProcessRuns);
        bench::printRatio("first-open/floor", open / floor, 3);
    } else {
        std::printf("first open in a fresh process: failed\n");
    }

    for (int i = 0; i < kMemoryElements; ++i)
        writeWholeFile(c.folder + "/memory-" + std::to_string(i) + ".K4e", c.image, false);
    const std::vector<double> memory = runFresh(self, kMemory + c.folder);
    for (int i = 0; i < kMemoryElements; ++i)
        std::remove((c.folder + "/memory-" + std::to_string(i) + ".K4e").c_str());
    if (memory.size() == 2) {
        const double files = static_cast<double>(c.image.size()) * kMemoryElements;
        std::printf("%d maximum elements open: peak resident %.1f MB (%.1f MB before opening), "
                    "files %.1f MB\n",
                    kMemoryElements, memory[1] / 1024, memory[0] / 1024, files / 1048576);
        // The element model alone, without window, rows or grid; the program's own figure is
        // scripts/measure-memory's "memory/files", which make bench prints after this.
        bench::printRatio("memory-library/files", memory[1] * 1024 / files, 1.5);
    } else {
        std::printf("memory with %d elements: failed\n", kMemoryElements);
    }
}

// The open and the encode each beside its floor, round after round, the two timed one right
// after the other: the median of the rounds' ratios.
void printPairedRatios() {
    constexpr int kRounds = 61;
    Corpus& c = theCorpus();
    const platform::NativePath path(c.inputPath);
    std::vector<double> opens, encodes;
    std::unique_ptr<TElement> element = std::make_unique<TElement>();
    if (readElementImage(*element, c.image).result != 0) return;
    std::string bytes = c.image;
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        if (OpenElementFile(path) != kLoadOk) return;
        const double open = Seconds(start);
        releaseLastElement();
        start = Clock::now();
        readAndUnscramble(c.inputPath, c.scrambleKey);
        opens.push_back(open / Seconds(start));

        double encode = 0;
        double scramble = 0;
        if (!encodeBesideScramble(*element, bytes, c.scrambleKey, encode, scramble)) return;
        encodes.push_back(encode / scramble);
    }
    bench::printRatio("open/floor", bench::Median(opens), 3);
    bench::printRatio("encode/scramble", bench::Median(encodes), 3);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--", 2) == 0 &&
        (std::strncmp(argv[1], kFirstOpen, std::strlen(kFirstOpen)) == 0 ||
         std::strncmp(argv[1], kFirstFloor, std::strlen(kFirstFloor)) == 0 ||
         std::strncmp(argv[1], kMemory, std::strlen(kMemory)) == 0 ||
         std::strncmp(argv[1], kWriteMaximum, std::strlen(kWriteMaximum)) == 0 ||
         std::strncmp(argv[1], kOpenLoop, std::strlen(kOpenLoop)) == 0 ||
         std::strncmp(argv[1], kEncodeLoop, std::strlen(kEncodeLoop)) == 0)) {
        return runChild(argv[1]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const Corpus& c = theCorpus();
    std::printf("maximum element file: %zu bytes\n", c.image.size());
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printPairedRatios();
    const double open = reporter.Seconds("BM_Open");
    const double release = reporter.Seconds("BM_Release");
    const double floor = reporter.Seconds("BM_ReadFloor");
    if (open > 0 && release >= 0 && floor > 0) {
        std::printf("release: %.3f ms\n", release * 1e3);
        bench::printRatio("open+release/floor", (open + release) / floor, 4);
    }
    bench::printRatio(reporter, "save/write-fsync", "BM_Save", "BM_WriteFloor", 3);
    freshProcessFigures(argv[0]);
    std::remove(c.inputPath.c_str());
    std::remove(c.savePath.c_str());
    std::remove(c.floorPath.c_str());
    ::rmdir(c.folder.c_str());
    benchmark::Shutdown();
    return 0;
}
