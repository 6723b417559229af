#pragma once
// The memory file (.MEM) of a handbook: one visit counter per module, raised when the user
// reads a module and lowered for the modules a search passes over, so that often-read modules
// come first in search results. Two readers of one handbook may share a memory folder: the
// file is replaced whole (never written in place) and read and written under a lock.
#include "platform/NativePath.h"
#include "reader/ModuleSet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

// "<folder>/<book file name without folder and extension>.MEM".
platform::NativePath memoryFilePath(std::string_view folder, std::string_view bookPath);

class BookMemory {
public:
    // All counters 0 for a book of `moduleCount` modules.
    void reset(uint16_t moduleCount);
    // Loads the counters when the file belongs to the book (both stamp halves equal); a file
    // of another edition is deleted. Errors leave the counters read so far.
    void load(const platform::NativePath& path, int32_t stamp1, int32_t stamp2);
    // Parses a memory file's bytes; false when the stamps do not match.
    bool loadBytes(std::string_view bytes, int32_t stamp1, int32_t stamp2);
    std::string bytes(int32_t stamp1, int32_t stamp2) const;
    // Writes the file whole; false when it cannot be written (or locked in time).
    bool save(const platform::NativePath& path, int32_t stamp1, int32_t stamp2) const;

    // One visit of `module`: adds (visit level - visit base) as an unsigned 16-bit step, up to
    // the ceiling.
    void visit(uint32_t module, uint16_t visitBase, uint16_t visitLevel, uint16_t ceiling);
    // After a search: every module outside `result` loses `decay` (down to 0).
    void decay(const ModuleSet& result, uint16_t decay);
    // Found modules by counter, highest first; equal counters keep their given order.
    std::vector<uint16_t> order(std::vector<uint16_t> modules) const;
    // Module numbers 0 to rankedCount - 1 in that order, followed by the rest in place.
    std::vector<uint16_t> ranking(uint16_t rankedCount) const;

    std::vector<uint16_t>& counters() { return counters_; }
    const std::vector<uint16_t>& counters() const { return counters_; }

private:
    std::vector<uint16_t> counters_;
};

// The open book's memory with the read-only switch of a run: a failed write switches memory
// off for the rest of the run, with one warning.
class MemoryStore {
public:
    bool readOnly = false;
    BookMemory memory;

    // Writes the counters unless read-only, then releases them. On a failure returns the
    // warning to show (none when `quiet`, when the reader closes at another program's
    // request) and switches to read-only.
    std::string save(const platform::NativePath& path, int32_t stamp1, int32_t stamp2,
                     bool quiet = false);
};

inline constexpr const char* kMemoryReadOnlyWarning =
    "Memory directory is read-only\rQIRN memory will not be recorded.";

} // namespace reader
