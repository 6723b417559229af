/*
 * Fetches a program's description files from its server, works out which packages hold newer files
 * than those installed, and offers them as an HTML page of check boxes. lookForUpdates comes
 * first: it fills set_ (main file in slot 0, additional file k in slot k), has testPackages mark
 * what is outdated, refuses packages that point outside their folder, and builds the page together
 * with boxes_. Clicks change boxes_ alone. beginDownloading then turns ticked boxes back into
 * packages by counting through set_ in the page's order, so set_ must not change between the two
 * calls.
 */
#include "update/UpdateCheck.h"

#include "platform/FileSystem.h"
#include "platform/InternetConnection.h"
#include "platform/JulianDay.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/SpitTemplate.h"
#include "platform/UiServices.h"
#include "update/UpdateSchedule.h"
#include "update/UpdateStrings.h"
#include "update/UpdateTexts.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace korva {

namespace {

// A file a description file names that lies directly in `folder` (never in a folder below it,
// never elsewhere): its path, or nullopt.
std::optional<platform::NativePath> fileDirectlyIn(const platform::NativePath& folder,
                                                   std::string_view name) {
    // `folder` must end in '/': the search for a further slash starts at folder.size(), the first
    // character of the name. With folder "/opt/k/" the name "sub/a.zip" has a slash at 10, past 7,
    // and is refused, while "a.zip" passes. Without the trailing slash, the one that
    // resolveListedPath adds would be found and each name refused.
    auto local = resolveListedPath(folder, name);
    if (!local || local->bytes().find('/', folder.size()) != std::string::npos) return {};
    return local;
}

// Why a package may not be offered, empty when it may: its file lies directly in the program
// folder and every file it lists below its install folder.
std::string strayLineOf(const TPackageInfo& p, const platform::NativePath& programFolder,
                        const platform::NativePath& installFolder) {
    // The package file is tested against the program folder, where it is downloaded to, the listed
    // files against the install folder, where they are unpacked. The first stray name found
    // decides the line.
    if (!fileDirectlyIn(programFolder, p.fileName)) return strayPackageLine(p.fileName);
    for (const TFileInfo& f : p.files)
        if (!resolveListedPath(installFolder, f.name))
            return strayListedFileLine(p.fileName, f.name);
    return {};
}

} // namespace

using namespace updatetext;

// Tokens stand between doubled backticks: those with [] are filled once per description file,
// those with [,] once per package in it. The input names must come out exactly as buildPackagePage
// stores them in boxes_, because clicks find a box by its name: checkboxName "x0001" gives the
// group "xx0001" and, with package number 4, the box "x00014".
const char* const kPackagePageTemplate =
    "<html><head><style>\r\n"
    "td { text-align: center; vertical-align: top; }\r\n"
    "td.desc { text-align: left; }\r\n"
    "td.sub { text-align: center; vertical-align: middle; }\r\n"
    "td.num { text-align: right; vertical-align: middle; }\r\n"
    "</style></head><body>\r\n"
    "<table width=\"100%\" bgcolor=\"#ffffff\" border=\"1\" cellpadding=\"3\" "
    "cellspacing=\"0\">\r\n"
    "<tr bgcolor=\"#A6CAF0\"><td width=\"40\">&nbsp;</td><td class=\"desc\"><b>Description</b>"
    "</td><td width=\"120\"><b>File size</b></td><td width=\"120\"><b>Importance</b></td></tr>\r\n"
    "~loop:inflist\r\n"
    "<!-- ``infname[]`` -->\r\n"
    "~if:displaybar[]\r\n"
    "<tr bgcolor=\"#e0e0e0\"><td class=\"sub\"><input type=\"checkbox\" "
    "name=\"x``checkboxName[]``\" value=\"group\"></td><td class=\"desc\" "
    "colspan=\"3\"><b>``infname[]``</b></td></tr>\r\n"
    "~endif\r\n"
    "~loop:packagelist\r\n"
    "<tr><td class=\"sub\"><input type=\"checkbox\" ``checked[,]``"
    "name=\"``checkboxName[]````pkgNumber[,]``\" value=\"pkg``pkgNumber[,]``\"></td>"
    "<td class=\"desc\">``pkgCaption[,]``<br><br><font size=\"-1\">``description[,]``</font>"
    "</td><td class=\"num\">``fileSize[,]``&nbsp;&nbsp;&nbsp;</td>"
    "<td class=\"sub\">``importance[,]``</td></tr>\r\n"
    "~endloop:packagelist\r\n"
    "~endloop:infList\r\n"
    "</table></body></html>\r\n";

