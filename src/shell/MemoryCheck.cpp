/*
 * Decides at start-up whether the machine has enough memory to run. The kernel's summary is read
 * as text, its kB figures are turned into byte counts, and these are held against two minimums; a
 * message box appears only when they fall short. Figures that are absent or unreadable travel up
 * as an empty optional, which the final check takes as permission to go on.
 */
#include "shell/MemoryCheck.h"

#include <string>

#include "platform/FileSystem.h"
#include "platform/UiServices.h"

namespace korva {

const char* const kNotEnoughMemoryMessage =
    "You do not have enough available memory to run KORVA!\r\r"
    "KORVA requires at least 15MB of available physical memory\r"
    "and at least 30MB of physical and paging memory combined,\r"
    "in order to run.\r\r"
    "If you are running other applications, please try closing them,\r"
    "or try increasing the size of your paging file, then try running\r"
    "KORVA again.";

namespace {

// Empty stands for the real /proc/meminfo.
std::string gMemInfoPath;

// The largest kB figure that still fits 64 bits once multiplied by 1024.
constexpr uint64_t kMaxKiB = UINT64_MAX / 1024;

// The kB figure of one "Name:   1234 kB" line, or nothing when it is not one.
std::optional<uint64_t> lineKiB(std::string_view line) {
    size_t pos = line.find(':');
    if (pos == std::string_view::npos) return std::nullopt;
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    // At least one digit is required, so a sign or a blank figure gives nothing; text after the
    // digits is not looked at.
    if (pos >= line.size() || line[pos] < '0' || line[pos] > '9') return std::nullopt;
    uint64_t value = 0;
    for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos) {
        const uint64_t digit = static_cast<uint64_t>(line[pos] - '0');
        // Tested before multiplying, so the value itself can never wrap; a figure above kMaxKiB
        // counts as unreadable.
        if (value > (kMaxKiB - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<MemoryStatus> parseMemInfo(std::string_view text) {
    std::optional<uint64_t> available, memFree, buffers, cached, swapFree;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Without a final newline `end` is npos, and substr then takes the whole rest as the last
        // line.
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The whole name is compared, so "SwapCached" is not taken for "Cached".
        const std::string_view name = line.substr(0, line.find(':'));
        if (name == "MemAvailable") {
            available = lineKiB(line);
        } else if (name == "MemFree") {
            memFree = lineKiB(line);
        } else if (name == "Buffers") {
            buffers = lineKiB(line);
        } else if (name == "Cached") {
            cached = lineKiB(line);
        } else if (name == "SwapFree") {
            swapFree = lineKiB(line);
        }
    }
    uint64_t physicalKiB = 0;
    if (available) {
        // MemAvailable already allows for reclaimable cache, so Buffers and Cached are not added
        // to it. If its figure is unreadable, the sum from MemFree is used instead.
        physicalKiB = *available;
    } else if (memFree) {
        // Each figure is below kMaxKiB, so three of them cannot wrap 64 bits before the check.
        physicalKiB = *memFree + buffers.value_or(0) + cached.value_or(0);
        // Clamped so that the conversion to bytes below cannot overflow.
        if (physicalKiB > kMaxKiB) physicalKiB = kMaxKiB;
    } else {
        return std::nullopt;
    }
    MemoryStatus status;
    status.availablePhysical = physicalKiB * 1024;
    // A machine without swap simply counts as 0 here.
    status.availablePageFile = swapFree.value_or(0) * 1024;
    return status;
}

std::optional<MemoryStatus> readMemoryStatus() {
    // /proc/meminfo is a few kilobytes; anything larger is not it.
    std::string text;
    if (!platform::fileSystem().readFile(platform::NativePath(gMemInfoPath.empty()
                                                                  ? std::string("/proc/meminfo")
                                                                  : gMemInfoPath),
                                         1 << 20, text))
        return std::nullopt;
    return parseMemInfo(text);
}

void setMemInfoPathForTests(std::string path) {
    gMemInfoPath = std::move(path);
}

bool hasEnoughMemory(const MemoryStatus& status) {
    // Paging memory cannot make up for too little physical memory.
    if (status.availablePhysical < kMinAvailablePhysicalMemory) return false;
    // Compared without adding, so that huge figures cannot wrap.
    if (status.availablePhysical >= kMinAvailableCombinedMemory) return true;
    // The check above keeps this difference positive: with 20 MiB physical, 10 MiB of paging
    // memory is enough.
    return status.availablePageFile >= kMinAvailableCombinedMemory - status.availablePhysical;
}

bool CheckAvailableMemory(platform::UiServices& ui) {
    const auto status = readMemoryStatus();
    if (!status || hasEnoughMemory(*status)) return true;
    ui.messageBox(platform::MessageKind::Error, kNotEnoughMemoryMessage, "", platform::buttons::OK);
    return false;
}

} // namespace korva
