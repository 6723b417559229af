#pragma once
// The records of an open element: the element itself, its three item groups, categories,
// templates, product risks, problems, questions, action items, persons, milestones and the
// smaller set-up records, with their limits, kind tags, flag masks and initialisers.
//
// Records are plain structs read and written field by field by the file formats. Their
// numbers come first and their texts and vectors after them: recomputation, filters and rows
// read the numbers of many records in a row, and touch fewer cache lines that way. Texts are
// byte strings in the element's code page (Windows-1252); the records' texts point into the
// file they were read from until they are changed (model/KeptText.h). Fixed-capacity texts keep
// their capacity as a named constant; the setters and readers enforce it. Every record keeps the
// bytes a later program version appended to it (`bytes`), so a read and a write carry them
// unchanged.
//
// Blocks of records (categories, items, questions, persons) are fixed-capacity arrays of
// owning pointers; the counts beside them say how many slots are in use. Writing past a
// block's capacity is impossible: the checked accessors throw and the append helpers refuse.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/KeptText.h"
#include "model/RecordArena.h"
#include "model/RecordVector.h"
#include "model/Transaction.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

namespace korva {

// ---------------------------------------------------------------------------------------------
// Limits

constexpr int32_t kGroupCount = 3;                // process risks, product risks, problems
constexpr int32_t kMaxCategories = 256;           // per group
constexpr int32_t kMaxItems = 2048;               // per group
constexpr int32_t kMaxQuestions = 8192;           // per element (process-risk group)
constexpr int32_t kMaxPersonnel = 2048;           // per element
constexpr int32_t kMilestoneSlots = 32;           // slots allocated when an element is created
constexpr int32_t kMaxMilestoneSlots = 256;       // milestone indexes are bytes in the item records
constexpr int32_t kUserVarDefCount = 8;           // user-defined selection definitions
constexpr int32_t kUdfCount = 6;                  // user-defined field captions
constexpr int32_t kEditLockSlots = 8;             // edit-lock slots of a server element
constexpr int32_t kMaxOpenElements = 128;         // the list of open elements
constexpr int32_t kMaxActionItems = 65535;        // an action list counts its items in a word
constexpr int32_t kLevelCountSlots = 6;           // per-level counts, order T, N, X, H, M, L
constexpr int32_t kFilterModeCount = 4;           // filter result slots per group
constexpr int32_t kFilterBitSetBytes = 1024;      // one filter bit set
constexpr int32_t kElementHeaderSize = 153;       // the element's header image
constexpr int32_t kElementFileHeaderLength = 217; // clear header of the element file
constexpr int32_t kDefaultMaxActionCount = 100;
constexpr uint32_t kElementObjectId = 100; // the element's own object identity

// Capacities of fixed-capacity texts, in bytes.
constexpr size_t kProgramIdCapacity = 30;
constexpr size_t kDemoMarkerCapacity = 12;
constexpr size_t kElementNameCapacity = 64;
constexpr size_t kSecurityKeyCapacity = 128;
constexpr size_t kKeyBufferSize = kSecurityKeyCapacity + 1; // zero-terminated key copy

// ---------------------------------------------------------------------------------------------
// Kind tags: the first field of every record.

constexpr char kKindElement = 'E';
constexpr char kKindCategory = 'C';
constexpr char kKindTemplate = 'T';
constexpr char kKindProdRisk = 'R';
constexpr char kKindProblem = 'P';
constexpr char kKindQuestion = 'Q';
constexpr char kKindAction = 'A';
constexpr char kKindPerson = 'U';
constexpr char kKindMilestone = 'M';
constexpr char kKindAny = '*'; // object look-up: any kind
constexpr std::array<char, kGroupCount> kGroupKinds = {'a', 'b', 'c'};

// Element flags (`TElement::flags`; masks of the low byte, bit 0 = $80).
constexpr uint16_t kElementFlagOneTime = 0x80; // one-time assessment
constexpr uint16_t kElementFlagUnused = 0x40;
constexpr uint16_t kElementFlagClassified = 0x20;     // classification block in the file
constexpr uint16_t kElementFlagServerInfo = 0x10;     // server information record in the file
constexpr uint16_t kElementFlagKindMismatch = 0x08;   // a look-up met an identity of another kind
constexpr uint16_t kElementFlagNotifyNotes = 0x04;    // notes not viewed yet
constexpr uint16_t kElementFlagSecurityKey = 0x02;    // a security key is set
constexpr uint16_t kElementFlagPropertiesRead = 0x01; // cleared whenever the properties are read

// File types (`TElement::fileType`).
constexpr uint8_t kFileTypeElement = 2; // .K4e
constexpr uint8_t kFileTypeExtract = 3; // .K4x
constexpr uint8_t kFileTypeMaster = 4;  // .K4m

// Open modes (`TElement::openMode`).
constexpr uint8_t kOpenModeReadOnly = 0;
constexpr uint8_t kOpenModeWritable = 1;
constexpr uint8_t kOpenModeServer = 2;

// Item flags (`TItem::flags`).
constexpr uint16_t kItemFlagChangedByProgram = 1; // grid shows "!"
constexpr uint16_t kItemFlagCorrected = 2;        // grid shows "!!"

// Question flags (`TQuestion::flags`).
constexpr uint16_t kQuestionFlagInvertYesNo = 0x80;

// Person flags (`TPersonnel::flags`).
constexpr uint8_t kPersonFlagAdministrator = 0x80;

// Category display flags (`TCategory::displayFlags`).
constexpr uint8_t kCategoryHasRow = 0x80;
constexpr uint8_t kCategoryLastShownChild = 0x40;
constexpr uint8_t kCategoryNoShownItems = 0x20;

// Answers of a question.
constexpr uint8_t kAnswerYes = 0;
constexpr uint8_t kAnswerNo = 1;
constexpr uint8_t kAnswerPartial = 2;
constexpr uint8_t kAnswerUnknown = 3;
constexpr uint8_t kAnswerNotApplicable = 4;

// Server types (`TSvrInfo::serverType`).
constexpr char kServerTypeNone = '?';
constexpr char kServerTypeKept = 'T';

// ---------------------------------------------------------------------------------------------
// Small shared types

using Abyte = std::vector<uint8_t>; // byte block kept in the file
// The bytes a later program version appended to a record, kept with the record's storage
// (model/RecordVector.h); the same bytes as an Abyte.
using RecordBytes = RecordVector<uint8_t>;
// The same bytes whichever storage holds them.
inline bool operator==(const RecordBytes& record, const Abyte& bytes) noexcept {
    return std::equal(record.begin(), record.end(), bytes.begin(), bytes.end());
}
using FilterBitSet = std::array<uint8_t, kFilterBitSetBytes>; // bit n = item/question n
using LevelCounts = std::array<int32_t, kLevelCountSlots>;    // T, N, X, H, M, L

// Common start of every record that can be found through the object index: the kind tag
// and the object identity.
struct TModelRecord {
    char kind = 0;
    uint32_t objectId = 0;

