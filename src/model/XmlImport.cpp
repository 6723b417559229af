/*
 * Builds a complete element in memory from an XML export, read either from a file or from a
 * string. Bytes arrive block by block through a small source interface. The importer cuts them
 * into tags and field contents, hands the fields to the readers of XmlFields and appends persons,
 * milestones, categories and items in the order they are read. Nested blocks are read by methods
 * calling one another, and an empty tag is the shared signal that makes their loops end when the
 * input runs out, breaks or is cancelled. After the closing root tag a last pass regroups the
 * items, gives the questions their place, links the categories and completes the identities, so
 * the element must not be used before that pass. On success the finished element passes to the
 * caller through the result; on failure it is closed and the user has been told, unless the user
 * cancelled.
 */
#include "model/XmlImport.h"

#include "model/DueDates.h"
#include "model/ElementFileRecords.h"
#include "model/ElementStorage.h"
#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/MilestoneDates.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "model/XmlFields.h"
#include "model/XmlWriter.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cstring>

namespace korva {

namespace {

constexpr size_t kReadBlock = 51200;
// Longest tag that is accepted: the reading loop takes up to 254 characters, of which the last
// must be the ">".
constexpr size_t kMaxTagLength = 253;

using platform::MessageKind;

void Warn(std::string_view text) {
    platform::ui().messageBox(MessageKind::Warning, text, "", platform::buttons::OK);
}
void errorBox(std::string_view text) {
    platform::ui().messageBox(MessageKind::Error, text, "", platform::buttons::OK);
}

// Bytes XML does not allow in a document, even as references: the control characters other
// than tab, line feed and carriage return.
bool isForbiddenControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
}

// A tag for a message or a results line: control characters written as "\xNN", so that a NUL
// does not end the text early.
std::string shownTag(std::string_view tag) {
    std::string out;
    for (const char c : tag) {
        if (isForbiddenControl(c)) {
            out += "\\x";
            platform::appendHex(out, static_cast<unsigned char>(c), 2);
        } else {
            out += c;
        }
    }
    return out;
}

// Where the bytes come from: a file read block by block, or bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int64_t Read(char* buffer, size_t count) = 0; // -1 on a read error
    virtual uint64_t Size() const = 0;
};

// Reads by explicit offset, so the source keeps its own place in the file. A read error leaves the
// offset where it was and is passed on as -1.
class FileSource : public ByteSource {
public:
    explicit FileSource(std::unique_ptr<platform::File> file)
        : file_(std::move(file)), size_(file_->size()) {}
    int64_t Read(char* buffer, size_t count) override {
        const int64_t n = file_->readAt(offset_, buffer, count);
        if (n > 0) offset_ += static_cast<uint64_t>(n);
        return n;
    }
    uint64_t Size() const override { return size_; }

private:
    // Must stay declared before size_: members are initialised in declaration order, and size_ is
    // taken from the open file.
    std::unique_ptr<platform::File> file_;
    uint64_t size_ = 0;
    uint64_t offset_ = 0;
};

// Gives out pieces of a text it does not own, so the text must outlive the source. Once the text
// is used up Read returns 0, which refill takes as the end.
class TextSource : public ByteSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    int64_t Read(char* buffer, size_t count) override {
        const size_t n = std::min(count, text_.size() - offset_);
        std::memcpy(buffer, text_.data() + offset_, n);
        offset_ += n;
        return static_cast<int64_t>(n);
    }
    uint64_t Size() const override { return text_.size(); }

private:
    std::string_view text_;
    size_t offset_ = 0;
};

std::string Title(const TItem& item) {
    return FormatItemTitle(item, false);
}

// Upper-casing by Windows-1252 makes accented letters match in either case as well. The length
// test comes first, so names of different length are told apart without converting them.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && platform::toUpperCp1252(a) == platform::toUpperCp1252(b);
}

// State of one import. The source, the result and the progress callback are held by reference and
// must outlive the importer. Parsing state is not reset between runs, so one object serves one
// import.
class XmlImporter {
public:
    XmlImporter(ByteSource& source, XmlImportResult& result, const XmlImportProgress& progress)
        : source_(source), result_(result), progress_(progress), buffer_(kReadBlock) {}

    // Builds the element; false when the import failed (the reason has been shown).
    bool Run(std::unique_ptr<TElement>& element, const platform::NativePath& path);

private:
    // --- Reading the file ---
    bool refill();
    bool nextChar(char& c);
    bool readTagText(std::string& tag);
    std::string readNextTag();
    // Gives a tag back so that the enclosing block reads it next. There is room for one tag, so a
    // second push before the next readNextTag would replace the first.
    void pushBack(std::string tag) { pushed_ = std::move(tag); }
    // Content of the element just opened by `tag`, unescaped; `tag` loses a trailing "/".
    const std::string& readContent(std::string& tag);
    // Once one of these is set, readNextTag returns an empty tag without touching the input. The
    // block loops test for that, so a stop deep in a category unwinds through its callers without
    // further checks.
    bool Stopped() const { return abort_ || cancelled_ || failed_; }

    // --- Blocks ---
    void Document();
    void Header();
    void Person();
    void userVarDef();
    void Option(TUserVarDef& definition);
    void Classification();
    void transaction();
    void Milestone();
    void Section(int32_t g, std::string_view closing);
    void Category(int32_t g, int32_t depth, int32_t parent);
    void Template(int32_t n);
    void Question(TTemplate& item, int32_t itemIndex);
    void Action(TActionItemList& list, bool withRatings);
    void Risk(int32_t g, int32_t n);
    void fixUps();

    void Ignored(std::string_view prefix, std::string_view tag) {
        result_.lines.push_back(std::string(prefix) + shownTag(tag));
    }
    // Two blanks for each level of the category being read: depth 2 gives four blanks. A negative
    // depth counts as 0, since the cast to size_t would otherwise ask for a huge string.
    std::string Indent() const {
        return std::string(static_cast<size_t>(2 * std::max<int32_t>(currentDepth_, 0)), ' ');
    }

    ByteSource& source_;
    XmlImportResult& result_;
    const XmlImportProgress& progress_;
    TElement* e_ = nullptr;

    std::vector<char> buffer_;
    // Next unread byte in buffer_. When it equals bufferLen_ the block is used up and refill has
    // to be called before reading on.
    size_t bufferPos_ = 0;
    size_t bufferLen_ = 0;
    uint64_t consumed_ = 0;
    // Starts at -1 so that the first block is reported even when it comes to 0 percent.
    int32_t percent_ = -1;
    bool eof_ = false;

