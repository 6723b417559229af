#pragma once
// The update description file: what the update server offers, package by package, with the
// time of every file a package holds. The programs read these files, keep a local copy beside
// the program and rewrite one field of that copy; the test server's tools write them.
//
// Names, captions and folders are code-page text as stored. Paths in the file may use "\"; they
// are taken as relative to the program folder (or a folder-macro folder) and never lead out of
// it: a name with a drive, an absolute name or one with a ".." step is refused.
#include "platform/NativePath.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

struct TFileInfo {
    std::string name;     // relative to the package's install folder
    int32_t dateTime = 0; // DOS date-time, local time
    int32_t reserved = 0;
};

struct TPackageInfo {
    std::string description;
    std::string caption;
    std::string fileName;   // on the server and locally; a ".zip" is unpacked
    int32_t size = 0;       // bytes of the package file
    uint8_t importance = 0; // 1 CRITICAL .. 5 Optional
    int32_t fileCount = 0;
    std::vector<TFileInfo> files;
    uint8_t upToDate = 0; // 1 when every file of the package is current (set by the file test)
};

struct TAddlInf {
    std::string name;
    std::string caption; // heads the file's group in the package page
};

struct TINFFile {
    uint8_t version = 0;
    std::string baseAddress;
    std::string secondText;
    std::string installFolder; // relative to the program folder; may name a ``macro``
    int32_t packageCount = 0;
    std::vector<TPackageInfo> packages;
    int32_t addlCount = 0;
    std::vector<TAddlInf> addlFiles;
    int32_t firstTolerance = 240;  // minutes; carried, not used
    int32_t secondTolerance = -60; // minutes; added to every listed file time
    double firstToleranceDays = 240.0 / 1440;
    double secondToleranceDays = -60.0 / 1440;
};
using AINFFile = std::vector<TINFFile>;

// Reads a description file. True when everything up to and including the additional list was
// read and the version is 2 or more. A version below 2 shows "This INF file is outdated [path]";
// a truncated, oversized or unreadable file fails silently. Fields read before a failure keep
// their values. `shownPath`, when given, is the name the outdated message shows (a file fetched
// under another name shows the one it would replace).
bool readInfFile(const platform::NativePath& path, TINFFile& inf,
                 const platform::NativePath& shownPath = {});

// The base address stored in the file; empty when it cannot be read.
std::string readInfBaseAddress(const platform::NativePath& path);

// Makes the file writable for its owner when it is not, then replaces every character of its
// second text by "*" in place (the file keeps its size). False on any failure.
bool blankInfSecondText(const platform::NativePath& path);

// The folder (with a trailing '/') into which a description file's packages go and under
// which its listed files are tested: the program folder, or the program folder + the install
// folder, or the value of the ``macro`` it names in `folderMacros` ("NAME=value" lines; the
// program folder when the table has no such name). nullopt for an install folder that would
// lead out of the program folder.
std::optional<platform::NativePath>
resolveInstallFolder(std::string_view installFolder, const std::vector<std::string>& folderMacros,
                     const platform::NativePath& programFolder);

// `folder` + a relative name from a description file or an archive ("\" taken as "/");
// nullopt for an empty name, an absolute one, one with a drive or one with a ".." step.
std::optional<platform::NativePath> resolveListedPath(const platform::NativePath& folder,
                                                      std::string_view name);

// A DOS date-time (local time) as a date-time value; nullopt when its date or time is invalid.
std::optional<double> dosDateTimeToDateTime(int32_t dosDateTime);
// The DOS date-time of a local date-time value (two-second steps, years 1980 to 2107).
int32_t dateTimeToDosDateTime(double dateTime);
// The last-write time of the file as a local date-time value; nullopt when there is no file.
std::optional<double> fileLocalDateTime(const platform::NativePath& path);

// The file test: true when the listed file needs an update. `folder` is the resolved install
// folder; the listed time plus the tolerance must be later than the local file's time plus
// the season bias by more than 0.0002 day (17.28 seconds). A missing local file needs an
// update; a name that would lead out of the folder is never updated.
bool fileNeedsUpdate(const platform::NativePath& folder, const TFileInfo& file,
                     double secondToleranceDays, double seasonBiasDays);

// Runs the file test over every package of `inf` (each stops at its first outdated file) and
// sets their up-to-date flags; returns the number of packages that need an update.
int32_t testPackages(TINFFile& inf, const std::vector<std::string>& folderMacros,
                     const platform::NativePath& programFolder, double seasonBiasDays);

} // namespace korva
