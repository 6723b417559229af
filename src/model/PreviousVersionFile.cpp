/*
 * Converts an element file of the previous format into the current element structure.
 * ConvertV3Element loads the whole file into memory, PreviousFile cuts out and unscrambles byte
 * ranges, Record decodes fields from them, ChainReader follows texts spread over linked blocks,
 * and Converter::run builds the element from the results. The order in run matters: the key must
 * be known before anything past the header is read, and persons must have identities before
 * references to them can be replaced. A record outside the file aborts the conversion, while a
 * damaged text chain is reported once and the rest is still converted.
 */
#include "model/PreviousVersionFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "model/DueDates.h"
#include "model/ElementFileFormat.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/PreviousVersionFormat.h"
#include "model/RiskLevels.h"
#include "model/Scramble.h"
#include "model/ScrambledAccess.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

namespace korva {

namespace pf = previous_file;

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

constexpr int32_t kMaxKeyAttempts = 3;
// Limits the milestones.txt of the program folder; the milestone text inside an element file is
// bounded by the file itself.
constexpr size_t kMaxMilestoneFileSize = 1 << 20;
const char* const kChainError = "There is an error in this element file.";
const char* const kKeyInvalid = "Security key is not valid!";
const char* const kKeyTooManyAttempts = "Too many attempts!";
const char* const kConvertedMessage =
    "File converted from older (KORVA v3) format!\r\rIf you save this file, it will be saved "
    "in KORVA v4 format.\r\rNOTE: KORVA v4 DOES NOT HAVE ANY ABILITY TO CONVERT\rINFORMATION "
    "BACK TO THE OLDER KORVA V3 FORMAT!";

// A record outside the file: the conversion fails.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A copy of one record, unscrambled, with little-endian field access.
class Record {
public:
    explicit Record(std::string bytes) : bytes_(std::move(bytes)) {}

    // A read past the end gives 0 instead of failing. The wider reads are built on this one, so
    // fields missing from a short record come out as zero and its strings as empty. The
    // placeholder records of questions depend on that.
    uint8_t u8(size_t at) const { return at < bytes_.size() ? uint8_t(bytes_[at]) : 0; }
    // Low byte first: the bytes $34 $12 give $1234.
    uint16_t u16(size_t at) const { return uint16_t(u8(at) | u8(at + 1) << 8); }
    int16_t i16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
    // A short string of `capacity` characters.
    std::string str(size_t at, size_t capacity) const {
        // The first byte is the length. It is cut to the field's capacity and then to the bytes
        // present, so a length byte of 200 in a field of 40 gives at most 40 characters.
        const size_t length = std::min<size_t>(u8(at), capacity);
        if (at + 1 >= bytes_.size()) return {};
        return bytes_.substr(at + 1, std::min(length, bytes_.size() - at - 1));
    }
    float real48(size_t at) const {
        uint8_t raw[6] = {};
        for (size_t i = 0; i < 6; ++i) raw[i] = u8(at + i);
        return real48ToFloat(raw);
    }

private:
    std::string bytes_;
};

// The whole file in memory, read through the scramble key.
class PreviousFile {
public:
    explicit PreviousFile(std::string image) : image_(std::move(image)) {}

    int64_t size() const { return static_cast<int64_t>(image_.size()); }
    // The image stays scrambled in memory and each read applies the key set at that moment.
    // confirmKey can therefore try several keys on the same data, and the last one set is used for
    // the records that follow.
    void setKey(uint32_t key) { key_ = key; }

    // `count` bytes at `position`, unscrambled from the header's end on; a range outside the
    // file is damage.
    std::string bytes(int64_t position, size_t count) const {
        // Compares the count with the space left instead of adding it to the position, so a large
        // value cannot overflow. An empty range right at the end of the file is allowed.
        if (position < 0 || position > size() || static_cast<int64_t>(count) > size() - position) {
            throw Damaged("record outside the file");
        }
        std::string out = image_.substr(static_cast<size_t>(position), count);
        const int64_t clearEnd = pf::kHeaderLength;
        if (position + static_cast<int64_t>(count) > clearEnd) {
            // A range that begins 10 bytes before the end of the header keeps those 10 bytes as
            // they are. The rest is unscrambled, starting from the file position of its own first
            // byte.
            const size_t skip = position < clearEnd ? static_cast<size_t>(clearEnd - position) : 0;
            ScrambleBytes(key_, static_cast<uint32_t>(position + static_cast<int64_t>(skip)),
                          out.data() + skip, out.size() - skip);
        }
        return out;
    }
    Record record(int64_t position, size_t count) const { return Record(bytes(position, count)); }

private:
    std::string image_;
    uint32_t key_ = 0;
};

// Reads one text chain front to back. A block outside the file, a block met twice or a block
// size of 0 ends the chain as damaged.
class ChainReader {
public:
    ChainReader(const PreviousFile& file, int32_t start, int32_t blockSize)
        : file_(file), next_(start), blockSize_(blockSize) {}