    TModelRecord() = default;
    explicit TModelRecord(char kindTag) : kind(kindTag) {}
    TModelRecord(const TModelRecord&) = default;
    TModelRecord(TModelRecord&&) = default;
    TModelRecord& operator=(const TModelRecord&) = default;
    TModelRecord& operator=(TModelRecord&&) = default;
    virtual ~TModelRecord() = default;

    // Records come from the arena of the element being read, else from the heap; `delete`
    // finds which (model/RecordArena.h).
    static void* operator new(std::size_t size) { return record_storage::Allocate(size); }
    static void operator delete(void* record, std::size_t size) noexcept {
        record_storage::Release(record, size);
    }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
};

// A fixed-capacity block of owning record pointers ("allocated at full size"). Slots beyond
// the block's use count are empty or hold records kept for reuse. The storage never moves
// while the block lives, so pointers into it (a template's `questions`) stay valid.
template <class T, int32_t Capacity> class RecordBlock {
public:
    static constexpr int32_t kCapacity = Capacity;

    RecordBlock() : slots_(Capacity) {}
    RecordBlock(RecordBlock&&) noexcept = default;
    RecordBlock& operator=(RecordBlock&& other) noexcept {
        RecordReleaseBatch batch;
        slots_ = std::move(other.slots_);
        return *this;
    }
    // The records go in one batch: their arena is settled once per run, not once per record.
    ~RecordBlock() {
        RecordReleaseBatch batch;
        slots_.clear();
    }

    // Checked slot access: an index outside 0 .. capacity - 1 throws std::out_of_range.
    std::unique_ptr<T>& operator[](int32_t index) { return slots_.at(checkedIndex(index)); }
    const std::unique_ptr<T>& operator[](int32_t index) const {
        return slots_.at(checkedIndex(index));
    }

    // The record in a slot, or nullptr for an empty slot or an index outside the block.
    T* Get(int32_t index) const noexcept {
        if (index < 0 || static_cast<size_t>(index) >= slots_.size()) return nullptr;
        return slots_[static_cast<size_t>(index)].get();
    }

    // Start of the slot array (for pointers into the block).
    std::unique_ptr<T>* Data() noexcept { return slots_.data(); }
    const std::unique_ptr<T>* Data() const noexcept { return slots_.data(); }

    // Releases every record; the slots stay.
    void Clear() {
        RecordReleaseBatch batch;
        for (auto& slot : slots_) slot.reset();
        if (slots_.size() != static_cast<size_t>(Capacity)) slots_.resize(Capacity);
    }

private:
    static size_t checkedIndex(int32_t index) {
        if (index < 0 || index >= Capacity) throw std::out_of_range("record block index");
        return static_cast<size_t>(index);
    }
    std::vector<std::unique_ptr<T>> slots_;
};

struct TElement;

// Administrator message attached to an item or a question.
struct TAdminMessage {
    TText text;
    uint32_t read = 0; // low byte 1 when the administrator has read the message
};

// One status-history entry: three words (date - $250000, packed state, value).
struct THistoryEntry {
    uint16_t date = 0;
    uint16_t state = 0;
    uint16_t value = 0;
};

// A record's status history, kept with the record's storage (model/RecordVector.h).
using HistoryEntries = RecordVector<THistoryEntry>;

struct THistory {
    int16_t count = 0;
    HistoryEntries entries; // may be longer than count
};

// ---------------------------------------------------------------------------------------------
// Action items

struct TActionItem : TModelRecord {
    TActionItem() : TModelRecord(kKindAction) {}

