/*
 * Keeps the visit counters of a book in memory and moves them to and from its file, which starts
 * with two stamps that identify the book. reset() must come before load(), because loading fills
 * only the counters that already exist. Visits and decay then change the counters, order() and
 * ranking() read them, and MemoryStore::save() writes and releases them.
 */
#include "reader/MemoryFile.h"

#include "platform/ByteStream.h"
#include "reader/HandbookFormat.h"
#include "reader/ReaderFiles.h"

#include <algorithm>

namespace reader {

namespace {
// How long a reader waits for another one to finish with the memory file.
constexpr int32_t kLockWaitMs = 2000;
} // namespace

// The folder is removed before the dot is looked for, so a dot in a folder name does no harm:
// "/v1.2/Guide.hb4" with folder "/mem" gives "/mem/Guide.MEM".
platform::NativePath memoryFilePath(std::string_view folder, std::string_view bookPath) {
    std::string_view name = bookPath;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return platform::NativePath(path + std::string(name) + ".MEM");
}

void BookMemory::reset(uint16_t moduleCount) {
    counters_.assign(moduleCount, 0);
}

// The stamps are checked before any counter changes. A short file leaves the remaining counters as
// they were, and surplus bytes are ignored.
bool BookMemory::loadBytes(std::string_view bytes, int32_t stamp1, int32_t stamp2) {
    platform::ByteReader r(bytes);
    const int32_t s1 = r.i32();
    const int32_t s2 = r.i32();
    if (!r.ok() || s1 != stamp1 || s2 != stamp2) return false;
    for (uint16_t& c : counters_) {
        const uint16_t v = r.u16();
        if (!r.ok()) break;
        c = v;
    }
    return true;
}

void BookMemory::load(const platform::NativePath& path, int32_t stamp1, int32_t stamp2) {
    files::FileLock lock(path, kLockWaitMs);
    std::string bytes;
    if (files::readFile(path, format::kMemoryHeaderSize + 2u * 65535u + 1024u, bytes) !=
        files::ReadResult::Ok)
        return;
    // A file too short for its header is left in place. Deleting needs the lock, since another
    // reader may be replacing the file; reading goes ahead without it.
    if (bytes.size() >= format::kMemoryHeaderSize && !loadBytes(bytes, stamp1, stamp2) &&
        lock.locked())
        files::removeFile(path); // another edition of the book
}

std::string BookMemory::bytes(int32_t stamp1, int32_t stamp2) const {
    platform::ByteWriter w;
    w.i32(stamp1);
    w.i32(stamp2);
    for (uint16_t c : counters_) w.u16(c);
    return w.take();
}

bool BookMemory::save(const platform::NativePath& path, int32_t stamp1, int32_t stamp2) const {
    files::FileLock lock(path, kLockWaitMs);
    if (!lock.locked()) return false;
    return files::writeFile(path, bytes(stamp1, stamp2));
}

void BookMemory::visit(uint32_t module, uint16_t visitBase, uint16_t visitLevel, uint16_t ceiling) {
    if (module >= counters_.size()) return;
    // A level below the base wraps: 3 - 5 gives 65534, which the ceiling then limits. The sum is
    // formed in 32 bits so that it cannot wrap before the comparison.
    const uint32_t step = static_cast<uint16_t>(visitLevel - visitBase);
    counters_[module] =
        static_cast<uint16_t>(std::min<uint32_t>(counters_[module] + step, ceiling));
}

void BookMemory::decay(const ModuleSet& result, uint16_t amount) {
    for (uint32_t m = 0; m < counters_.size(); ++m)
        if (!moduleInSet(result, m))
            counters_[m] = counters_[m] < amount ? 0 : static_cast<uint16_t>(counters_[m] - amount);
}

std::vector<uint16_t> BookMemory::order(std::vector<uint16_t> modules) const {
    auto counter = [&](uint16_t m) -> uint16_t { return m < counters_.size() ? counters_[m] : 0; };
    std::stable_sort(modules.begin(), modules.end(),
                     [&](uint16_t a, uint16_t b) { return counter(a) > counter(b); });
    return modules;
}

// With counters 1, 5, 0, 9 and a ranked count of 3 the result is 1, 0, 2, 3: module 3 stays last
// despite its counter.
std::vector<uint16_t> BookMemory::ranking(uint16_t rankedCount) const {
    const uint16_t ranked = static_cast<uint16_t>(std::min<size_t>(rankedCount, counters_.size()));
    std::vector<uint16_t> first(ranked);
    for (uint16_t m = 0; m < ranked; ++m) first[m] = m;
    std::vector<uint16_t> all = order(std::move(first));
    for (size_t m = ranked; m < counters_.size(); ++m) all.push_back(static_cast<uint16_t>(m));
    return all;
}

std::string MemoryStore::save(const platform::NativePath& path, int32_t stamp1, int32_t stamp2,
                              bool quiet) {
    std::string warning;
    if (!readOnly && !memory.save(path, stamp1, stamp2)) {
        readOnly = true;
        if (!quiet) warning = kMemoryReadOnlyWarning;
    }
    // The counters are released even when nothing was written, so reset() is needed before the
    // next load.
    memory.counters().clear();
    memory.counters().shrink_to_fit();
    return warning;
}

} // namespace reader
