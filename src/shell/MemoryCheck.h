#pragma once
// The start-up check that the machine has memory enough to run Korva4.
//
// The figures come from the kernel's memory summary (/proc/meminfo): the available physical
// memory is MemAvailable (on kernels without it, MemFree + Buffers + Cached), the available
// paging memory is SwapFree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class UiServices;
}

namespace korva {

inline constexpr uint64_t kMinAvailablePhysicalMemory = 15ull * 1024 * 1024; // 15 MiB
inline constexpr uint64_t kMinAvailableCombinedMemory = 30ull * 1024 * 1024; // 30 MiB

extern const char* const kNotEnoughMemoryMessage;

struct MemoryStatus {
    uint64_t availablePhysical = 0; // bytes
    uint64_t availablePageFile = 0; // bytes
};

// The figures of a meminfo text; nothing when it names no physical figure.
std::optional<MemoryStatus> parseMemInfo(std::string_view text);

// The figures of the memory summary file; nothing when it cannot be read or understood.
std::optional<MemoryStatus> readMemoryStatus();

// The file ReadMemoryStatus reads ("/proc/meminfo"); tests point it elsewhere, an empty text
// goes back to the real one.
void setMemInfoPathForTests(std::string path);

// True unless physical memory is below 15 MiB or physical and paging memory together below
// 30 MiB.
bool hasEnoughMemory(const MemoryStatus& status);

// Reads the memory status; when it is too low shows the refusal as an error box with an OK
// button and returns false (the caller then ends the process with exit code 0). Figures that
// cannot be read do not stop the program.
bool CheckAvailableMemory(platform::UiServices& ui);

} // namespace korva