    int32_t dueDate = 0;
    int32_t completed = 0;
    int32_t beginDate = 0;
    int32_t started = 0;
    int16_t actionSpare = 0;
    int16_t probability = 0; // likelihood expected after the action
    uint8_t perfImpact = 0;  // impacts expected after the action
    uint8_t safeImpact = 0;
    uint8_t costImpact = 0;
    uint8_t schdImpact = 0;
    uint8_t actionFlags = 0;
    TText text;
    TText description;
    RecordBytes bytes;
};

// Kept with the storage of the record the list belongs to (model/RecordVector.h).
using APActionItem = RecordVector<std::unique_ptr<TActionItem>>;

// The action list of a product risk, problem or question. `items` may hold more records
// than `count`.
struct TActionItemList {
    uint16_t count = 0;
    int32_t nextDueDate = 0;   // due date of the next open action, 0 none
    int32_t nextDueIndex = -1; // index of that action, -1 none
    APActionItem items;
};

// ---------------------------------------------------------------------------------------------
// Categories and items

// 1-based indexes of a category's children, kept with the category's storage.
using CategoryChildren = RecordVector<uint16_t>;

struct TCategory : TModelRecord {
    TCategory() : TModelRecord(kKindCategory) {}

    int32_t idnum = 0;    // 1-based position among its siblings
    uint16_t weight = 10; // 1 .. 100
    uint16_t childCount = 0;
    int16_t parentIndex = -1; // 1-based, -1 for a top-level category
    int16_t prevIndex = -1;
    int16_t nextIndex = -1;
    int16_t depth = 0;
    uint8_t displayFlags = 0; // kCategory... masks, written by the row builder
    uint16_t itemCount = 0;
    uint16_t firstItem = 0; // 1-based index of its first item in the group's item block
    uint16_t totalWeight = 0;
    int32_t passingCount = 0;
    uint8_t expanded = 0;
    TElement* owner = nullptr;
    std::array<LevelCounts, 3> counts{}; // subtree totals, own passing items, row counts
    CategoryChildren children;           // 1-based indexes of the child categories
    TText name;
    RecordBytes bytes;
};

// The fields templates, product risks and problems share, in the same order.
struct TItem : TModelRecord {
    TItem() = default;
    explicit TItem(char kindTag) : TModelRecord(kindTag) {}