    // Up to `count` further bytes of the chain; fewer when it ends or is damaged.
    std::string read(size_t count) {
        std::string out;
        // The offset into the current block is kept between calls, so the next text starts at the
        // byte after the previous one, even in the middle of a block. This is why callers have to
        // read the texts of a chain in their stored order.
        while (out.size() < count && !damaged_) {
            if (offset_ >= block_.size() && !loadNext()) break;
            const size_t take = std::min(count - out.size(), block_.size() - offset_);
            out.append(block_, offset_, take);
            offset_ += take;
        }
        return out;
    }
    // Reads exactly `count` bytes, or marks the chain damaged.
    bool readExact(size_t count, std::string& out) {
        out = read(count);
        if (out.size() == count) return true;
        // A chain that ends normally but too early counts as damaged here, whereas read just
        // returns fewer bytes.
        damaged_ = true;
        return false;
    }
    bool damaged() const { return damaged_; }

private:
    // A block is blockSize_ bytes of text followed by the four-byte position of the next block. A
    // position of 0 or less is the regular end of the chain.
    bool loadNext() {
        if (next_ <= 0) return false;
        // The visited set breaks cycles: a chain from 500 to 900 and back to 500 stops when 500
        // comes up again.
        if (blockSize_ <= 0 || !visited_.insert(next_).second) {
            damaged_ = true;
            return false;
        }
        try {
            const Record block =
                file_.record(next_, static_cast<size_t>(blockSize_) + sizeof(int32_t));
            block_ = file_.bytes(next_, static_cast<size_t>(blockSize_));
            next_ = block.i32(static_cast<size_t>(blockSize_));
        } catch (const Damaged&) {
            damaged_ = true;
            return false;
        }
        offset_ = 0;
        return true;
    }

    // Held by reference, so the file must outlive the reader and keep its key while the chain is
    // read.
    const PreviousFile& file_;
    int32_t next_;
    int32_t blockSize_;
    std::string block_;
    size_t offset_ = 0;
    bool damaged_ = false;
    std::unordered_set<int32_t> visited_;
};

// Question j's presence bit: a set of the question numbers, number n in byte n / 8 under the
// mask 1 << (n % 8). Numbers past the 56 the bits hold count as present.
bool questionPresent(const std::array<uint8_t, previous_file::kPresenceBytes>& bits, int32_t j) {
    if (j >= static_cast<int32_t>(bits.size() * 8)) return true;
    // Callers count questions from 1, so the lowest bit of the first byte goes unused. Question 10
    // is tested in byte 1 under mask 4.
    return (bits[static_cast<size_t>(j / 8)] >> (j % 8)) & 1;
}

int32_t lastUpdateDate(int32_t date) {
    static const int32_t first1991 = EncodeJulian(1991, 1, 1);
    // Dates before 1 January 1991 become 0; later ones pass unchanged.
    return date < first1991 ? 0 : date;
}

uint8_t halvedImpact(uint8_t value) {
    // Halves and rounds up, so 1 and 2 become 1, 5 becomes 3 and 0 stays 0. The sum is formed as
    // an int and cannot wrap at 255.
    return static_cast<uint8_t>((value + 1) / 2);
}

// A person number (1-based position) as that person's identity; 0 and unknown numbers give 0.
uint32_t personIdOf(const TElement& element, uint32_t number) {
    // Meaningful only after the persons are loaded and RebuildObjectRefs has given them
    // identities.
    if (number == 0 || number > static_cast<uint32_t>(element.personnelCount)) return 0;
    const TPersonnel* person = element.personnel.Get(static_cast<int32_t>(number) - 1);
    return person ? person->objectId : 0;
}

// Serves one conversion: the fields below collect what the passes over the file hand to one
// another, and run calls those passes in the order they need. Both references must stay valid
// until run returns.
class Converter {
public:
    Converter(TElement& element, PreviousFile& file) : e_(element), file_(file) {}

    int32_t run();

private:
    bool confirmKey(const Record& header);
    void readCategories(const Record& header);
    void readTemplates(const Record& header);
    void readQuestions(TTemplate& item, const Record& record, int32_t& runningEnd);
    void readQuestionChain(TQuestion& question, int32_t chain, uint16_t notesLength,
                           uint8_t actionCount);
    void readPersonnel(const Record& header);
    void readNotesAndMilestones(const Record& header);
    void chainDamaged();

