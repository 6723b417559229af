#pragma once
// The rules of the merge dialog's file list: where dropped files go, the order of files added
// through the file dialog, and which buttons the list's state allows.
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// Inserts every dropped file whose extension is ".K4X" (any letter case) at `index` (the end
// when it lies outside the list), each at that same place in the order dropped, so the last
// of them stands first; other files are ignored. Returns how many were inserted.
int32_t insertDroppedExtracts(std::vector<std::string>& list, int32_t index,
                              const std::vector<std::string>& dropped);

// The names sorted by their upper-cased form (Shell sort with Sedgewick's gaps).
void sortFileNames(std::vector<std::string>& names);

// The states of the list's buttons: Delete File needs a selection, Move Up a selection below
// the first line, Move Down one above the last line, OK a non-empty list.
struct TMergeListButtons {
    bool remove = false;
    bool moveUp = false;
    bool moveDown = false;
    bool ok = false;
};
TMergeListButtons mergeListButtons(int32_t count, int32_t selected);

} // namespace korva