// `current` is kept by reference and read at each fetch, so a check that starts after this call is
// still seen. The caller's pointer variable must therefore outlive the returned environment, and
// must be a real variable, not a temporary. While it is null the expected number is 0.
UpdateCheckEnvironment updateCheckEnvironment(platform::NativePath programPath,
                                              platform::NativePath programFolder,
                                              std::vector<std::string> folderMacros,
                                              bool kilobyteSizes, UpdateCheck* const& current,
                                              FetchForCheck fetch) {
    UpdateCheckEnvironment env;
    env.programPath = std::move(programPath);
    env.programFolder = std::move(programFolder);
    env.folderMacros = std::move(folderMacros);
    env.kilobyteSizes = kilobyteSizes;
    env.internetConnected = [] { return IsInternetConnected(); };
    env.getInternetFiles = [&current,
                            fetch = std::move(fetch)](const std::vector<DownloadItem>& files,
                                                      bool silent, bool noResumePrompt) -> uint8_t {
        return fetch(files, silent, noResumePrompt, current ? current->expectedFiles() : 0);
    };
    return env;
}

std::string importanceText(uint8_t importance) {
    switch (importance) {
    case 1:
        return "<b>CRITICAL</b>";
    case 2:
        return "<b>Required</b>";
    case 3:
        return "Important";
    case 4:
        return "Normal";
    case 5:
        return "Optional";
    default:
        return {};
    }
}

bool folderWritable(const platform::NativePath& folder) {
    return platform::fileSystem().isWritableFolder(folder);
}

platform::NativePath UpdateCheck::mainFile() const {
    return updateInfoFilePath(env_.programPath);
}

// The address comes from the local copy of the same file. When there is no copy yet, or it has no
// address, the main file's is used, which works only once set_[0] has been read; for the main file
// itself an empty address therefore ends the fetch here.
bool UpdateCheck::fetchDescriptionFile(const platform::NativePath& localPath,
                                       const platform::NativePath& target) {
    std::string base = readInfBaseAddress(localPath);
    if (base.empty() && !set_.empty()) base = set_[0].baseAddress;
    if (base.empty()) return false;
    std::string name(localPath.fileName());
    // The server's names are taken to be lower case, as for the packages in beginDownloading.
    name = platform::toAsciiLower(name);
    for (char& c : name)
        if (c == '\\') c = '/';
    // No install folder is given, and -1 stands where beginDownloading passes the package's size.
    const DownloadItem item{normaliseBaseAddress(base) + name, target, {}, -1};
    if (!env_.getInternetFiles) return false;
    const uint8_t state = env_.getInternetFiles({item}, true, true);
    // The user cancelled the wait for the server: the check ends, nothing was compared.
    if (state == kRunCancelled) cancelled_ = true;
    // Only kRunRunning counts as fetched; any other state makes the caller drop its temporary
    // folder.
    return state == kRunRunning;
}

std::string unreadableDescriptionMessage(const platform::NativePath& localPath) {
    return "The description file on the server could not be read: it may be older than this "
           "program understands, or damaged. The local description file\r" +
           platform::pathText(localPath) + "\ris kept; no updates were looked for.";
}

std::string strayPackageLine(const std::string& fileName) {
    return "Package \"" + fileName +
           "\" is not offered: its file name would lie outside the program folder.";
}