    // Tag given back by pushBack; empty when there is none.
    std::string pushed_;
    // readContent returns a reference to this string, so a value is good just until the next
    // readContent. It is kept as a member so that its memory is reused from field to field.
    std::string content_;
    std::string raw_;
    bool abort_ = false;
    bool cancelled_ = false;
    bool failed_ = false; // the file ended, or a tag was too long

    // Number of definition slots used so far. A definition dropped for its name still counts,
    // because its slot stays taken.
    int32_t definitionsRead_ = 0;
    // Last number given to a root category, per group; the numbers of child categories come from
    // their parent's child count.
    std::array<int32_t, kGroupCount> topCounters_{};
    // Depth of the category whose tags are being read. It serves the indentation of the result
    // lines and has no part in the structure.
    int32_t currentDepth_ = 0;
    // Questions of each template of group 0 until the fix-ups place them in the group's block.
    std::vector<std::vector<std::unique_ptr<TQuestion>>> questions_;
};

// Replaces the buffer with the next block, which is right only when the old block is used up. A
// read error is treated like the end of the input, and eof_ then keeps the source from being asked
// again. A cancel is merely noted here: the block just read is valid, so true is returned and
// readNextTag acts on the cancel.
bool XmlImporter::refill() {
    if (eof_) return false;
    const int64_t n = source_.Read(buffer_.data(), buffer_.size());
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    consumed_ += static_cast<uint64_t>(n);
    bufferPos_ = 0;
    bufferLen_ = static_cast<size_t>(n);
    // Taking the larger value keeps the percentage at 100 or below when the source gives more
    // bytes than its stated size.
    const uint64_t size = std::max<uint64_t>(source_.Size(), consumed_);
    // A file of 120000 bytes in blocks of 51200 reports 42, 85 and 100 percent. An unchanged value
    // is not reported again.
    const auto percent = static_cast<int32_t>(size ? consumed_ * 100 / size : 100);
    if (percent != percent_) {
        percent_ = percent;
        if (progress_ && !progress_(percent)) cancelled_ = true;
    }
    return true;
}

bool XmlImporter::nextChar(char& c) {
    if (bufferPos_ == bufferLen_ && !refill()) return false;
    c = buffer_[bufferPos_++];
    return true;
}

