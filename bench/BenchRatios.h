#pragma once
// Shared by the benchmark programs: a console reporter that remembers each benchmark's time per
// iteration (the median of its repetitions when it has several, so that one slow sample cannot
// decide a figure; the thread's processor time, which other programs on a shared machine do not
// inflate, unless the benchmark times itself with wall-clock time) and the one-line ratio format a
// script reads:
//   ratio <name> <value> target <value>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace korva::bench {

// The benchmarks that make windows run on Qt's offscreen platform unless a display is named.
inline void offscreenWithoutDisplay() {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Seconds per iteration by benchmark name and arguments ("BM_Open", "BM_Refresh/128").
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median) continue;
            const std::string& args = run.run_name.args;
            seconds[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                (run.run_name.time_type.empty() ? run.GetAdjustedCPUTime()
                                                : run.GetAdjustedRealTime()) /
                benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration of a benchmark, or a negative value when it did not run.
    double Seconds(const std::string& name) const {
        const auto found = seconds.find(name);
        return found == seconds.end() ? -1 : found->second;
    }
};

// Runs the benchmarks the command line names (all when it names none) through `reporter`, then
// a blank line before the ratios; false when an argument is not one of the benchmark library's.
inline bool runBenchmarks(int& argc, char** argv, MedianReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    return true;
}

// Prints "ratio <name> <value> target <target>" (nothing when either figure is missing).
inline void printRatio(const char* name, double value, double target) {
    if (!(value >= 0)) return;
    std::printf("ratio %s %.2f target %g\n", name, value, target);
    std::fflush(stdout);
}

inline void printRatio(const MedianReporter& reporter, const char* name, const std::string& a,
                       const std::string& b, double target) {
    const double top = reporter.Seconds(a);
    const double bottom = reporter.Seconds(b);
    if (top < 0 || bottom <= 0) return;
    std::printf("%s: %.3f ms, %s: %.3f ms\n", a.c_str(), top * 1e3, b.c_str(), bottom * 1e3);
    printRatio(name, top / bottom, target);
}

// Per-item cost with 128 elements open divided by that with one, from the medians of
// "<benchmark>/1" and "<benchmark>/128". Every element holds the same items, so the per-item
// ratio is the time ratio over 128.
inline void printGrowth(const MedianReporter& reporter, const char* benchmark, const char* name) {
    const double one = reporter.Seconds(std::string(benchmark) + "/1");
    const double all = reporter.Seconds(std::string(benchmark) + "/128");
    if (one <= 0 || all <= 0) return;
    std::printf("%s: %.3f ms at 1 element, %.1f ms at 128\n", benchmark, one * 1e3, all * 1e3);
    printRatio(name, all / 128 / one, 1.5);
}

// The median of a set of samples (0 for none).
inline double Median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

} // namespace korva::bench

// The element counts the filter and refresh benchmarks run at, and their repetitions.
#define KORVA_ELEMENT_COUNTS ->Arg(1)->Arg(2)->Arg(16)->Arg(64)->Arg(128)
#define KORVA_REPEATED                                                                             \
    ->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly()
