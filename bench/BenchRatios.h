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
#include <map>
#include <string>
#include <vector>

namespace korva::bench {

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

// Prints "ratio <name> <value> target <target>" (nothing when either figure is missing).
inline void PrintRatio(const char* name, double value, double target) {
    if (!(value >= 0)) return;
    std::printf("ratio %s %.2f target %g\n", name, value, target);
    std::fflush(stdout);
}

inline void PrintRatio(const MedianReporter& reporter, const char* name, const std::string& a,
                       const std::string& b, double target) {
    const double top = reporter.Seconds(a);
    const double bottom = reporter.Seconds(b);
    if (top < 0 || bottom <= 0) return;
    std::printf("%s: %.3f ms, %s: %.3f ms\n", a.c_str(), top * 1e3, b.c_str(), bottom * 1e3);
    PrintRatio(name, top / bottom, target);
}

// The median of a set of samples (0 for none).
inline double Median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

} // namespace korva::bench
