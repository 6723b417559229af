#pragma once
// The update check: fetch the description files, decide which packages hold newer files, offer
// them in the package page, fetch the chosen ones and unpack them. The forms and the transport
// are outside; this is the part both run.
#include "update/DownloadRun.h"
#include "update/UpdateInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korva {

// State codes of a check.
namespace updatestate {
inline constexpr uint8_t kNothing = 0;
inline constexpr uint8_t kDownloadedNoArchive = 1;
inline constexpr uint8_t kFailed = 2;
inline constexpr uint8_t kCancelled = 3;
inline constexpr uint8_t kInstalled = 4;
inline constexpr uint8_t kInstalledProgramWaiting = 5;
inline constexpr uint8_t kPartlyInstalled = 6;
inline constexpr uint8_t kPartlyInstalledProgramWaiting = 7;
inline constexpr uint8_t kNothingTicked = 8;
inline constexpr uint8_t kNoDescriptionFile = 9;
inline constexpr uint8_t kOffline = 10;
inline constexpr uint8_t kNotWritable = 11;
} // namespace updatestate

// What a check needs from its program.
struct UpdateCheckEnvironment {
    platform::NativePath programPath;   // the running program's file
    platform::NativePath programFolder; // with a trailing '/'
    std::vector<std::string> folderMacros;
    bool kilobyteSizes = true; // the package page shows sizes in KB (Korva4) or bytes
    std::function<bool()> internetConnected;
    // The transport: fetches the files (silent: no download window), returns the run state;
    // 3 when the user cancelled a silent fetch, which ends the check as cancelled.
    std::function<uint8_t(const std::vector<DownloadItem>& files, bool silent, bool noResumePrompt)>
        getInternetFiles;
};

class UpdateCheck;

// How a program fetches the files a check asks for, told how many files the check expects.
using FetchForCheck = std::function<uint8_t(const std::vector<DownloadItem>& files, bool silent,
                                            bool noResumePrompt, int32_t expectedFiles)>;

// The environment a program's check runs in: its file and folder, its folder macros, the unit
// its package page shows sizes in, the machine's connection test, and `fetch`, which is told
// the expected number of `current` (the check in progress, null before it starts).
UpdateCheckEnvironment updateCheckEnvironment(platform::NativePath programPath,
                                              platform::NativePath programFolder,
                                              std::vector<std::string> folderMacros,
                                              bool kilobyteSizes, UpdateCheck* const& current,
                                              FetchForCheck fetch);

// A check box of the package page.
struct PackageBox {
    std::string name;  // "xx0001" a group, "x0001" + number a package
    std::string value; // "pkg" + number for a package
    bool checked = false;
};

// The package page's template: a table of the packages needing an update, grouped by
// description file.
extern const char* const kPackagePageTemplate;

// The importance texts: 1 "<b>CRITICAL</b>", 2 "<b>Required</b>", 3 "Important", 4 "Normal",
// 5 "Optional"; empty for other values.
std::string importanceText(uint8_t importance);

class UpdateCheck {
public:
    explicit UpdateCheck(UpdateCheckEnvironment environment) : env_(std::move(environment)) {}

    // The look-up: description file present, blanked, online, fetched and read, packages
    // tested. True when something is offered (the package page and its boxes are ready);
    // otherwise state() says why not.
    bool lookForUpdates();

    // Begin Downloading: the ticked packages are fetched and unpacked; sets and returns the
    // state (8 when nothing is ticked).
    uint8_t beginDownloading();

    // A click on a box of the package page, with the group rules.
    void click(const std::string& name);
    // Sets a box as the user left it (before the rules).
    void setChecked(const std::string& name, bool checked);

    uint8_t state() const { return state_; }
    void setState(uint8_t state) { state_ = state; }
    const AINFFile& descriptions() const { return set_; }
    int32_t outdatedPackages() const { return outdated_; }
    const std::string& packagePage() const { return page_; }
    const std::vector<PackageBox>& boxes() const { return boxes_; }
    const PackageBox* box(const std::string& name) const;

    // The files the chosen packages should leave in place, and their bytes.
    int32_t expectedFiles() const { return expectedFiles_; }
    int64_t chosenBytes() const { return chosenBytes_; }

    // The main description file of the program.
    platform::NativePath mainFile() const;
    // Why the last look-up failed, when it can say (a description file from the server that
    // cannot be read); empty otherwise.
    const std::string& failure() const { return failure_; }
    // The packages left off the page, one line each with the reason.
    const std::vector<std::string>& refusedPackages() const { return refused_; }

private:
    bool fetchDescriptionFile(const platform::NativePath& localPath,
                              const platform::NativePath& target);
    // Fetches the description file beside its local copy and reads it; only a file that reads
    // whole replaces the local one. False when it could not be fetched (`fetched` false) or read.
    bool fetchAndRead(const platform::NativePath& localPath, TINFFile& inf, bool& fetched);
    // Whether a description file names an additional description file, a package file, a
    // listed file or (for its packages) an install folder outside the program folder.
    bool namesPlacesOutside(const TINFFile& inf) const;
    bool readDescriptionSet();
    void refuseStrayPackages();
    void buildPackagePage();

    UpdateCheckEnvironment env_;
    uint8_t state_ = 0;
    AINFFile set_;
    int32_t outdated_ = 0;
    std::string page_;
    std::vector<PackageBox> boxes_;
    int32_t expectedFiles_ = 0;
    int64_t chosenBytes_ = 0;
    std::string failure_;
    std::vector<std::string> refused_;
    bool cancelled_ = false; // the user cancelled a description file's fetch
};

// The message of a description file fetched from the server that cannot be read.
std::string unreadableDescriptionMessage(const platform::NativePath& localPath);
// The line of a package left off the page because its file would lie outside the program
// folder.
std::string strayPackageLine(const std::string& fileName);
// The line of a package left off the page because a file it lists would lie outside the
// program folder.
std::string strayListedFileLine(const std::string& fileName, const std::string& listed);
// The line of a description file whose packages are left off the page because its install
// folder would lie outside the program folder.
std::string strayInstallFolderLine(const std::string& descriptionFile,
                                   const std::string& installFolder);
// What a check that ended without an offer refused and why (its failure and the lines of the
// refused packages, one a line); empty when it refused nothing.
std::string refusalText(const UpdateCheck& check);

// Whether this user may create and replace files in the folder.
bool folderWritable(const platform::NativePath& folder);

} // namespace korva