    int32_t catIndex = 0; // 1-based index of the item's category
    int32_t idnum = 0;    // 1-based position inside its category
    int32_t weight = 0;   // weight 0 or less gives level N
    uint16_t udf = 0;     // user-defined fields A .. H (udfBit, model/UserFlags.h)
    int16_t probability = 0;
    uint8_t perfImpact = 0;
    uint8_t safeImpact = 0;
    uint8_t costImpact = 0;
    uint8_t schdImpact = 0;
    int16_t origProbability = 0;
    uint8_t origPerfImpact = 0;
    uint8_t origSafeImpact = 0;
    uint8_t origCostImpact = 0;
    uint8_t origSchdImpact = 0;
    uint8_t oldPerfImpact = 0;
    uint8_t oldSafeImpact = 0;
    uint8_t oldCostImpact = 0;
    uint8_t oldSchdImpact = 0;
    uint8_t affectsCost = 0;
    uint8_t affectsSchd = 0;
    uint8_t affectsPerf = 0;
    char level = 0;     // H, M, L, T, N, X, or '*' for an extract placeholder
    uint16_t flags = 0; // kItemFlag... masks; further bits belong to the editors
    int32_t lastUpdate = 0;
    int32_t updateSpare = 0;
    uint32_t initialize = 0; // person identities, 0 none
    uint32_t monitor = 0;
    uint32_t approve = 0;
    uint32_t perform = 0;
    int32_t startDate = 0;
    int32_t begActivityDate = 0;
    float beginActivityPct = 0.0f;
    int32_t endActivityDate = 0;
    float endActivityPct = 0.0f;
    uint16_t position = 0; // 0-based index in the group's item block; its filter bit
    int16_t catRef = -1;   // 1-based category index again
    char trendSign = 0;
    char earlierLevel = 0;
    uint8_t beginActivityMS = 0;
    uint8_t endActivityMS = 0;
    int32_t riskidnum = 0;
    int32_t classified = 0;
    TElement* owner = nullptr;
    TText name; // "*" for an item hidden from an extract
    THistory history;
    TText notes;
    TAdminMessage admin;
    std::array<int32_t, kUserVarDefCount> udv{}; // option code chosen per selection
    RecordBytes bytes;
};

struct TQuestion;

struct TTemplate : TItem {
    TTemplate() : TItem(kKindTemplate) {}

    int32_t weightTotal = 0;   // sum of maxWeight of the questions not answered N/A
    int32_t scoreTotal = 0;    // sum of their compliant scores
    int32_t firstQuestion = 0; // 1-based index in the group's question block, 0 none
    uint16_t questionCount = 0;
    TText tempInfo;
    // Into the group's question block at the template's first question; nullptr when it has
    // none. `firstQuestion` is the authoritative link (see TemplateQuestion).
    std::unique_ptr<TQuestion>* questions = nullptr;
};

struct TProdRisk : TItem {
    TProdRisk() : TItem(kKindProdRisk) {}

    TActionItemList actions;
    TText desc;
    TText refFiles; // referenced files and web addresses, one per line

protected:
    explicit TProdRisk(char kindTag) : TItem(kindTag) {}
};

// Problems share the product-risk layout.
struct TProblem : TProdRisk {
    TProblem() : TProdRisk(kKindProblem) {}
};

struct TQuestion : TModelRecord {
    TQuestion() : TModelRecord(kKindQuestion) {}

    int16_t compliant = 0;
    uint8_t partial = 5;             // tenths, 0 .. 10
    uint8_t answer = kAnswerUnknown; // kAnswer... values
    uint16_t maxWeight = 0;          // 1 .. 1000
    uint16_t baseWeight = 0;         // not stored in the element file
    uint32_t perform = 0;
    uint16_t flags = 0;
    uint16_t number = 0; // 0-based running number in the element; its filter bit
    uint8_t status = 255;
    int32_t position = 0; // 1-based position inside its template
    int32_t lastUpdate = 0;
    int32_t questionSpare = 0;
    int32_t classified = 0;
    TActionItemList actions;
    TText futureForm;
    TText currentForm; // "*" marks a question hidden from an extract
    TText reference;
    TText refFile;
    TText keywords;
    TText notes;
    TAdminMessage admin;
    THistory history;
    RecordBytes bytes;
};

// ---------------------------------------------------------------------------------------------
// Persons, milestones, set-up records

struct TPersonnel : TModelRecord {
    TPersonnel() : TModelRecord(kKindPerson) {}

