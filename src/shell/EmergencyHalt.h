#pragma once
// The lost-program-file check behind the emergency halt.
//
// The main timer checks that the program's own file still exists; when it is gone (deleted,
// renamed, or its drive or share unmounted) it raises LostProgramFileError, and the
// application's exception handler, seeing kLostProgramFileMessage in the message, halts the
// program through the emergency-halt window (shell/qt/EmergencyHaltWindow.h).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korva {

// The message that marks the failure.
inline constexpr char kLostProgramFileMessage[] = "External exception C0000006";

// The process's exit code after an emergency halt: the program did not end normally.
inline constexpr int32_t kEmergencyHaltExitCode = 3;

class LostProgramFileError : public std::runtime_error {
public:
    LostProgramFileError() : std::runtime_error(kLostProgramFileMessage) {}
};

// The full path of the running program's file, as it was when first asked (ask once at start,
// before the file can have gone).
const std::string& programFilePath();

// True when no file exists at `path` any more.
bool ProgramFileLost(const std::string& path);
// The same for the running program's file.
inline bool ProgramFileLost() {
    return ProgramFileLost(programFilePath());
}

// Whether an error message is the lost-program-file failure.
bool isLostProgramFileError(std::string_view message);

} // namespace korva
