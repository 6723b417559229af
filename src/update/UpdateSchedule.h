#pragma once
// When the program looks for updates: the update description file beside the program, and the
// per-user schedule of automatic checks. The check itself, its download and its installation
// build on these.
#include "platform/NativePath.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

// The schedule of automatic checks, with its compiled-in defaults.
struct UpdateSchedule {
    int32_t lastUpdate = 0;     // day number of the last completed check
    int32_t daysInBetween = 30; // days between automatic checks
    bool checkUpdates = true;   // automatic checks on
};
extern UpdateSchedule gUpdateSchedule;

// The program's name as the schedule's key uses it: the file name of `programPath` without a
// three-letter extension (a program file without one keeps its whole name).
std::string updateProgramName(const platform::NativePath& programPath);

// The per-user key of the schedule: "\Software\NORVEX\AutoUpdate\" + UpdateProgramName.
std::string updateScheduleKey(const platform::NativePath& programPath);

// The update description file: the program's path without its three-letter extension, followed
// by "_files.inf" (a program file without an extension is followed by it directly).
platform::NativePath updateInfoFilePath(const platform::NativePath& programPath);

// True when the update description file exists.
bool UpdateInfoFileExists(const platform::NativePath& programPath);

// Reads the schedule from the registry (absent values keep their current value); true when
// automatic checks are on and today's day number is at least lastUpdate + daysInBetween.
bool IsUpdateCheckDue(const platform::NativePath& programPath);

// Writes the three schedule values to the registry (the key is made when missing).
void writeUpdateSchedule(const platform::NativePath& programPath);

// Back to the compiled-in schedule.
void resetUpdateSchedule();

} // namespace korva
