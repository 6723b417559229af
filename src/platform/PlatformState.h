#pragma once
// The platform layer's process-wide state in one place: the clock and the random generator,
// the program folder override, the registry, the installed user-interface services, the day
// state (test mode, virtual date, time zone) and the optional warnings' silencing flags.

namespace platform {

// Puts all of it back to its start state: the real clock, a clock-seeded generator, the real
// program folder, a registry read afresh from the standard locations, the fallback
// user-interface services, test mode off with today's date, and every warning shown again. (An
// installed file system is scoped and restores itself.)
void resetPlatformState();

} // namespace platform
