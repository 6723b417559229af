#include "model/ElementFile.h"

#include "model/DueDates.h"
#include "model/ElementFileKey.h"
#include "model/ItemCaptions.h"
#include "model/NumUtils.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Scramble.h"
#include "model/TextLines.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "platform/Clock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace korva {

namespace {

// ---------------------------------------------------------------------------------------------
// Fixed values of the format

constexpr int32_t kHeaderImageSize = kElementHeaderSize; // 153 bytes kept in the element
constexpr int32_t kHeaderLength = kElementFileHeaderLength;
constexpr size_t kProgramIdOffset = 0;
constexpr size_t kVersionOffset = 31;
constexpr size_t kFileTypeOffset = 32;
constexpr size_t kDemoOffset = 33;
constexpr size_t kNameOffset = 46;
constexpr size_t kUpdateCounterOffset = 111;
constexpr size_t kBaselineCountOffset = 115;
constexpr size_t kSourceIdOffset = 119;
constexpr size_t kPersonnelCountOffset = 123;
constexpr size_t kMilestoneCountOffset = 127;
constexpr size_t kFileKeyOffset = 131;
constexpr size_t kFlagsOffset = 135;
constexpr size_t kReservedHeaderOffset = 137;
constexpr size_t kLastServerTxOffset = 141;
constexpr size_t kLastObjectIdOffset = 145;
constexpr size_t kHeaderLengthOffset = 149;

// Dates the reader accepts for start, begin-activity and end-activity dates: 18 March 1966 to
// 31 December 2099.
constexpr int32_t kEarliestActivityDate = 2439203;
constexpr int32_t kLatestActivityDate = 2488069;
constexpr int32_t kEarliestUpdateYear = 1991;

constexpr int32_t kExtractSelection = fmExtractScope;
constexpr char kPlaceholder[] = "*";

// ---------------------------------------------------------------------------------------------
// Small text and number helpers

bool IsTrailingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Older programs kept the administrator message at the end of the notes as
// "\r\n<<" + text + ">>"; it moves into the message (after two line breaks when the message
// already holds text).
void MoveAdminMessageOutOfNotes(std::string& notes, std::string& adminText) {
    // Most notes hold no message: one forward search settles that for them.
    if (notes.find("<<") == std::string::npos) return;
    const size_t close = notes.rfind(">>");
    if (close == std::string::npos || close < 4) return;
    const size_t open = notes.rfind("\r\n<<", close - 4);
    if (open == std::string::npos) return;
    if (!adminText.empty()) adminText += "\r\n\r\n";
    adminText += TrimText(std::string_view(notes).substr(open + 4, close - open - 4));
    notes.erase(open, close + 2 - open);
}

int32_t RepairedUpdateDate(int32_t date, int32_t today) {
    static const int32_t earliest = EncodeJulian(kEarliestUpdateYear, 1, 1);
    if (date < earliest) return 0; // a year before 1991, or no date
    return date > today ? today : date;
}

int32_t RepairedActivityDate(int32_t date) {
    return date < kEarliestActivityDate || date > kLatestActivityDate ? 0 : date;
}

uint8_t ImpactInRange(uint8_t value) {
    return value > 6 ? 0 : value;
}

int16_t LikelihoodInRange(int16_t value) {
    return value < 0 || value > 5 ? 0 : value;
}

// The item records of each group: templates in group 0, product risks (or problems) in the
// others. Checked once by the link check, after which the records are cast directly.
bool IsTemplateRecord(const TItem& item) {
    return typeid(item) == typeid(TTemplate);
}
bool IsRiskRecord(const TItem& item) {
    return typeid(item) == typeid(TProdRisk) || typeid(item) == typeid(TProblem);
}

// A stable sort of index entries by identity: a radix sort, three passes over eleven bits of
// the identity each (passes whose digit is the same for every entry are left out). It costs a
// third of a merge sort of the largest element's index.
void SortRefsByIdStably(TObjectRef* refs, size_t count) {
    constexpr int kBits = 11;
    constexpr uint32_t kMask = (1u << kBits) - 1;
    std::vector<TObjectRef> scratch(count);
    TObjectRef* from = refs;
    TObjectRef* to = scratch.data();
    std::vector<uint32_t> starts(size_t{1} << kBits);
    for (int shift = 0; shift < 32; shift += kBits) {
        std::fill(starts.begin(), starts.end(), 0u);
        for (size_t i = 0; i < count; ++i) ++starts[(from[i].id >> shift) & kMask];
        if (starts[(from[0].id >> shift) & kMask] == count) continue; // one digit for all
        uint32_t sum = 0;
        for (uint32_t& start : starts) sum += std::exchange(start, sum);
        for (size_t i = 0; i < count; ++i) to[starts[(from[i].id >> shift) & kMask]++] = from[i];
        std::swap(from, to);
    }
    if (from != refs) std::copy(from, from + count, refs);
}

// ---------------------------------------------------------------------------------------------
// Reading

class TFileDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Little-endian fields of the unscrambled body. Every read is checked against the end of the
// file; a read past it ends the whole read as damaged. The largest element has half a million
// fields, so the checks stay inline and the messages of a damaged file are built out of line.
class BodyCursor {
public:
    BodyCursor(std::string_view body, size_t fileOffset) : body_(body), base_(fileOffset) {}

    size_t pos = 0;
    const char* context = "the body";

    size_t Remaining() const { return body_.size() - pos; }
    size_t FileOffset() const { return base_ + pos; }

    [[noreturn, gnu::cold, gnu::noinline]] void Damaged(const std::string& problem) const {
        throw TFileDamaged(problem + " in " + context + " at byte " + std::to_string(FileOffset()));
    }

    [[gnu::always_inline]] void Need(size_t count) {
        if (count > Remaining()) [[unlikely]]
            Ended();
    }

    [[gnu::always_inline]] uint8_t U8() {
        Need(1);
        return static_cast<uint8_t>(body_[pos++]);
    }
    [[gnu::always_inline]] uint16_t U16() { return Load<uint16_t>(); }
    [[gnu::always_inline]] uint32_t U32() { return Load<uint32_t>(); }
    [[gnu::always_inline]] uint64_t U64() { return Load<uint64_t>(); }
    [[gnu::always_inline]] int16_t I16() { return static_cast<int16_t>(U16()); }
    [[gnu::always_inline]] int32_t I32() { return static_cast<int32_t>(U32()); }

    // A 32-bit byte count and the text, stored into `out`; trailing TAB, LF, CR and blanks are
    // dropped.
    void Str(std::string& out) {
        // A new string moved in costs less than assign(), which must allow for overlap.
        out = std::string(Text());
    }
    std::string Str() { return std::string(Text()); }
    void SkipStr() { Text(); }

    Abyte Block(size_t count) {
        Need(count);
        const auto* start = reinterpret_cast<const uint8_t*>(body_.data()) + pos;
        pos += count;
        return Abyte(start, start + count);
    }

    // A count of `size`-byte entries must fit in what is left of the file: no huge allocation
    // or long loop for a count no file can hold.
    void CheckCount(int64_t count, size_t size, const char* what) {
        if (count < 0 || static_cast<uint64_t>(count) > Remaining() / size) [[unlikely]]
            BadCount(count, what);
    }

private:
    // The text of a counted text field, inside the body.
    std::string_view Text() {
        const int32_t count = I32();
        if (count < 0 || static_cast<size_t>(count) > Remaining()) [[unlikely]]
            BadTextLength(count);
        size_t length = static_cast<size_t>(count);
        while (length > 0 && IsTrailingBlank(body_[pos + length - 1])) --length;
        const std::string_view text = body_.substr(pos, length);
        pos += static_cast<size_t>(count);
        return text;
    }

    [[noreturn, gnu::cold, gnu::noinline]] void Ended() const { Damaged("the file ends"); }

    [[noreturn, gnu::cold, gnu::noinline]] void BadTextLength(int32_t count) const {
        if (count < 0) Damaged("a negative text length (" + std::to_string(count) + ")");
        Damaged("a text of " + std::to_string(count) + " bytes runs past the end of the file");
    }

    [[noreturn, gnu::cold, gnu::noinline]] void BadCount(int64_t count, const char* what) const {
        if (count < 0)
            Damaged("a negative " + std::string(what) + " (" + std::to_string(count) + ")");
        Damaged("a " + std::string(what) + " of " + std::to_string(count) +
                " that the rest of the file cannot hold");
    }

    // A little-endian integer at the position.
    template <class T> [[gnu::always_inline]] T Load() {
        Need(sizeof(T));
        T value;
        std::memcpy(&value, body_.data() + pos, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) {
            auto* bytes = reinterpret_cast<unsigned char*>(&value);
            std::reverse(bytes, bytes + sizeof(T));
        }
        pos += sizeof(T);
        return value;
    }

    std::string_view body_;
    size_t base_;
};

// A record with a length field: fields are read while at least one byte of the record remains
// (a field may run past the record's end, as older writers never produced); later fields take
// their defaults. The tail takes the bytes the known fields leave.
class Record {
public:
    Record(BodyCursor& cursor, const char* what) : c_(cursor) {
        c_.context = what;
        const int32_t length = c_.I32();
        end_ = c_.pos + static_cast<size_t>(std::max(length, 0));
    }

