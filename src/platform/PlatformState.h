#pragma once
// The platform layer's process-wide state in one place: the clock and the random generator,
// the program folder override, the registry, and the installed user-interface services.

namespace platform {

// Puts all of it back to its start state: the real clock, a clock-seeded generator, the real
// program folder, a registry read afresh from the standard locations, and the fallback
// user-interface services. (An installed file system is scoped and restores itself.)
void resetPlatformState();

} // namespace platform
