#pragma once
// The graph list (.GRF) beside a handbook: the images its modules show, packed in one file.
// Files are copied out only into the reader's own image folder and only under their plain
// name: a name in the list or in a page never chooses where a file is written.
#include "platform/NativePath.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

struct GraphEntry {
    std::string name;
    int32_t pos = 0;
    int32_t size = 0;
};

// The graph list of a handbook: its path with the part from the last "." replaced by ".GRF".
std::string graphListPath(std::string_view bookPath);

// The last part of a name written with "/" or "\" folders.
std::string_view plainFileName(std::string_view name);

class GraphList {
public:
    // Reads the entries. On a read error (a count above 1,024, an entry or its data beyond
    // the end of the file) `message` is "Error reading " and the file name, and the entries
    // read so far stay.
    bool load(std::string bytes, std::string_view fileName, std::string& message);
    void clear();

    const std::vector<GraphEntry>& entries() const { return entries_; }
    // The first entry named like `name` (its folder part ignored, case ignored).
    const GraphEntry* find(std::string_view name) const;
    std::string_view data(const GraphEntry& entry) const;

    // Copies the entry named like `name` to `folder`/<its plain name>, replacing a file of
    // that name. Nothing is written (false) when no entry matches or the name is not a plain
    // file name ("", ".", "..", control characters); a failed write is ignored (false).
    // `written` gets the written file's name as the page refers to it.
    bool extract(std::string_view name, const platform::NativePath& folder,
                 std::string* written = nullptr) const;

private:
    std::string bytes_;
    std::vector<GraphEntry> entries_;
};

} // namespace reader