std::string strayListedFileLine(const std::string& fileName, const std::string& listed) {
    return "Package \"" + fileName + "\" is not offered: the file \"" + listed +
           "\" it lists would lie outside the program folder.";
}

std::string strayInstallFolderLine(const std::string& descriptionFile,
                                   const std::string& installFolder) {
    return "The packages of \"" + descriptionFile + "\" are not offered: their install folder \"" +
           installFolder + "\" would lie outside the program folder.";
}

// The lines are joined with '\r', with none in front when there is no failure text. A look-up that
// sets a failure ends before refuseStrayPackages runs, so the text holds either the failure or the
// refused lines.
std::string refusalText(const UpdateCheck& check) {
    std::string text = check.failure();
    for (const std::string& line : check.refusedPackages())
        text += (text.empty() ? "" : "\r") + line;
    return text;
}

bool UpdateCheck::fetchAndRead(const platform::NativePath& localPath, TINFFile& inf,
                               bool& fetched) {
    auto& fs = platform::fileSystem();
    fetched = false;
    // The download keeps the file's own name (its pages name it), in a folder of its own
    // beside the local copy, made exclusively for this fetch.
    const std::string& local = localPath.bytes();
    // For "/opt/k/main.inf" this is 7, so the folder part keeps its slash and the name is
    // "main.inf". Without any slash npos + 1 wraps to 0, and the whole text is the name.
    const size_t slash = local.rfind('/') + 1;
    platform::NativePath folder;
    // A folder next to the local copy keeps the later rename within one directory tree, so it
    // needs no copying between disks.
    if (!fs.createTemporaryFolder(local.substr(0, slash) + ".korva-fetch-", folder)) return false;
    const platform::NativePath target(folder.bytes() + "/" + local.substr(slash));
    // The files go first so that the folder is empty when it is removed. After a successful rename
    // the target is already gone and only the rest is left to clear.
    const auto cleanUp = [&] {
        fs.remove(target);
        fs.remove(partialPath(target));
        fs.removeFolder(folder);
    };
    fetched = fetchDescriptionFile(localPath, target);
    if (!fetched) {
        cleanUp();
        return false;
    }
    // localPath is passed along so that a message to the user names the file they know and not the
    // temporary one.
    const bool read = readInfFile(target, inf, localPath);
    // A file that names places outside the program folder is read (its packages are refused
    // with their reasons) but does not replace the local copy: the next check starts from the
    // last good one.
    if (read && (namesPlacesOutside(inf) || fs.rename(target, localPath))) {
        cleanUp();
        return true;
    }
    cleanUp();
    // The first failure is kept; a later unreadable file does not overwrite it.
    if (failure_.empty()) failure_ = unreadableDescriptionMessage(localPath);
    return false;
}

// Uses the same tests as refuseStrayPackages, so a file that is kept from replacing the local copy
// over its packages also has them refused with a reason. An install folder that leads outside
// matters only when there are packages to put in it.
bool UpdateCheck::namesPlacesOutside(const TINFFile& inf) const {
    for (const TAddlInf& additional : inf.addlFiles)
        if (!fileDirectlyIn(env_.programFolder, additional.name)) return true;
    const auto folder =
        resolveInstallFolder(inf.installFolder, env_.folderMacros, env_.programFolder);
    if (!folder) return !inf.packages.empty();
    for (const TPackageInfo& p : inf.packages)
        if (!strayLineOf(p, env_.programFolder, *folder).empty()) return true;
    return false;
}

