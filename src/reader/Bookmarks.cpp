/*
 * Converts the user's list between a vector and 420-byte records, and edits the vector in between.
 * Decoding ends with a sort, and adding puts a new item straight into its sorted place, so the
 * vector is ordered by description whenever a member function returns. Adding finds that place by
 * binary search and would misplace items if the order were lost. Saving encodes the vector as it
 * stands and hands the complete byte string to the file helper.
 */
#include "reader/Bookmarks.h"

#include "platform/ByteStream.h"
#include "reader/BookmarkFormat.h"
#include "reader/ReaderFiles.h"

#include <algorithm>

namespace reader {

namespace {

namespace fmt = format;

// The length byte is read as unsigned, so a stored 200 stays 200 and is then cut to the field:
// with a capacity of 32 the result has 32 bytes.
std::string readText(std::string_view record, size_t at, size_t capacity) {
    const size_t length = std::min<size_t>(static_cast<unsigned char>(record[at]), capacity);
    return std::string(record.substr(at + 1, length));
}

// The capacities in use are at most 255, so the length fits its byte. As many bytes are replaced
// as are put in, so the record keeps its size and the later offsets hold.
void writeText(std::string& record, size_t at, size_t capacity, std::string_view text) {
    const size_t length = std::min(text.size(), capacity);
    record[at] = static_cast<char>(length);
    record.replace(at + 1, length, text.substr(0, length));
}

// Descriptions compare by byte value after the letters a to z are made capitals.
bool lessByDescription(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto up = [](char c) {
            return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        };
        if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]);
    }
    return a.size() < b.size();
}

} // namespace

void BookmarkList::loadBytes(std::string_view bytes) {
    items_.clear();
    const size_t count = std::min(bytes.size() / fmt::kBookmarkRecordSize, kMaxBookmarks);
    items_.reserve(count);
    for (size_t r = 0; r < count; ++r) {
        const std::string_view record =
            bytes.substr(r * fmt::kBookmarkRecordSize, fmt::kBookmarkRecordSize);
        Bookmark b;
        b.description =
            readText(record, fmt::kBookmarkDescriptionAt, fmt::kBookmarkDescriptionSize);
        b.bookFile = readText(record, fmt::kBookmarkBookFileAt, fmt::kBookmarkBookFileSize);
        b.documentId = readText(record, fmt::kBookmarkDocumentIdAt, fmt::kBookmarkDocumentIdSize);
        platform::ByteReader module(record.substr(fmt::kBookmarkModuleAt, 2));
        b.module = module.i16();
        items_.push_back(std::move(b));
    }
    sort();
}

void BookmarkList::load(const platform::NativePath& path) {
    std::string bytes;
    if (files::readFile(path, files::kMaxReaderFile, bytes) != files::ReadResult::Ok) bytes.clear();
    loadBytes(bytes);
}

std::string BookmarkList::bytes() const {
    std::string out;
    out.reserve(items_.size() * fmt::kBookmarkRecordSize);
    for (const Bookmark& b : items_) {
        // Zeros fill whatever the texts leave unused. The fields cover the record exactly: 1 +
        // 255, 1 + 128, 1 + 32 and 2 bytes make 420.
        std::string record(fmt::kBookmarkRecordSize, '\0');
        writeText(record, fmt::kBookmarkDescriptionAt, fmt::kBookmarkDescriptionSize,
                  b.description);
        writeText(record, fmt::kBookmarkBookFileAt, fmt::kBookmarkBookFileSize, b.bookFile);
        writeText(record, fmt::kBookmarkDocumentIdAt, fmt::kBookmarkDocumentIdSize, b.documentId);
        // Made unsigned before the shift: -2 becomes 0xFFFE and is stored as FE, FF, low byte
        // first.
        const auto module = static_cast<uint16_t>(b.module);
        record[fmt::kBookmarkModuleAt] = static_cast<char>(module & 0xFF);
        record[fmt::kBookmarkModuleAt + 1] = static_cast<char>(module >> 8);
        out += record;
    }
    return out;
}

bool BookmarkList::save(const platform::NativePath& path, std::string* error) const {
    return files::writeFile(path, bytes(), error);
}

BookmarkList::AddResult BookmarkList::add(int16_t module, std::string_view description,
                                          std::string_view bookFile, std::string_view documentId) {
    // The key is cut before comparing because the stored texts are cut too; otherwise a path of
    // more than 128 bytes would never match its own stored form and could be added again.
    const std::string_view book = bookFile.substr(0, fmt::kBookmarkBookFileSize);
    const std::string_view id = documentId.substr(0, fmt::kBookmarkDocumentIdSize);
    for (const Bookmark& b : items_)
        if (b.module == module && b.bookFile == book && b.documentId == id)
            return AddResult::Duplicate;
    if (items_.size() >= kMaxBookmarks) return AddResult::Full;
    // The list is sorted: the new bookmark goes after those it does not sort before.
    Bookmark mark{std::string(description.substr(0, fmt::kBookmarkDescriptionSize)),
                  std::string(book), std::string(id), module};
    const auto at = std::upper_bound(items_.begin(), items_.end(), mark,
                                     [](const Bookmark& a, const Bookmark& b) {
                                         return lessByDescription(a.description, b.description);
                                     });
    items_.insert(at, std::move(mark));
    return AddResult::Added;
}

void BookmarkList::remove(size_t index) {
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<ptrdiff_t>(index));
}

const Bookmark* BookmarkList::findByDescription(std::string_view description) const {
    // Bytes must match exactly here, whereas sorting ignores the case of a to z. The pointer goes
    // into items_, so it must not be kept across a change of the list.
    for (const Bookmark& b : items_)
        if (b.description == description) return &b;
    return nullptr;
}

void BookmarkList::sort() {
    // A selection sort: the first of equal descriptions is taken, as users have always seen
    // their lists ordered.
    for (size_t i = 0; i + 1 < items_.size(); ++i) {
        // The swap can carry an earlier item past its equals: descriptions B, b, A become A, b, B.
        // A stable sort would give A, B, b, so replacing this one changes the order users see. A
        // sorted list needs no swap and comes out unchanged.
        size_t smallest = i;
        for (size_t j = i + 1; j < items_.size(); ++j)
            if (lessByDescription(items_[j].description, items_[smallest].description))
                smallest = j;
        if (smallest != i) std::swap(items_[i], items_[smallest]);
    }
}

} // namespace reader