// Skips to the next "<" and takes the tag's text up to ">", lower-cased.
bool XmlImporter::readTagText(std::string& tag) {
    tag.clear();
    for (;;) {
        // The search goes on from block to block; text between tags is skipped here without being
        // kept.
        if (bufferPos_ == bufferLen_ && !refill()) return false;
        const void* lt = std::memchr(buffer_.data() + bufferPos_, '<', bufferLen_ - bufferPos_);
        if (lt) {
            bufferPos_ = static_cast<size_t>(static_cast<const char*>(lt) - buffer_.data()) + 1;
            break;
        }
        bufferPos_ = bufferLen_;
    }
    char c = 0;
    // The tag is read byte by byte because it may run over the end of a block. The bound keeps a
    // stray "<" from swallowing the rest of the document.
    for (size_t n = 0; n <= kMaxTagLength; ++n) {
        if (!nextChar(c)) return false;
        if (c == '>') return true;
        // Just A to Z are lowered, and attributes stay part of the tag: a declaration such as
        // <?xml ...?> comes out as one long tag that matches no block name.
        tag += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return false; // 254 characters without ">"
}

// Single entry for tags outside a field's content. An empty result means that reading is over,
// whether by the end of the input, an overlong tag or a cancel. A pushed-back tag comes before new
// input and is not recorded again as the last valid tag.
std::string XmlImporter::readNextTag() {
    if (Stopped()) return {};
    if (!pushed_.empty()) return std::exchange(pushed_, {});
    std::string tag;
    // The cancel is tested after reading, because the refill inside readTagText may have been the
    // one that raised it.
    if (!readTagText(tag) || cancelled_) {
        failed_ = true;
        return {};
    }
    result_.lastValidTag = tag;
    return tag;
}

// Collects the text up to the matching closing tag across block borders. Other tags on the way are
// put back as text, so an unknown element with children is consumed as a whole. Elements of the
// same name do not nest here: the first closing tag ends the content.
const std::string& XmlImporter::readContent(std::string& tag) {
    content_.clear();
    // For <notes/> the tag "notes/" becomes "notes" and the content is empty. The slash must go,
    // because the field readers compare the bare name.
    if (!tag.empty() && tag.back() == '/') {
        tag.pop_back();
        return content_;
    }
    const std::string closing = "/" + tag;
    raw_.clear();
    std::string inner;
    for (;;) {
        // Text up to the next tag.
        for (;;) {
            // At the end of the input the content is given as empty, not cut short. The caller
            // still passes that empty value to its field reader, and its next readNextTag then
            // ends the loop.
            if (bufferPos_ == bufferLen_ && !refill()) {
                failed_ = true;
                return content_;
            }
            const char* start = buffer_.data() + bufferPos_;
            const void* lt = std::memchr(start, '<', bufferLen_ - bufferPos_);
            if (lt) {
                raw_.append(start, static_cast<const char*>(lt));
                break;
            }
            raw_.append(start, bufferLen_ - bufferPos_);
            bufferPos_ = bufferLen_;
        }
        // A "<" in the content that has no ">" within the tag limit ends the import as well, since
        // it cannot be told from a broken tag.
        if (!readTagText(inner)) {
            failed_ = true;
            raw_.clear();
            return content_;
        }
        if (inner == closing) break;
        // The inner tag goes back with its letters lowered, as readTagText delivered it: "a <B>c"
        // is stored as "a <b>c".
        raw_ += '<';
        raw_ += inner;
        raw_ += '>';
    }
    // Unescaping comes after the search for the closing tag, so an escaped "<" in the text is not
    // taken for a tag, and before the filter below, so the filter also sees what the references
    // decode to.
    xmlUnescapeInto(raw_, content_);
    // No element may hold what no export could write: such bytes are dropped, and said so.
    const auto forbidden = std::remove_if(content_.begin(), content_.end(), isForbiddenControl);
    if (forbidden != content_.end()) {
        content_.erase(forbidden, content_.end());
        result_.lines.push_back(Indent() + "  Control characters dropped: " + shownTag(tag));
    }
    return content_;
}

// Runs the import in two stages, first the document and then the fix-ups, which need the element
// complete. Exceptions from either stage, such as a value out of range or too many records, are
// shown here and become false. The element remains the caller's; after a failure it is half built
// and has to be closed.
bool XmlImporter::Run(std::unique_ptr<TElement>& element, const platform::NativePath& path) {
    e_ = element.get();
    e_->lastObjectId = 0;
    e_->fileType = kFileTypeElement; // also when the file has no header
    for (int32_t g = 0; g < kGroupCount; ++g)
        e_->riskTypes[static_cast<size_t>(g)].kind = kGroupKinds[static_cast<size_t>(g)];
    // Person names looked up for another element must not be matched to persons of this one. The
    // same is done again on the way out, after success and failure alike.
    invalidateXmlPersonCache();
    bool ok = false;
    try {
        refill();
        Document();
        // failed_ needs no test of its own: it makes readNextTag return an empty tag, which
        // Document turns into abort_ because "/xkorva" has not been seen.
        ok = !abort_ && !cancelled_;
        if (ok) {
            e_->fileName = importedElementFileName(path);
            e_->openMode = kOpenModeReadOnly;
            fixUps();
            // Tested after reading, because the flag can come from the header or be set by a
            // classification block further down.
            if ((e_->flags & kElementFlagClassified) && !classifiedProcessing) {
                ShowClassifiedNotAllowed();
                ok = false;
            }
        }
    } catch (const std::exception& error) {
        errorBox(std::string("Unable to import XML file!\r\r(") + error.what() + ")");
        ok = false;
    }
    invalidateXmlPersonCache();
    result_.cancelled = cancelled_;
    return ok;
}

// Looks for the root tag, then sends each known block to its reader until the root is closed. A
// tag it does not know is passed without consuming its content, so tags inside are looked at as
// root tags in turn. This is what lets a reader leave a rejected block in the middle.
void XmlImporter::Document() {
    std::string tag;
    do {
        tag = readNextTag();
    } while (!tag.empty() && tag != "xkorva");
    if (tag.empty()) {
        if (!cancelled_) Warn("XML file contains no usable data! (Possibly bad format.)");
        abort_ = true;
        return;
    }
    for (;;) {
        tag = readNextTag();
        // The input ended before "/xkorva": a file cut short is refused, even when the blocks read
        // so far were complete.
        if (tag.empty()) {
            if (!cancelled_) abort_ = true;
            break;
        }
        if (tag == "/xkorva") break;
        if (tag == "header") {
            Header();
        } else if (tag == "personnel") {
            Person();
        } else if (tag == "uservardef") {
            userVarDef();
        } else if (tag == "secclassinfo") {
            Classification();
        } else if (tag == "transaction") {
            transaction();
        } else if (tag == "milestoneinfo") {
            Milestone();
        } else if (tag == "processrisks") {
            Section(0, "/processrisks");
        } else if (tag == "productrisks") {
            Section(1, "/productrisks");
        } else if (tag == "problemsection") {
            Section(2, "/problemsection");
        } else if (tag == "category") {
            // A process-risk category standing in the root.
            if (e_->milestoneCount == 0) {
                // With no milestone read yet, Section does not get as far as reading: it shows its
                // warning and sets abort_.
                Section(0, "/category");
            } else {
                Category(0, 1, -1);
            }
        }
        if (abort_ || cancelled_) break;
    }
    if (abort_) {
        // In test mode the lines collected so far are also written out as a log. The outcome of
        // that write is deliberately ignored, since the import has failed already.
        if (gTestMode) {
            std::string log;
            for (const std::string& line : result_.lines) log += line + "\r\n";
            (void)platform::fileSystem().writeFile(
                platform::NativePath(gProgramFolder + "import.log"), log);
        }
        errorBox("Unable to import XML file!\r\r(The XML file most likely contains errors; last "
                 "valid tag: " +
                 shownTag(result_.lastValidTag) + ")");
    } else if (!cancelled_) {
        // The element exists just in memory so far, so it starts out as changed.
        e_->modified = 1;
    }
}

// Clears the header values first, so a field that the file leaves out ends as 0 or empty and does
// not keep an earlier value. The flags and the file type are restricted after the loop, once the
// file's values are in.
void XmlImporter::Header() {
    result_.lines.emplace_back("header:");
    TElement& e = *e_;
    e.programID.clear();
    e.versionID = 0;
    e.demo.clear();
    e.name.clear();
    e.UpdateCounter = 0;
    e.baselineCount = 0;
    e.sourceId = 0;
    e.fileKey = 0;
    e.flags = 0;
    e.reservedHeader = 0;
    e.lastServerTx = 0;
    e.lastObjectId = 0;
    e.headerLength = 0;
    e.fileType = kFileTypeElement;
    e.expanded = 1;
    for (TRiskType& group : e.riskTypes) group.expanded = 1;
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/header"; tag = readNextTag()) {
        const std::string& value = readContent(tag);
        if (!ReadXmlHeaderField(tag, value, e)) Ignored("  Tag ignored: header.", tag);
    }
    // Flags that describe this program's own state of an open file never come from outside: a
    // security key that is not there, server information that is not there, a kind mismatch.
    e.flags &= static_cast<uint16_t>(~(kElementFlagSecurityKey | kElementFlagServerInfo |
                                       kElementFlagKindMismatch | kElementFlagPropertiesRead));
    // Only the kinds of element file this program opens.
    if (e.fileType < kFileTypeElement || e.fileType > kFileTypeMaster)
        e.fileType = kFileTypeElement;
    // Starting point for identities when the header gives none. The shift is unsigned, so the low
    // 12 bits of the day number remain: day 2460000 leaves 2400, and 2400 << 20 plus 1024 gives
    // 2516583424.
    if (e.lastObjectId == 0) e.lastObjectId = (static_cast<uint32_t>(TodayJulian()) << 20) + 0x400u;
}