    [[gnu::always_inline]] bool More() const { return c_.pos < end_; }
    // Bytes of the record still to be read that the file holds.
    size_t Left() const { return More() ? std::min(end_ - c_.pos, c_.Remaining()) : 0; }
    [[gnu::always_inline]] uint8_t U8() { return More() ? c_.U8() : 0; }
    [[gnu::always_inline]] char Char() { return More() ? static_cast<char>(c_.U8()) : ' '; }
    [[gnu::always_inline]] uint16_t U16() { return More() ? c_.U16() : 0; }
    [[gnu::always_inline]] int16_t I16() { return More() ? c_.I16() : 0; }
    [[gnu::always_inline]] uint32_t U32() { return More() ? c_.U32() : 0; }
    [[gnu::always_inline]] int32_t I32() { return More() ? c_.I32() : 0; }
    [[gnu::always_inline]] float F32() { return More() ? std::bit_cast<float>(c_.U32()) : 0.0f; }
    [[gnu::always_inline]] double F64() { return More() ? std::bit_cast<double>(c_.U64()) : 0.0; }
    std::string Str() { return More() ? c_.Str() : std::string(); }
    void Str(std::string& out) {
        if (More()) {
            c_.Str(out);
        } else {
            out.clear();
        }
    }
    void SkipStr() {
        if (More()) c_.SkipStr();
    }

    Abyte Tail() {
        if (c_.pos >= end_) return {};
        return c_.Block(end_ - c_.pos);
    }

    BodyCursor& Cursor() { return c_; }

private:
    BodyCursor& c_;
    size_t end_ = 0;
};

void ReadHistory(Record& r, THistory& history, bool threeWords, bool keep) {
    const int16_t stated = r.I16();
    if (stated < 0) r.Cursor().Damaged("a negative history count (" + std::to_string(stated) + ")");
    // Entries beyond the record's end could only read as zeros: a count claiming more than the
    // record holds is cut to what it holds, so that a damaged count allocates nothing for them.
    const size_t entrySize = threeWords ? 6 : 4;
    const auto count = static_cast<int16_t>(
        std::min<size_t>(static_cast<size_t>(stated), (r.Left() + entrySize - 1) / entrySize));
    std::vector<THistoryEntry> entries;
    if (keep) entries.resize(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
        THistoryEntry entry;
        entry.date = r.U16();
        entry.state = r.U16();
        if (threeWords) entry.value = r.U16();
        if (keep) entries[static_cast<size_t>(i)] = entry;
    }
    history.count = keep ? count : 0;
    history.entries = std::move(entries);
}

// Reads the body after the properties record into the element.
class BodyParser {
public:
    BodyParser(BodyCursor& cursor, TElement& element, uint8_t version)
        : c_(cursor), e_(element), version_(version), today_(TodayJulian()) {}

    void ReadRest() {
        ResetRecords();
        ReadPending();
        ReadMilestones();
        for (int32_t g = 0; g < kGroupCount; ++g) ReadGroupHeader(g);
        for (int32_t g = 0; g < kGroupCount; ++g) {
            const std::string problem = CheckGroupLinks(e_.riskTypes[static_cast<size_t>(g)], g);
            if (!problem.empty()) {
                c_.context = "the group headers";
                c_.Damaged(problem);
            }
        }
        ReadPersonnel();
        for (int32_t g = 0; g < kGroupCount; ++g) ReadGroupData(g);
        InitSecClassInfo(e_.secClassInfo);
        if (e_.flags & kElementFlagClassified) ReadClassification();
        c_.context = "the trailing block";
        e_.trailingBytes = c_.Block(c_.Remaining());
        SortIndex();
    }

    static std::string CheckGroupLinks(const TRiskType& group, int32_t g);

private:
    bool OldPersonIndexes() const { return version_ <= 9; }
    bool ThreeWordHistory() const { return version_ >= 12; }
    bool KeepHistory() const { return version_ >= 13; }

    void ResetRecords() {
        for (TRiskType& group : e_.riskTypes) InitRiskType(group);
        e_.personnel.Clear();
        e_.pending.clear();
        e_.objectRefs.clear();
        e_.objectRefCount = 0;
        // Room for the records of a usual file (some 100 bytes each); more grow the index.
        e_.objectRefs.reserve(c_.Remaining() / 64 + 64);
    }

    void Register(TModelRecord& record) { RegisterObject(e_, record, false); }

    // The object index sorted by identity (records of equal identity in the order read).
    void SortIndex() {
        const auto first = e_.objectRefs.begin();
        const auto last = first + e_.objectRefCount;
        const auto byId = [](const TObjectRef& a, const TObjectRef& b) { return a.id < b.id; };
        if (std::is_sorted(first, last, byId)) return;
        SortRefsByIdStably(&*first, static_cast<size_t>(e_.objectRefCount));
    }

    // Identity of the person at a 1-based position of the personnel block (versions 8 and 9).
    uint32_t PersonAt(uint16_t index) {
        if (index == 0) return 0;
        if (index > e_.personnelCount) {
            c_.Damaged("person " + std::to_string(index) + " of " +
                       std::to_string(e_.personnelCount));
        }
        return e_.personnel[index - 1]->objectId;
    }

    uint32_t ReadPerson(Record& r) { return OldPersonIndexes() ? PersonAt(r.U16()) : r.U32(); }

    void ReadPending() {
        const int32_t count = e_.pendingCount;
        c_.context = "the properties record";
        c_.CheckCount(count, 4, "pending transaction count");
        e_.pending.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            TTransaction& tx = e_.pending.emplace_back();
            Record r(c_, "a transaction record");
            tx.sequence = r.U32();
            tx.command = r.Char();
            tx.secondId = r.U32();
            tx.objectId = r.U32();
            r.Str(tx.fieldCode);
            if (tx.fieldCode.size() > 4) tx.fieldCode.resize(4);
            tx.timeStamp = r.F64();
            r.Str(tx.userName);
            const TValueType oldType = r.U8();
            const std::string oldText = r.Str();
            const TValueType newType = r.U8();
            const std::string newText = r.Str();
            tx.oldValue.SetText(oldText, oldType);
            tx.newValue.SetText(newText, newType);
        }
    }

    void ReadMilestones() {
        const int32_t count = e_.milestoneCount;
        if (count < 0 || count > kMaxMilestoneSlots) {
            c_.context = "the header";
            c_.Damaged("a milestone count of " + std::to_string(count) + " (at most " +
                       std::to_string(kMaxMilestoneSlots) + ")");
        }
        AllocateMilestoneSlots(e_);
        EnsureMilestoneSlots(e_, count);
        for (int32_t i = 0; i < count; ++i) {
            TMilestone& milestone = e_.milestones[static_cast<size_t>(i)];
            milestone = TMilestone{};
            Record r(c_, "a milestone record");
            r.Str(milestone.name);
            r.Str(milestone.caption);
            r.Str(milestone.text);
            milestone.date = r.I32();
            milestone.objectId = r.U32();
            milestone.bytes = r.Tail();
            milestone.kind = kKindMilestone;
            Register(milestone);
        }
    }

    void ReadGroupHeader(int32_t g) {
        TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        group.kind = kGroupKinds[static_cast<size_t>(g)];
        c_.context = "a group header";
        group.weight = c_.I32();
        const uint16_t categoryCount = c_.U16();
        group.levelDepth = c_.U16();
        const uint16_t itemCount = c_.U16();
        const int32_t questionCount = c_.I32();
        const std::string name = "group " + std::to_string(g);
        if (categoryCount > kMaxCategories) {
            c_.Damaged("a category count of " + std::to_string(categoryCount) + " in " + name);
        }
        if (itemCount > kMaxItems) {
            c_.Damaged("an item count of " + std::to_string(itemCount) + " in " + name);
        }
        if (g == 0 ? (questionCount < 0 || questionCount > kMaxQuestions) : questionCount != 0) {
            c_.Damaged("a question count of " + std::to_string(questionCount) + " in " + name);
        }

        for (int32_t i = 0; i < categoryCount; ++i) ReadCategoryHeader(group, i);
        group.categoryCount = categoryCount;
        group.questionCount = questionCount;
        int32_t questionNumber = 0;
        for (int32_t k = 0; k < itemCount; ++k) {
            if (g == 0) {
                ReadTemplateHeader(group, k, questionNumber);
            } else {
                ReadRiskHeader(group, g, k);
            }
            group.itemCount = static_cast<uint16_t>(k + 1);
        }
    }

