/*
 * Reads, checks and writes system files, and turns their stored paths into files that can be
 * opened. Opening goes from loadSystemFile through readSystemFile, which reaches the bytes only
 * through a callback, so the same checks serve an open file and an image in memory. The stored
 * entries then go to resolveSystemEntries, which needs the system file's own path to look beside
 * it. encodeSystemFile builds the opposite direction in memory and leaves the writing to its
 * caller.
 */
#include "shell/SystemFile.h"

#include <filesystem>
#include <memory>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"

namespace korva {

namespace {

constexpr size_t kEntryCountOffset = 83;
constexpr size_t kEntryOffsetOffset = 84;

// The length byte takes the whole text size while the copy stops at `capacity`, so callers must
// pass text that fits. Bytes after the text are not cleared; the image has to be zero-filled
// beforehand.
void putText(std::string& image, size_t offset, size_t capacity, std::string_view text) {
    image[offset] = static_cast<char>(text.size());
    for (size_t i = 0; i < text.size() && i < capacity; ++i) image[offset + 1 + i] = text[i];
}

// Reads exactly `length` bytes at `offset`; fewer when the file ends or reading fails.
std::string ReadAt(platform::File& file, uint64_t offset, uint32_t length) {
    std::string bytes(length, '\0');
    const int64_t got = file.readAt(offset, bytes.data(), bytes.size());
    // A failed read gives an empty string and a partial one a shorter string, so callers detect
    // both by comparing sizes.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

std::string FileNameOf(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The file in `folder` whose name equals `name` without regard to case; empty when none.
platform::NativePath findInFolder(const platform::NativePath& folder, std::string_view name) {
    const std::string wanted = platform::toUpperCp1252(platform::pathText(name));
    platform::FileSystem& fs = platform::fileSystem();
    for (const platform::DirEntry& entry : fs.listDirectory(folder)) {
        // The regular-file test keeps a folder of the same name from being taken; the search then
        // goes on to the next entry.
        if (platform::toUpperCp1252(platform::pathText(entry.name)) == wanted &&
            fs.isRegularFile(folder / entry.name))
            return folder / entry.name;
    }
    return {};
}

} // namespace

bool readSystemFile(std::string_view header, int64_t fileSize, const TSystemFileReadAt& readAt,
                    TSystemFileContents& contents, std::string& reason) {
    // Cleared before the first check, so that no failure leaves entries of an earlier file behind.
    contents = TSystemFileContents{};
    if (header.size() < static_cast<size_t>(kSystemHeaderSize) || fileSize < kSystemHeaderSize) {
        reason = "It is shorter than the header of a system file (88 bytes).";
        return false;
    }
    // The cast to an unsigned byte matters where char is signed: a count of 200 would otherwise
    // become negative.
    const auto count = static_cast<uint8_t>(header[kEntryCountOffset]);
    uint32_t offset = 0;
    for (size_t i = 0; i < 4; ++i) {
        // Assembled byte by byte, lowest first, so the result does not depend on the machine's
        // byte order: 58 00 00 00 (hexadecimal) gives 88.
        offset |= static_cast<uint32_t>(static_cast<uint8_t>(header[kEntryOffsetOffset + i]))
                  << (8 * i);
    }
    // An empty list is sound whatever its offset says, since nothing is read from there.
    if (count == 0) return true;
    if (offset < static_cast<uint32_t>(kSystemHeaderSize)) {
        reason = "Its list of elements would start inside the header (at byte " +
                 std::to_string(offset) + ").";
        return false;
    }
    const uint64_t blockLength = uint64_t{count} * kSystemEntrySize;
    // Summed in 64 bits because an offset near the 32-bit limit would wrap round and pass. With 3
    // entries at 88 the block takes 384 bytes, so the file must have at least 472.
    if (uint64_t{offset} + blockLength > static_cast<uint64_t>(fileSize)) {
        reason = "It announces " + std::to_string(count) + " elements at byte " +
                 std::to_string(offset) + ", but the file ends at byte " +
                 std::to_string(fileSize) + ".";
        return false;
    }
    const std::string block = readAt(offset, static_cast<uint32_t>(blockLength));
    // The size check above does not prove that the read succeeds; a short block would make the
    // indexing below run past its end.
    if (block.size() != blockLength) {
        reason = "Its list of elements could not be read.";
        return false;
    }
    // Collected locally and moved into `contents` only after the last entry passes, so one bad
    // entry rejects the whole list.
    std::vector<std::string> entries;
    entries.reserve(count);
    for (uint32_t n = 0; n < count; ++n) {
        const size_t at = size_t{n} * kSystemEntrySize;
        const auto length = static_cast<uint8_t>(block[at]);
        // A length byte can say up to 255, but above 127 the text would run into the next entry.
        if (length > kSystemEntryCapacity) {
            reason = "Entry " + std::to_string(n + 1) + " claims " + std::to_string(length) +
                     " characters; an entry holds at most 127.";
            return false;
        }
        std::string path = block.substr(at + 1, length);
        for (const char c : path) {
            // Compared as unsigned, so that accented Windows-1252 characters (128 and up) are not
            // mistaken for control characters.
            if (static_cast<unsigned char>(c) < 32) {
                reason = "Entry " + std::to_string(n + 1) + " holds control characters.";
                return false;
            }
        }
        entries.push_back(std::move(path));
    }
    contents.entryCount = count;
    contents.entries = std::move(entries);
    return true;
}

bool readSystemFileImage(std::string_view image, TSystemFileContents& contents,
                         std::string& reason) {
    return readSystemFile(
        image.substr(0, std::min<size_t>(image.size(), kSystemHeaderSize)),
        static_cast<int64_t>(image.size()),
        [image](uint32_t offset, uint32_t length) {
            // substr throws when the offset lies beyond the end; an empty result is reported as an
            // unreadable list instead.
            if (offset >= image.size()) return std::string();
            return std::string(image.substr(offset, length));
        },
        contents, reason);
}

bool encodeSystemFile(std::string_view systemName, const std::vector<std::string>& paths,
                      std::string& image) {
    // These limits are what putText relies on, and 255 is the largest count that fits the single
    // count byte.
    if (systemName.size() > kSystemNameCapacity || paths.size() > 255) return false;
    for (const auto& path : paths) {
        if (path.size() > kSystemEntryCapacity) return false;
    }
    std::string out(kSystemHeaderSize + paths.size() * kSystemEntrySize, '\0');
    putText(out, 0, kSystemNameCapacity, systemName);
    putText(out, 33, 7, "Korva 3");
    out[64] = 3;
    out[65] = 1;
    putText(out, 66, 12, "< >         ");
    out[kEntryCountOffset] = static_cast<char>(paths.size());
    // One byte is enough because 88 is below 256; the three higher bytes stay zero from the fill.
    out[kEntryOffsetOffset] = static_cast<char>(kSystemEntryOffset);
    for (size_t n = 0; n < paths.size(); ++n) {
        putText(out, kSystemHeaderSize + n * kSystemEntrySize, kSystemEntryCapacity, paths[n]);
    }
    image = std::move(out);
    return true;
}

TSystemOpenResult loadSystemFile(const platform::NativePath& path, TSystemFileContents& contents,
                                 bool& readOnly, std::string& reason) {
    contents = TSystemFileContents{};
    // Whether the file may be written is asked of the system without writing to it, so that
    // opening never changes a system file (a short one would otherwise grow). Opening does not
    // wait: a name of a pipe would otherwise hang here until something writes into it; such a
    // name is refused as not a regular file.
    platform::FileSystem& fs = platform::fileSystem();
    const platform::NativePath& name = path;
    std::unique_ptr<platform::File> file;
    // Failing to open for writing is not yet an error: it sets `readOnly`, and the second attempt
    // decides whether the file can be opened at all.
    readOnly = !fs.open(name, platform::OpenMode::ReadWrite, file);
    if (readOnly && !fs.open(name, platform::OpenMode::ReadOnly, file))
        return TSystemOpenResult::CannotOpen;
    const std::string header = ReadAt(*file, 0, kSystemHeaderSize);
    platform::File& opened = *file;
    // A header cut short by the file's end needs no test here, as readSystemFile refuses it by its
    // size.
    const bool sound = readSystemFile(
        header, static_cast<int64_t>(file->size()),
        [&opened](uint32_t offset, uint32_t length) { return ReadAt(opened, offset, length); },
        contents, reason);
    return sound ? TSystemOpenResult::Opened : TSystemOpenResult::Damaged;
}

std::string damagedSystemFileMessage(std::string_view path, const std::string& reason) {
    return "The system file \"" + platform::pathText(path) +
           "\" is damaged and cannot be opened.\r\r" + reason;
}

std::vector<platform::NativePath> resolveSystemEntries(const std::vector<std::string>& entries,
                                                       const platform::NativePath& systemPath) {
    std::vector<platform::NativePath> paths;
    const platform::NativePath folder = systemPath.folder();
    platform::FileSystem& fs = platform::fileSystem();
    for (const auto& entry : entries) {
        if (entry.empty()) continue;
        // The file stores code-page text; the system opens its bytes.
        const platform::NativePath native(platform::toNativePath(platform::cp1252ToUtf8(entry)));
        // The stored path wins when it exists; the system file's folder is searched only for files
        // that have moved.
        if (fs.isRegularFile(native)) {
            paths.push_back(native);
            continue;
        }
        const std::string name = FileNameOf(native.bytes());
        // A path ending in a separator has no file name, and joining an empty one would not name
        // an element file.
        if (name.empty()) continue;
        const platform::NativePath beside = folder / name;
        if (fs.isRegularFile(beside)) {
            paths.push_back(beside);
            continue;
        }
        // Listing the folder comes last, so an exact match is preferred over one differing only in
        // case.
        const platform::NativePath found = findInFolder(folder, name);
        if (!found.empty()) paths.push_back(found);
    }
    return paths;
}

std::string systemDisplayName(const platform::NativePath& path) {
    std::string name = platform::pathText(path.fileName()).substr(0, kSystemNameCapacity);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

} // namespace korva
