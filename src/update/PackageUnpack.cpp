/*
 * Unpacks the queued archives in order, each into its own folder or the program folder, and turns
 * the outcome into a result code from 4 to 7. `unpackArchive` has the archive library write the
 * entries and then counts what is really on disk; an entry aimed at the running program is
 * diverted to a waiting name, which the result code reports. `filesInPlace` is added to and not
 * cleared here, so the caller has to start it at 0.
 */
#include "update/PackageUnpack.h"

#include "platform/DataArchives.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "update/UpdateStrings.h"

namespace korva {

using namespace updatetext;

namespace {

platform::FileSystem& Fs() {
    return platform::fileSystem();
}

enum class Outcome { Installed, Refused, NoSpace };

// Unpacks one archive whole into `folder`, counting its files in place. An entry that would
// replace the running program takes the waiting name beside it.
Outcome unpackArchive(const platform::NativePath& archivePath, const std::string& folder,
                      const platform::NativePath& programPath, int32_t& inPlace,
                      bool& programWaiting) {
    const std::string program = platform::toAsciiUpper(programPath.bytes());
    std::string waiting; // the waiting program's place, once an entry took it
    UnpackOptions options;
    options.targetFolder = folder;
    options.maxUnpackedBytes = kMaxPackageUnpackedBytes;
    options.executableBits = true; // the program and its scripts stay runnable
    options.placeOf = [&](const std::string& name) {
        // Compared in upper case, so an entry whose name differs from the program's only in case
        // is diverted too. `folder` must end in a slash, as the entry's name is appended directly.
        if (platform::toAsciiUpper(folder + name) != program) return name;
        // Keeps the entry's subfolder: "bin/app" becomes "bin/" plus the waiting name. Without a
        // slash, npos + 1 wraps to 0 and the prefix is empty.
        const std::string place = name.substr(0, name.rfind('/') + 1) + kWaitingProgramName;
        waiting = folder + place;
        return place;
    };
    std::vector<std::string> written;
    const ArchiveResult result = unpackOneArchive(archivePath.bytes(), options, {}, &written);
    for (const std::string& path : written) {
        // Folders and paths no longer there do not count as files in place. The program is
        // reported as waiting only if its diverted file passes this test too.
        if (!Fs().isRegularFile(platform::NativePath(path))) continue;
        ++inPlace;
        if (!waiting.empty() && path == waiting) programWaiting = true;
    }
    if (result == ArchiveResult::NoSpace) return Outcome::NoSpace;
    return result == ArchiveResult::Done ? Outcome::Installed : Outcome::Refused;
}

} // namespace

uint8_t unpackPackages(std::vector<UnpackItem>& archives, const UnpackContext& context,
                       DownloadView& view, int32_t& filesInPlace) {
    view.setCaption("Uncompressing files...");
    // Every archive must make as many steps as the bar reserves for it: one at its end, and one at
    // its start when `stepsPerArchive` is above 1, so 3 archives of 2 steps fill a bar of 6.
    view.showUnpacking(static_cast<int32_t>(archives.size()) * context.stepsPerArchive);
    bool programWaiting = false;
    for (UnpackItem& item : archives) {
        view.showProcessing("Processing file: " + platform::pathText(item.archive.fileName()) +
                            context.processingSuffix);
        if (context.stepsPerArchive > 1) view.stepUnpacking();
        view.processEvents();
        std::string folder = context.programFolder.bytes();
        if (!item.folder.empty()) {
            folder = item.folder.bytes();
            if (folder.back() != '/') folder += '/';
            Fs().createDirectory(platform::NativePath(folder.substr(0, folder.size() - 1)), 0755);
        }
        const Outcome outcome =
            unpackArchive(item.archive, folder, context.programPath, filesInPlace, programWaiting);
        item.installed = outcome == Outcome::Installed;
        if (outcome != Outcome::Installed) {
            const std::string why = outcome == Outcome::NoSpace
                                        ? " needs more disk space than is free"
                                        : " is damaged or holds files outside its folder";
            platform::ui().messageBox(platform::MessageKind::Error,
                                      "The update package " + platform::pathText(item.archive) +
                                          why + "; nothing of it was installed.",
                                      "", platform::buttons::OK);
        }
        // The archive goes whatever the outcome, so a refused package has to be downloaded again.
        Fs().remove(item.archive);
        view.stepUnpacking();
    }
    // Only an exact match with the expected count gives 4; fewer or more files give 6. A waiting
    // program adds 1, so 12 of 12 files with the program waiting return 5.
    const uint8_t result = filesInPlace == context.expectedFiles ? 4 : 6;
    return static_cast<uint8_t>(result + (programWaiting ? 1 : 0));
}

} // namespace korva
