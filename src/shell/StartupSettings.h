#pragma once
// Reading the program's settings while the main window is created: the program identifier, the
// per-user values of both settings stores, the machine-wide initial folder, the installation's
// INI file, the silenced warnings, the mode switches and the key=value options of the command
// line, in the order in which later sources win over earlier ones.
//
// The start-up loader also unpacks the data archives, reads the texts of the program folder,
// the report options and the risk-level matrix, prepares the filters and the outside programs,
// and checks the screen and the printer.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "controls/RegVars.h"

namespace korva {

// The version text of the main window before its marks.
inline constexpr const char* kVersionText = "$$$v4.2.9 ";

// What the loader asks of the desktop. Each question left empty is skipped.
struct StartupChecks {
    // The screen's size in pixels.
    std::function<void(int32_t& width, int32_t& height)> screenSize;
    // True when the screen shows 256 colours or fewer.
    std::function<bool()> reducedPalette;
    // Unpacks the data archives of the program folder.
    std::function<void()> unpackDataArchives;
    // True when the system has a printer.
    std::function<bool()> hasPrinter;
};

struct StartupSettings {
    std::string programId;
    // The user declined to go on with too small a screen: nothing further was read, and the
    // main timer ends the program at its first tick.
    bool refused = false;
    // The user chose Abort at the printer warning: the program ends at once.
    bool abort = false;
    bool helpGraphicsAvailable = false;     // "HELPGRFS.LST" is there
    bool printingAvailable = true;          // there is a printer
    bool detailedReportAvailable = false;   // Detailed Report layout files exist
    bool reducedPalette = false;            // the grid uses the basic colours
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
std::string versionLabelText(bool showTestVersion, const std::string& programFileName);

// Reads the settings in their order (the arguments as the system gives them, without the
// program's name).
// `regVar` and `regVar2` are the main window's two settings stores; they keep the variables
// registered, so that they can be saved at exit. Sets the globals of model/Settings.h, the
// test and administrator modes, the warning flags and the application title (ProgramCaption).
StartupSettings readStartupSettings(const std::vector<std::string>& arguments,
                                    TRegVariables& regVar, TRegVariables& regVar2,
                                    const std::string& programFileName,
                                    const StartupChecks& checks = {});

// The sorted lines of a field-name text, blank lines left out (sorted without regard to case).
std::vector<std::string> fieldNameLines(const std::string& text);

// An outside program's path as the settings keep it: a path that names no file is cleared; an
// empty one becomes `fallback` when that file exists.
std::string outsideProgramPath(const std::string& path, const std::string& fallback);

// The filters the program starts with, once the display's start state is set: the stored
// default states of the primary and highlight filters (when not empty), then the start-up
// filter file into the primary filter when it exists.
void applyStartFilters(const std::string& filterFile);

} // namespace korva