// Needs set_[0] read and set_ at its starting five slots. An additional file that is stray or
// could not be fetched is passed over and its slot stays empty, so slot k still belongs to
// addlFiles[k - 1], from which the page takes captions. One that was fetched but cannot be read
// fails the whole set.
bool UpdateCheck::readDescriptionSet() {
    bool result = true;
    const int32_t n = set_[0].addlCount;
    // Five slots hold the main file and up to four additional ones; with six additional files the
    // set grows to seven.
    if (n > 4) set_.resize(static_cast<size_t>(n) + 1);
    const std::vector<TAddlInf> additional = set_[0].addlFiles;
    for (size_t k = 1; k <= additional.size() && !cancelled_; ++k) {
        // Additional files lie in the program folder under their own names, never elsewhere.
        const auto local = fileDirectlyIn(env_.programFolder, additional[k - 1].name);
        if (!local) continue;
        TINFFile inf;
        bool fetched = false;
        if (!fetchAndRead(*local, inf, fetched)) {
            if (fetched) result = false;
            continue;
        }
        set_[k] = std::move(inf);
    }
    return result;
}

// Runs after testPackages, which sets upToDate afresh and would undo the refusal. Marking a
// refused package as up to date keeps it off the page, and outdated_ drops only if the package had
// been counted, so the count stays equal to the packages offered. Packages that are already
// current get a refusal line too.
void UpdateCheck::refuseStrayPackages() {
    for (size_t i = 0; i < set_.size(); ++i) {
        TINFFile& inf = set_[i];
        if (inf.packages.empty()) continue;
        const auto folder =
            resolveInstallFolder(inf.installFolder, env_.folderMacros, env_.programFolder);
        if (!folder) {
            // Every package of this file would be unpacked outside the program folder.
            for (TPackageInfo& p : inf.packages) {
                if (p.upToDate == 0) --outdated_;
                p.upToDate = 1;
            }
            const std::string name =
                i == 0 ? std::string(mainFile().fileName()) : set_[0].addlFiles[i - 1].name;
            refused_.push_back(strayInstallFolderLine(name, inf.installFolder));
            continue;
        }
        for (TPackageInfo& p : inf.packages) {
            const std::string line = strayLineOf(p, env_.programFolder, *folder);
            if (line.empty()) continue;
            if (p.upToDate == 0) --outdated_;
            p.upToDate = 1;
            refused_.push_back(line);
        }
    }
}

// Package numbers run through the whole set, including packages that are not shown, because
// beginDownloading counts the same way. If the main file has three current packages, the first
// package of the first additional file is number 4, with the box "x00014" and the value "pkg4".
void UpdateCheck::buildPackagePage() {
    TSpitTemplate t(false, kPackagePageTemplate);
    boxes_.clear();
    int32_t number = 1;
    for (size_t i = 0; i < set_.size(); ++i) {
        const TINFFile& inf = set_[i];
        bool any = false;
        for (const TPackageInfo& p : inf.packages) any |= p.upToDate == 0;
        if (!any) {
            // A file with nothing to offer gets no section, but its packages still use up their
            // numbers.
            number += static_cast<int32_t>(inf.packages.size());
            continue;
        }
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "x%04d", static_cast<int>(i));
        const std::string caption = i == 0 ? "" : set_[0].addlFiles[i - 1].caption;
        // The returned id ties the package rows added below to this file's section.
        const int32_t id = t.AddListToken("inflist", "infname[]", caption, 0);
        t.AddListFlag("inflist", "displaybar[]", i > 0, 0);
        t.AddListToken("inflist", "checkboxName[]", prefix, 0);
        // The main file has no group row and so no group box. The value set here does not last:
        // the loop after the page is filled clears each group box, since packages of additional
        // files start unticked.
        if (i > 0) boxes_.push_back({"x" + std::string(prefix), "group", true});
        for (const TPackageInfo& p : inf.packages) {
            if (p.upToDate == 0) {
                const std::string num = std::to_string(number);
                t.AddListToken("packagelist", "checked[,]", i == 0 ? "CHECKED " : " ", id);
                t.AddListToken("packagelist", "pkgNumber[,]", num, id);
                t.AddListToken("packagelist", "fileName[,]", p.fileName, id);
                t.AddListToken("packagelist", "pkgCaption[,]", p.caption, id);
                t.AddListToken("packagelist", "description[,]", p.description, id);
                t.AddListToken(
                    "packagelist", "fileSize[,]",
                    env_.kilobyteSizes ? FormatByteSize(p.size, true) : std::to_string(p.size), id);
                t.AddListToken("packagelist", "importance[,]", importanceText(p.importance), id);
                // Only the main file's packages start ticked, matching the CHECKED token above. A
                // tick changed in one place must be changed in the other, or the page and boxes_
                // disagree.
                boxes_.push_back({prefix + num, "pkg" + num, i == 0});
            }
            ++number;
        }
    }
    // Groups start ticked exactly when all their packages are.
    for (PackageBox& b : boxes_)
        if (b.name.rfind("xx", 0) == 0) b.checked = false;
    page_ = t.GenerateToString();
    if (!refused_.empty()) {
        // The packages left off the page, each with its reason, below the table.
        std::string lines = "<p>";
        for (const std::string& line : refused_) lines += platform::escapeMarkup(line) + "<br>";
        lines += "</p>";
        // The lines go in front of the last closing body tag, or at the end if the page has none.
        const size_t end = page_.rfind("</body>");
        page_.insert(end == std::string::npos ? page_.size() : end, lines);
    }
}