// The person is appended before the fields are read, so the field reader fills the record in
// place. If the name turns out blank or already used, the person is taken off the list again.
void XmlImporter::Person() {
    auto record = std::make_unique<TPersonnel>();
    InitPersonnel(*record);
    TPersonnel* person = appendPerson(*e_, record);
    if (!person) throw XmlRangeError("More than 2048 persons");
    invalidateXmlPersonCache();
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/personnel";
         tag = readNextTag()) {
        const std::string& value = readContent(tag);
        if (!ReadXmlPersonnelField(tag, value, *person)) {
            Ignored("  Tag ignored: personnel.", tag);
            continue;
        }
        if (tag != "name") continue;
        bool drop = false;
        if (platform::trimmedView(person->name).empty()) {
            result_.lines.emplace_back("personnel:   *** Data ignored - name is blank! ***");
            drop = true;
        } else {
            // The upper bound leaves out the last person, which is the one being read and would
            // otherwise match itself.
            for (int32_t i = 0; i + 1 < e_->personnelCount; ++i) {
                if (sameNameIgnoringCase(e_->personnel[i]->name, person->name)) {
                    result_.lines.push_back("personnel: " + person->name +
                                            "  *** Data ignored - name is not unique! ***");
                    drop = true;
                    break;
                }
            }
        }
        if (drop) {
            // Lowering the count is enough to remove the person because it is still the last one.
            // The cache is cleared again, as the list of persons has changed.
            --e_->personnelCount;
            e_->personnel[e_->personnelCount].reset();
            invalidateXmlPersonCache();
            return; // the rest of the block is read as tags of the root
        }
        result_.lines.push_back("personnel: " + person->name);
    }
    // Items name their persons, and a name is matched to the person's identity as the item is
    // read: a person the file gave no identity needs one now, not at the end of the import.
    if (person->objectId == 0) {
        NewObjectId(*e_, person->objectId);
        invalidateXmlPersonCache();
    }
}

// Reads a definition into the next of the fixed slots. Blocks beyond the last slot are read past
// up to their closing tag and reported, and the import goes on.
void XmlImporter::userVarDef() {
    if (definitionsRead_ >= kUserVarDefCount) {
        result_.lines.emplace_back("User Var Defs:   *** Data ignored - too many definitions! ***");
        for (std::string tag = readNextTag(); !tag.empty() && tag != "/uservardef";
             tag = readNextTag()) {}
        return;
    }
    // Each block keeps its slot, so the items' udvA .. udvH still name their definitions.
    TUserVarDef& definition = e_->userVarDefs[static_cast<size_t>(definitionsRead_++)];
    InitUserVarDef(definition);
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/uservardef";
         tag = readNextTag()) {
        if (tag == "option") {
            Option(definition);
            continue;
        }
        const std::string& value = readContent(tag);
        if (!ReadXmlUserVarDefField(tag, value, definition)) {
            Ignored("  Tag ignored: userVarDef.", tag);
            continue;
        }
        if (tag != "name") continue;
        bool drop = false;
        if (platform::trimmedView(definition.name).empty()) {
            result_.lines.emplace_back("userVarDef:   *** Data ignored - name is blank! ***");
            drop = true;
        } else {
            // This definition sits in slot definitionsRead_ - 1, so the bound compares it with the
            // earlier slots and not with itself.
            for (int32_t i = 0; i + 1 < definitionsRead_; ++i) {
                if (sameNameIgnoringCase(e_->userVarDefs[static_cast<size_t>(i)].name,
                                         definition.name)) {
                    result_.lines.push_back("userVarDef: " + definition.name +
                                            "  *** Data ignored - name is not unique! ***");
                    drop = true;
                    break;
                }
            }
        }
        if (drop) {
            // The slot is emptied but not given back, so the definitions that follow keep the
            // slots their position in the file gives them. The rest of the block is left to
            // Document.
            InitUserVarDef(definition);
            return;
        }
        result_.lines.push_back("user var (def): " + definition.name);
    }
    // A definition without a usable option offers nothing to choose from, so it is switched off
    // whatever the file says.
    if (definition.optionCount == 0) definition.active = false;
}

// Collects code and text first and adds the option just when both are usable: a blank text, the
// code 0 and a code already taken are reported and dropped.
void XmlImporter::Option(TUserVarDef& definition) {
    int32_t code = 0;
    std::string text;
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/option"; tag = readNextTag()) {
        const std::string& value = readContent(tag);
        if (!ReadXmlOptionField(tag, value, code, text))
            Ignored("  Tag ignored: userVarDef.option.", tag);
    }
    if (platform::trimmedView(text).empty()) {
        result_.lines.emplace_back("userVarDef-option:   *** Data ignored - text is blank! ***");
        return;
    }
    if (code == 0 || std::find(definition.optionCodes.begin(), definition.optionCodes.end(),
                               code) != definition.optionCodes.end()) {
        result_.lines.push_back("userVarDef-option: " + CodeToText(code) +
                                "  *** Data ignored - code is not unique! ***");
        return;
    }
    // The texts form one string with a line per option, in the same order as the codes. "Low" with
    // code 1 and "High" with code 2 give "Low\r\nHigh", the codes 1 and 2 and a count of 2. The
    // three must grow together.
    if (definition.optionCount > 0) definition.optionTexts += "\r\n";
    definition.optionTexts += text;
    definition.optionCodes.push_back(code);
    ++definition.optionCount;
}

void XmlImporter::Classification() {
    TSecClassInfo& info = e_->secClassInfo;
    InitSecClassInfo(info);
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/secclassinfo";
         tag = readNextTag()) {
        if (tag == "source") {
            TSecSource source;
            for (std::string t = readNextTag(); !t.empty() && t != "/source"; t = readNextTag()) {
                const std::string& value = readContent(t);
                if (!ReadXmlSecSourceField(t, value, source.declassify, source.name))
                    Ignored("  Tag ignored: secSource.", t);
            }
            // Brings the list to the length its count states before appending, so that list and
            // count agree afterwards.
            info.sources.resize(info.sourceCount);
            info.sources.push_back(std::move(source));
            info.sourceCount = static_cast<uint16_t>(info.sources.size());
        } else if (tag == "secclassdef") {
            int32_t code = 0;
            std::string marker, text;
            for (std::string t = readNextTag(); !t.empty() && t != "/secclassdef";
                 t = readNextTag()) {
                const std::string& value = readContent(t);
                if (!ReadXmlSecClassDefField(t, value, code, marker, text))
                    Ignored("  Tag ignored: secClassDef.", t);
            }
            // Texts and markers are two strings with one line per definition, matched by line
            // number to the codes. The separator depends on the count and not on the strings being
            // empty, so an empty first marker still keeps its line: "" and "S" give "\r\nS".
            if (info.definitionCount > 0) {
                info.definitionTexts += "\r\n";
                info.markerTexts += "\r\n";
            }
            info.definitionTexts += text;
            info.markerTexts += marker;
            info.definitionCodes.resize(static_cast<size_t>(info.definitionCount));
            info.definitionCodes.push_back(code);
            ++info.definitionCount;
        } else {
            const std::string& value = readContent(tag);
            if (!ReadXmlSecClassField(tag, value, info))
                Ignored("  Tag ignored: secClassInfo.", tag);
        }
    }
    e_->flags |= kElementFlagClassified;
}