    TElement& e_;
    PreviousFile& file_;
    uint8_t version_ = 0;
    // The oldest version uses this constant; for later ones run takes the size from the header.
    int32_t blockSize_ = pf::kVersion4BlockSize;
    // File position of the next text chain for questions whose record names no chain of its own.
    // readTemplates sets it and readQuestions moves it on.
    int32_t runningChain_ = 0;
    bool chainErrorShown_ = false;
    // Per template, the values the question pass needs.
    struct TemplateChain {
        int32_t chain = 0;
        uint16_t infoLength = 0;
        uint16_t notesLength = 0;
        int32_t firstQuestion = 0;
        std::array<uint8_t, pf::kPresenceBytes> presence{};
    };
    // Filled by the first pass of readTemplates and indexed by the template's position, so its
    // order has to match the group's items.
    std::vector<TemplateChain> templates_;
};

void Converter::chainDamaged() {
    // One report per file: a damaged file tends to damage many chains.
    if (chainErrorShown_) return;
    chainErrorShown_ = true;
    platform::ui().messageBox(MessageKind::Error, kChainError, "", buttons::OK);
}

bool Converter::confirmKey(const Record& header) {
    // In a secured file this header field holds the position of the key block, not the scramble
    // key itself.
    const uint32_t keyPosition = header.u32(pf::kKeyOffset);
    std::string candidate = lastSecurityKey();
    const auto storedKey = [&](const std::string& key) {
        // A key proves itself: the block is unscrambled with the register computed from the
        // candidate and must then read as that same candidate. The call leaves the candidate's
        // register set in file_, so after a match the remaining records are read with the accepted
        // key.
        file_.setKey(crc32Register(key));
        return file_.record(keyPosition, pf::kKeyBlockSize).str(0, kSecurityKeyCapacity);
    };
    // The key remembered from earlier is tried first, so a file with the same key opens without a
    // prompt. An empty candidate is not accepted, even if the block reads as empty.
    for (int32_t attempt = 0; storedKey(candidate) != candidate || candidate.empty();) {
        std::string typed;
        const std::string caption = "Security Key Needed [" + e_.name + "]";
        const bool entered = SecurityKeyPromptHook
                                 ? SecurityKeyPromptHook(caption, "Enter key:", typed)
                                 : platform::ui().passwordBox(caption, "Enter key:", typed);
        if (!entered) return false;
        // The stored key is read with this capacity, so a longer entry could not match unless it
        // is cut.
        if (typed.size() > kSecurityKeyCapacity) typed.resize(kSecurityKeyCapacity);
        candidate = typed;
        if (!candidate.empty() && storedKey(candidate) == candidate) break;
        ++attempt;
        const int answer =
            platform::ui().messageBox(MessageKind::Warning, kKeyInvalid, "", buttons::OKCancel);
        // The third wrong key shows both messages and then gives up, whatever was chosen in the
        // first box. Before that, a choice other than OK stops the loop.
        if (attempt >= kMaxKeyAttempts) {
            platform::ui().messageBox(MessageKind::Warning, kKeyTooManyAttempts, "",
                                      buttons::Cancel);
            return false;
        }
        if (answer != platform::idOk) return false;
    }
    setLastSecurityKey(candidate);
    e_.securityKey = candidate;
    // Cleared first, so that a short key is not followed by characters of a longer earlier one.
    e_.keyBuffer.fill('\0');
    std::copy_n(candidate.begin(), std::min(candidate.size(), kSecurityKeyCapacity),
                e_.keyBuffer.begin());
    return true;
}

void Converter::readCategories(const Record& header) {
    TRiskType& group = e_.riskTypes[0];
    const int32_t count = header.u16(pf::kCategoryCountOffset);
    if (count > kMaxCategories) throw Damaged("too many categories");
    const int32_t table = header.i32(pf::kCategoryTableOffset);
    // The table is a list of four-byte file positions, one per category; the records themselves
    // can lie elsewhere in the file. Templates and persons are stored in the same way.
    const Record positions = file_.record(table, static_cast<size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i) {
        const Record r = file_.record(positions.i32(static_cast<size_t>(i) * 4), pf::kCategorySize);
        auto category = std::make_unique<TCategory>();
        InitCategory(*category);
        category->name =
            platform::trimmed(r.str(pf::kCategoryNameOffset, pf::kCategoryNameCapacity));
        const int32_t number = r.u8(pf::kCategoryNumberOffset);
        category->idnum = number;
        // The links come from the stored number and not from the slot: number 2 of three
        // categories points back to 1 and on to 3. The first and last slots get -1 at the open
        // end.
        category->prevIndex = static_cast<int16_t>(i == 0 ? -1 : number - 1);
        category->nextIndex = static_cast<int16_t>(i == count - 1 ? -1 : number + 1);
        category->parentIndex = -1;
        category->childCount = 0;
        const uint8_t weight = r.u8(pf::kCategoryWeightOffset);
        // Weights outside 1 to 100 are replaced by 10.
        category->weight = weight >= 1 && weight <= 100 ? weight : 10;
        category->itemCount = r.u16(pf::kCategoryItemCountOffset);
        // A provisional value: run computes it anew from the item counts.
        category->firstItem = r.u16(pf::kCategoryFirstItemOffset);
        category->owner = &e_;
        group.categories[i] = std::move(category);
    }
    group.categoryCount = static_cast<uint16_t>(count);
}

// Works in passes: first the fixed fields of the templates, then their texts, then the position
// where unnamed question chains start, and last the questions. The question pass needs the running
// chain position, which is known only once the last template has been read.
void Converter::readTemplates(const Record& header) {
    TRiskType& group = e_.riskTypes[0];
    const int32_t count = header.u16(pf::kTemplateCountOffset);
    if (count > kMaxItems) throw Damaged("too many templates");
    const int32_t table = header.i32(pf::kTemplateTableOffset);
    const Record positions = file_.record(table, static_cast<size_t>(count) * 4);
    const size_t size = pf::TemplateSize(version_);
    std::vector<Record> records;
    int64_t questions = 0;
    for (int32_t k = 0; k < count; ++k) {
        records.push_back(file_.record(positions.i32(static_cast<size_t>(k) * 4), size));
        const Record& r = records.back();
        auto item = std::make_unique<TTemplate>();
        InitTemplate(*item);
        item->name = r.str(pf::kTemplateNameOffset, pf::kTemplateNameCapacity);
        std::replace(item->name.edit().begin(), item->name.edit().end(), '~', ' ');
        // Holds a person's 1-based position for now, as do monitor and approve below. run replaces
        // the three by identities once the persons are loaded.
        item->initialize = r.u16(pf::kTemplateInitializeOffset);
        const uint8_t weight = r.u8(pf::kTemplateWeightOffset);
        item->weight = weight; // a byte never leaves 0 .. 1000
        item->monitor = r.u16(pf::kTemplateMonitorOffset);
        item->approve = r.u16(pf::kTemplateApproveOffset);
        item->level = static_cast<char>(r.u8(pf::kTemplateLevelOffset));
        item->lastUpdate = lastUpdateDate(r.i32(pf::kTemplateLastUpdateOffset));
        item->begActivityDate = r.i32(pf::kTemplateBegActivityOffset);
        item->startDate = r.i32(pf::kTemplateStartDateOffset);
        item->beginActivityPct = r.real48(pf::kTemplateBeginPctOffset);
        item->beginActivityMS = r.u8(pf::kTemplateBeginMsOffset);
        item->costImpact = halvedImpact(r.u8(pf::kTemplateCostOffset));
        item->schdImpact = halvedImpact(r.u8(pf::kTemplateSchdOffset));
        item->perfImpact = halvedImpact(r.u8(pf::kTemplatePerfOffset));
        item->affectsCost = r.u8(pf::kTemplateAffectsOffset);
        item->affectsSchd = r.u8(pf::kTemplateAffectsOffset + 1);
        item->affectsPerf = r.u8(pf::kTemplateAffectsOffset + 2);
        item->safeImpact = 0;
        item->probability = 0;
        item->udf = 0;
        item->questionCount = r.u16(pf::kTemplateQuestionCountOffset);
        // Used by readQuestions as the index into templates_.
        item->position = static_cast<uint16_t>(k);
        item->owner = &e_;
        // Every template stands in the element's scope and draws its item number, as it does
        // when the element is read back from its own file: the filters and the rows test it
        // against that scope, and the grid shows the number.
        if (item->name != element_file::kPlaceholder) {
            SetBit(group.filterBits[fmExtractScope], k);
            AssignItemNumber(e_, 0, item->riskidnum);
        }
        // Summed in 64 bits and checked after the loop, before a question is stored, so that
        // damaged counts cannot run past the question limit.
        questions += item->questionCount;
        TemplateChain chain;
        chain.chain = r.i32(pf::kTemplateChainOffset);
        chain.infoLength = r.u16(pf::kTemplateInfoLengthOffset);
        chain.notesLength = r.u16(pf::kTemplateNotesLengthOffset);
        chain.firstQuestion = r.i32(pf::kTemplateFirstQuestionOffset);
        // Earlier versions have no presence bits. Their array stays zero, and readQuestions does
        // not consult it for them.
        if (version_ >= 7) {
            for (size_t b = 0; b < pf::kPresenceBytes; ++b) {
                chain.presence[b] = r.u8(pf::kTemplatePresenceOffset + b);
            }
        }
        templates_.push_back(chain);
        group.items[k] = std::move(item);
    }
    if (questions > kMaxQuestions) throw Damaged("too many questions");
    group.itemCount = static_cast<uint16_t>(count);
    group.questionCount = static_cast<int32_t>(questions);

    // Texts of the templates.
    for (int32_t k = 0; k < count; ++k) {
        TTemplate* item = asTemplate(group.items.Get(k));
        const TemplateChain& chain = templates_[static_cast<size_t>(k)];
        if (chain.chain <= 0 || chain.infoLength + chain.notesLength == 0) continue;
        ChainReader reader(file_, chain.chain, blockSize_);
        // Both texts share one chain, with the information first and the notes directly behind it.
        item->tempInfo = reader.read(chain.infoLength);
        item->notes = reader.read(chain.notesLength);
        // The lengths are compared too, because a chain that simply ends too soon is not marked as
        // damaged by read. Whatever text was read is kept.
        if (reader.damaged() || item->tempInfo.size() + item->notes.size() <
                                    size_t(chain.infoLength) + chain.notesLength) {
            chainDamaged();
        }
    }

    // The running chain position starts where the last template's questions end.
    if (count > 0) {
        const TemplateChain& last = templates_.back();
        const TTemplate* item = asTemplate(group.items.Get(count - 1));
        // A last template whose questions start at 5000, with 3 questions of 100 bytes, would give
        // 5300. The full record size is used for each question.
        runningChain_ = last.firstQuestion +
                        static_cast<int32_t>(item->questionCount * pf::QuestionSize(version_));
    }

    int32_t number = 0;
    for (int32_t k = 0; k < count; ++k) {
        TTemplate* item = asTemplate(group.items.Get(k));
        // `number` runs from 0 across the whole group while firstQuestion counts from 1. After a
        // template with 4 questions, the next one that has questions starts at 5. readQuestions
        // advances `number`, so this line has to come before it.
        if (item->questionCount > 0) item->firstQuestion = number + 1;
        readQuestions(*item, records[static_cast<size_t>(k)], number);
        if (item->questionCount > 0) {
            item->questions = group.questions.Data() + (item->firstQuestion - 1);
        }
    }
}

// Creates the questions of one template and advances `number` by one for each. A question is
// stored as a full record, as a short placeholder or not at all, and `position` moves on by the
// size actually stored; a wrong step would misread the questions after it.
void Converter::readQuestions(TTemplate& item, const Record&, int32_t& number) {
    TRiskType& group = e_.riskTypes[0];
    const TemplateChain& chain = templates_[static_cast<size_t>(item.position)];
    const size_t fullSize = pf::QuestionSize(version_);
    int64_t position = chain.firstQuestion;
    for (int32_t j = 1; j <= item.questionCount; ++j) {
        auto question = std::make_unique<TQuestion>();
        InitQuestion(*question);
        question->number = static_cast<uint16_t>(number);
        question->position = j;
        // From version 7 on, a template of level '*' has no question records. Its questions are
        // still created, with the values InitQuestion gives them, so that the counts agree.
        const bool stored = item.level != '*' || version_ < 7;
        const bool present = version_ < 7 || questionPresent(chain.presence, j);
        std::optional<Record> r;
        if (stored && present) {
            r = file_.record(position, fullSize);
            position += static_cast<int64_t>(fullSize);
        } else if (stored) {
            // Compliance, answer and maximum weight only, at their places in a full record.
            std::string bytes(pf::kQuestionCompliantOffset, '\0');
            // The zeros in front shift the short record to the offsets of a full one, so the same
            // reads serve both forms. The two form texts then have a length byte of 0 and come out
            // empty.
            bytes += file_.bytes(position, pf::kQuestionPlaceholderSize);
            r = Record(std::move(bytes));
            position += static_cast<int64_t>(pf::kQuestionPlaceholderSize);
        }
        uint16_t notesLength = 0;
        uint8_t actionCount = 0;
        int32_t chainStart = 0;
        if (r) {
            question->futureForm = r->str(pf::kQuestionFutureOffset, pf::kShortStringCapacity);
            question->currentForm = r->str(pf::kQuestionCurrentOffset, pf::kShortStringCapacity);
            question->compliant = r->i16(pf::kQuestionCompliantOffset);
            question->answer = r->u8(pf::kQuestionAnswerOffset);
            int16_t maxWeight = r->i16(pf::kQuestionMaxWeightOffset);
            const int16_t secondWeight = r->i16(pf::kQuestionSecondWeightOffset);
            // The second weight stands in for a missing first one, and a result outside 0 to 1000
            // becomes 10. The pair 0 and 25 gives 25, while 1500 gives 10.
            if (maxWeight == 0) maxWeight = secondWeight;
            question->maxWeight =
                maxWeight >= 0 && maxWeight <= 1000 ? static_cast<uint16_t>(maxWeight) : 10;
            question->baseWeight = static_cast<uint16_t>(secondWeight);
            // Up to version 5 a question that is not applicable keeps its base weight in the
            // compliance field. A stored 20 there becomes base weight 20 and compliance 0.
            if (version_ <= 5 && question->answer == kAnswerNotApplicable) {
                question->baseWeight = static_cast<uint16_t>(question->compliant);
                question->compliant = 0;
            }
            // A placeholder carries none of the fields below. Their variables keep the zeros set
            // above, so no chain is read for it.
            if (present && stored) {
                question->refFile = r->str(pf::kQuestionRefFileOffset, pf::kShortStringCapacity);
                std::string keywords[3];
                for (size_t f = 0; f < 3; ++f) {
                    keywords[f] =
                        r->str(pf::kQuestionKeywordOffsets[f], pf::kQuestionKeywordCapacities[f]);
                }
                question->keywords = joinKeywords(keywords[0], keywords[1], keywords[2]);
                notesLength = r->u16(pf::kQuestionNotesLengthOffset);
                actionCount = r->u8(pf::kQuestionActionCountOffset);
                chainStart = r->i32(pf::kQuestionChainOffset);
                if (version_ >= 5) question->perform = r->u16(pf::kQuestionPerformOffset);
                question->lastUpdate =
                    lastUpdateDate(r->i32(pf::questionLastUpdateOffset(version_)));
            }
        }
        if (!question->currentForm.empty()) {
            // Questions without a current form stay outside the extract scope.
            SetBit(group.questionFilterBits[fmExtractScope], question->number);
        }
        if (notesLength > 0 || actionCount > 0) {
            // A chain start of 0 combined with notes or actions means the chain lies at the
            // running position. The next such question is looked for one fixed step further on, so
            // the questions must be visited in file order.
            if (chainStart == 0) {
                chainStart = runningChain_;
                runningChain_ += pf::kRunningChainStep;
            }
            readQuestionChain(*question, chainStart, notesLength, actionCount);
        }
        // Has to follow the chain, which delivers the actions. The overdue check relies on the
        // next due date and index found here.
        FindNextDueAction(question->actions);
        group.questions[number] = std::move(question);
        ++number;
    }
}

// The chain holds the text first, then the fixed records of the actions, then their descriptions
// one after another. The description lengths stand in the action records, so these are read
// completely before the first description.
void Converter::readQuestionChain(TQuestion& question, int32_t chain, uint16_t notesLength,
                                  uint8_t actionCount) {
    ChainReader reader(file_, chain, blockSize_);
    std::string text;
    bool complete = reader.readExact(notesLength, text);
    // The part before the first separator is the reference and the part after it the notes.
    // Without a separator the whole text is the reference.
    if (const size_t split = text.find(pf::kReferenceSeparator); split != std::string::npos) {
        question.reference = text.substr(0, split);
        question.notes = text.substr(split + pf::kReferenceSeparator.size());
    } else {
        question.reference = text;
    }
    const size_t actionSize = pf::ActionSize(version_);
    std::vector<uint16_t> descLengths;
    // Reading stops at the first incomplete record; the actions completed before it are kept.
    for (uint8_t a = 0; a < actionCount && complete; ++a) {
        std::string bytes;
        if (!reader.readExact(actionSize, bytes)) {
            complete = false;
            break;
        }
        const Record r(std::move(bytes));
        auto action = std::make_unique<TActionItem>();
        InitActionItem(*action);
        action->text = r.str(pf::kActionTextOffset, pf::kActionTextCapacity);
        action->dueDate = r.i32(pf::kActionDueOffset);
        action->completed = r.i32(pf::kActionCompletedOffset);
        // Records before version 5 carry no description length. Reading 0 bytes succeeds and gives
        // an empty description.
        descLengths.push_back(version_ >= 5 ? r.u16(pf::kActionDescLengthOffset) : 0);
        appendActionItem(question.actions, action);
    }
    for (size_t a = 0; a < descLengths.size() && complete; ++a) {
        std::string description;
        complete = reader.readExact(descLengths[a], description);
        // Length number a belongs to action number a, which holds as long as the question's action
        // list is empty on entry.
        question.actions.items[a]->description = std::move(description);
    }
    if (!complete) chainDamaged();

    // An only action "none" without a due date stands for no action at all.
    if (question.actions.count == 1 && question.actions.items[0]->text == "none" &&
        question.actions.items[0]->dueDate == 0) {
        question.actions.items.clear();
        question.actions.count = 0;
    }
}

void Converter::readPersonnel(const Record& header) {
    const int32_t count = header.u16(pf::kPersonnelCountOffset);
    if (count > kMaxPersonnel) throw Damaged("too many persons");
    const int32_t table = header.i32(pf::kPersonnelTableOffset);
    const Record positions = file_.record(table, static_cast<size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i) {
        const Record r = file_.record(positions.i32(static_cast<size_t>(i) * 4), pf::kPersonSize);
        auto person = std::make_unique<TPersonnel>();
        InitPersonnel(*person);
        const auto text = [&](const pf::PersonField& f) { return r.str(f.offset, f.capacity); };
        person->name = text(pf::kPersonName);
        person->phone = text(pf::kPersonPhone);
        person->fax = text(pf::kPersonFax);
        person->email = text(pf::kPersonEmail);
        person->address1 = text(pf::kPersonAddress1);
        person->address2 = text(pf::kPersonAddress2);
        person->address3 = text(pf::kPersonAddress3);
        person->othere = text(pf::kPersonOther);
        person->nameType = r.u8(pf::kPersonNameTypeOffset);
        // The slot order must be kept: person number 1 in a template or question means slot 0
        // here.
        e_.personnel[i] = std::move(person);
    }
    e_.personnelCount = count;
}

void Converter::readNotesAndMilestones(const Record& header) {
    const uint16_t notesLength = header.u16(pf::kNotesLengthOffset);
    e_.notes.clear();
    e_.notesViewed = 1;
    if (notesLength > 0) {
        e_.notes = file_.bytes(header.i32(pf::kNotesPositionOffset), notesLength);
        // The notes count as unread only if there are some and the file asks for a notice;
        // otherwise the flag stays at 1.
        e_.notesViewed = (header.u8(pf::kFlagsOffset) & pf::kFlagNotifyNotes) ? 0 : 1;
    }

    allocateMilestoneSlots(e_);
    const int32_t textPosition = header.i32(pf::kMilestoneTextOffset);
    std::string text;
    if (textPosition != 0) {
        // The text is preceded by its length in four bytes. A length of 0 or less gives an empty
        // text.
        const int32_t length = file_.record(textPosition, 4).i32(0);
        if (length > 0) text = file_.bytes(int64_t(textPosition) + 4, static_cast<size_t>(length));
    } else if (const std::string path = platform::findProgramFile("milestones.txt");
               !path.empty()) {
        if (!platform::fileSystem().readFile(platform::NativePath(path), kMaxMilestoneFileSize,
                                             text)) {
            text.clear();
        }
    }
    // Called even with an empty text, because it also clears the milestone slots.
    readMilestoneText(e_, text);
    if (textPosition == 0) {
        for (size_t i = 0; i < 4; ++i) {
            // Files without a milestone text keep four dates in the header. They are copied after
            // readMilestoneText, which would otherwise clear them, and replace dates found in
            // milestones.txt.
            e_.milestones[i].date = header.i32(pf::kMilestoneDatesOffset + 4 * i);
        }
        // The four dates need four slots in use, even when the text named fewer milestones or
        // none.
        e_.milestoneCount = std::max(e_.milestoneCount, 4);
    }
}

// The file type is checked before the element is touched, so a foreign file is turned away with
// the element's fields unchanged. After that point the element is filled step by step, and a
// failure leaves it partly converted.
int32_t Converter::run() {
    const Record header = file_.record(0, pf::kHeaderLength);
    version_ = header.u8(pf::kVersionOffset);
    if (header.str(pf::kProgramIdOffset, kProgramIdCapacity) != pf::kProgramId ||
        version_ < pf::kOldestVersion || version_ > pf::kNewestVersion ||
        header.u8(pf::kFileTypeOffset) != pf::kFileType) {
        return kLoadForeign;
    }
    e_.headerLength = pf::kHeaderLength;
    e_.name = header.str(pf::kNameOffset, pf::kNameCapacity);
    e_.programID = std::string(pf::kProgramId);
    e_.fileType = kFileTypeElement;
    e_.sourceId = 0;
    e_.milestoneCount = 4;
    e_.fileKey = header.u32(pf::kKeyOffset);
    // Only the key and notes flags mean the same in both generations; other bits would claim
    // records the converted element does not have.
    e_.flags = header.u8(pf::kFlagsOffset) & (kElementFlagSecurityKey | kElementFlagNotifyNotes);
    // The previous header has no such counters; the current one would read other fields there.
    e_.UpdateCounter = 0;
    e_.baselineCount = 0;
    e_.lastServerTx = 0;
    e_.lastObjectId = 0;
    e_.reservedHeader = 0;
    // The header's key serves files without a security key; confirmKey replaces it for the others.
    file_.setKey(e_.fileKey);
    if (version_ > pf::kOldestVersion) blockSize_ = header.u16(pf::kBlockSizeOffset);

    if (header.u8(pf::kFlagsOffset) & pf::kFlagSecured) {
        if (!confirmKey(header)) return kLoadFailed;
    }

    // Run-time state as a fresh read leaves it, and the three groups.
    e_.riskTypeRefs = {&e_.riskTypes[0], &e_.riskTypes[1], &e_.riskTypes[2]};
    e_.rowCount = 0;
    e_.firstRow = 0;
    e_.expanded = 0;
    e_.levelCounts = {};
    e_.provisionalId = 0;
    e_.overdueChecked = 1;
    ResetReadCache();
    static constexpr int32_t weights[kGroupCount] = {10, 3, 1};
    for (size_t g = 0; g < kGroupCount; ++g) {
        InitRiskType(e_.riskTypes[g]);
        e_.riskTypes[g].kind = kGroupKinds[g];
        e_.riskTypes[g].weight = weights[g];
    }
    e_.riskTypes[0].levelDepth = 1;

    readCategories(header);
    readTemplates(header);

    // Categories take the templates in order, as many as each one's item count.
    TRiskType& group = e_.riskTypes[0];
    int32_t next = 0;
    for (int32_t i = 0; i < group.categoryCount; ++i) {
        TCategory* category = group.categories.Get(i);
        // The first items follow from the counts. Categories with 3 and 2 templates get 1 and 4,
        // and templates 4 and 5 become numbers 1 and 2 of the second category.
        category->firstItem = static_cast<uint16_t>(next + 1);
        for (int32_t k = 1; k <= category->itemCount && next < group.itemCount; ++k, ++next) {
            TItem* item = group.items.Get(next);
            item->catIndex = i + 1;
            item->catRef = static_cast<int16_t>(i + 1);
            item->idnum = k;
        }
    }

    readPersonnel(header);
    readNotesAndMilestones(header);
    // Gives identities to the records that have none. It comes after the persons and milestones,
    // so that they are included, and before the replacement below, which reads the identities.
    RebuildObjectRefs(e_);

    for (int32_t k = 0; k < group.itemCount; ++k) {
        TTemplate* item = asTemplate(group.items.Get(k));
        // A stored 2 becomes the identity of the second person, and 0 stays 0. Running this twice
        // would be wrong, since an identity would then be taken for a position.
        item->initialize = personIdOf(e_, item->initialize);
        item->monitor = personIdOf(e_, item->monitor);
        item->approve = personIdOf(e_, item->approve);
    }
    for (int32_t q = 0; q < group.questionCount; ++q) {
        if (TQuestion* question = group.questions.Get(q)) {
            question->perform = personIdOf(e_, question->perform);
        }
    }
    for (int32_t i = 0; i < group.categoryCount; ++i) {
        SumCategoryWeights(group, *group.categories.Get(i));
    }
    SetDefaultLevelThresholds(e_);

    if (e_.udfNames.empty()) {
        e_.udfNames = "UDF (A)\r\nUDF (B)\r\nUDF (C)\r\nUDF (D)\r\nUDF (E)\r\nUDF (F)\r\nUDF "
                      "(G)\r\nUDF (H)";
        e_.udfActive = 0xFC;
    }
    // Comes after the steps above, some of which can mark the element as modified, so that the
    // conversion by itself does not count as a change.
    e_.modified = 0;
    platform::ui().messageBox(MessageKind::Information, kConvertedMessage, "", buttons::OK);
    return kLoadOk;
}

// The position of the first "<number>:" in `text` that is not the end of a longer number
// ("2:" is not found in "12:"); npos when there is none.
size_t findMilestoneStart(std::string_view text, int32_t number) {
    const std::string key = std::to_string(number) + ":";
    // After a match inside a longer number the search goes on one character later, so "12:" does
    // not hide a "2:" further on.
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        if (at == 0 || text[at - 1] < '0' || text[at - 1] > '9') return at;
    }
    return std::string_view::npos;
}