    TText name;
    TText phone;
    TText fax;
    TText email;
    TText address1;
    TText address2;
    TText address3;
    TText othere;
    TText notes;
    uint8_t nameType = 0;
    uint8_t flags = 0; // kPersonFlagAdministrator
    TText userid;      // log-in name on the element server
    RecordBytes bytes;
};

// A milestone slot. It carries the kind tag 'M' so that the object index can tell it apart
// like every other record.
struct TMilestone : TModelRecord {
    TMilestone() : TModelRecord(kKindMilestone) {}

    std::string name;
    std::string caption;
    std::string text;
    int32_t date = 0;
    RecordBytes bytes;
};

// Milestone slots. A deque keeps every slot at its address when slots are added, so the
// object index can point at them.
using AMilestone = std::deque<TMilestone>;

// A user-defined selection definition.
struct TUserVarDef {
    std::string name;
    int32_t optionCount = 0;
    std::string optionTexts;          // one option text per line
    std::vector<int32_t> optionCodes; // one four-character code per option
    bool active = false;
    int32_t value = 0;
};

struct TSecSource {
    std::string name;
    std::string declassify;
};

// Classification set-up of an element.
struct TSecClassInfo {
    char classType = ' '; // blank, 'O' original, 'D' derived, 'M' multiple sources
    uint8_t reasons = 0;  // bits 1 .. 7: reason letters A .. G
    std::string classifiedBy;
    std::string declassify;
    uint16_t sourceCount = 0;
    std::vector<TSecSource> sources;
    int32_t definitionCount = 0;
    std::string markerTexts;     // portion mark of each definition, one per line
    std::string definitionTexts; // definition texts, one per line, parallel
    std::vector<int32_t> definitionCodes;
    Abyte bytes;
};

// Server information of an element kept on the element server.
struct TSvrInfo {
    char serverType = kServerTypeNone;
    std::string svrConnection;
    int32_t svrNumber = 0;
    uint8_t svrFlag1 = 0;
    uint8_t svrFlag2 = 0;
    std::string serverUser;
    std::string svrText1;
    std::string svrText2;
    std::string serverFileName;
    std::string svrText3;
    std::array<int32_t, 2> svrSpare{}; // the 8 bytes kept in the file
    Abyte bytes;
};

struct TEvmData {
    std::array<uint8_t, 20> values{};
    Abyte bytes;
};
using AEvmData = std::vector<TEvmData>;

// One change-log entry (28 bytes in the log's own layout).
struct TLogInfo {
    uint16_t date = 0; // low 16 bits of the Julian day
    uint16_t smallValue = 0;
    uint8_t byteValue = 0;
    std::array<uint16_t, 4> numbers{}; // item position numbers of the changed object
    std::array<char, 4> fieldCode{};
    char changeKind = 0;
    char secondLetter = 0;
    char blank = ' ';
    std::array<uint8_t, 8> value{}; // the new value and its type tag
    std::string text;               // the new value when it is a text (kept with the entry)
};
using ALogInfo = std::vector<TLogInfo>;

// One entry of the object index.
struct TObjectRef {
    uint32_t id = 0;
    TModelRecord* target = nullptr;
};
using AObjectRef = std::vector<TObjectRef>;

// ---------------------------------------------------------------------------------------------
// Item groups

struct TRiskType {
    char kind = 0; // 'a', 'b', 'c', set when the group is read from a file
    int32_t weight = 0;
    LevelCounts levelCounts{};
    uint8_t expanded = 0;
    int32_t reservedInt = 0;
    uint16_t categoryCount = 0;
    RecordBlock<TCategory, kMaxCategories> categories;
    std::vector<uint16_t> filterRowCategories; // filter rows, first column (1-based)
    uint16_t levelDepth = 0;
    uint16_t shownDepth = 0;
    uint16_t itemCount = 0;
    // TTemplate in group 0, TProdRisk in group 1, TProblem in group 2.
    RecordBlock<TItem, kMaxItems> items;
    std::vector<uint16_t> filterRowItems; // filter rows, second column (1-based)
    std::array<FilterBitSet, kFilterModeCount> filterBits{};
    int32_t questionCount = 0; // group 0 only
    RecordBlock<TQuestion, kMaxQuestions> questions;
    std::vector<uint16_t> filterRowQuestions; // filter rows, third column (1-based, 0 item row)
    std::array<FilterBitSet, kFilterModeCount> questionFilterBits{};
    int32_t filterRowCount = 0;
    Abyte bytes;
    // Risk thresholds for impact values 1 .. 5, stored at index impact - 1.
    std::array<int16_t, 5> maxLvlMed{};
    std::array<int16_t, 5> maxLvlLow{};
    int32_t itemNumberCounter = 0; // last display number handed out
    int32_t passingCount = 0;
};

// ---------------------------------------------------------------------------------------------
// The element's open file. The file is closed when the handle is closed, reset or destroyed,
// so an element never leaks its file.

class TDataFile {
public:
    std::unique_ptr<platform::File> file;
    platform::NativePath path;
    // What `path` itself was when it was opened or last saved (a regular file, or a symbolic
    // link the user chose to open through); Missing when not known. Saving refuses a name that
    // changed kind since then.
    platform::FileKind nameKind = platform::FileKind::Missing;
    uint8_t openMode = 0; // 0 read-only with sharing, 1 read-write denying other writers
    int32_t recordSize = 1;
    bool readOnly = true;