void XmlImporter::transaction() {
    TTransaction& tx = e_->pending.emplace_back();
    // The time stamp is set separately, so a transaction without a time in the file has 0 whatever
    // Clear leaves there.
    tx.Clear();
    tx.timeStamp = 0.0;
    e_->pendingCount = static_cast<int32_t>(e_->pending.size());
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/transaction";
         tag = readNextTag()) {
        const std::string& value = readContent(tag);
        if (!ReadXmlTransactionField(tag, value, tx)) Ignored("  Tag ignored: transaction.", tag);
    }
}

void XmlImporter::Milestone() {
    TMilestone* milestone = addMilestone(*e_);
    // A null result can merely mean that the present slots are used up, so one more is requested
    // and the call repeated. It is an error when the limit is reached or the second attempt fails
    // too.
    if (!milestone) {
        if (e_->milestoneCount >= kMaxMilestoneSlots ||
            !ensureMilestoneSlots(*e_, e_->milestoneCount + 1) || !(milestone = addMilestone(*e_)))
            throw XmlRangeError("More than 256 milestones");
    }
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/milestoneinfo";
         tag = readNextTag()) {
        const std::string& value = readContent(tag);
        if (!ReadXmlMilestoneField(tag, value, *milestone)) {
            Ignored("  Tag ignored: milestone.", tag);
        } else if (tag == "name") {
            result_.lines.push_back("milestone: " + milestone->name);
        }
    }
}

// Reads one of the three groups. Milestones have to come first in the file, because the items'
// dates and milestone numbers are worked out against them while the items are read.
void XmlImporter::Section(int32_t g, std::string_view closing) {
    if (abort_) return;
    if (e_->milestoneCount == 0) {
        Warn("Malformed XML file! (Element does not contain any milestone information.)");
        abort_ = true;
        return;
    }
    // Item numbers start afresh for each section. With syncProblemIDs on, the problem section
    // keeps the registry as it stands, so numbers registered before it still count.
    if (g < 2 || !syncProblemIDs) ResetRiskIdRegistry();
    static constexpr std::string_view kIgnored[kGroupCount] = {"    Tag ignored: ProcessRisk.",
                                                               "    Tag ignored: ProductRisk.",
                                                               "    Tag ignored: Problem."};
    for (std::string tag = readNextTag(); !tag.empty() && tag != closing; tag = readNextTag()) {
        if (tag == "category") {
            Category(g, 1, -1);
            continue;
        }
        const std::string& value = readContent(tag);
        if (!ReadXmlGroupField(tag, value, *e_, g)) Ignored(kIgnored[g], tag);
    }
}

// Reads a category and, by calling itself, its children. Category numbers start at 1 in reading
// order, so category n stands at index n - 1, and a parent of -1 means a root category. Each level
// adds a category, so the limit on categories also bounds the recursion.
void XmlImporter::Category(int32_t g, int32_t depth, int32_t parent) {
    TRiskType& group = e_->riskTypes[static_cast<size_t>(g)];
    if (group.levelDepth < depth) group.levelDepth = static_cast<uint16_t>(depth);
    auto record = std::make_unique<TCategory>();
    InitCategory(*record);
    TCategory* category = appendCategory(group, record);
    if (!category) throw XmlRangeError("More than 256 categories in a group");
    const int32_t n = group.categoryCount;
    category->parentIndex = static_cast<int16_t>(parent);
    category->owner = e_;
    if (parent < 0) {
        category->idnum = ++topCounters_[static_cast<size_t>(g)];
    } else {
        const TCategory& up = *group.categories[parent - 1];
        category->depth = static_cast<int16_t>(up.depth + 1);
        // The caller has already counted this child, so the first child gets 1, the second 2 and
        // so on.
        category->idnum = up.childCount;
    }
    category->expanded = 1;
    static constexpr std::string_view kItemTags[kGroupCount] = {"template", "risk", "problem"};
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/category"; tag = readNextTag()) {
        // Set again for each tag, because a child category read in between has left its own depth
        // here.
        currentDepth_ = category->depth;
        if (tag == kItemTags[static_cast<size_t>(g)]) {
            if (g == 0) {
                Template(n);
            } else {
                Risk(g, n);
            }
            continue;
        }
        if (tag == "category") {
            // Tested before the child is recorded. The number noted in children is the one
            // appendCategory will give to the next category, so nothing may be appended to the
            // group between here and the call.
            if (group.categoryCount >= kMaxCategories)
                throw XmlRangeError("More than 256 categories in a group");
            category->children.push_back(static_cast<uint16_t>(group.categoryCount + 1));
            ++category->childCount;
            Category(g, depth + 1, n);
            continue;
        }
        // An item of another group's kind is no item here: its fields are passed over.
        const std::string& value = readContent(tag);
        if (!ReadXmlCategoryField(tag, value, *e_, *category)) {
            Ignored(Indent() + "  Tag ignored: category.", tag);
        } else if (tag == "name") {
            result_.lines.push_back(Indent() + "category: " + CategoryCaption(g, *category));
        }
    }
}

