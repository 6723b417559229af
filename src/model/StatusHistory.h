#pragma once
// Status-history snapshots. Templates, questions, product risks and problems keep a history of
// small packed entries, at most one per day and a new one only when their state changed since
// the previous entry. Each save of an element takes a snapshot of every such record; the
// reports unpack the entries to show how ratings developed.
//
// An entry is three words: the day number minus $250000 (kept in 16 bits), the packed state
// and a value, by record kind:
//   template               level code × 4096 + impacts; value 1000 × score / weight
//   product risk, problem  likelihood × 4096 + impacts; value 0
//   question               partial × 256 + answer; value maxWeight
// with the impacts perf × 512 + safe × 64 + cost × 8 + schd, three bits each.
#include <array>
#include <cstdint>

#include "model/Element.h"

namespace korva {

constexpr int32_t kHistoryDateBase = 0x250000;

// The level codes of templates: the position of the level letter in this text, 0 for others.
constexpr const char* kHistoryLevelCodes = "LMHXNT*";

// Position (1 .. 7) of a level letter in kHistoryLevelCodes, 0 for any other letter.
uint16_t historyLevelCode(char level);
// The four impacts in three bits each, performance highest.
uint16_t packHistoryImpacts(uint8_t perf, uint8_t safe, uint8_t cost, uint8_t schd);

// The entry of each record kind as of `date`.
THistoryEntry templateHistoryEntry(const TTemplate& item, int32_t date);
THistoryEntry riskHistoryEntry(const TItem& risk, int32_t date);
THistoryEntry questionHistoryEntry(const TQuestion& question, int32_t date);

// Appends today's snapshot of every template, every question, and every product risk and
// problem of the element to its history.
void TakeStatusSnapshots(TElement& element);

// Adds an entry to a history: nothing when the last entry has the same state and value (on
// any day); the last entry overwritten when it has the same date; otherwise appended. Returns
// the 1-based number of the entry written, 0 when nothing was written (also when the history
// already holds the 32767 entries its count can tell).
int32_t AppendHistoryEntry(THistory& history, const THistoryEntry& entry);

// Unpacks date and state of an entry: the day number, the state's top four bits (level code of
// a template, likelihood of a product risk or problem) and the four impacts (perf, safe, cost,
// schd). The value word is not unpacked.
void DecodeHistoryEntry(const THistoryEntry& entry, int32_t& date, uint8_t& level,
                        std::array<uint8_t, 4>& impacts);

} // namespace korva
