#pragma once
// The one source of "now" and of chance for the whole program. Production code asks these
// functions; tests fix the time and seed the generator so that results repeat.
#include <cstdint>
#include <functional>

namespace platform {

struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The local wall-clock time (or the fixed time a test installed).
LocalDateTime currentLocalTime();

// Milliseconds of a monotonic clock, for measuring durations.
int64_t monotonicMilliseconds();

// Replaces the wall clock; an empty function restores the real one.
void setTimeSource(std::function<LocalDateTime()> source);

// A uniformly distributed integer in [0, range); 0 when range is 0.
uint32_t randomBelow(uint32_t range);

// Restarts the generator from a fixed seed (tests) ; without a call it is seeded from the clock.
void seedRandom(uint32_t seed);

// Restores the real clock and a clock-seeded generator.
void resetClockAndRandom();

} // namespace platform