// Adds a template to category n. Its questions are parked in questions_ under the template's
// index, and fixUps gives them their final place. The steps after the loop need the fields
// complete, whatever their order in the file.
void XmlImporter::Template(int32_t n) {
    result_.debugLog.emplace_back("start template");
    TRiskType& group = e_->riskTypes[0];
    TCategory& category = *group.categories[n - 1];
    std::unique_ptr<TItem> record = std::make_unique<TTemplate>();
    TItem* added = appendItem(group, record);
    if (!added) throw XmlRangeError("More than 2048 items in a group");
    auto& item = static_cast<TTemplate&>(*added);
    const int32_t itemIndex = group.itemCount - 1;
    // firstItem counts from 1 and is provisional: when a child category's items come in between,
    // the run is put right in fixUps.
    if (category.itemCount == 0) category.firstItem = static_cast<uint16_t>(group.itemCount);
    ++category.itemCount;
    item.catIndex = n;
    item.catRef = static_cast<int16_t>(n);
    item.idnum = category.itemCount;
    // Starting value for a template whose fields name no milestone. After the loop a number below
    // milestoneCount sets the date from the milestone; otherwise the milestone is found from the
    // date.
    item.beginActivityMS = 255;
    item.owner = e_;
    if (questions_.size() < static_cast<size_t>(group.itemCount))
        questions_.resize(group.itemCount);
    const std::string indent = Indent();
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/template"; tag = readNextTag()) {
        // A template without its closing tag ends where the next template or category begins or
        // the category closes. That tag goes back, so that Category handles it as if the template
        // had been closed.
        if (tag == "template" || tag == "category" || tag == "/category") {
            pushBack(std::move(tag));
            break;
        }
        if (tag == "question") {
            Question(item, itemIndex);
            continue;
        }
        const std::string& value = readContent(tag);
        if (!ReadXmlTemplateField(tag, value, *e_, item)) {
            Ignored(indent + "    Tag ignored: template.", tag);
        } else if (tag == "name") {
            result_.lines.push_back(indent + "  template: " + Title(item));
        } else if (tag == "riskidnum" && !result_.lines.empty() &&
                   result_.lines.back().find("template:") != std::string::npos) {
            result_.lines.back() = indent + "  template: " + Title(item);
        }
    }
    result_.debugLog.emplace_back("end template");
    if (item.beginActivityMS < e_->milestoneCount) {
        MilestoneToActivityDate(*e_, item, item.begActivityDate, kXmlFractionPrecision);
    } else {
        // A date before the first milestone is raised to it, so the search for the milestone
        // starts from a date within the schedule's beginning.
        const int32_t first = e_->milestones.empty() ? 0 : e_->milestones[0].date;
        if (item.begActivityDate < first) item.begActivityDate = first;
        ActivityDateToMilestone(*e_, item);
    }
    AssignItemNumber(*e_, 0, item.riskidnum);
    element_file::moveAdminMessageOutOfNotes(item.notes, item.admin.text);
    // Fixed in fixUps, when the questions are moved into the group's block; 0 means no first
    // question.
    item.firstQuestion = 0;
}

// Reads a question of the template at itemIndex. The limit applies to the whole group, because the
// questions of its templates share one block in the end.
void XmlImporter::Question(TTemplate& item, int32_t itemIndex) {
    TRiskType& group = e_->riskTypes[0];
    if (group.questionCount >= kMaxQuestions) throw XmlRangeError("More than 8192 questions");
    ++group.questionCount;
    result_.debugLog.push_back("start question (" + std::to_string(group.questionCount) + ")");
    ++item.questionCount;
    auto owned = std::make_unique<TQuestion>();
    TQuestion& question = *owned;
    // The record lives on the heap, so the reference taken above stays good after the pointer has
    // moved into the list.
    questions_[static_cast<size_t>(itemIndex)].push_back(std::move(owned));
    question.position = item.questionCount;
    question.answer = kAnswerUnknown;
    question.maxWeight = 10;
    const std::string indent = Indent();
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/question"; tag = readNextTag()) {
        // An unclosed question ends at the next question, template or category tag. If that tag
        // belongs further out, Template gives it back in its turn.
        if (tag == "question" || tag == "template" || tag == "category" || tag == "/category") {
            pushBack(std::move(tag));
            break;
        }
        if (tag == "action") {
            Action(question.actions, false);
            continue;
        }
        const std::string& value = readContent(tag);
        if (!ReadXmlQuestionField(tag, value, *e_, question)) {
            Ignored(indent + "      Tag ignored: question.",
                    tag + "   (current object = " + std::to_string(question.objectId) + ")");
        }
    }
    result_.debugLog.push_back("end question (" + std::to_string(group.questionCount) + ")");
    // A status below 255 overrides the answer read from the fields.
    if (question.status < 255) {
        question.answer = question.status;
        // For an inverted question yes and no change places and the score follows the new answer:
        // with maxWeight 10 a status of no becomes yes with compliant 10, and a status of yes
        // becomes no with 0. Other answers keep their score.
        if ((question.answer == kAnswerYes || question.answer == kAnswerNo) &&
            (question.flags & kQuestionFlagInvertYesNo)) {
            question.answer = question.status == kAnswerYes ? kAnswerNo : kAnswerYes;
            question.compliant = question.answer == kAnswerYes
                                     ? static_cast<int16_t>(question.maxWeight)
                                     : int16_t{0};
        }
    }
    FindNextDueAction(question.actions);
    element_file::moveAdminMessageOutOfNotes(question.notes, question.admin.text);
    // Derives a missing degree from the score, rounded to tenths: compliant 3 of 8 gives (30 + 4)
    // / 8 = 4. The condition also rules out dividing by 0, since maxWeight must exceed a positive
    // compliant.
    if (question.partial == 0) {
        if (question.compliant > 0 && question.compliant < question.maxWeight) {
            // The degree that gives the score: maxWeight x partial / 10.
            const int32_t degree =
                (question.compliant * 10 + question.maxWeight / 2) / question.maxWeight;
            // Rounding can reach the ends: 1 of 100 gives 0 and 99 of 100 gives 10. The clamp
            // turns them into 1 and 9, so a partial score does not look like none or full, and 0
            // stays free to mean not given.
            question.partial = static_cast<uint8_t>(std::clamp(degree, 1, 9));
        } else {
            question.partial = 5;
        }
    }
    // Comes last, because the degree above is worked out from the compliant value that is cleared
    // here.
    if (question.answer == kAnswerNotApplicable) {
        question.baseWeight = question.maxWeight;
        question.compliant = 0;
    }
}

// Serves questions and risks alike. withRatings is passed on to the field reader: false for an
// action of a question, true for one of a risk or problem.
void XmlImporter::Action(TActionItemList& list, bool withRatings) {
    auto record = std::make_unique<TActionItem>();
    InitActionItem(*record);
    TActionItem* action = appendActionItem(list, record);
    if (!action) throw XmlRangeError("Too many actions");
    const std::string indent = Indent();
    for (std::string tag = readNextTag(); !tag.empty() && tag != "/action"; tag = readNextTag()) {
        const std::string& value = readContent(tag);
        if (!ReadXmlActionField(tag, value, *e_, withRatings, *action))
            Ignored(indent + "        Tag ignored: action.", tag);
    }
}