    void ReadCategoryHeader(TRiskType& group, int32_t index) {
        auto category = std::make_unique<TCategory>();
        c_.context = "a category header";
        c_.Str(category->name);
        category->weight = c_.U16();
        if (category->weight < 1 || category->weight > 100) category->weight = 10;
        category->childCount = c_.U16();
        c_.CheckCount(category->childCount, 2, "child count");
        category->children.reserve((category->childCount + 3u) & ~3u);
        for (uint16_t i = 0; i < category->childCount; ++i) category->children.push_back(c_.U16());
        category->parentIndex = c_.I16();
        category->prevIndex = c_.I16();
        category->nextIndex = c_.I16();
        category->depth = c_.I16();
        category->itemCount = c_.U16();
        category->firstItem = c_.U16();
        category->objectId = c_.U32();
        Register(*category);
        group.categories[index] = std::move(category);
    }

    void ReadTemplateHeader(TRiskType& group, int32_t k, int32_t& questionNumber) {
        auto item = std::make_unique<TTemplate>();
        c_.context = "a template header";
        c_.Str(item->name);
        item->objectId = c_.U32();
        item->questionCount = c_.U16();
        item->firstQuestion = c_.I32();
        if (version_ >= 9) c_.Str(item->tempInfo);
        item->position = static_cast<uint16_t>(k);
        if (item->name != kPlaceholder) SetBit(group.filterBits[kExtractSelection], k);

        const int32_t count = item->questionCount;
        if (count > 0) {
            const int64_t first = item->firstQuestion;
            if (first < 1 || first - 1 + count > group.questionCount) {
                c_.Damaged("questions " + std::to_string(first) + " to " +
                           std::to_string(first - 1 + count) + " of template " +
                           std::to_string(k + 1) + " outside the " +
                           std::to_string(group.questionCount) + " questions");
            }
            for (int32_t j = 0; j < count; ++j) {
                const int32_t slot = item->firstQuestion - 1 + j;
                if (group.questions.Get(slot)) {
                    c_.Damaged("question " + std::to_string(slot + 1) +
                               " claimed by two templates");
                }
                auto question = std::make_unique<TQuestion>();
                c_.context = "a question header";
                c_.Str(question->futureForm);
                CompactText(question->futureForm);
                c_.Str(question->currentForm);
                CompactText(question->currentForm);
                question->objectId = c_.U32();
                question->number = static_cast<uint16_t>(questionNumber);
                if (question->currentForm != kPlaceholder) {
                    SetBit(group.questionFilterBits[kExtractSelection], questionNumber);
                }
                ++questionNumber;
                Register(*question);
                group.questions[slot] = std::move(question);
            }
            item->questions = group.questions.Data() + (item->firstQuestion - 1);
        }
        Register(*item);
        group.items[k] = std::move(item);
    }

    void ReadRiskHeader(TRiskType& group, int32_t g, int32_t k) {
        std::unique_ptr<TProdRisk> item;
        if (g == 1) {
            item = std::make_unique<TProdRisk>();
        } else {
            item = std::make_unique<TProblem>();
        }
        c_.context = g == 1 ? "a product-risk header" : "a problem header";
        c_.Str(item->name);
        c_.Str(item->desc);
        item->objectId = c_.U32();
        item->position = static_cast<uint16_t>(k);
        if (item->name != kPlaceholder) SetBit(group.filterBits[kExtractSelection], k);
        Register(*item);
        group.items[k] = std::move(item);
    }

    void ReadPersonnel() {
        const int32_t count = e_.personnelCount;
        if (count < 0 || count > kMaxPersonnel) {
            c_.context = "the header";
            c_.Damaged("a personnel count of " + std::to_string(count) + " (at most " +
                       std::to_string(kMaxPersonnel) + ")");
        }
        for (int32_t i = 0; i < count; ++i) {
            auto person = std::make_unique<TPersonnel>();
            Record r(c_, "a personnel record");
            r.Str(person->name);
            r.Str(person->phone);
            r.Str(person->fax);
            r.Str(person->email);
            r.Str(person->address1);
            r.Str(person->address2);
            r.Str(person->address3);
            r.SkipStr(); // `othere` is read and dropped: an element read from this format has none
            person->nameType = r.U8();
            person->objectId = r.U32();
            r.Str(person->notes);
            r.Str(person->userid);
            person->flags = r.U8();
            person->bytes = r.Tail();
            Register(*person);
            e_.personnel[i] = std::move(person);
        }
    }

    void ReadGroupData(int32_t g) {
        TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        {
            Record r(c_, "a group data record");
            group.reservedInt = r.I32();
            group.expanded = r.U8();
            for (int16_t& value : group.maxLvlMed) value = r.I16();
            for (int16_t& value : group.maxLvlLow) value = r.I16();
            group.itemNumberCounter = r.I32();
            group.bytes = r.Tail();
        }
        for (int32_t i = 0; i < group.categoryCount; ++i) {
            TCategory& category = *group.categories[i];
            Record r(c_, "a category data record");
            category.expanded = r.U8();
            category.bytes = r.Tail();
        }
        for (int32_t k = 0; k < group.itemCount; ++k) {
            TItem& item = *group.items[k];
            if (g == 0) {
                TTemplate* templ = static_cast<TTemplate*>(&item);
                ReadItemData(g, item, templ, nullptr);
                for (int32_t j = 0; j < templ->questionCount; ++j) {
                    TQuestion* question = TemplateQuestion(group, *templ, j);
                    ReadQuestionData(*question, j);
                }
            } else {
                TProdRisk* risk = static_cast<TProdRisk*>(&item);
                const uint16_t actions = ReadItemData(g, item, nullptr, risk);
                ReadActions(risk->actions, actions);
                RepairInitialRatings(*risk);
            }
        }
    }

    // Reads an item data record and applies the item repairs; returns the action count.
    uint16_t ReadItemData(int32_t g, TItem& item, TTemplate* templ, TProdRisk* risk) {
        Record r(c_, templ ? "a template data record"
                           : (g == 1 ? "a product-risk data record" : "a problem data record"));
        item.weight = r.I32();
        if (item.weight < 0 || item.weight > 1000) item.weight = 10;
        item.level = r.Char();
        item.udf = r.U16();
        item.probability = LikelihoodInRange(r.I16());
        item.perfImpact = ImpactInRange(r.U8());
        item.safeImpact = ImpactInRange(r.U8());
        item.costImpact = ImpactInRange(r.U8());
        item.schdImpact = ImpactInRange(r.U8());
        item.affectsCost = r.U8();
        item.affectsSchd = r.U8();
        item.affectsPerf = r.U8();
        item.lastUpdate = r.I32();
        item.updateSpare = r.I32();
        // Product risks and problems keep two words per history entry in every version.
        ReadHistory(r, item.history, templ ? ThreeWordHistory() : false, KeepHistory());
        item.initialize = ReadPerson(r);
        item.monitor = ReadPerson(r);
        item.approve = ReadPerson(r);
        item.perform = ReadPerson(r);
        item.startDate = r.I32();
        item.begActivityDate = r.I32();
        item.beginActivityPct = r.F32();
        item.beginActivityMS = r.U8();
        item.endActivityDate = r.I32();
        item.endActivityPct = r.F32();
        item.endActivityMS = r.U8();
        uint16_t actionCount = 0;
        if (risk) actionCount = r.U16();
        r.Str(item.notes);
        if (templ && version_ == 8) r.Str(templ->tempInfo);
        if (risk) r.Str(risk->refFiles);
        item.oldPerfImpact = ImpactInRange(r.U8());
        item.oldSafeImpact = ImpactInRange(r.U8());
        item.oldCostImpact = ImpactInRange(r.U8());
        item.oldSchdImpact = ImpactInRange(r.U8());
        r.Str(item.admin.text);
        item.origProbability = r.I16();
        item.origPerfImpact = ImpactInRange(r.U8());
        item.origSafeImpact = ImpactInRange(r.U8());
        item.origCostImpact = ImpactInRange(r.U8());
        item.origSchdImpact = ImpactInRange(r.U8());
        for (int32_t& value : item.udv) value = r.I32();
        item.riskidnum = r.I32();
        item.classified = r.I32();
        item.bytes = r.Tail();

        item.startDate = RepairedActivityDate(item.startDate);
        item.begActivityDate = RepairedActivityDate(item.begActivityDate);
        item.endActivityDate = RepairedActivityDate(item.endActivityDate);
        if (item.endActivityDate < item.begActivityDate) item.endActivityDate = 0;
        // Placeholders of an extract stand for items kept elsewhere: they draw no number.
        if (item.name != kPlaceholder) AssignItemNumber(e_, g, item.riskidnum);
        MoveAdminMessageOutOfNotes(item.notes, item.admin.text);
        item.lastUpdate = RepairedUpdateDate(item.lastUpdate, today_);
        RepairHistory(item.history);
        return actionCount;
    }

    void RepairHistory(THistory& history) {
        if (history.count > 0 && !history.entries.empty() && history.entries[0].date == 0) {
            history.count = 0;
            history.entries.clear();
            e_.modified = 1;
        }
    }

