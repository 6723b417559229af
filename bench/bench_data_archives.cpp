// Data archives at start: unpacking 2,000 and 20,000 small entries, whose time per entry should
// not grow with their number; the last line prints
// "ratio data-archive-entry 20000/2000 <value> target 2".
//
// With --big-entry <MiB> the program instead unpacks one archive holding a single entry of
// that many MiB of zeros and prints the peak resident memory of the process (the entry is
// streamed to disk, so the peak stays far below the entry's size).
#include "BenchRatios.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DataArchives.h"
#include "platform/UiServices.h"

namespace {

namespace fs = std::filesystem;

std::string gRoot;

// An archive of `count` entries of a few bytes each, in ten folders.
std::string makeArchive(int count) {
    const std::string path = gRoot + "/many-" + std::to_string(count) + ".zip";
    if (fs::exists(path)) return path;
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) std::abort();
    static const char kBytes[] = "data file contents\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = "folder" + std::to_string(i % 10) + "/file" + std::to_string(i);
        zip_source_t* source = zip_source_buffer(zip, kBytes, sizeof kBytes - 1, 0);
        if (zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) std::abort();
    }
    if (zip_close(zip) != 0) std::abort();
    return path;
}

// Source of one entry of zeros, `size` bytes long, produced as libzip reads it.
zip_int64_t Zeros(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* left = static_cast<uint64_t*>(user);
    switch (command) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_READ: {
        const uint64_t n = std::min<uint64_t>(length, *left);
        std::memset(data, 0, n);
        *left -= n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

korva::UnpackOutcome Unpack(const std::string& archive, const std::string& program) {
    fs::remove_all(program);
    fs::create_directories(program);
    fs::copy_file(archive, program + "/data.zvk");
    korva::UnpackOptions options;
    options.targetFolder = program + "/";
    return korva::UnpackDataArchives(korva::dataArchives(options.targetFolder), options, {});
}

void BM_UnpackEntries(benchmark::State& state) {
    const std::string archive = makeArchive(static_cast<int>(state.range(0)));
    const std::string program = gRoot + "/program";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(program);
        state.ResumeTiming();
        if (Unpack(archive, program) != korva::UnpackOutcome::Done) state.SkipWithError("failed");
    }
    fs::remove_all(program);
}
BENCHMARK(BM_UnpackEntries)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int bigEntry(uint64_t mebibytes) {
    const std::string archive = gRoot + "/big.zip";
    uint64_t left = mebibytes << 20;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_source_t* source = zip_source_function(zip, Zeros, &left);
    if (zip == nullptr || source == nullptr || zip_file_add(zip, "big.dat", source, 0) < 0 ||
        zip_close(zip) != 0) {
        std::fprintf(stderr, "cannot make the archive\n");
        return 1;
    }
    std::printf("archive of %llu bytes holding %llu MiB\n",
                static_cast<unsigned long long>(fs::file_size(archive)),
                static_cast<unsigned long long>(mebibytes));
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const korva::UnpackOutcome outcome = Unpack(archive, gRoot + "/program");
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    std::printf("unpacked: %s, entry %llu bytes on disk, peak resident %.1f MiB (%.1f before)\n",
                outcome == korva::UnpackOutcome::Done ? "yes" : "no",
                static_cast<unsigned long long>(fs::file_size(gRoot + "/program/big.dat")),
                after.ru_maxrss / 1024.0, before.ru_maxrss / 1024.0);
    return outcome == korva::UnpackOutcome::Done ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    platform::ScriptedUi ui; // a failure box is counted, never shown
    platform::setUi(&ui);
    std::string pattern = (fs::temp_directory_path() / "korva-bench-zvk-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    gRoot = pattern;
    int status = 0;
    if (argc == 3 && std::strcmp(argv[1], "--big-entry") == 0) {
        status = bigEntry(std::strtoull(argv[2], nullptr, 10));
    } else {
        benchmark::Initialize(&argc, argv);
        korva::bench::MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const double small = reporter.Seconds("BM_UnpackEntries/2000");
        const double large = reporter.Seconds("BM_UnpackEntries/20000");
        if (small > 0 && large > 0) {
            korva::bench::printRatio("data-archive-entry 20000/2000",
                                     (large / 20000) / (small / 2000), 2);
        }
    }
    fs::remove_all(gRoot);
    platform::setUi(nullptr);
    return status;
}
