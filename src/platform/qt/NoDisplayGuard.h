#pragma once
// Both programs need a display for their windows. Held while the application object is made,
// this guard turns the graphics library's fatal failure to open a display (or any platform
// plug-in) into one line on standard error and kNoDisplayExitCode, instead of an abort.
namespace platform {

// The exit code of a start that finds no display to show its windows on.
inline constexpr int kNoDisplayExitCode = 2;

class NoDisplayGuard {
public:
    // `programName` starts the line ("Veltrum needs a graphical display ..."); it must outlive
    // the guard.
    explicit NoDisplayGuard(const char* programName);
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
};

} // namespace platform
