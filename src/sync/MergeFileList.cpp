/*
 * Plain list rules that work on the names and numbers passed in and keep no state between calls.
 * One function filters and inserts, one sorts in place, and one derives button states from a count
 * and a selection.
 */
#include "sync/MergeFileList.h"

#include <algorithm>
#include <utility>

#include "model/ShellSort.h"
#include "model/UteqText.h"

namespace korva {

namespace {

bool isExtractName(const std::string& name) {
    return name.size() >= 4 && ToUpper(name.substr(name.size() - 4)) == ".K4X";
}

} // namespace

int32_t insertDroppedExtracts(std::vector<std::string>& list, int32_t index,
                              const std::vector<std::string>& dropped) {
    if (index < 0 || index > static_cast<int32_t>(list.size()))
        index = static_cast<int32_t>(list.size());
    int32_t inserted = 0;
    for (const std::string& name : dropped) {
        if (!isExtractName(name)) continue;
        // The index stays put while the list grows, so "a.k4x" and "b.k4x" dropped at 1 into x, y
        // give x, b, a, y.
        list.insert(list.begin() + index, name);
        ++inserted;
    }
    return inserted;
}

void sortFileNames(std::vector<std::string>& names) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    // Upper-casing once here spares the comparison from doing it; each swap must move key and name
    // together, or the keys would describe the wrong names.
    for (const std::string& name : names) keys.push_back(ToUpper(name));
    ShellSortSedgewick(
        static_cast<int32_t>(names.size()),
        [&](int32_t i, int32_t j) -> uint8_t {
            const int order = keys[static_cast<size_t>(i)].compare(keys[static_cast<size_t>(j)]);
            return order > 0 ? 2 : order == 0 ? 1 : 0;
        },
        [&](int32_t i, int32_t j) {
            std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
            std::swap(names[static_cast<size_t>(i)], names[static_cast<size_t>(j)]);
        });
}

TMergeListButtons mergeListButtons(int32_t count, int32_t selected) {
    TMergeListButtons state;
    // A selection of -1 or an empty list fails here.
    const bool valid = selected >= 0 && selected < count;
    state.remove = valid;
    state.moveUp = valid && selected > 0;
    state.moveDown = valid && selected < count - 1;
    state.ok = count > 0;
    return state;
}

} // namespace korva