// Reads product risks (g 1) and problems (g 2) through the same fields; the reference to TProdRisk
// serves for both record types. Number, level and ratings are settled after the loop, when the
// fields are complete.
void XmlImporter::Risk(int32_t g, int32_t n) {
    TRiskType& group = e_->riskTypes[static_cast<size_t>(g)];
    TCategory& category = *group.categories[n - 1];
    std::unique_ptr<TItem> record;
    if (g == 1) {
        record = std::make_unique<TProdRisk>();
    } else {
        record = std::make_unique<TProblem>();
        // Set before the fields are read, so a probability given in the file replaces it.
        record->probability = 5;
    }
    TItem* added = appendItem(group, record);
    if (!added) throw XmlRangeError("More than 2048 items in a group");
    auto& item = static_cast<TProdRisk&>(*added);
    if (category.itemCount == 0) category.firstItem = static_cast<uint16_t>(group.itemCount);
    ++category.itemCount;
    item.catIndex = n;
    item.catRef = static_cast<int16_t>(n);
    item.idnum = category.itemCount;
    // Index from 0, while firstItem counts from 1: with firstItem 4, the second item of the
    // category gets 4 + 2 - 2 = 4. It holds while the category's items follow one another; fixUps
    // sets it anew.
    item.position = static_cast<uint16_t>(category.firstItem + category.itemCount - 2);
    item.owner = e_;
    const std::string indent = Indent();
    const std::string label = g == 1 ? "  prodRisk: " : "  problem: ";
    const std::string marker = g == 1 ? "prodRisk:" : "problem:";
    const std::string ignored = g == 1 ? "    Tag ignored: prodRisk." : "    Tag ignored: Problem.";
    const std::string closing = g == 1 ? "/risk" : "/problem";
    for (std::string tag = readNextTag(); !tag.empty() && tag != closing; tag = readNextTag()) {
        if (tag == "action") {
            Action(item.actions, true);
            continue;
        }
        const std::string& value = readContent(tag);
        if (!ReadXmlRiskField(tag, value, *e_, item)) {
            Ignored(indent + ignored, tag);
        } else if (tag == "name") {
            result_.lines.push_back(indent + label + Title(item));
        } else if (tag == "riskidnum" && !result_.lines.empty() &&
                   result_.lines.back().find(marker) != std::string::npos) {
            result_.lines.back() = indent + label + Title(item);
        }
    }
    element_file::moveAdminMessageOutOfNotes(item.notes, item.admin.text);
    AssignItemNumber(*e_, g, item.riskidnum);
    // A level given in the file is kept; 0 means it has to be computed. An item named "*" then
    // gets the placeholder level in either case.
    if (item.level == 0) {
        item.level = g == 1 ? ComputeRiskLevel(*e_, item, kImpactActive)
                            : ComputeProblemLevel(*e_, item, kImpactActive);
    }
    if (item.name == "*") item.level = kLevelPlaceholder;
    FindNextDueAction(item.actions);
    bool completed = false;
    // Both bounds are tested because the count and the list are separate, and an entry may be
    // null.
    for (size_t i = 0; i < item.actions.count && i < item.actions.items.size(); ++i)
        completed = completed || (item.actions.items[i] && item.actions.items[i]->completed > 0);
    // One completed action is enough to leave the ratings as the file gave them. Otherwise each
    // current rating is checked together with its original, and a correction marks the element as
    // changed.
    if (!completed) {
        bool modified = false;
        ResetLikelihoodWithoutActions(item.probability, item.origProbability, item.actions,
                                      modified);
        ResetImpactWithoutActions(item.perfImpact, item.origPerfImpact, item.actions, modified);
        ResetImpactWithoutActions(item.safeImpact, item.origSafeImpact, item.actions, modified);
        ResetImpactWithoutActions(item.costImpact, item.origCostImpact, item.actions, modified);
        ResetImpactWithoutActions(item.schdImpact, item.origSchdImpact, item.actions, modified);
        if (modified) e_->modified = 1;
    }
}

