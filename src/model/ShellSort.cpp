/*
 * Sorts by index through caller-supplied compare and swap callbacks. Each public function picks a
 * falling sequence of gaps and runs the same pass for every one; the last gap, 1, is a plain
 * insertion pass that completes the order.
 */
#include "model/ShellSort.h"

namespace korva {

// Entry 0 is no usable gap; it only marks where the search and the passes stop.
const std::array<int32_t, 29> kSedgewickGaps = {
    0,        1,         5,         19,        41,        109,     209,      505,
    929,      2161,      3905,      8929,      16001,     36289,   64769,    146305,
    260609,   587521,    1045505,   2354689,   4188161,   9427969, 16764929, 37730305,
    67084289, 150958081, 268386305, 603906049, 1073643521};

namespace {

// One pass with gap g over positions 1 .. count (1-based): each element sinks back by g while
// its left partner answers "out of order".
template <class Compare, class Swap>
void gapPass(int32_t count, int32_t gap, Compare& compare, Swap& swap) {
    for (int32_t p = gap + 1; p <= count; ++p) {
        int32_t q = p - gap;
        // An equal pair ends the sinking, so compare must not answer 2 for equal elements.
        while (q > 0 && compare(q - 1, q - 1 + gap) == kShellOutOfOrder) {
            swap(q - 1, q - 1 + gap);
            q -= gap;
        }
    }
}

template <class Compare, class Swap>
void halvingShellSort(int32_t count, Compare& compare, Swap& swap) {
    // A count of 10 gives gaps 5, 2, 1; 0 or 1 gives none.
    for (int32_t gap = count / 2; gap > 0; gap /= 2) gapPass(count, gap, compare, swap);
}

} // namespace

void ShellSort(int32_t count, ShellCompareProc compare, ShellSwapProc swap) {
    halvingShellSort(count, compare, swap);
}

void ShellSortObj(int32_t count, const ShellCompareMethod& compare, const ShellSwapMethod& swap) {
    halvingShellSort(count, compare, swap);
}

void ShellSortSedgewick(int32_t count, const ShellCompareMethod& compare,
                        const ShellSwapMethod& swap) {
    // For 100 elements the search stops at gap 41, since 109 is too large.
    int32_t entry = static_cast<int32_t>(kSedgewickGaps.size()) - 1;
    while (entry > 0 && kSedgewickGaps[static_cast<size_t>(entry)] > count) --entry;
    for (; entry > 0; --entry) {
        gapPass(count, kSedgewickGaps[static_cast<size_t>(entry)], compare, swap);
    }
}

} // namespace korva
