/*
 * Packs the current state of templates, questions and risks into small dated entries and appends
 * them to each one's history. TakeStatusSnapshots reads the date once, builds an entry per item
 * and passes it to AppendHistoryEntry, which keeps it only if something changed.
 * DecodeHistoryEntry unpacks the state layout shared by templates and risks; questions use another
 * one.
 */
#include "model/StatusHistory.h"

#include <algorithm>
#include <cstring>

#include "model/UteqDates.h"
#include "platform/NumUtils.h"

namespace korva {

namespace {

uint16_t historyDateWord(int32_t date) {
    // The word keeps the low 16 bits; the reader adds the base back.
    return static_cast<uint16_t>(static_cast<uint32_t>(date) - kHistoryDateBase);
}

uint16_t impactsOf(const TItem& item) {
    return packHistoryImpacts(item.perfImpact, item.safeImpact, item.costImpact, item.schdImpact);
}

} // namespace

uint16_t historyLevelCode(char level) {
    // strchr also finds the terminating zero, so without this test an unset level would get a code
    // past the last real one.
    if (level == '\0') return 0;
    const char* found = std::strchr(kHistoryLevelCodes, level);
    return found != nullptr ? static_cast<uint16_t>(found - kHistoryLevelCodes + 1) : 0;
}

uint16_t packHistoryImpacts(uint8_t perf, uint8_t safe, uint8_t cost, uint8_t schd) {
    // Impacts are 0 .. 6; masking keeps a stray larger value out of its neighbour's bits.
    return static_cast<uint16_t>((perf & 7) << 9 | (safe & 7) << 6 | (cost & 7) << 3 | (schd & 7));
}

THistoryEntry templateHistoryEntry(const TTemplate& item, int32_t date) {
    THistoryEntry entry;
    entry.date = historyDateWord(date);
    entry.state = static_cast<uint16_t>(historyLevelCode(item.level) << 12 | impactsOf(item));
    // Compliance in tenths of a percent: score 45 of weight 60 gives 750. A zero weight would
    // otherwise be a division by zero.
    const int32_t compliance =
        item.weightTotal == 0 ? 0 : MulDiv(1000, item.scoreTotal, item.weightTotal);
    entry.value = static_cast<uint16_t>(compliance);
    return entry;
}

THistoryEntry riskHistoryEntry(const TItem& risk, int32_t date) {
    THistoryEntry entry;
    entry.date = historyDateWord(date);
    // Likelihood × 4096 in 16 bits: its low four bits.
    entry.state =
        static_cast<uint16_t>(static_cast<uint32_t>(risk.probability) << 12 | impactsOf(risk));
    entry.value = 0;
    return entry;
}

THistoryEntry questionHistoryEntry(const TQuestion& question, int32_t date) {
    THistoryEntry entry;
    entry.date = historyDateWord(date);
    // The answer sits in the low bits and partial from bit 8 up, so DecodeHistoryEntry's level and
    // impacts mean nothing for this entry.
    entry.state = static_cast<uint16_t>(question.partial << 8 | question.answer);
    entry.value = question.maxWeight;
    return entry;
}

void TakeStatusSnapshots(TElement& element) {
    const int32_t today = TodayJulian();

    TRiskType& processRisks = element.riskTypes[0];
    for (int32_t k = 0; k < processRisks.itemCount; ++k) {
        if (TTemplate* item = asTemplate(processRisks.items.Get(k))) {
            AppendHistoryEntry(item->history, templateHistoryEntry(*item, today));
        }
    }
    // The clamp keeps a stray stored count from running the loop past the question limit.
    const int32_t questions = std::clamp<int32_t>(processRisks.questionCount, 0, kMaxQuestions);
    for (int32_t q = 0; q < questions; ++q) {
        if (TQuestion* question = processRisks.questions.Get(q)) {
            AppendHistoryEntry(question->history, questionHistoryEntry(*question, today));
        }
    }
    for (int32_t g = 1; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t k = 0; k < group.itemCount; ++k) {
            if (TItem* item = group.items.Get(k)) {
                AppendHistoryEntry(item->history, riskHistoryEntry(*item, today));
            }
        }
    }
}

int32_t AppendHistoryEntry(THistory& history, const THistoryEntry& entry) {
    // A count read from a damaged file may be negative or larger than the entries held: the
    // history then counts as empty, or its missing entries as blank ones.
    if (history.count < 0) history.count = 0;
    const size_t count = static_cast<size_t>(history.count);
    if (history.entries.size() < count) history.entries.resize(count);

    if (count > 0) {
        THistoryEntry& last = history.entries[count - 1];
        // Only the newest entry is compared, so a state that returns on a later day is recorded
        // again.
        if (last.state == entry.state && last.value == entry.value) return 0;
        // A second change on the same day replaces that day's entry, leaving one entry per day.
        if (last.date == entry.date) {
            last = entry;
            return static_cast<int32_t>(count);
        }
    }
    // A full history takes no new entries, though a same-day replacement above still works.
    if (history.count == INT16_MAX) return 0;
    ++history.count;
    // Entries may already reach beyond count; the next slot is then reused.
    if (history.entries.size() < count + 1) history.entries.resize(count + 1);
    history.entries[count] = entry;
    return history.count;
}

void DecodeHistoryEntry(const THistoryEntry& entry, int32_t& date, uint8_t& level,
                        std::array<uint8_t, 4>& impacts) {
    date = int32_t{entry.date} + kHistoryDateBase;
    // For templates this is the 1-based position in kHistoryLevelCodes, 0 for none; for risks it
    // is the likelihood.
    level = static_cast<uint8_t>(entry.state >> 12);
    impacts[0] = static_cast<uint8_t>((entry.state >> 9) & 7);
    impacts[1] = static_cast<uint8_t>((entry.state >> 6) & 7);
    impacts[2] = static_cast<uint8_t>((entry.state >> 3) & 7);
    impacts[3] = static_cast<uint8_t>(entry.state & 7);
}

} // namespace korva
