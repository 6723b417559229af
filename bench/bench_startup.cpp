// Start-up: the time from starting a process to its main window on the screen, for Korva4
// (its whole start sequence, up to the first paint of the main window showing the demonstration
// element) and for a bare QMainWindow drawing one label, started the same way. Each start is a
// fresh process on the same display platform: this program again with --korva4, which loads the
// libraries Korva4 loads, or the bare window's own program (startup_bare_window, linked with
// QtWidgets alone), with its own empty settings folders and its own runtime and temporary folders,
// so that it takes the single-instance lock of no Korva4 the user is running (and hands nothing
// over to one); the child reports the first paint on a pipe and ends at once. Each figure is the
// median of several starts; the last line prints "ratio startup/bare-window <value> target 2".
// Before it, the medians of the processor time each child used up to its first paint (user and
// system, from the child's resource usage): on a busy machine the wall-clock times wait for
// processors, the processor times much less.
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "controls/qt/ApplicationExceptions.h"
#include "model/ModelState.h"
#include "platform/Paths.h"
#include "platform/qt/QtFonts.h"
#include "shell/qt/Korva4Program.h"
#include "shell/qt/MainWindow.h"

extern char** environ;

namespace {

constexpr int kStarts = 9;
constexpr int kTimeoutMs = 60000;
constexpr const char* kKorva4 = "--korva4";
constexpr const char* kBare = "--bare-window";

// ---------------------------------------------------------------------------------------------
// The children

// Watches every paint of the application: the first one of `window` (once `ready` says the
// window shows what it should) ends the start; the report goes out once that paint is done.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, bool (*ready)()) : window_(window), ready_(ready) {}

    void watch(QWidget* window) { window_ = window; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!reported_ && event->type() == QEvent::Paint && window_ && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == window_ && (!ready_ || ready_())) {
            reported_ = true;
            QTimer::singleShot(0, [] {
                const char line[] = "shown\n";
                [[maybe_unused]] const ssize_t n = ::write(1, line, sizeof line - 1);
                std::_Exit(0); // nothing of the program's shutdown is measured
            });
        }
        return false;
    }

private:
    QWidget* window_ = nullptr;
    bool (*ready_)() = nullptr;
    bool reported_ = false;
};

int runKorva4Child(int argc, char** argv) {
    // The demonstration element and the link map are those beside the built program.
    platform::setProgramFolderForTests(KORVA4_PROGRAM_FOLDER);
    // As the program's own start: the font configuration is read while the application object
    // connects to the display.
    platform::FontConfigurationReader fontConfiguration;
    korva::KorvaApplication app(argc, argv);
    fontConfiguration.wait();
    FirstPaint firstPaint(nullptr, [] { return korva::gElementCount > 0; });
    app.installEventFilter(&firstPaint);
    korva::Korva4StartOptions options;
    options.mainWindowReady = [&firstPaint](korva::Tmain& window) { firstPaint.watch(&window); };
    return korva::runKorva4(app, options);
}

// ---------------------------------------------------------------------------------------------
// The parent

struct Scratch {
    std::string folder;
    Scratch() {
        char name[] = "/tmp/bench_startup_XXXXXX";
        if (::mkdtemp(name)) folder = name;
    }
    ~Scratch() {
        if (!folder.empty()) {
            const std::string command = "rm -rf '" + folder + "'";
            [[maybe_unused]] const int ignored = std::system(command.c_str());
        }
    }
};

Scratch& theScratch() {
    static Scratch scratch;
    return scratch;
}

std::string gSelf;

// Processor seconds of each start that showed its window, by mode.
std::map<std::string, std::vector<double>> gCpuSeconds;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts this program with `mode` in a fresh settings folder and returns the seconds until it
// reported its first paint, or a negative value when it failed or took too long.
double timeOneStart(const char* mode) {
    const bool bare = std::strcmp(mode, kBare) == 0;
    const std::string home = theScratch().folder + "/home-" + std::to_string(::getpid()) + "-" +
                             std::to_string(std::rand());
    const std::string makeHome = "mkdir -p '" + home + "/.config' '" + home + "/.local/share'";
    if (std::system(makeHome.c_str()) != 0) return -1;
    // The runtime and temporary folders hold the instance lock and socket: only the user may
    // enter them, or the program looks for them elsewhere.
    const std::string runtime = home + "/runtime";
    const std::string temp = home + "/tmp";
    if (::mkdir(runtime.c_str(), 0700) != 0 || ::mkdir(temp.c_str(), 0700) != 0) return -1;

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            entry.rfind("TMPDIR=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("TMPDIR=" + temp);
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string self = bare ? std::string(KORVA_BARE_WINDOW_PROGRAM) : gSelf;
    std::string option = mode;
    char* argv[] = {self.data(), bare ? nullptr : option.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    double seconds = -1;
    if (spawned == 0) {
        pollfd wait{fds[0], POLLIN, 0};
        char byte = 0;
        if (::poll(&wait, 1, kTimeoutMs) == 1 && ::read(fds[0], &byte, 1) == 1) {
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } else {
            ::kill(child, SIGKILL);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        if (seconds >= 0) {
            gCpuSeconds[mode].push_back(
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
        }
    }
    ::close(fds[0]);
    const std::string removeHome = "rm -rf '" + home + "'";
    [[maybe_unused]] const int ignored = std::system(removeHome.c_str());
    return seconds;
}

void timeStarts(benchmark::State& state, const char* mode) {
    for (auto _ : state) {
        const double seconds = timeOneStart(mode);
        if (seconds < 0) {
            state.SkipWithError("the program did not show its window");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_StartKorva4(benchmark::State& state) {
    timeStarts(state, kKorva4);
}
void BM_StartBareWindow(benchmark::State& state) {
    timeStarts(state, kBare);
}

// One start per iteration; the repetitions give the median.
BENCHMARK(BM_StartBareWindow)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kStarts)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartKorva4)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kStarts)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kKorva4) == 0) return runKorva4Child(1, argv);
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    gSelf = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string(argv[0]);
    korva::bench::MedianReporter reporter;
    if (!korva::bench::runBenchmarks(argc, argv, reporter)) return 1;
    const double korva4Cpu = median(gCpuSeconds[kKorva4]);
    const double bareCpu = median(gCpuSeconds[kBare]);
    std::printf("processor time to the first paint: BM_StartKorva4: %.1f ms, "
                "BM_StartBareWindow: %.1f ms, startup/bare-window %.2f\n",
                korva4Cpu * 1e3, bareCpu * 1e3, bareCpu > 0 ? korva4Cpu / bareCpu : 0.0);
    korva::bench::printRatio(reporter, "startup/bare-window", "BM_StartKorva4",
                             "BM_StartBareWindow", 2);
    return 0;
}