// Turns the records in reading order into the final layout. The order of the steps matters: items
// are sorted before positions are given, questions are placed before weights and levels are
// computed, and the highest identity is known before the object references are rebuilt.
void XmlImporter::fixUps() {
    TElement& e = *e_;
    e.objectRefs.clear();
    e.objectRefCount = 0;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = e.riskTypes[static_cast<size_t>(g)];
        // Items grouped by category in reading order, so every category's items are one run
        // even when a file interleaves them with a child category's.
        std::vector<int32_t> order(group.itemCount);
        for (int32_t i = 0; i < group.itemCount; ++i) order[static_cast<size_t>(i)] = i;
        // The stable sort keeps the reading order within a category. Items A, B and C of
        // categories 1, 2 and 1 give the order 0, 2, 1, that is A, C, B.
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return group.items[a]->catIndex < group.items[b]->catIndex;
        });
        // When order is still ascending no item has to move, and the copying is skipped.
        if (!std::is_sorted(order.begin(), order.end())) {
            std::vector<std::unique_ptr<TItem>> items(order.size());
            std::vector<std::vector<std::unique_ptr<TQuestion>>> questions(g == 0 ? order.size()
                                                                                  : 0);
            for (size_t k = 0; k < order.size(); ++k) {
                // Moved by way of a second list, because moving in place would overwrite items not
                // yet taken. The question lists are found by item index, so they have to move
                // along with their templates.
                items[k] = std::move(group.items[order[k]]);
                if (g == 0 && static_cast<size_t>(order[k]) < questions_.size())
                    questions[k] = std::move(questions_[static_cast<size_t>(order[k])]);
            }
            for (size_t k = 0; k < items.size(); ++k)
                group.items[static_cast<int32_t>(k)] = std::move(items[k]);
            if (g == 0) questions_ = std::move(questions);
        }
        // Number, from 1, of the next category's first item. Categories with 2, 0 and 3 items
        // start at 1, 3 and 3; an empty category shares the number of the one after it.
        int32_t running = 1;
        for (int32_t c = 1; c <= group.categoryCount; ++c) {
            TCategory& category = *group.categories[c - 1];
            category.firstItem = static_cast<uint16_t>(running);
            for (int32_t k = 0; k < category.itemCount; ++k) {
                TItem& item = *group.items[running - 1 + k];
                item.catIndex = c;
                item.position = static_cast<uint16_t>(running - 1 + k);
                item.owner = &e;
                // The placeholder items named "*" get no bit here.
                if (item.name != "*") SetBit(group.filterBits[2], item.position);
            }
            running += category.itemCount;
        }
    }
    // Questions into the group's block, template by template.
    TRiskType& process = e.riskTypes[0];
    // Next free place in the block, counted from 0, whereas firstQuestion counts from 1. Templates
    // with 2, 0 and 3 questions get firstQuestion 1, 0 and 3.
    int32_t next = 0;
    for (int32_t i = 0; i < process.itemCount; ++i) {
        TTemplate* item = asTemplate(process.items.Get(i));
        if (!item) continue;
        auto* list = static_cast<size_t>(i) < questions_.size()
                         ? &questions_[static_cast<size_t>(i)]
                         : nullptr;
        item->questionCount = static_cast<uint16_t>(list ? list->size() : 0);
        item->firstQuestion = item->questionCount ? next + 1 : 0;
        // Points straight into the group's block, before the questions are moved in. The block
        // must therefore keep its address, and a later move of questions has to set these pointers
        // again.
        item->questions = item->questionCount ? process.questions.Data() + next : nullptr;
        if (!list) continue;
        for (auto& question : *list) {
            question->number = static_cast<uint16_t>(next);
            if (question->currentForm != "*") SetBit(process.questionFilterBits[2], next);
            process.questions[next++] = std::move(question);
        }
        list->clear();
    }
    process.questionCount = next;
    // Sibling links: per depth the last category seen.
    for (TRiskType& group : e.riskTypes) {
        std::vector<int32_t> last;
        for (int32_t c = 1; c <= group.categoryCount; ++c) {
            TCategory& category = *group.categories[c - 1];
            const auto depth = static_cast<size_t>(std::max<int16_t>(category.depth, 0));
            if (last.size() < depth + 1) last.resize(depth + 1, -1);
            // Cutting off the deeper levels keeps children of different parents apart. For
            // categories with depths 0, 1, 1, 0, 1 the previous ones are -1, -1, 2, 1, -1 and the
            // next ones 4, 3, -1, -1, -1.
            last.resize(depth + 1);
            category.prevIndex = static_cast<int16_t>(last[depth]);
            category.nextIndex = -1;
            if (last[depth] > 0)
                group.categories[last[depth] - 1]->nextIndex = static_cast<int16_t>(c);
            last[depth] = c;
        }
        for (int32_t c = 1; c <= group.categoryCount; ++c)
            SumCategoryWeights(group, *group.categories[c - 1]);
    }
    // Identities the file did not give come after the highest one it gave.
    uint32_t highest = e.lastObjectId;
    // Starts from the header's value, so the result does not fall below it: a header value of 1000
    // and a question with 1500 give 1500.
    auto see = [&](uint32_t id) { highest = std::max(highest, id); };
    for (int32_t i = 0; i < e.personnelCount; ++i) see(e.personnel[i]->objectId);
    for (int32_t i = 0; i < e.milestoneCount; ++i)
        see(e.milestones[static_cast<size_t>(i)].objectId);
    for (TRiskType& group : e.riskTypes) {
        for (int32_t c = 0; c < group.categoryCount; ++c) see(group.categories[c]->objectId);
        for (int32_t i = 0; i < group.itemCount; ++i) {
            TItem& item = *group.items[i];
            see(item.objectId);
            if (TProdRisk* risk = asProdRisk(&item)) {
                for (auto& action : risk->actions.items)
                    if (action) see(action->objectId);
            }
        }
    }
    for (int32_t q = 0; q < process.questionCount; ++q) {
        see(process.questions[q]->objectId);
        for (auto& action : process.questions[q]->actions.items)
            if (action) see(action->objectId);
    }
    // Has to be stored before RebuildObjectRefs runs, so that new identities do not collide with
    // those from the file.
    e.lastObjectId = highest;
    RebuildObjectRefs(e);
    // Template levels need the questions in place.
    for (int32_t i = 0; i < process.itemCount; ++i) {
        TTemplate* item = asTemplate(process.items.Get(i));
        if (!item) continue;
        item->level = item->name == "*" ? kLevelPlaceholder
                                        : ComputeTemplateLevel(e, *item, true, kImpactActive);
    }
}

} // namespace

// Makes the display name of an imported element by replacing the extension: "plan.xml" becomes
// "<plan.K4e>". A name without a dot is kept whole and gets the extension added.
platform::NativePath importedElementFileName(const platform::NativePath& path) {
    std::string name = path.bytes();
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return platform::NativePath("<" + name + ".K4e>");
}

// Imports from memory; the text is not copied and must stay valid during the call. The result is
// emptied first. After a failure its element stays empty, while the lines collected so far remain
// for the caller to show.
bool importXmlText(std::string_view text, const platform::NativePath& path, XmlImportResult& result,
                   const XmlImportProgress& progress) {
    result = XmlImportResult{};
    TextSource source(text);
    std::unique_ptr<TElement> element = CreateElement();
    XmlImporter importer(source, result, progress);
    if (!importer.Run(element, path)) {
        CloseElement(element);
        return false;
    }
    result.element = std::move(element);
    return true;
}

// Same course as for a text, with the file opened first. A missing file is tested separately so
// that it gets its own message.
bool importXmlFile(const platform::NativePath& path, XmlImportResult& result,
                   const XmlImportProgress& progress) {
    result = XmlImportResult{};
    platform::FileSystem& fs = platform::fileSystem();
    if (!fs.exists(path)) {
        errorBox("File Not Found!");
        return false;
    }
    std::unique_ptr<platform::File> file;
    if (!fs.open(path, platform::OpenMode::ReadOnly, file)) {
        Warn("Error, cannot open Files");
        return false;
    }
    // The source takes over the file, which is closed when the source goes out of scope at the end
    // of the import.
    FileSource source(std::move(file));
    std::unique_ptr<TElement> element = CreateElement();
    XmlImporter importer(source, result, progress);
    if (!importer.Run(element, path)) {
        CloseElement(element);
        return false;
    }
    result.element = std::move(element);
    return true;
}

} // namespace korva
