#pragma once
// Reading the program's settings while the main window is created: the program identifier, the
// per-user values of both settings stores, the machine-wide initial folder, the installation's
// INI file, the silenced warnings, the mode switches and the key=value options of the command
// line, in the order in which later sources win over earlier ones.
//
// The start-up loader also reads the report sections and the risk-level matrix, prepares the
// filters, the outside programs and the printer, and checks the screen; those steps belong to
// the subsystems that own them and join this routine when they are built.
#include <array>
#include <string>
#include <vector>

#include "controls/RegVars.h"

namespace korva {

// The version text of the main window before its marks.
inline constexpr const char* kVersionText = "$$$v4.2.9 ";

struct StartupSettings {
    std::string programId;
    bool saveSettings = true;               // false with the no-save switch
    std::string versionLabel;               // with its marks
    std::array<std::string, 5> recentFiles; // MRU1 .. MRU5, index 4 the newest
    std::string openDialogFolder;           // initial folder of the Open dialog
    std::string filterFile;                 // the start-up filter file (FILTER=, else default)
    std::vector<std::string> problems;      // settings that could not be used
};

// The version label: the text after the first three characters of kVersionText, " (DV3) "
// appended when `showTestVersion`, every "B" replaced by the sharp s, and "(x) " appended when
// the program's file name without its extension, upper-cased, contains "X".
std::string VersionLabelText(bool showTestVersion, const std::string& programFileName);

// Reads the settings in their order (the arguments as the system gives them, without the
// program's name).
// `regVar` and `regVar2` are the main window's two settings stores; they keep the variables
// registered, so that they can be saved at exit. Sets the globals of model/Settings.h, the
// test and administrator modes, the warning flags and the application title (ProgramCaption).
StartupSettings ReadStartupSettings(const std::vector<std::string>& arguments,
                                    TRegVariables& regVar, TRegVariables& regVar2,
                                    const std::string& programFileName);

} // namespace korva
