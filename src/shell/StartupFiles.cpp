/*
 * Sorts the names given at start-up into files to open, cached server elements and missing names,
 * and splits the stored list of the previous run. Each argument is first swapped for the recent
 * file if it is "$LAST", then made a full path unless it is a web address, and only then tested,
 * so the file test and the result lists see the same name.
 */
#include "shell/StartupFiles.h"

#include <filesystem>

#include "platform/CodePage.h"
#include "platform/PathText.h"
#include "shell/CommandLine.h"

namespace korva {

namespace {

// The extension: from the last "." of the last path part to the end; empty when it has none.
std::string_view Extension(std::string_view name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/file" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return name.substr(dot);
}

} // namespace

bool isCommandLineOption(std::string_view argument) {
    if (isSeparateInstanceSwitch(argument) || isLastFileArgument(argument)) return true;
    for (size_t which = 0; which < kHiddenSwitchCount; ++which) {
        if (IsHiddenSwitch(argument, static_cast<HiddenSwitch>(which))) return true;
    }
    return argument.find('=') != std::string_view::npos;
}

platform::NativePath expandFileName(const platform::NativePath& name,
                                    const platform::NativePath& currentFolder) {
    // Joined to the current folder, an empty name would turn into that folder, and
    // commandLineFilesToOpen could no longer skip it.
    if (name.empty()) return name;
    // std::filesystem works on the bytes as they are on this system; nothing is converted.
    std::filesystem::path path(name.bytes());
    if (!path.is_absolute()) path = std::filesystem::path(currentFolder.bytes()) / path;
    // "../a" against "/x/y" gives "/x/a"; the disk is not consulted, so links are not resolved.
    return platform::NativePath(path.lexically_normal().native());
}

CommandLineFiles
commandLineFilesToOpen(const std::vector<std::string>& arguments,
                       const std::array<std::string, 5>& recentFiles,
                       const platform::NativePath& currentFolder,
                       const std::function<bool(const platform::NativePath&)>& isFile) {
    CommandLineFiles files;
    for (const auto& argument : arguments) {
        // The argument's bytes name the file; the recent-files setting keeps them as well.
        platform::NativePath name(isLastFileArgument(argument) ? recentFiles[4] : argument);
        const bool isWebAddress = platform::startsWithIgnoringCaseCp1252(name.bytes(), "http://");
        // Normalizing would shorten the "//" of a web address to one slash.
        if (!isWebAddress) name = expandFileName(name, currentFolder);
        // Empty for an empty argument, or when "$LAST" has no recent file to stand for.
        if (name.empty()) continue;
        const bool exists = isWebAddress ||
                            platform::endsWithIgnoringCaseCp1252(name.fileName(), ".k4c") ||
                            (isFile && isFile(name));
        if (!exists) {
            // Options are recognized only after the existence test, so an existing file named
            // "a=b" is opened.
            if (!isCommandLineOption(argument)) files.missing.push_back(std::move(name));
            continue;
        }
        if (platform::toUpperCp1252(Extension(name.fileName())) == ".K4C") {
            files.cachedServer.push_back(std::move(name));
        } else {
            files.open.push_back(std::move(name));
        }
    }
    return files;
}

std::vector<platform::NativePath> reopenFileNames(std::string_view lastOpenFiles) {
    std::vector<platform::NativePath> names;
    while (!lastOpenFiles.empty()) {
        const size_t bar = lastOpenFiles.find('|');
        // Without a further bar, substr takes the whole rest; "a||b" gives "a" and "b".
        const std::string_view name = lastOpenFiles.substr(0, bar);
        if (!name.empty()) names.emplace_back(name);
        if (bar == std::string_view::npos) break;
        lastOpenFiles.remove_prefix(bar + 1);
    }
    return names;
}

std::string missingFileMessage(const platform::NativePath& name) {
    if (std::string what = platform::notAFileMessage(name, "an element file"); !what.empty())
        return what;
    return "File Not Found!\r\r" + platform::pathText(name);
}

} // namespace korva