// The tests run from cheap and local to the network, and each early exit sets the state that
// explains it. True leaves the state at kNothing; false with kNothing means that the look-up ran
// through and found nothing newer.
bool UpdateCheck::lookForUpdates() {
    state_ = updatestate::kNothing;
    outdated_ = 0;
    page_.clear();
    boxes_.clear();
    set_.clear();
    failure_.clear();
    refused_.clear();
    cancelled_ = false;
    const platform::NativePath main = mainFile();
    if (!platform::fileSystem().isRegularFile(main)) {
        state_ = updatestate::kNoDescriptionFile;
        return false;
    }
    if (!blankInfSecondText(main)) {
        state_ = updatestate::kNotWritable;
        return false;
    }
    // An environment without a connection test counts as online.
    if (env_.internetConnected && !env_.internetConnected()) {
        state_ = updatestate::kOffline;
        return false;
    }
    // Nothing is fetched that could not be installed.
    if (!folderWritable(env_.programFolder)) {
        platform::ui().messageBox(platform::MessageKind::Information,
                                  "Updates cannot be installed: you may not change files in "
                                  "the program folder\r" +
                                      platform::pathText(env_.programFolder) +
                                      "\r\rAsk whoever installed the program to update it.",
                                  "", platform::buttons::OK);
        state_ = updatestate::kNotWritable;
        return false;
    }
    set_.assign(5, TINFFile{});
    bool fetched = false;
    // The main file has to be read first: it lists the additional files and lends its base address
    // to those without one.
    const bool mainRead = fetchAndRead(main, set_[0], fetched);
    const bool read = mainRead && readDescriptionSet();
    // The fetch may have put a new main file in place, with its second text unblanked, so it is
    // blanked again, also when the check is about to end as cancelled or failed.
    blankInfSecondText(main);
    // This has to come before the test of `read`: a cancel during an additional file only ends the
    // loop in readDescriptionSet, which can still return true, and the check would go on with half
    // a set.
    if (cancelled_) {
        set_.clear();
        failure_.clear();
        state_ = updatestate::kCancelled;
        return false;
    }
    if (!read) {
        // A file from the server that cannot be read ends the check as a failure: nothing
        // was compared, so nothing is known to be up to date.
        set_.clear();
        state_ = updatestate::kFailed;
        return false;
    }
    // Minutes become days, the unit of the file times: 60 minutes give about 0.0417.
    const double seasonBias = gSeasonBiasMinutes / 1440.0;
    for (TINFFile& inf : set_)
        outdated_ += testPackages(inf, env_.folderMacros, env_.programFolder, seasonBias);
    refuseStrayPackages();
    if (outdated_ == 0) {
        // Nothing is left to offer, but some packages were refused, so the state must not claim
        // that the program is up to date.
        if (!refused_.empty()) state_ = updatestate::kFailed;
        return false;
    }
    buildPackagePage();
    return true;
}

