#include "shell/EmergencyHalt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace korva {

namespace {

std::string ReadProgramFilePath() {
    std::array<char, 4096> buffer{};
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    std::string path(buffer.data(), static_cast<size_t>(n));
    // The link names a file that was already removed with this suffix.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    return path;
}

} // namespace

const std::string& ProgramFilePath() {
    static const std::string path = ReadProgramFilePath();
    return path;
}

bool ProgramFileLost(const std::string& path) {
    // A program whose path could not be read at all is not reported lost.
    if (path.empty()) return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0;
}

bool IsLostProgramFileError(std::string_view message) {
    return message.find(kLostProgramFileMessage) != std::string_view::npos;
}

} // namespace korva
