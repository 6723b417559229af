#include "shell/EmergencyHalt.h"

#include "platform/FileSystem.h"

namespace korva {

namespace {

std::string readProgramFilePath() {
    std::string path =
        platform::fileSystem().readLink(platform::NativePath("/proc/self/exe")).bytes();
    if (path.empty()) return {};
    // The link names a file that was already removed with this suffix.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    return path;
}

} // namespace

const std::string& programFilePath() {
    static const std::string path = readProgramFilePath();
    return path;
}

bool ProgramFileLost(const std::string& path) {
    // A program whose path could not be read at all is not reported lost.
    if (path.empty()) return false;
    return !platform::fileSystem().info(platform::NativePath(path)).exists();
}

bool isLostProgramFileError(std::string_view message) {
    return message.find(kLostProgramFileMessage) != std::string_view::npos;
}

} // namespace korva