// The text up to `delimiter`, removed with it; the whole rest when it is missing.
std::string takeUntil(std::string_view& text, std::string_view delimiter) {
    const size_t end = text.find(delimiter);
    // Copied before the prefix is removed. With a missing delimiter `end` is npos, and both lines
    // then take the whole rest.
    const std::string piece(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + delimiter.size());
    return piece;
}

} // namespace

// Byte 0 is the exponent with a bias of 129, and an exponent of 0 means the number 0. Bytes 1 to 5
// hold the mantissa with the low byte first, and the top bit of byte 5 is the sign. The leading 1
// is not stored. $82 0 0 0 0 $40 is 1.5 times 2, which gives 3.0; with $C0 as the last byte it is
// -3.0.
float real48ToFloat(const uint8_t bytes[6]) {
    const int exponent = bytes[0];
    if (exponent == 0) return 0.0f;
    uint64_t mantissa = 0;
    for (int i = 5; i >= 1; --i) mantissa = (mantissa << 8) | bytes[i];
    const bool negative = (mantissa >> 39) & 1;
    mantissa &= (uint64_t(1) << 39) - 1;
    const double value =
        std::ldexp(1.0 + std::ldexp(static_cast<double>(mantissa), -39), exponent - 129);
    return static_cast<float>(negative ? -value : value);
}