// The pointer goes into boxes_ and is valid only until the next look-up rebuilds it.
const PackageBox* UpdateCheck::box(const std::string& name) const {
    for (const PackageBox& b : boxes_)
        if (b.name == name) return &b;
    return nullptr;
}

void UpdateCheck::setChecked(const std::string& name, bool checked) {
    for (PackageBox& b : boxes_)
        if (b.name == name) b.checked = checked;
}

// Expects setChecked to have stored the box's new tick already; this only carries it over to
// related boxes. A group passes its tick to its packages, and a package has its group recomputed.
void UpdateCheck::click(const std::string& name) {
    const PackageBox* clicked = box(name);
    if (!clicked) return;
    const bool state = clicked->checked;
    if (name.rfind("xx", 0) == 0) {
        // "xx0001" gives "x0001", which begins the names of the group's packages, such as
        // "x00014", but not the group's own name.
        const std::string prefix = name.substr(1, 5);
        for (PackageBox& b : boxes_)
            if (b.name.rfind(prefix, 0) == 0) b.checked = state;
        return;
    }
    if (name.rfind("x", 0) != 0 || name.size() < 5) return;
    const std::string prefix = name.substr(0, 5);
    // The group is ticked only while each of its packages is. For the main file's packages this
    // looks for "xx0000", which does not exist, and nothing happens.
    bool all = true;
    for (const PackageBox& b : boxes_)
        if (b.name.rfind(prefix, 0) == 0) all &= b.checked;
    setChecked("x" + prefix, all);
}

uint8_t UpdateCheck::beginDownloading() {
    std::vector<int32_t> chosen;
    // Group boxes carry the value "group" and are left out; "pkg12" yields the number 12.
    for (const PackageBox& b : boxes_)
        if (b.checked && b.value.rfind("pkg", 0) == 0)
            chosen.push_back(std::stoi(b.value.substr(3)));
    if (chosen.empty()) {
        state_ = updatestate::kNothingTicked;
        return state_;
    }
    auto isChosen = [&chosen](int32_t n) {
        return std::find(chosen.begin(), chosen.end(), n) != chosen.end();
    };
    chosenBytes_ = 0;
    expectedFiles_ = 0;
    std::vector<DownloadItem> files;
    int32_t number = 1;
    for (const TINFFile& inf : set_) {
        const auto folder =
            resolveInstallFolder(inf.installFolder, env_.folderMacros, env_.programFolder);
        for (const TPackageInfo& p : inf.packages) {
            // number++ has to stay first in the condition. Behind `folder` it would be skipped for
            // a file whose install folder does not resolve, and later packages would get numbers
            // other than those on the page.
            if (isChosen(number++) && folder) {
                // A package file always lies directly in the program folder.
                const auto local = fileDirectlyIn(env_.programFolder, p.fileName);
                if (!local) continue;
                chosenBytes_ += p.size;
                expectedFiles_ += p.fileCount;
                // A description file without its own base address shares the main file's.
                const std::string& base =
                    inf.baseAddress.empty() ? set_[0].baseAddress : inf.baseAddress;
                // An empty install folder is passed on as an empty path, which the unpacker takes
                // as the program folder.
                files.push_back(
                    {normaliseBaseAddress(base) + platform::toAsciiLower(p.fileName), *local,
                     inf.installFolder.empty() ? platform::NativePath() : *folder, p.size});
            }
        }
    }
    // expectedFiles_ must be complete by now, because the fetch function made by
    // updateCheckEnvironment reads it from this check during the call. Without a transport the
    // state stays as it was.
    if (env_.getInternetFiles) state_ = env_.getInternetFiles(files, false, false);
    return state_;
}

} // namespace korva
