#pragma once
// The reader's bookmarks: one list for the user across all handbooks, each naming a module of
// a handbook (by the book's file and document identifier) under a description. The list is
// read from the bookmark file at start-up, kept sorted by description, and written back whole
// when the reader closes.
#include "platform/NativePath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

struct Bookmark {
    std::string description; // code-page text, at most 255 bytes
    std::string bookFile;    // the handbook's path as the reader opened it, at most 128 bytes
    std::string documentId;  // at most 32 bytes
    int16_t module = 0;
};

class BookmarkList {
public:
    static constexpr size_t kMaxBookmarks = 2048;
    enum class AddResult { Added, Duplicate, Full };

    // The records of a bookmark file: a trailing partial record is ignored, length bytes above
    // their field are clamped, and only the first 2048 records are taken.
    void loadBytes(std::string_view bytes);
    // Reads the file; a missing or unreadable file gives an empty list.
    void load(const platform::NativePath& path);
    std::string bytes() const;
    // Writes the file whole (temporary file, then renamed); false with `error` on a failure.
    bool save(const platform::NativePath& path, std::string* error = nullptr) const;

    // Refuses a bookmark of the same module, book file and document identifier (compared
    // exactly), and a 2049th; otherwise adds it (texts cut to their fields) and sorts.
    AddResult add(int16_t module, std::string_view description, std::string_view bookFile,
                  std::string_view documentId);
    void remove(size_t index);
    void clear() { items_.clear(); }

    const std::vector<Bookmark>& items() const { return items_; }
    size_t size() const { return items_.size(); }
    // The first bookmark with exactly this description, or null.
    const Bookmark* findByDescription(std::string_view description) const;

private:
    void sort();
    std::vector<Bookmark> items_;
};

inline constexpr const char* kBookmarkListFull =
    "The bookmark list is full (2048 bookmarks).\r\rPlease delete a bookmark first.";

} // namespace reader