std::string joinKeywords(std::string_view first, std::string_view second, std::string_view third) {
    const auto special = [](std::string_view s) {
        return s.find_first_of(" \",") != std::string_view::npos;
    };
    // One separator is chosen for the whole list. If a keyword contains a space, a quote or a
    // comma, the list is joined with commas, so "cost" and "test plan" give "cost, test plan".
    // Plain words are joined with spaces.
    const std::string_view separator =
        special(first) || special(second) || special(third) ? ", " : " ";
    std::string out(first);
    for (std::string_view more : {second, third}) {
        if (more.empty()) continue;
        out.append(separator);
        out.append(more);
    }
    if (out.size() > 128) out.resize(128);
    return out;
}

// Looks for the milestone numbers in ascending order and consumes the text as it goes, so sections
// have to appear in that order to be found. The slots are cleared on the way, including those
// without a section.
void readMilestoneText(TElement& element, std::string_view text) {
    allocateMilestoneSlots(element);
    int32_t highest = -1;
    for (int32_t i = 0; i < kMilestoneSlots; ++i) {
        TMilestone& milestone = element.milestones[static_cast<size_t>(i)];
        milestone.name.clear();
        milestone.caption.clear();
        milestone.text.clear();
        milestone.date = 0;
        const size_t start = findMilestoneStart(text, i);
        // A missing number consumes nothing, so higher numbers can still be found in the same
        // text.
        if (start == std::string_view::npos) continue;
        highest = i;
        // The number, its colon and the line break after them.
        const size_t skip = start + std::to_string(i).size() + 3;
        // "12:" and its line break are 5 characters: two digits, plus three for the colon and the
        // two line-break characters. The minimum covers a text that ends inside the break.
        text.remove_prefix(std::min(skip, text.size()));
        milestone.name = takeUntil(text, "\r\n");
        milestone.caption = takeUntil(text, "\r\n");
        // Drops what stands between the caption line and the opening mark. The milestone's text
        // can then span several lines up to the closing mark.
        takeUntil(text, ">>");
        milestone.text = takeUntil(text, "<<\r\n");
        const std::string date = takeUntil(text, "\r\n");
        // A negative conversion result is stored as 0, the value of a milestone without a date.
        if (!date.empty()) milestone.date = std::max(0, TextToJulian(date));
    }
    // Counts up to the highest number found, gaps included: sections 0, 1 and 4 give 5, and a text
    // without sections gives 0.
    element.milestoneCount = highest + 1;
}

