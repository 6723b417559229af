#pragma once
// Shell sort of any indexed collection through two callbacks: the sort never sees the
// elements, only their 0-based indexes. compare(i, j) (always i < j) answers 2 when the element
// at i must come after the element at j; any other answer leaves the pair in place. swap(i, j)
// exchanges the two elements. None of the variants is stable; the order in which equal
// elements end up is fixed by the gap sequence and must not change.
#include <array>
#include <cstdint>
#include <functional>

namespace korva {

using ShellCompareProc = uint8_t (*)(int32_t i, int32_t j);
using ShellSwapProc = void (*)(int32_t i, int32_t j);
using ShellCompareMethod = std::function<uint8_t(int32_t i, int32_t j)>;
using ShellSwapMethod = std::function<void(int32_t i, int32_t j)>;

// The answer of a comparison that asks for an exchange.
constexpr uint8_t kShellOutOfOrder = 2;

// Gaps count div 2, halved down to 1.
void ShellSort(int32_t count, ShellCompareProc compare, ShellSwapProc swap);
void ShellSortObj(int32_t count, const ShellCompareMethod& compare, const ShellSwapMethod& swap);

// Sedgewick's gaps, from the largest table entry not above count down to 1.
void ShellSortSedgewick(int32_t count, const ShellCompareMethod& compare,
                        const ShellSwapMethod& swap);

// Entry 0 is 0; the others are 9 * 4^k - 9 * 2^k + 1 and 4^(k+2) - 3 * 2^(k+2) + 1 merged in
// ascending order.
extern const std::array<int32_t, 29> kSedgewickGaps;

} // namespace korva
