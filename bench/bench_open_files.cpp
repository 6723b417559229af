// Opening 128 maximum-capacity elements named on the command line, along the path the main
// window's first show takes (each name a choice of its own through the open dispatcher, with
// the overdue check, the expansion and one refresh of the display after the batch), beside
// opening the same files one by one in a loop straight through the element reader, without
// the window: the floor of what the batch costs. Each element lies in a file of its own, as
// an element already open is not opened again.
//
// Each figure is the median of a few batches, in wall-clock time; the last line prints
// "ratio open-command-line/open-loop <value> target 2".
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "filtering/FilterApply.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "shell/Workspace.h"

namespace {

using namespace korva;

constexpr int32_t kFiles = kMaxOpenElements;
constexpr int kRepetitions = 3;

// 128 copies of the maximum element's file in a scratch folder, made once per run.
class ElementFiles {
public:
    ElementFiles() {
        gTestMode = true; // the fixture's dates stay before "today"
        gVirtualDate = EncodeJulian(2024, 5, 1);
        classifiedProcessing = true;
        std::unique_ptr<TElement> element = makeFixtureElement(maximumElementShape());
        prepareElementForWrite(*element);
        std::string image;
        encodeElementFile(*element, image);
        char folder[] = "/tmp/bench_open_files_XXXXXX";
        if (!::mkdtemp(folder)) return;
        folder_ = folder;
        ok_ = true;
        for (int32_t i = 0; i < kFiles; ++i) {
            const std::string path = folder_ + "/maximum-" + std::to_string(i) + ".K4e";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            bool written = false;
            if (fd >= 0) {
                written =
                    ::write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
                ::close(fd);
            }
            ok_ = ok_ && written;
            paths_.push_back(path);
        }
    }
    ~ElementFiles() {
        for (const std::string& path : paths_) std::remove(path.c_str());
        if (!folder_.empty()) ::rmdir(folder_.c_str());
    }
    ElementFiles(const ElementFiles&) = delete;
    ElementFiles& operator=(const ElementFiles&) = delete;

    bool ok() const { return ok_; }
    const std::vector<std::string>& paths() const { return paths_; }
    std::vector<platform::NativePath> nativePaths() const {
        return std::vector<platform::NativePath>(paths_.begin(), paths_.end());
    }

private:
    std::string folder_;
    std::vector<std::string> paths_;
    bool ok_ = false;
};

ElementFiles& Files() {
    static ElementFiles files;
    return files;
}

void CloseAll() {
    while (gElementCount > 0) {
        std::unique_ptr<TElement> element = removeOpenElement(gElementCount - 1);
        CloseElement(element);
    }
}

using Clock = std::chrono::steady_clock;

// As the first show does: the start files, opened each as its own choice, refreshed once.
void BM_OpenFromCommandLine(benchmark::State& state) {
    if (!Files().ok()) {
        state.SkipWithError("the element files could not be written");
        return;
    }
    platform::ScriptedUi ui; // no boxes on the terminal; the overdue prompts are answered below
    platform::UiServices* previous = platform::setUi(&ui);
    for (auto _ : state) {
        MainWorkspace workspace;
        workspace.initDisplayState();
        ResetOverduePrompts(false);
        templatePrompt = platform::idNoToAll;
        answerPrompt = platform::idNoToAll;
        const MainWorkspace::StartFiles named(workspace);
        const auto start = Clock::now();
        workspace.openEach(Files().nativePaths());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (gElementCount != kFiles) state.SkipWithError("not every element opened");
        workspace.freeAllElements();
        ui.clear();
    }
    platform::setUi(previous);
}

// The floor: the element reader alone, file after file.
void BM_OpenInLoop(benchmark::State& state) {
    if (!Files().ok()) {
        state.SkipWithError("the element files could not be written");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const std::string& path : Files().paths()) {
            if (OpenElementFile(platform::NativePath(path)) != kLoadOk) break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (gElementCount != kFiles) state.SkipWithError("not every element opened");
        CloseAll();
    }
}

BENCHMARK(BM_OpenInLoop)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFromCommandLine)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter)) return 1;
    bench::printRatio(reporter, "open-command-line/open-loop", "BM_OpenFromCommandLine",
                      "BM_OpenInLoop", 2);
    CloseAll();
    korva::resetModelState();
    return 0;
}