int32_t ConvertV3Element(TElement& element, TElementStream& stream) {
    try {
        const int64_t size = stream.Size();
        // A file too short for a header counts as foreign, one above the size limit as a failed
        // load.
        if (size < pf::kHeaderLength || size > kMaxElementFileSize) {
            element.dataFile.Close();
            return size < pf::kHeaderLength ? kLoadForeign : kLoadFailed;
        }
        std::string image(static_cast<size_t>(size), '\0');
        if (stream.ReadAt(0, image.data(), image.size()) != image.size()) {
            element.dataFile.Close();
            return kLoadFailed;
        }
        PreviousFile file(std::move(image));
        Converter converter(element, file);
        const int32_t result = converter.run();
        // The data file is closed on each way out of this function, success included; the
        // conversion works from the copy in memory.
        element.dataFile.Close();
        return result;
    } catch (...) {
        // Turns a damaged record, or an exception such as a lack of memory, into a failed load, so
        // nothing is thrown at the caller.
        element.dataFile.Close();
        return kLoadFailed;
    }
}

void installPreviousVersionConverter() {
    // Has to run before the first file of the previous format is opened through the hook.
    ConvertV3ElementHook = [](TElement& element, TElementStream& stream) {
        return ConvertV3Element(element, stream);
    };
}

} // namespace korva
