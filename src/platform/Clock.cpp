/*
 * Supplies local time, a monotonic counter and random numbers from two objects kept for the whole
 * run: a replaceable time source and one generator. An installed source changes only the local
 * time; durations still come from the steady clock.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <random>

namespace platform {
namespace {

// Built on the first call, so it is ready even for code that runs during static initialization.
std::function<LocalDateTime()>& timeSource() {
    static std::function<LocalDateTime()> source;
    return source;
}

std::mt19937& generator() {
    static std::mt19937 gen(
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                              std::chrono::system_clock::now().time_since_epoch().count()));
    return gen;
}

LocalDateTime realLocalTime() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalDateTime r;
    r.year = tm.tm_year + 1900;
    r.month = tm.tm_mon + 1;
    r.day = tm.tm_mday;
    r.hour = tm.tm_hour;
    r.minute = tm.tm_min;
    r.second = tm.tm_sec;
    // Taken from the same `now` as the fields above, since a second clock read could already fall
    // in the next second.
    r.millisecond =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return r;
}

} // namespace

LocalDateTime currentLocalTime() {
    const auto& source = timeSource();
    return source ? source() : realLocalTime();
}

int64_t monotonicMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setTimeSource(std::function<LocalDateTime()> source) {
    timeSource() = std::move(source);
}

uint32_t randomBelow(uint32_t range) {
    // Without this test range - 1 would wrap to 0xFFFFFFFF. The distribution includes both ends: a
    // range of 6 gives 0 to 5.
    if (range == 0) return 0;
    std::uniform_int_distribution<uint32_t> dist(0, range - 1);
    return dist(generator());
}

void seedRandom(uint32_t seed) {
    generator().seed(seed);
}

void resetClockAndRandom() {
    timeSource() = nullptr;
    generator().seed(
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

} // namespace platform
