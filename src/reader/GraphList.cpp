/*
 * Keeps a packed image file whole in memory and finds, slices or copies out the images in it by
 * file name. Loading turns the table at the front into entries of position and size and checks
 * each against the buffer. Slicing relies on that and checks nothing itself, so an entry may only
 * be used with the buffer it was loaded from.
 */
#include "reader/GraphList.h"

#include "platform/ByteStream.h"
#include "platform/PlainText.h"
#include "reader/Handbook.h"
#include "reader/HandbookFormat.h"
#include "reader/ReaderFiles.h"

namespace reader {

// A dot before the last slash belongs to a folder, so "a.b/book" becomes "a.b/book.GRF" and not
// "a.GRF".
std::string graphListPath(std::string_view bookPath) {
    const size_t dot = bookPath.find_last_of('.');
    const size_t slash = bookPath.find_last_of('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string(bookPath) + ".GRF";
    return std::string(bookPath.substr(0, dot)) + ".GRF";
}

std::string_view plainFileName(std::string_view name) {
    const size_t cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

void GraphList::clear() {
    bytes_.clear();
    entries_.clear();
}

bool GraphList::load(std::string bytes, std::string_view fileName, std::string& message) {
    clear();
    bytes_ = std::move(bytes);
    message.clear();
    platform::ByteReader r(bytes_);
    const int32_t count = r.i32();
    bool ok = r.ok() && count >= 0;
    // Too large a count still loads the first kMaxGraphEntries entries; the failure is reported
    // after the loop.
    const int32_t wanted = std::min(std::max(count, 0), format::kMaxGraphEntries);
    for (int32_t i = 0; ok && i < wanted; ++i) {
        const uint8_t length = r.u8();
        // The full field is consumed whatever the length byte says, which keeps the next reads in
        // step.
        const std::string_view name = r.view(format::kGraphNameSize);
        GraphEntry e;
        e.pos = r.i32();
        e.size = r.i32();
        // The signs are tested first, so the casts cannot turn a negative value into a huge one.
        // The sum is taken in 64 bits, as two int32 values near their maximum would overflow.
        ok = r.ok() && e.pos >= 0 && e.size >= 0 &&
             static_cast<uint64_t>(e.pos) + static_cast<uint64_t>(e.size) <= bytes_.size();
        if (!ok) break;
        e.name = std::string(name.substr(0, std::min<size_t>(length, format::kGraphNameSize)));
        entries_.push_back(std::move(e));
    }
    if (!ok || count > format::kMaxGraphEntries) {
        message = "Error reading " + std::string(fileName);
        return false;
    }
    return true;
}

const GraphEntry* GraphList::find(std::string_view name) const {
    const std::string_view plain = plainFileName(name);
    for (const GraphEntry& e : entries_)
        if (platform::equalsIgnoringAsciiCase(plainFileName(e.name), plain)) return &e;
    return nullptr;
}

std::string_view GraphList::data(const GraphEntry& entry) const {
    return std::string_view(bytes_).substr(static_cast<size_t>(entry.pos),
                                           static_cast<size_t>(entry.size));
}

bool GraphList::extract(std::string_view name, const platform::NativePath& folder,
                        std::string* written) const {
    const GraphEntry* e = find(name);
    if (!e) return false;
    // The stored name may carry folders (or "..") of its own: only its last part is used,
    // and only when it is an ordinary name.
    const std::string_view plain = plainFileName(e->name);
    if (plain.empty() || plain == "." || plain == "..") return false;
    // Compared as unsigned, since a byte above 127 could otherwise be negative and be refused as a
    // control character.
    for (char c : plain)
        if (static_cast<uint8_t>(c) < 32 || c == ':') return false;
    const platform::NativePath target(folder.bytes() + "/" + std::string(plain));
    if (!files::writeFile(target, data(*e))) return false;
    if (written) *written = target.bytes();
    return true;
}

} // namespace reader