    bool IsOpen() const { return file != nullptr; }
    void Close() noexcept { file.reset(); }
};

// ---------------------------------------------------------------------------------------------
// The element

// All fields of an element. Kept apart from TElement so that InitElement can reset them in
// one assignment while TElement itself never moves (its groups are pointed at).
struct TElementData : TModelRecord {
    TElementData() : TModelRecord(kKindElement) { objectId = kElementObjectId; }

    // Header image (153 bytes in the file).
    std::string programID; // capacity kProgramIdCapacity
    uint8_t versionID = 0;
    uint8_t fileType = 0; // kFileType...
    std::string demo;     // capacity kDemoMarkerCapacity
    std::string name;     // capacity kElementNameCapacity
    int32_t UpdateCounter = 0;
    int32_t baselineCount = 0;
    int32_t sourceId = 0;
    int32_t personnelCount = 0;
    int32_t milestoneCount = 0;
    uint32_t fileKey = 0;
    uint16_t flags = 0; // kElementFlag...
    int32_t reservedHeader = 0;
    int32_t lastServerTx = 0;
    uint32_t lastObjectId = 0;
    int32_t headerLength = 0;

    TDataFile dataFile;
    platform::NativePath fileName;
    int32_t fileTag = 0;
    platform::NativePath tempFileName; // the autosave file
    std::array<TRiskType, kGroupCount> riskTypes;
    std::array<TRiskType*, kGroupCount> riskTypeRefs{}; // each points at riskTypes[i]
    RecordBlock<TPersonnel, kMaxPersonnel> personnel;   // 0 .. personnelCount - 1 in use
    uint16_t rowCount = 0;
    uint16_t firstRow = 0;
    uint8_t expanded = 0;
    LevelCounts levelCounts{};
    uint8_t openMode = kOpenModeReadOnly;
    uint8_t overdueChecked = 0;
    uint8_t modified = 0;
    int32_t streamPos = 0;
    uint32_t scrambleKey = 0;
    std::string securityKey;
    std::array<char, kKeyBufferSize> keyBuffer{}; // zero-terminated copy of the key
    uint8_t listed = 0;
    std::string notes;
    uint8_t notesViewed = 0;
    ALogInfo logInfo;
    int32_t logCount = 0;
    std::string classBanner;
    int32_t highestClass = 0;
    uint8_t classState = 0;
    AMilestone milestones;
    std::unique_ptr<TSvrInfo> svrInfo; // nullptr for an element not kept on the server
    std::string udfNames;              // six captions, one per line
    uint8_t udfActive = 0;             // udfBit(i) set when field i (0 .. 5) is active
    int32_t pendingCount = 0;
    int32_t sentCount = 0;
    ATransaction pending;
    std::array<int32_t, kEditLockSlots> editLocks{};
    int32_t deferredCount = 0;
    ATransaction deferred;
    int32_t serverFileId = 0;
    int32_t serverValue = 0;
    std::array<TUserVarDef, kUserVarDefCount> userVarDefs;
    int32_t maxActionCount = kDefaultMaxActionCount;
    TSecClassInfo secClassInfo;
    int32_t evmCount = 0;
    AEvmData evmData;
    Abyte extraBytes1;
    Abyte propertyBytes;
    Abyte trailingBytes;
    AObjectRef objectRefs; // the object index, sorted by id
    int32_t objectRefCount = 0;
    uint32_t provisionalId = 0;
    std::shared_ptr<void> stream; // state of the scrambled file access, owned by the file code
    std::vector<uint32_t> currentUserIds;
};

// One open element. Elements live behind pointers and never move.
struct TElement : TElementData {
    TElement() { riskTypeRefs = {&riskTypes[0], &riskTypes[1], &riskTypes[2]}; }
    TElement(const TElement&) = delete;
    TElement& operator=(const TElement&) = delete;
};

// ---------------------------------------------------------------------------------------------
// Filter definition (declared with the model; its meaning belongs to the filtering code).

using FilterMode = uint8_t;
constexpr FilterMode fmPrimary = 0;
constexpr FilterMode fmHighlight = 1;
constexpr FilterMode fmExtractScope = 2;
constexpr FilterMode fmAdditional = 3;

constexpr size_t kFilterSearchPhraseCapacity = 128;
constexpr size_t kFilterPersonNameCapacity = 32;
constexpr size_t kFilterDescriptionCapacity = 128;
constexpr uint8_t kPersonRolePerform = 0x10; // personRoles bit 3

struct TFilter {
    uint8_t combineOp = 0; // 0 OR, 1 AND
    uint8_t page1Hide = 0;
    uint8_t levelLow = 0;
    uint8_t levelMedium = 0;
    uint8_t levelHigh = 0;
    uint8_t levelTbd = 0;
    uint8_t levelBlank = 0;
    uint8_t levelExtraBlank = 0;
    uint8_t levelNa = 0;
    uint8_t perfFlag = 0;
    uint8_t costFlag = 0;
    uint8_t schdFlag = 0;
    uint8_t groupProcess = 0;
    uint8_t groupProduct = 0;
    uint8_t groupProblem = 0;
    uint8_t activeTemplates = 0;
    uint8_t upcomingTemplates = 0;
    std::string udsMarked;
    uint8_t page2Show = 0;
    std::string searchPhrase; // capacity kFilterSearchPhraseCapacity
    uint8_t searchFields = 0;
    std::string personName; // capacity kFilterPersonNameCapacity
    uint8_t personRoles = 0;
    int32_t nextActionDueLastCount = 0;
    int32_t nextActionDueNextCount = 0;
    int32_t lastUpdatedLastCount = 0;
    int32_t beginActivityLastCount = 0;
    int32_t beginActivityNextCount = 0;
    uint8_t nextActionDueLastUnit = 0;
    uint8_t nextActionDueNextUnit = 0;
    uint8_t lastUpdatedLastUnit = 0;
    uint8_t beginActivityLastUnit = 0;
    uint8_t beginActivityNextUnit = 0;
    uint8_t overdue = 0;
    uint8_t notOverdue = 0;
    uint8_t completed = 0;
    uint8_t notCompleted = 0;
    uint8_t page3Show = 0;
    uint8_t compliance = 0;
    uint8_t likelihoods = 0;
    uint8_t impactArea = 0;
    uint8_t impacts = 0;
    uint8_t adminMsg = 0;
    std::string udfMarked;
    std::string udfNotMarked;
    std::string description; // capacity kFilterDescriptionCapacity
    uint8_t rptInitiate = 0;
    uint8_t rptPerformer = 0;
    uint8_t rptMonitor = 0;
    uint8_t rptApprove = 0;
    uint8_t rptBeginActivity = 0;
    uint8_t rptLastUpdated = 0;
    uint8_t rptRiskNotes = 0;
    uint8_t rptLikelihood = 0;
    uint8_t rptRiskDesc = 0;
    uint8_t rptCompliant = 0;
    uint8_t rptReference = 0;
    uint8_t rptActionDesc = 0;
    uint8_t rptWeight = 0;
    uint8_t rptQuestionUpdated = 0;
    uint8_t rptQuestionNotes = 0;
    uint8_t rptActions = 0;
    uint8_t rptNaQuestions = 0;
    uint8_t rptImpacts = 0;
    std::string rptUdfs;
    std::string rptUdss;
};

// ---------------------------------------------------------------------------------------------
// Initialisers: each resets the whole record to its initial values.

void InitElement(TElement& element);
void InitRiskType(TRiskType& group);
void InitCategory(TCategory& category);
void InitTemplate(TTemplate& item);
void InitProdRisk(TProdRisk& risk);
void InitProblem(TProblem& problem);
void InitQuestion(TQuestion& question);
void InitActionList(TActionItemList& list);
void InitHistory(THistory& history);
void InitActionItem(TActionItem& action);
void InitPersonnel(TPersonnel& person);
void InitFilter(TFilter& filter);
void InitSvrInfo(TSvrInfo& info);
void InitUserVarDef(TUserVarDef& definition);
void InitSecClassInfo(TSecClassInfo& info);

// ---------------------------------------------------------------------------------------------
// Element kinds

// True when the element is kept on the element server: its server information says 'T', or
// it was opened in server mode.
bool IsServerElement(const TElement& element);
bool IsExtractElement(const TElement& element); // fileType 3
bool IsMasterElement(const TElement& element);  // fileType 4

// ---------------------------------------------------------------------------------------------
// Set-up copies with change reporting: true when anything in dest changed.

bool AssignUserVarDef(const TUserVarDef& source, TUserVarDef& dest);
bool AssignSecClassDefs(const TSecClassInfo& source, TSecClassInfo& dest);
bool AssignSecClassInfo(const TSecClassInfo& source, TSecClassInfo& dest);

// ---------------------------------------------------------------------------------------------
// Checked typed access to items and template questions.

// The item as its group's record type, or nullptr when the slot is empty or of another type.
TTemplate* asTemplate(TItem* item);
TProdRisk* asProdRisk(TItem* item); // product risks and problems
const TTemplate* asTemplate(const TItem* item);
const TProdRisk* asProdRisk(const TItem* item);

// Question `index` (0-based) of a template of group 0, through its firstQuestion link;
// nullptr when the index or the link lies outside the group's question block.
TQuestion* templateQuestion(const TRiskType& group, const TTemplate& item, int32_t index);

// ---------------------------------------------------------------------------------------------
// Capacity-checked additions. Each appends after the used slots and raises the count; when the
// block is full it returns nullptr and the record stays with the caller (`record` untouched).

TCategory* appendCategory(TRiskType& group, std::unique_ptr<TCategory>& record);
TItem* appendItem(TRiskType& group, std::unique_ptr<TItem>& record);
TQuestion* appendQuestion(TRiskType& group, std::unique_ptr<TQuestion>& record);
TPersonnel* appendPerson(TElement& element, std::unique_ptr<TPersonnel>& record);
TActionItem* appendActionItem(TActionItemList& list, std::unique_ptr<TActionItem>& record);

// Inserts at 0-based `index` (0 .. count), moving the later slots up by one; nullptr when the
// block is full or the index lies outside 0 .. count. Links that count slots (firstItem,
// firstQuestion, positions) are the caller's to adjust.
TItem* InsertItem(TRiskType& group, int32_t index, std::unique_ptr<TItem>& record);
TQuestion* insertQuestion(TRiskType& group, int32_t index, std::unique_ptr<TQuestion>& record);

// Gives the element its 32 milestone slots when it has fewer.
void allocateMilestoneSlots(TElement& element);
// Grows the milestone slots to at least `slots` (at most kMaxMilestoneSlots); false when
// more are asked for.
bool ensureMilestoneSlots(TElement& element, int32_t slots);
// Takes the next unused milestone slot (raising milestoneCount); nullptr when all are used.
TMilestone* addMilestone(TElement& element);

} // namespace korva