    // Without a completed action, the ratings before actions are the current ones.
    void RepairInitialRatings(TProdRisk& risk) {
        for (uint16_t i = 0; i < risk.actions.count; ++i) {
            if (risk.actions.items[i]->completed > 0) return;
        }
        bool changed = AssignIfChangedSmallInt(risk.origProbability, risk.probability);
        changed |= AssignIfChangedByte(risk.origPerfImpact, risk.perfImpact);
        changed |= AssignIfChangedByte(risk.origSafeImpact, risk.safeImpact);
        changed |= AssignIfChangedByte(risk.origCostImpact, risk.costImpact);
        changed |= AssignIfChangedByte(risk.origSchdImpact, risk.schdImpact);
        if (changed) e_.modified = 1;
    }

    void ReadQuestionData(TQuestion& q, int32_t indexInTemplate) {
        uint16_t actionCount = 0;
        uint16_t storedWeight = 0;
        uint16_t countedWeight = 0;
        {
            Record r(c_, "a question data record");
            q.compliant = r.I16();
            q.answer = r.U8();
            countedWeight = r.U16();
            r.Str(q.reference);
            r.Str(q.refFile);
            r.Str(q.keywords);
            storedWeight = r.U16();
            q.perform = ReadPerson(r);
            r.Str(q.notes);
            q.lastUpdate = r.I32();
            q.questionSpare = r.I32();
            ReadHistory(r, q.history, ThreeWordHistory(), KeepHistory());
            actionCount = r.U16();
            q.partial = r.U8();
            r.Str(q.admin.text);
            q.flags = r.U16();
            q.classified = r.I32();
            q.bytes = r.Tail();
        }
        q.maxWeight = countedWeight != 0 ? countedWeight : storedWeight;
        if (q.maxWeight == 0) q.maxWeight = 10;
        q.baseWeight = q.maxWeight;
        RepairHistory(q.history);
        if (q.maxWeight < 1 || q.maxWeight > 1000) q.maxWeight = 10;
        MoveAdminMessageOutOfNotes(q.notes, q.admin.text);
        if (q.partial == 0) {
            q.partial = q.compliant > 0 && q.compliant < q.maxWeight
                            ? static_cast<uint8_t>(MulDiv(10, q.compliant, q.maxWeight))
                            : 5;
        }
        if (q.answer == kAnswerPartial && q.compliant < 1) q.answer = kAnswerNo;
        if (q.answer == kAnswerPartial && q.compliant >= q.maxWeight) q.answer = kAnswerYes;
        ComputeQuestionScore(q);
        q.lastUpdate = RepairedUpdateDate(q.lastUpdate, today_);
        if (q.compliant > q.maxWeight) q.compliant = static_cast<int16_t>(q.maxWeight);
        ReadActions(q.actions, actionCount);
        q.position = indexInTemplate + 1;
    }

    void ReadActions(TActionItemList& list, uint16_t count) {
        c_.CheckCount(count, 4, "action count");
        list.items.clear();
        list.items.reserve((count + 3u) & ~3u);
        for (uint16_t i = 0; i < count; ++i) {
            auto action = std::make_unique<TActionItem>();
            Record r(c_, "an action record");
            r.Str(action->text);
            action->dueDate = r.I32();
            action->completed = r.I32();
            action->beginDate = r.I32();
            action->started = r.I32();
            action->actionSpare = r.I16();
            action->probability = LikelihoodInRange(r.I16());
            action->perfImpact = ImpactInRange(r.U8());
            action->safeImpact = ImpactInRange(r.U8());
            action->costImpact = ImpactInRange(r.U8());
            action->schdImpact = ImpactInRange(r.U8());
            action->objectId = r.U32();
            r.Str(action->description);
            action->bytes = r.Tail();
            Register(*action);
            list.items.push_back(std::move(action));
        }
        list.count = count;
        FindNextDueAction(list);
    }

    void ReadClassification() {
        TSecClassInfo& info = e_.secClassInfo;
        Record r(c_, "the classification record");
        info.classType = r.Char();
        info.reasons = r.U8();
        r.Str(info.classifiedBy);
        r.Str(info.declassify);
        info.sourceCount = r.U16();
        c_.CheckCount(info.sourceCount, 4, "source count");
        info.sources.resize(info.sourceCount);
        for (TSecSource& source : info.sources) {
            r.Str(source.name);
            r.Str(source.declassify);
        }
        r.Str(info.markerTexts);
        r.Str(info.definitionTexts);
        info.definitionCount = r.I32();
        c_.CheckCount(info.definitionCount, 4, "classification level count");
        info.definitionCodes.resize(static_cast<size_t>(info.definitionCount));
        for (int32_t& code : info.definitionCodes) code = r.I32();
    }

    BodyCursor& c_;
    TElement& e_;
    uint8_t version_;
    int32_t today_;
};

// ---------------------------------------------------------------------------------------------
// Link checks, shared by the reader (damaged files) and the writer (elements that would not
// read back).

std::string GroupName(int32_t g) {
    return "group " + std::to_string(g);
}

// True when following `link` from every category ends within `count` steps.
template <class Link> bool ChainsEnd(const TRiskType& group, int32_t count, Link link) {
    for (int32_t start = 1; start <= count; ++start) {
        int32_t at = link(*group.categories[start - 1]);
        int32_t steps = 0;
        while (at > 0) {
            if (++steps > count) return false;
            at = link(*group.categories[at - 1]);
        }
    }
    return true;
}

std::string BodyParser::CheckGroupLinks(const TRiskType& group, int32_t g) {
    const int32_t categories = group.categoryCount;
    const int32_t items = group.itemCount;
    const int32_t questions = group.questionCount;
    if (categories > kMaxCategories) return "too many categories in " + GroupName(g);
    if (items > kMaxItems) return "too many items in " + GroupName(g);
    if (g == 0 ? (questions < 0 || questions > kMaxQuestions) : questions != 0) {
        return "a question count of " + std::to_string(questions) + " in " + GroupName(g);
    }

    std::vector<uint8_t> itemUsed(static_cast<size_t>(items), 0);
    for (int32_t i = 1; i <= categories; ++i) {
        const TCategory* category = group.categories.Get(i - 1);
        const auto name = [&] { return "category " + std::to_string(i) + " of " + GroupName(g); };
        if (!category) return name() + " is missing";
        const size_t children = std::min<size_t>(category->childCount, category->children.size());
        for (size_t k = 0; k < children; ++k) {
            const int32_t child = category->children[k];
            if (child < 1 || child > categories || child == i) {
                return name() + " names category " + std::to_string(child) + " as its child";
            }
        }
        for (const int16_t link :
             {category->parentIndex, category->prevIndex, category->nextIndex}) {
            if (link > categories || link == i) {
                return name() + " links to category " + std::to_string(link);
            }
        }
        if (category->itemCount > 0) {
            const int32_t first = category->firstItem;
            const int32_t last = first - 1 + category->itemCount;
            if (first < 1 || last > items) {
                return name() + " holds items " + std::to_string(first) + " to " +
                       std::to_string(last) + " of " + std::to_string(items);
            }
            for (int32_t k = first - 1; k < last; ++k) {
                if (itemUsed[static_cast<size_t>(k)]++) {
                    return "item " + std::to_string(k + 1) + " of " + GroupName(g) +
                           " lies in two categories";
                }
            }
        }
    }
    if (!ChainsEnd(group, categories, [](const TCategory& c) { return c.parentIndex; })) {
        return "the category parents of " + GroupName(g) + " form a cycle";
    }
    if (!ChainsEnd(group, categories, [](const TCategory& c) { return c.nextIndex; }) ||
        !ChainsEnd(group, categories, [](const TCategory& c) { return c.prevIndex; })) {
        return "the category sibling links of " + GroupName(g) + " form a cycle";
    }
    // Child lists: a depth-first walk that meets a category still on its path found a cycle.
    {
        std::vector<uint8_t> state(static_cast<size_t>(categories) + 1, 0); // 1 on path, 2 done
        std::vector<std::pair<int32_t, size_t>> stack;
        for (int32_t root = 1; root <= categories; ++root) {
            if (state[static_cast<size_t>(root)]) continue;
            stack.emplace_back(root, 0);
            state[static_cast<size_t>(root)] = 1;
            while (!stack.empty()) {
                auto& [at, next] = stack.back();
                const TCategory& category = *group.categories[at - 1];
                const size_t children =
                    std::min<size_t>(category.childCount, category.children.size());
                if (next == children) {
                    state[static_cast<size_t>(at)] = 2;
                    stack.pop_back();
                    continue;
                }
                const int32_t child = category.children[next++];
                if (state[static_cast<size_t>(child)] == 1) {
                    return "the category children of " + GroupName(g) + " form a cycle";
                }
                if (state[static_cast<size_t>(child)] == 0) {
                    state[static_cast<size_t>(child)] = 1;
                    stack.emplace_back(child, 0);
                }
            }
        }
    }

    std::vector<uint8_t> questionUsed(static_cast<size_t>(std::max(questions, 0)), 0);
    for (int32_t k = 0; k < items; ++k) {
        const TItem* item = group.items.Get(k);
        const auto name = [&] { return "item " + std::to_string(k + 1) + " of " + GroupName(g); };
        if (!item) return name() + " is missing";
        if (g != 0) {
            if (!IsRiskRecord(*item)) return name() + " has the wrong kind";
            continue;
        }
        if (!IsTemplateRecord(*item)) return name() + " has the wrong kind";
        const TTemplate* templ = static_cast<const TTemplate*>(item);
        if (templ->questionCount == 0) continue;
        const int64_t first = templ->firstQuestion;
        const int64_t last = first - 1 + templ->questionCount;
        if (first < 1 || last > questions) {
            return name() + " holds questions " + std::to_string(first) + " to " +
                   std::to_string(last) + " of " + std::to_string(questions);
        }
        for (int64_t q = first - 1; q < last; ++q) {
            if (questionUsed[static_cast<size_t>(q)]++) {
                return "question " + std::to_string(q + 1) + " belongs to two templates";
            }
        }
    }
    for (int32_t q = 0; q < questions; ++q) {
        if (!questionUsed[static_cast<size_t>(q)]) {
            return "question " + std::to_string(q + 1) + " belongs to no template";
        }
        if (!group.questions.Get(q)) return "question " + std::to_string(q + 1) + " is missing";
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Writing

// Appends little-endian fields to a string. Fields are stored straight into room made in
// large steps, because the largest element has some half a million of them and a bounds-checked
// append per field costs several times the scrambling of the same bytes.
class FieldWriter {
public:
    explicit FieldWriter(std::string& out) : out_(out), length_(out.size()) {}
    ~FieldWriter() { out_.resize(length_); }
    FieldWriter(const FieldWriter&) = delete;
    FieldWriter& operator=(const FieldWriter&) = delete;

    size_t position() const { return length_; }
    void u8(uint8_t v) { *Room(1) = static_cast<char>(v); }
    void u16(uint16_t v) { Store(v); }
    void u32(uint32_t v) { Store(v); }
    void i16(int16_t v) { Store(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { Store(static_cast<uint32_t>(v)); }
    void f32(float v) { Store(std::bit_cast<uint32_t>(v)); }
    void f64(double v) { Store(std::bit_cast<uint64_t>(v)); }
    void bytes(std::string_view v) {
        if (!v.empty()) std::memcpy(Room(v.size()), v.data(), v.size());
    }
    // A 32-bit byte count and the text (texts of 2 GiB and more are cut to what it counts).
    void lengthPrefixedString(std::string_view v) {
        if (v.size() > static_cast<size_t>(INT32_MAX)) v = v.substr(0, INT32_MAX);
        u32(static_cast<uint32_t>(v.size()));
        bytes(v);
    }
    void patchU32(size_t at, uint32_t v) {
        if constexpr (std::endian::native == std::endian::big) v = Swapped(v);
        std::memcpy(out_.data() + at, &v, sizeof v);
    }

private:
    template <class T> static T Swapped(T v) {
        auto* bytes = reinterpret_cast<unsigned char*>(&v);
        std::reverse(bytes, bytes + sizeof(T));
        return v;
    }
    template <class T> void Store(T v) {
        if constexpr (std::endian::native == std::endian::big) v = Swapped(v);
        std::memcpy(Room(sizeof v), &v, sizeof v);
    }
    char* Room(size_t n) {
        if (out_.size() - length_ < n) out_.resize(std::max(out_.size() * 2, length_ + n + 65536));
        char* at = out_.data() + length_;
        length_ += n;
        return at;
    }

    std::string& out_;
    size_t length_;
};

class BodyWriter {
public:
    BodyWriter(std::string& out, const TElement& element, TElementFileReport& report)
        : w_(out), e_(element), report_(report), extract_(element.fileType == kFileTypeExtract) {}

    void WriteAll(const std::string& keyVerifier, bool serverRecord, int32_t& personsWritten) {
        if (serverRecord) WriteServerInfo(*e_.svrInfo);
        WriteProperties(keyVerifier);
        for (int32_t i = 0; i < PendingCount(); ++i)
            WriteTransaction(e_.pending[static_cast<size_t>(i)]);
        for (int32_t i = 0; i < MilestoneCount(e_); ++i)
            WriteMilestone(e_.milestones[static_cast<size_t>(i)]);
        for (int32_t g = 0; g < kGroupCount; ++g) WriteGroupHeader(g);
        personsWritten = 0;
        const int32_t persons = std::clamp(e_.personnelCount, 0, kMaxPersonnel);
        for (int32_t i = 0; i < persons; ++i) {
            if (const TPersonnel* person = e_.personnel.Get(i)) {
                WritePerson(*person);
                ++personsWritten;
            }
        }
        for (int32_t g = 0; g < kGroupCount; ++g) WriteGroupData(g);
        if (e_.flags & kElementFlagClassified) WriteClassification(e_.secClassInfo);
        Bytes(e_.trailingBytes);
    }

    static int32_t MilestoneCount(const TElement& element) {
        return std::clamp(
            element.milestoneCount, 0,
            static_cast<int32_t>(std::min<size_t>(element.milestones.size(), kMaxMilestoneSlots)));
    }

private:
    int32_t PendingCount() const {
        return std::clamp(e_.pendingCount, 0, static_cast<int32_t>(e_.pending.size()));
    }

    size_t BeginRecord() {
        const size_t at = w_.position();
        w_.u32(0);
        return at;
    }
    void EndRecord(size_t at) { w_.patchU32(at, static_cast<uint32_t>(w_.position() - at - 4)); }
    void Str(std::string_view text) { w_.lengthPrefixedString(text); }
    void Bytes(const Abyte& bytes) {
        w_.bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    void History(const THistory& history, bool threeWords) {
        const auto count = static_cast<int16_t>(std::clamp<size_t>(
            static_cast<size_t>(std::max<int16_t>(history.count, 0)), 0, history.entries.size()));
        w_.i16(count);
        for (int16_t i = 0; i < count; ++i) {
            const THistoryEntry& entry = history.entries[static_cast<size_t>(i)];
            w_.u16(entry.date);
            w_.u16(entry.state);
            if (threeWords) w_.u16(entry.value);
        }
    }

    void WriteServerInfo(const TSvrInfo& info) {
        if (info.serverType != 'F' && info.serverType != 'T') {
            report_.messages.push_back(std::string("Invalid serverType!  [") + info.serverType +
                                       "]");
        }
        const size_t at = BeginRecord();
        w_.u8(static_cast<uint8_t>(info.serverType));
        Str(info.svrConnection);
        w_.i32(info.svrNumber);
        w_.u8(info.svrFlag1);
        w_.u8(info.svrFlag2);
        Str(info.serverUser);
        Str(info.svrText1);
        Str(info.svrText2);
        Str(info.serverFileName);
        Str(info.svrText3);
        for (int32_t value : info.svrSpare) w_.i32(value);
        Bytes(info.bytes);
        EndRecord(at);
    }

    void WriteProperties(const std::string& keyVerifier) {
        const bool server = IsServerElement(e_);
        const bool plain = e_.fileType == kFileTypeElement && !server;
        const size_t at = BeginRecord();
        if (!keyVerifier.empty()) Str(kSecurityMarker);
        Str(e_.notes);
        Str(keyVerifier);
        w_.u8(e_.expanded);
        Str(e_.udfNames);
        w_.u8(e_.udfActive);
        w_.i32(PendingCount());
        w_.i32(plain ? 0 : e_.serverFileId);
        w_.i32(server ? e_.lastServerTx : 0);
        w_.i32(plain ? 0 : e_.serverValue);
        for (const TUserVarDef& definition : e_.userVarDefs) {
            // The count written is the codes written: a count beyond the codes held would make
            // up options (and a damaged count millions of them).
            const int32_t options = std::clamp(definition.optionCount, 0,
                                               static_cast<int32_t>(definition.optionCodes.size()));
            Str(definition.name);
            w_.u8(definition.active ? 1 : 0);
            w_.i32(options);
            Str(definition.optionTexts);
            for (int32_t i = 0; i < options; ++i)
                w_.i32(definition.optionCodes[static_cast<size_t>(i)]);
        }
        w_.i32(e_.maxActionCount);
        Bytes(e_.propertyBytes);
        EndRecord(at);
    }

    void WriteTransaction(const TTransaction& tx) {
        const size_t at = BeginRecord();
        w_.u32(tx.sequence);
        w_.u8(static_cast<uint8_t>(tx.command));
        w_.u32(tx.secondId);
        w_.u32(tx.objectId);
        Str(tx.fieldCode);
        w_.f64(tx.timeStamp);
        Str(tx.userName);
        w_.u8(tx.oldValue.valueType);
        Str(tx.oldValue.AsText());
        w_.u8(tx.newValue.valueType);
        Str(tx.newValue.AsText());
        EndRecord(at);
    }

    void WriteMilestone(const TMilestone& milestone) {
        const size_t at = BeginRecord();
        Str(milestone.name);
        Str(milestone.caption);
        Str(milestone.text);
        w_.i32(milestone.date);
        w_.u32(milestone.objectId);
        Bytes(milestone.bytes);
        EndRecord(at);
    }

    bool ItemSelected(int32_t g, const TItem& item) const {
        if (!extract_) return true;
        return TestBit(e_.riskTypes[static_cast<size_t>(g)].filterBits[kExtractSelection],
                       item.position);
    }
    bool QuestionSelected(const TQuestion& question) const {
        if (!extract_) return true;
        return TestBit(e_.riskTypes[0].questionFilterBits[kExtractSelection], question.number);
    }

    void WriteGroupHeader(int32_t g) {
        const TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        w_.i32(group.weight);
        w_.u16(group.categoryCount);
        w_.u16(group.levelDepth);
        w_.u16(group.itemCount);
        w_.i32(g == 0 ? group.questionCount : 0);
        for (int32_t i = 0; i < group.categoryCount; ++i) {
            const TCategory& category = *group.categories[i];
            const uint16_t children = static_cast<uint16_t>(
                std::min<size_t>(category.childCount, category.children.size()));
            Str(category.name);
            w_.u16(category.weight);
            w_.u16(children);
            for (uint16_t k = 0; k < children; ++k) w_.u16(category.children[k]);
            w_.i16(category.parentIndex);
            w_.i16(category.prevIndex);
            w_.i16(category.nextIndex);
            w_.i16(category.depth);
            w_.u16(category.itemCount);
            w_.u16(category.firstItem);
            w_.u32(category.objectId);
        }
        for (int32_t k = 0; k < group.itemCount; ++k) {
            const TItem& item = *group.items[k];
            const bool selected = ItemSelected(g, item);
            if (g == 0) {
                const TTemplate* templ = static_cast<const TTemplate*>(&item);
                Str(selected ? std::string_view(item.name) : kPlaceholder);
                w_.u32(item.objectId);
                w_.u16(templ->questionCount);
                w_.i32(templ->firstQuestion);
                Str(templ->tempInfo);
                for (int32_t j = 0; j < templ->questionCount; ++j) {
                    const TQuestion& question = *TemplateQuestion(group, *templ, j);
                    const bool shown = QuestionSelected(question);
                    Str(shown ? std::string_view(question.futureForm) : kPlaceholder);
                    Str(shown ? std::string_view(question.currentForm) : kPlaceholder);
                    w_.u32(question.objectId);
                }
            } else {
                const TProdRisk& risk = static_cast<const TProdRisk&>(item);
                Str(selected ? std::string_view(risk.name) : kPlaceholder);
                Str(selected ? std::string_view(risk.desc) : kPlaceholder);
                w_.u32(risk.objectId);
            }
        }
    }

    void WritePerson(const TPersonnel& person) {
        const size_t at = BeginRecord();
        Str(person.name);
        Str(person.phone);
        Str(person.fax);
        Str(person.email);
        Str(person.address1);
        Str(person.address2);
        Str(person.address3);
        Str(person.othere);
        w_.u8(person.nameType);
        w_.u32(person.objectId);
        Str(person.notes);
        Str(person.userid);
        w_.u8(person.flags);
        Bytes(person.bytes);
        EndRecord(at);
    }

    void WriteGroupData(int32_t g) {
        const TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        size_t at = BeginRecord();
        w_.i32(group.reservedInt);
        w_.u8(group.expanded);
        for (int16_t value : group.maxLvlMed) w_.i16(value);
        for (int16_t value : group.maxLvlLow) w_.i16(value);
        w_.i32(group.itemNumberCounter);
        Bytes(group.bytes);
        EndRecord(at);
        for (int32_t i = 0; i < group.categoryCount; ++i) {
            const TCategory& category = *group.categories[i];
            at = BeginRecord();
            w_.u8(category.expanded);
            Bytes(category.bytes);
            EndRecord(at);
        }
        for (int32_t k = 0; k < group.itemCount; ++k) {
            const TItem& item = *group.items[k];
            const bool selected = ItemSelected(g, item);
            const TTemplate* templ = g == 0 ? static_cast<const TTemplate*>(&item) : nullptr;
            const TProdRisk* risk = g == 0 ? nullptr : static_cast<const TProdRisk*>(&item);
            if (selected) {
                WriteItemData(item, templ, risk);
            } else {
                at = BeginRecord();
                w_.i32(item.weight);
                w_.u8('*');
                EndRecord(at);
            }
            if (templ) {
                for (int32_t j = 0; j < templ->questionCount; ++j) {
                    WriteQuestionData(*TemplateQuestion(group, *templ, j));
                }
            } else if (selected) {
                WriteActions(risk->actions);
            }
        }
    }

    static uint16_t ActionCount(const TActionItemList& list) {
        uint16_t count = 0;
        const size_t limit = std::min<size_t>(list.count, list.items.size());
        for (size_t i = 0; i < limit; ++i) count += list.items[i] ? 1 : 0;
        return count;
    }

    void WriteItemData(const TItem& item, const TTemplate* templ, const TProdRisk* risk) {
        const size_t at = BeginRecord();
        w_.i32(item.weight);
        w_.u8(static_cast<uint8_t>(item.level));
        w_.u16(item.udf);
        w_.i16(item.probability);
        w_.u8(item.perfImpact);
        w_.u8(item.safeImpact);
        w_.u8(item.costImpact);
        w_.u8(item.schdImpact);
        w_.u8(item.affectsCost);
        w_.u8(item.affectsSchd);
        w_.u8(item.affectsPerf);
        w_.i32(item.lastUpdate);
        w_.i32(item.updateSpare);
        History(item.history, templ != nullptr);
        w_.u32(item.initialize);
        w_.u32(item.monitor);
        w_.u32(item.approve);
        w_.u32(item.perform);
        w_.i32(item.startDate);
        w_.i32(item.begActivityDate);
        w_.f32(item.beginActivityPct);
        w_.u8(item.beginActivityMS);
        w_.i32(item.endActivityDate);
        w_.f32(item.endActivityPct);
        w_.u8(item.endActivityMS);
        if (risk) w_.u16(ActionCount(risk->actions));
        Str(item.notes);
        if (risk) Str(risk->refFiles);
        w_.u8(item.oldPerfImpact);
        w_.u8(item.oldSafeImpact);
        w_.u8(item.oldCostImpact);
        w_.u8(item.oldSchdImpact);
        Str(item.admin.text);
        w_.i16(item.origProbability);
        w_.u8(item.origPerfImpact);
        w_.u8(item.origSafeImpact);
        w_.u8(item.origCostImpact);
        w_.u8(item.origSchdImpact);
        for (int32_t value : item.udv) w_.i32(value);
        w_.i32(item.riskidnum);
        w_.i32(item.classified);
        Bytes(item.bytes);
        EndRecord(at);
    }

    void WriteQuestionData(const TQuestion& q) {
        const uint16_t counted = q.answer == kAnswerNotApplicable ? 0 : q.maxWeight;
        const size_t at = BeginRecord();
        w_.i16(q.compliant);
        w_.u8(q.answer);
        w_.u16(counted);
        if (!QuestionSelected(q)) {
            EndRecord(at);
            return;
        }
        Str(q.reference);
        Str(q.refFile);
        Str(q.keywords);
        w_.u16(q.maxWeight);
        w_.u32(q.perform);
        Str(q.notes);
        w_.i32(q.lastUpdate);
        w_.i32(q.questionSpare);
        History(q.history, true);
        w_.u16(ActionCount(q.actions));
        w_.u8(q.partial);
        Str(q.admin.text);
        w_.u16(q.flags);
        w_.i32(q.classified);
        Bytes(q.bytes);
        EndRecord(at);
        WriteActions(q.actions);
    }

    void WriteActions(const TActionItemList& list) {
        const size_t limit = std::min<size_t>(list.count, list.items.size());
        for (size_t i = 0; i < limit; ++i) {
            const TActionItem* action = list.items[i].get();
            if (!action) continue;
            const size_t at = BeginRecord();
            Str(action->text);
            w_.i32(action->dueDate);
            w_.i32(action->completed);
            w_.i32(action->beginDate);
            w_.i32(action->started);
            w_.i16(action->actionSpare);
            w_.i16(action->probability);
            w_.u8(action->perfImpact);
            w_.u8(action->safeImpact);
            w_.u8(action->costImpact);
            w_.u8(action->schdImpact);
            w_.u32(action->objectId);
            Str(action->description);
            Bytes(action->bytes);
            EndRecord(at);
        }
    }

    void WriteClassification(const TSecClassInfo& info) {
        const uint16_t sources =
            static_cast<uint16_t>(std::min<size_t>(info.sourceCount, info.sources.size()));
        const int32_t definitions =
            std::clamp(info.definitionCount, 0, static_cast<int32_t>(info.definitionCodes.size()));
        const size_t at = BeginRecord();
        w_.u8(static_cast<uint8_t>(info.classType));
        w_.u8(info.reasons);
        Str(info.classifiedBy);
        Str(info.declassify);
        w_.u16(sources);
        for (uint16_t i = 0; i < sources; ++i) {
            Str(info.sources[i].name);
            Str(info.sources[i].declassify);
        }
        Str(info.markerTexts);
        Str(info.definitionTexts);
        w_.i32(definitions);
        for (int32_t i = 0; i < definitions; ++i)
            w_.i32(info.definitionCodes[static_cast<size_t>(i)]);
        EndRecord(at);
    }

    FieldWriter w_;
    const TElement& e_;
    TElementFileReport& report_;
    bool extract_;
};

// A short string of the header: a length byte and the characters, zero-padded to the field.
std::string ShortString(const uint8_t* field, size_t capacity) {
    const size_t length = std::min<size_t>(field[0], capacity);
    return std::string(reinterpret_cast<const char*>(field + 1), length);
}

void PutShortString(std::string& header, size_t offset, size_t capacity, std::string_view text) {
    const size_t length = std::min(text.size(), capacity);
    header[offset] = static_cast<char>(length);
    std::memcpy(header.data() + offset + 1, text.data(), length);
}

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(std::string& header, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<char>(value >> (8 * i));
}

bool WritesServerRecord(const TElement& element) {
    return element.openMode == kOpenModeServer && element.svrInfo != nullptr;
}

uint32_t ScrambleKeyFor(const TElement& element) {
    return element.securityKey.empty() ? element.fileKey : Crc32Register(element.securityKey);
}

// Size of the last body written: the next write reserves as much, so that saving a large
// element does not grow its buffer step by step each time.
size_t gBodySizeHint = 24576;

// Appends the body to `out` after `headerRoom` zero bytes (room for the clear header). `out` is
// untouched when the element is refused.
TElementFileReport EncodeBody(const TElement& element, std::string& out, size_t headerRoom,
                              int32_t& persons) {
    TElementFileReport report;
    report.error = CheckElementLinks(element);
    if (!report.error.empty()) {
        report.result = 1;
        return report;
    }
    std::string verifier;
    if (element.securityKey.size() > kSecurityKeyCapacity) {
        report.result = 1;
        report.error = "the security key is longer than " + std::to_string(kSecurityKeyCapacity) +
                       " characters";
        return report;
    }
    if (!element.securityKey.empty()) {
        verifier = SecurityKeyVerifierFor(element.securityKey);
        if (verifier.empty() || verifier.size() > kSecurityKeyCapacity) {
            report.result = 1;
            report.error = "the security key could not be stored";
            return report;
        }
    }
    try {
        out.clear();
        out.reserve(headerRoom + gBodySizeHint);
        out.append(headerRoom, '\0');
        {
            BodyWriter writer(out, element, report);
            writer.WriteAll(verifier, WritesServerRecord(element), persons);
        } // the writer cuts `out` to what it wrote
        gBodySizeHint = std::max(gBodySizeHint, out.size() - headerRoom);
    } catch (const std::exception& error) {
        // Only memory can run out here; the element stays as it was.
        out.clear();
        report.result = 1;
        report.error = error.what();
    }
    return report;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TElementFileReader

TElementFileReader::TElementFileReader(std::string fileBytes) : scrambled_(std::move(fileBytes)) {}

int32_t TElementFileReader::ReadHeader(TElement& element) {
    error_.clear();
    std::array<uint8_t, kHeaderImageSize> h{};
    std::memcpy(h.data(), scrambled_.data(), std::min<size_t>(scrambled_.size(), h.size()));
    element.kind = kKindElement;
    element.objectId = kElementObjectId;
    element.programID = ShortString(&h[kProgramIdOffset], kProgramIdCapacity);
    element.versionID = h[kVersionOffset];
    element.fileType = h[kFileTypeOffset];
    element.demo = ShortString(&h[kDemoOffset], kDemoMarkerCapacity);
    element.name = ShortString(&h[kNameOffset], kElementNameCapacity);
    element.UpdateCounter = static_cast<int32_t>(Le32(&h[kUpdateCounterOffset]));
    element.baselineCount = static_cast<int32_t>(Le32(&h[kBaselineCountOffset]));
    element.sourceId = static_cast<int32_t>(Le32(&h[kSourceIdOffset]));
    element.personnelCount = static_cast<int32_t>(Le32(&h[kPersonnelCountOffset]));
    element.milestoneCount = static_cast<int32_t>(Le32(&h[kMilestoneCountOffset]));
    element.fileKey = Le32(&h[kFileKeyOffset]);
    element.flags = static_cast<uint16_t>(h[kFlagsOffset] | h[kFlagsOffset + 1] << 8);
    element.reservedHeader = static_cast<int32_t>(Le32(&h[kReservedHeaderOffset]));
    element.lastServerTx = static_cast<int32_t>(Le32(&h[kLastServerTxOffset]));
    element.lastObjectId = Le32(&h[kLastObjectIdOffset]);
    element.headerLength = static_cast<int32_t>(Le32(&h[kHeaderLengthOffset]));

    if (element.programID == kPreviousElementProgramId) return kElementReadPreviousVersion;
    if (element.programID != kElementProgramId || element.versionID < kOldestElementFileVersion ||
        element.fileType < kFileTypeElement || element.fileType > kFileTypeMaster) {
        return kElementReadForeign;
    }
    if (scrambled_.size() < static_cast<size_t>(kHeaderImageSize) ||
        element.headerLength < kHeaderImageSize ||
        static_cast<size_t>(element.headerLength) > scrambled_.size()) {
        error_ = "The element file is damaged: its body would start at byte " +
                 std::to_string(element.headerLength) + " of a file of " +
                 std::to_string(scrambled_.size()) + " bytes";
        return kElementReadFailed;
    }
    headerLength_ = element.headerLength;
    secured_ = (element.flags & kElementFlagSecurityKey) != 0;
    serverInfo_ = (element.flags & kElementFlagServerInfo) != 0;
    haveClear_ = false;
    propertiesRead_ = false;
    return kElementReadOk;
}

void TElementFileReader::UseScrambleKey(TElement& element, uint32_t key) {
    element.scrambleKey = key;
    if (headerLength_ <= 0 || (haveClear_ && clearKey_ == key)) return;
    char* body = scrambled_.data() + headerLength_;
    const size_t length = scrambled_.size() - static_cast<size_t>(headerLength_);
    const auto position = static_cast<uint32_t>(headerLength_);
    // The keystream is its own inverse: undo the previous key, then apply the new one.
    if (haveClear_) ScrambleBytes(clearKey_, position, body, length);
    ScrambleBytes(key, position, body, length);
    clearKey_ = key;
    haveClear_ = true;
}

TPropertiesRead TElementFileReader::ReadPrelude(TElement& element) {
    messages_.clear();
    error_.clear();
    propertiesRead_ = false;
    if (!haveClear_) UseScrambleKey(element, element.fileKey);
    const std::string_view body = std::string_view(scrambled_).substr(headerLength_);
    BodyCursor c(body, static_cast<size_t>(headerLength_));

    std::unique_ptr<TSvrInfo> server;
    std::vector<std::string> serverMessages;
    std::optional<Record> record;
    try {
        if (serverInfo_) {
            server = std::make_unique<TSvrInfo>();
            Record r(c, "the server information record");
            server->serverType = r.Char();
            if (server->serverType != 'F' && server->serverType != 'T') {
                serverMessages.push_back(std::string("Invalid serverType!  [") +
                                         server->serverType + "]");
            }
            r.Str(server->svrConnection);
            server->svrNumber = r.I32();
            server->svrFlag1 = r.U8();
            server->svrFlag2 = r.U8();
            r.Str(server->serverUser);
            r.Str(server->svrText1);
            r.Str(server->svrText2);
            r.Str(server->serverFileName);
            r.Str(server->svrText3);
            for (int32_t& value : server->svrSpare) value = r.I32();
            server->bytes = r.Tail();
        }
        record.emplace(c, "the properties record");
        if (secured_) {
            const std::string marker = record->Str();
            if (marker != kSecurityMarker) return TPropertiesRead::WrongKey;
        }
    } catch (const TFileDamaged& damage) {
        // Under a wrong key the records are noise; only an unsecured file is damaged here.
        if (secured_) return TPropertiesRead::WrongKey;
        error_ = std::string("The element file is damaged: ") + damage.what();
        return TPropertiesRead::Failed;
    }

    if (server) {
        element.svrInfo = std::move(server);
        element.flags &= static_cast<uint16_t>(~kElementFlagServerInfo);
        element.openMode = kOpenModeServer;
        messages_ = std::move(serverMessages);
    }
    element.securityKey.clear();
    storedKey_.clear();
    Record& r = *record;
    try {
        r.Str(element.notes);
        std::string key = r.Str();
        // The key field of an unsecured file cannot have been confirmed by anyone: dropped.
        if (secured_) storedKey_ = std::move(key);
        element.expanded = r.U8();
        r.Str(element.udfNames);
        element.udfActive = r.U8();
        element.pendingCount = r.I32();
        element.serverFileId = r.I32();
        element.lastServerTx = r.I32();
        element.serverValue = r.I32();
        for (int32_t slot = 0; slot < kUserVarDefCount; ++slot) {
            TUserVarDef& definition = element.userVarDefs[static_cast<size_t>(slot)];
            definition = TUserVarDef{};
            r.Str(definition.name);
            if (definition.name.empty()) {
                definition.name = std::string("User Select (") + char('A' + slot) + ")";
            }
            definition.active = r.U8() != 0;
            const int32_t options = r.I32();
            r.Str(definition.optionTexts);
            c.CheckCount(options, 4, "selection option count");
            definition.optionCount = options;
            definition.optionCodes.resize(static_cast<size_t>(options));
            for (int32_t& code : definition.optionCodes) code = r.I32();
            if (definition.optionCount == 0) definition.active = false;
        }
        element.maxActionCount = r.I32();
        element.propertyBytes = r.Tail();
    } catch (const TFileDamaged&) {
        // A damaged properties record costs its texts, not the element: reading goes on from
        // where it stopped.
        element.notes.clear();
        element.securityKey.clear();
        storedKey_.clear();
        element.expanded = 0;
        element.propertyBytes.clear();
        // No selection may claim more options than it holds codes for.
        for (TUserVarDef& definition : element.userVarDefs) {
            definition.optionCount = static_cast<int32_t>(definition.optionCodes.size());
        }
    }
    element.flags &= static_cast<uint16_t>(~kElementFlagPropertiesRead);
    element.notesViewed = (element.flags & kElementFlagNotifyNotes) ? 0 : 1;
    NormalizeUdfNames(element.udfNames);
    if (element.maxActionCount == 0) element.maxActionCount = kDefaultMaxActionCount;
    bodyPosition_ = c.pos;
    propertiesRead_ = true;
    return TPropertiesRead::Applied;
}

TPropertiesRead TElementFileReader::ReadProperties(TElement& element) {
    return ReadPrelude(element);
}

bool TElementFileReader::TryKey(TElement& element, std::string_view candidate) {
    if (candidate.size() > kSecurityKeyCapacity)
        candidate = candidate.substr(0, kSecurityKeyCapacity);
    if (candidate.empty()) return false;
    UseScrambleKey(element, Crc32Register(candidate));
    if (ReadPrelude(element) != TPropertiesRead::Applied) {
        propertiesRead_ = false;
        return false;
    }
    const bool right = SecurityKeyMatches(storedKey_, candidate);
    if (right) {
        element.securityKey.assign(candidate);
        element.keyBuffer.fill('\0');
        std::memcpy(element.keyBuffer.data(), candidate.data(), candidate.size());
        RememberSecurityKeyVerifier(candidate, storedKey_);
    } else {
        propertiesRead_ = false;
    }
    std::fill(storedKey_.begin(), storedKey_.end(), '\0');
    storedKey_.clear();
    return right;
}

int32_t TElementFileReader::ReadBody(TElement& element) {
    error_.clear();
    if (!propertiesRead_) {
        error_ = "The element file's properties have not been read";
        return kElementReadFailed;
    }
    const std::string_view body = std::string_view(scrambled_).substr(headerLength_);
    BodyCursor c(body, static_cast<size_t>(headerLength_));
    c.pos = bodyPosition_;
    try {
        BodyParser parser(c, element, element.versionID);
        parser.ReadRest();
    } catch (const TFileDamaged& damage) {
        error_ = std::string("The element file is damaged: ") + damage.what();
        return kElementReadFailed;
    } catch (const std::bad_alloc&) {
        error_ = "Not enough memory to read the element file";
        return kElementReadFailed;
    } catch (const std::exception& error) {
        error_ = std::string("The element file could not be read: ") + error.what();
        return kElementReadFailed;
    }
    return kElementReadOk;
}

// ---------------------------------------------------------------------------------------------
// One-call reading

TElementFileReport ReadElementImage(TElement& element, std::string fileBytes,
                                    std::string_view securityKey) {
    TElementFileReport report;
    TElementFileReader reader(std::move(fileBytes));
    auto finish = [&](int32_t result, std::string error) {
        report.result = result;
        report.error = std::move(error);
        report.messages = reader.Messages();
        if (result != kElementReadOk && result != kElementReadPreviousVersion) {
            InitElement(element);
        }
        return report;
    };

    const int32_t header = reader.ReadHeader(element);
    if (header != kElementReadOk) {
        return finish(header, header == kElementReadForeign
                                  ? "This is not an element file of this program"
                                  : reader.LastError());
    }
    reader.UseScrambleKey(element, element.fileKey);
    const TPropertiesRead properties = reader.ReadProperties(element);
    if (properties == TPropertiesRead::Failed)
        return finish(kElementReadFailed, reader.LastError());
    if (reader.Secured()) {
        if (securityKey.empty()) {
            return finish(kElementReadFailed, "The element is secured and no key was given");
        }
        if (!reader.TryKey(element, securityKey)) {
            return finish(kElementReadWrongKey, "Security key is not valid!");
        }
    }
    if (reader.ReadBody(element) != kElementReadOk) {
        return finish(kElementReadFailed, reader.LastError());
    }
    return finish(kElementReadOk, {});
}

// ---------------------------------------------------------------------------------------------
// Writing

void PrepareElementForWrite(TElement& element) {
    element.programID = std::string(kElementProgramId);
    element.versionID = kElementFileVersion;
    element.headerLength = kHeaderLength;
    if (element.demo.starts_with("<D>")) {
        int32_t year = 0;
        int32_t month = 0;
        int32_t day = 0;
        DecodeJulian(TodayJulian(), year, month, day);
        char date[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", static_cast<int>(year % 10000),
                      static_cast<int>(month), static_cast<int>(day));
        element.demo = std::string("<D> ") + date;
    } else {
        element.demo.clear();
    }
    element.name = TrimText(element.name);
    element.UpdateCounter = static_cast<int32_t>(static_cast<uint32_t>(element.UpdateCounter) + 1u);

    uint32_t key = 0;
    for (int i = 0; i < 4; ++i) key = key << 8 | platform::randomBelow(256);
    if (key == 0) key = static_cast<uint32_t>(TicksSinceMidnight());
    if (key == 0) key = static_cast<uint32_t>(TodayJulian());
    element.fileKey = key;

    if (element.securityKey.empty()) {
        element.flags &= static_cast<uint16_t>(~kElementFlagSecurityKey);
    } else {
        element.flags |= kElementFlagSecurityKey;
    }
    element.scrambleKey = ScrambleKeyFor(element);
}

TElementFileReport EncodeElementBody(const TElement& element, std::string& body) {
    int32_t persons = 0;
    return EncodeBody(element, body, 0, persons);
}

TElementFileReport EncodeElementFile(const TElement& element, std::string& image) {
    int32_t persons = 0;
    TElementFileReport report = EncodeBody(element, image, kHeaderLength, persons);
    if (report.result != 0) return report;

    uint16_t flags = element.flags;
    flags &= static_cast<uint16_t>(~(kElementFlagSecurityKey | kElementFlagServerInfo));
    if (!element.securityKey.empty()) flags |= kElementFlagSecurityKey;
    if (WritesServerRecord(element)) flags |= kElementFlagServerInfo;

    // The header goes into the zeroed room in front of the body.
    std::string& header = image;
    PutShortString(header, kProgramIdOffset, kProgramIdCapacity, kElementProgramId);
    header[kVersionOffset] = static_cast<char>(kElementFileVersion);
    header[kFileTypeOffset] = static_cast<char>(element.fileType);
    PutShortString(header, kDemoOffset, kDemoMarkerCapacity, element.demo);
    PutShortString(header, kNameOffset, kElementNameCapacity, element.name);
    PutLe32(header, kUpdateCounterOffset, static_cast<uint32_t>(element.UpdateCounter));
    PutLe32(header, kBaselineCountOffset, static_cast<uint32_t>(element.baselineCount));
    PutLe32(header, kSourceIdOffset, static_cast<uint32_t>(element.sourceId));
    PutLe32(header, kPersonnelCountOffset, static_cast<uint32_t>(persons));
    PutLe32(header, kMilestoneCountOffset,
            static_cast<uint32_t>(BodyWriter::MilestoneCount(element)));
    PutLe32(header, kFileKeyOffset, element.fileKey);
    header[kFlagsOffset] = static_cast<char>(flags & 0xFF);
    header[kFlagsOffset + 1] = static_cast<char>(flags >> 8);
    PutLe32(header, kReservedHeaderOffset, static_cast<uint32_t>(element.reservedHeader));
    PutLe32(header, kLastServerTxOffset, static_cast<uint32_t>(element.lastServerTx));
    PutLe32(header, kLastObjectIdOffset, element.lastObjectId);
    PutLe32(header, kHeaderLengthOffset, static_cast<uint32_t>(kHeaderLength));

    ScrambleBytes(ScrambleKeyFor(element), static_cast<uint32_t>(kHeaderLength),
                  image.data() + kHeaderLength, image.size() - kHeaderLength);
    return report;
}

std::string CheckElementLinks(const TElement& element) {
    if (element.personnelCount < 0 || element.personnelCount > kMaxPersonnel) {
        return "a personnel count of " + std::to_string(element.personnelCount);
    }
    for (int32_t g = 0; g < kGroupCount; ++g) {
        std::string problem =
            BodyParser::CheckGroupLinks(element.riskTypes[static_cast<size_t>(g)], g);
        if (!problem.empty()) return problem;
    }
    return {};
}

} // namespace korva
