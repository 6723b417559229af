#pragma once
// Inside the element file's reader and writer: the framing every record family shares (counted
// texts, records with a length, the damage report of a reader) and the functions that read and
// write each family, one source file per family:
//
//   ElementFileHeader.cpp          the clear header
//   ElementFileProperties.cpp      server information and properties records, the key check
//   ElementFileTransactions.cpp    pending transaction records
//   ElementFileMilestones.cpp      milestone records
//   ElementFileGroups.cpp          group headers and group data (categories, templates and
//                                  their questions, product risks, problems)
//   ElementFileItems.cpp           item and question data records, histories
//   ElementFileActions.cpp         action records
//   ElementFilePersons.cpp         person records
//   ElementFileClassification.cpp  the classification record
//   ElementFileChecks.cpp          ranges repaired on reading, links checked on both sides
//   ElementFile.cpp                the body in record order, reading and writing whole files
//
// Every byte goes through platform::ByteReader and platform::ByteWriter; the layout is in
// ElementFileFormat.h.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "model/ElementFile.h"
#include "model/ElementFileFormat.h"
#include "model/ObjectIds.h"
#include "model/RecordArena.h"
#include "model/TextStore.h"
#include "platform/ByteStream.h"

namespace korva::element_file {

// ---------------------------------------------------------------------------------------------
// Reading

// Ends a read: the file is damaged at the position the message names.
class FileDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ends a read: the file ended before the size it had when it was opened, so its bytes could not
// all be read.
class FileCutShort : public std::runtime_error {
public:
    FileCutShort() : std::runtime_error(kElementCutShortMessage) {}
};

inline bool isTrailingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A body unscrambled a piece at a time just ahead of its reads, so that its fields are read
// from bytes the unscrambling has just brought into the processor's cache rather than from
// memory: `clear` bytes from the start are unscrambled under `key`, the rest are as stored.
struct BodyUnscrambling {
    char* body;
    size_t size;
    uint32_t key;
    uint32_t position; // of the body's first byte in the file (the keystream's position)
    size_t& clear;
    // While another thread unscrambles the body ahead of the reads, in pieces of kAheadPiece
    // bytes from `aheadStart`: waitAhead(aheadContext, k) returns once pieces up to k are done.
    void (*waitAhead)(void* context, size_t piece) = nullptr;
    void* aheadContext = nullptr;
    size_t aheadStart = 0;
    static constexpr size_t kAheadPiece = size_t{64} << 10;
    // Where the file's bytes not read yet come from: read(readContext, from, to) reads the
    // file's bytes [from, to) into place (positions in the file), false when the file ended
    // first; the first `*readEnd` bytes of the file are read. Without it the whole file is.
    bool (*read)(void* context, size_t from, size_t to) = nullptr;
    void* readContext = nullptr;
    size_t* readEnd = nullptr;

    // Reads whatever of the file is not read yet (throws FileCutShort when it cannot).
    void readRest();

    // Unscrambles at least the first `end` bytes (at most the body's size).
    void clearTo(size_t end);
};

// The fields of the unscrambled body. A read past the end of the file, a text longer than the
// file or a count no file could hold throws FileDamaged naming the record being read (`context`)
// and the byte position in the file. With an unscrambling, the reads see the part unscrambled so
// far and the reads that reach beyond it unscramble more; sizes and what remains are always
// those of the whole body.
class FieldReader {
public:
    FieldReader(std::string_view body, size_t fileOffset)
        : base_(fileOffset), body_(body.data()), readable_(body.size()), size_(body.size()) {}
    FieldReader(BodyUnscrambling& body, size_t fileOffset)
        : base_(fileOffset), body_(body.body), readable_(body.clear), size_(body.size),
          unscrambling_(&body) {}

    const char* context = "the body";
    // With a store (kept by the current record arena), texts read into records of that arena
    // are copied into the store and point there instead of getting strings of their own.
    TextStore* textStore = nullptr;

    size_t Position() const { return pos_; }
    void Seek(size_t position) {
        if (position > size_) Ended();
        reach(position);
        pos_ = position;
    }
    size_t Remaining() const { return size_ - pos_; }
    size_t Size() const { return size_; }
    // Makes the bytes up to `end` (at most the body's size) readable with Known and viewKnown;
    // returns how far they are (`end`, or the body's size when `end` lies beyond it).
    size_t cover(size_t end) {
        end = std::min(end, size_);
        if (end > readable_) [[unlikely]]
            reach(end);
        return end;
    }
    size_t FileOffset() const { return base_ + pos_; }
    // The body's first byte: the bytes up to a position cover() returned may be read there.
    const char* Data() const { return body_; }
    // Back to `position`, where a RecordReader's own cursor has read up to (readable).
    void moveTo(size_t position) {
        assert(position <= readable_);
        pos_ = position;
    }

    [[noreturn, gnu::cold, gnu::noinline]] void Damaged(const std::string& problem) const;

    uint8_t U8() { return Load<uint8_t>(); }
    uint16_t U16() { return Load<uint16_t>(); }
    uint32_t U32() { return Load<uint32_t>(); }
    uint64_t U64() { return Load<uint64_t>(); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }

    // A counted text stored into `out`, trailing TAB, LF, CR and blanks dropped.
    void Str(std::string& out) {
        // A new string moved in costs less than assign(), which must allow for overlap.
        out = std::string(Text());
    }
    void Str(TText& out) { Str(out, keepsTextsAt(&out)); }
    // The same for a text of a record whose keepsTextsAt() the caller has asked once: every text
    // of a record lies where the record does.
    void Str(TText& out, bool keep) {
        assert(keep == keepsTextsAt(&out));
        std::string_view text;
        if (!textBefore(readable_, text)) [[unlikely]]
            text = Text(); // reaches further, or says what is wrong
        setText(text, out, keep, Remaining());
    }
    // A text read into a record's TText: kept in the store or a string of its own. `after` is
    // what remains of the body after the text.
    [[gnu::always_inline]] void setText(std::string_view text, TText& out, bool keep,
                                        size_t after) {
        if (text.empty()) {
            out.clear();
        } else if (keep) {
            keepText(text, out, after);
        } else {
            out.assign(text);
        }
    }
    // A counted text whose length field and bytes lie whole before `limit` (a position in the
    // readable part of the body), trailing blanks dropped, into `text`: the one test of a sound
    // text. False, with nothing read, when they do not; the checked reads then take it.
    [[gnu::always_inline]] bool textBefore(size_t limit, std::string_view& text) {
        return textAt(body_, pos_, limit, text);
    }
    // The same from `at` in `body`, moving `at` past the text.
    [[gnu::always_inline]] static bool textAt(const char* body, size_t& at, size_t limit,
                                              std::string_view& text) {
        if (at + 4 > limit) [[unlikely]]
            return false;
        const auto count = platform::detail::loadLittleEndian<uint32_t>(body + at);
        // A negative length reads as more than any body holds.
        if (count > limit - at - 4) [[unlikely]]
            return false;
        text = Trimmed(std::string_view(body + at + 4, count));
        at += 4 + size_t{count};
        return true;
    }
    // True when texts at `address` (a record, or a text in one) may point into the body.
    bool keepsTextsAt(const void* address) const {
        return textStore != nullptr && record_storage::inCurrentArena(address);
    }
    std::string Str() { return std::string(Text()); }
    void skipStr() { Text(); }
    // Points `out` at the text's copy in the store (a text too long for a handle gets a string
    // of its own).
    [[gnu::always_inline]] void keepText(std::string_view text, TText& out, size_t after) {
        if (text.size() <= TText::kMaxKeptLength) {
            out.keep(textStore->copy(text, text.size() + after), text.size());
        } else {
            out.assign(text);
        }
    }

    // The next `count` bytes into `out` (an Abyte or a record's RecordBytes), allocated at their
    // exact size.
    template <class Bytes> void Block(size_t count, Bytes& out) {
        const std::string_view bytes = View(count);
        const auto* start = reinterpret_cast<const uint8_t*>(bytes.data());
        out.assign(start, start + bytes.size());
    }

    // The next `count` bytes as they stand.
    std::string_view View(size_t count) {
        if (count > readable_ - pos_) [[unlikely]]
            More(count);
        return viewKnown(count);
    }

    // A field the caller has made sure the body holds whole (see RecordReader).
    template <class T> T Known() {
        assert(sizeof(T) <= readable_ - pos_);
        const T value = platform::detail::loadLittleEndian<T>(body_ + pos_);
        pos_ += sizeof(T);
        return value;
    }

    // A count of `size`-byte entries must fit in what is left of the file: no huge allocation
    // or long loop for a count no file can hold.
    void checkCount(int64_t count, size_t size, const char* what) {
        if (count < 0 || static_cast<uint64_t>(count) > Remaining() / size) [[unlikely]]
            badCount(count, what);
    }

    static std::string_view Trimmed(std::string_view text) {
        size_t length = text.size();
        while (length > 0 && isTrailingBlank(text[length - 1])) --length;
        return text.substr(0, length);
    }

private:
    // The reader is sound while this one is used (its first failure ends the read), so a field
    // needs no more than one test of what remains.
    template <class T> T Load() {
        if (readable_ - pos_ < sizeof(T)) [[unlikely]]
            More(sizeof(T));
        return Known<T>();
    }
    std::string_view viewKnown(size_t count) {
        assert(count <= readable_ - pos_);
        const std::string_view bytes(body_ + pos_, count);
        pos_ += count;
        return bytes;
    }

    std::string_view Text() {
        const int32_t count = I32();
        if (count < 0 || static_cast<size_t>(count) > Remaining()) [[unlikely]]
            badTextLength(count);
        return Trimmed(View(static_cast<size_t>(count)));
    }

    // The next `count` bytes made readable: beyond the end of the body the file is damaged.
    [[gnu::cold, gnu::noinline]] void More(size_t count) {
        if (count > Remaining()) Ended();
        reach(pos_ + count);
    }
    // Unscrambles up to `end` (inside the body) when it lies beyond the readable part.
    void reach(size_t end);

    [[noreturn, gnu::cold, gnu::noinline]] void Ended() const;
    [[noreturn, gnu::cold, gnu::noinline]] void badTextLength(int32_t count) const;
    [[noreturn, gnu::cold, gnu::noinline]] void badCount(int64_t count, const char* what) const;

    size_t pos_ = 0;
    size_t base_;
    const char* body_;
    size_t readable_; // the bytes from the body's start unscrambled so far
    size_t size_;     // of the whole body
    BodyUnscrambling* unscrambling_ = nullptr;
};

// A run of fixed-size fields that the record and the readable body hold whole, read without a
// test each (see RecordReader::fixed).
class FixedFields {
public:
    explicit FixedFields(const char* at) : at_(at) {}

    uint8_t U8() { return Load<uint8_t>(); }
    char Char() { return static_cast<char>(Load<uint8_t>()); }
    uint16_t U16() { return Load<uint16_t>(); }
    int16_t I16() { return static_cast<int16_t>(Load<uint16_t>()); }
    uint32_t U32() { return Load<uint32_t>(); }
    int32_t I32() { return static_cast<int32_t>(Load<uint32_t>()); }
    float F32() { return std::bit_cast<float>(Load<uint32_t>()); }
    const char* At() const { return at_; }

private:
    template <class T> [[gnu::always_inline]] T Load() {
        const T value = platform::detail::loadLittleEndian<T>(at_);
        at_ += sizeof(T);
        return value;
    }
    const char* at_;
};

// A record with a length field: fields are read while at least one byte of the record remains
// (a field may run past the record's end, as older writers never produced); later fields take
// their defaults. The tail takes the bytes the known fields leave.
//
// The record's fields are read with a cursor of the reader's own, so that the stores of the
// fields into a record (of bytes, which may alias anything) do not make each next field reload
// the FieldReader's position; the position goes back to the FieldReader for each read handed to
// it and when the record is done. Fields() hands it back too, for the record's checks and damage
// reports; reading goes on through the record.
class RecordReader {
public:
    RecordReader(FieldReader& in, const char* what) : in_(in), body_(in.Data()) {
        in_.context = what;
        const int32_t length = in_.I32();
        at_ = in_.Position();
        end_ = at_ + static_cast<size_t>(std::max(length, 0));
        whole_ = in_.cover(end_);
    }
    // The record's fields go into `record`: whether its texts may point into the body is asked
    // once for all of them.
    RecordReader(FieldReader& in, const char* what, const TModelRecord& record)
        : RecordReader(in, what) {
        keep_ = in_.keepsTextsAt(&record) ? Keep::Yes : Keep::No;
    }
    // The FieldReader goes on after the record's last field read; after a read that ended the
    // reading, it stays where that read left it.
    ~RecordReader() {
        if (at_ != kHandedOver) in_.moveTo(at_);
    }
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    bool More() const { return at_ < end_; }
    // Bytes of the record still to be read that the file holds.
    size_t Left() const { return More() ? std::min(end_, in_.Size()) - at_ : 0; }
    uint8_t U8() { return Field<uint8_t>(); }
    char Char() { return More() ? static_cast<char>(Field<uint8_t>()) : ' '; }
    uint16_t U16() { return Field<uint16_t>(); }
    int16_t I16() { return static_cast<int16_t>(Field<uint16_t>()); }
    uint32_t U32() { return Field<uint32_t>(); }
    int32_t I32() { return static_cast<int32_t>(Field<uint32_t>()); }
    float F32() { return std::bit_cast<float>(Field<uint32_t>()); }
    double F64() { return std::bit_cast<double>(Field<uint64_t>()); }
    std::string Str() {
        if (!More()) return std::string();
        std::string text = handOver().Str();
        takeBack();
        return text;
    }
    void Str(std::string& out) {
        if (More()) {
            handOver().Str(out);
            takeBack();
        } else {
            out.clear();
        }
    }
    [[gnu::always_inline]] void Str(TText& out) {
        // A text lying whole before the record's end, in a record whose storage is known, costs
        // one test of its length; any other goes through the checked reads.
        std::string_view text;
        if (keep_ != Keep::Ask && FieldReader::textAt(body_, at_, whole_, text)) [[likely]] {
            in_.setText(text, out, keep_ == Keep::Yes, in_.Size() - at_);
        } else if (!More()) {
            out.clear();
        } else if (keep_ == Keep::Ask) {
            handOver().Str(out);
            takeBack();
        } else {
            handOver().Str(out, keep_ == Keep::Yes);
            takeBack();
        }
    }
    void skipStr() {
        if (!More()) return;
        handOver().skipStr();
        takeBack();
    }

    // The bytes the known fields leave, into an Abyte or a record's RecordBytes.
    template <class Bytes> void Tail(Bytes& out) {
        if (!More()) {
            out.clear();
            return;
        }
        const size_t count = end_ - at_; // before the cursor is handed over
        handOver().Block(count, out);
        takeBack();
    }

    // The next `count` bytes of the record as they stand when the record and the file hold them
    // all; else nothing is read and the view is empty.
    std::string_view Take(size_t count) {
        if (count == 0 || count > Left()) return {};
        if (at_ + count <= whole_) [[likely]] {
            const std::string_view bytes(body_ + at_, count);
            at_ += count;
            return bytes;
        }
        const std::string_view bytes = handOver().View(count);
        takeBack();
        return bytes;
    }

    // Reads a run of fixed-size fields of `bytes` bytes in all with `read`, a callable taking
    // either reader: when the record and the readable body hold the whole run, through
    // FixedFields without a test per field; else field by field through this reader, as the
    // fields of a short record are read.
    template <class Read> [[gnu::always_inline]] void fixed(size_t bytes, Read&& read) {
        if (at_ + bytes <= whole_) [[likely]] {
            FixedFields fields(body_ + at_);
            read(fields);
            assert(fields.At() == body_ + at_ + bytes); // the run is as long as its fields
            at_ += bytes;
        } else {
            read(*this);
        }
    }

    // The FieldReader at the record's cursor, for checks and damage reports that name the
    // position: nothing may be read through it.
    FieldReader& Fields() {
        in_.moveTo(at_);
        return in_;
    }

private:
    // A field before the record's end; zero at or after it. A field lying whole before the
    // record's end and inside the body costs one test.
    template <class T> [[gnu::always_inline]] T Field() {
        if (at_ + sizeof(T) <= whole_) [[likely]] {
            const T value = platform::detail::loadLittleEndian<T>(body_ + at_);
            at_ += sizeof(T);
            return value;
        }
        return checkedField<T>();
    }
    template <class T> T checkedField() {
        if (!More()) return 0;
        FieldReader& in = handOver();
        T value;
        if constexpr (sizeof(T) == 1) value = in.U8();
        if constexpr (sizeof(T) == 2) value = in.U16();
        if constexpr (sizeof(T) == 4) value = in.U32();
        if constexpr (sizeof(T) == 8) value = in.U64();
        takeBack();
        return value;
    }

    // The FieldReader reads on from the cursor; it keeps the position until takeBack() (for
    // good, when its read ends the reading).
    FieldReader& handOver() {
        in_.moveTo(at_);
        at_ = kHandedOver;
        return in_;
    }
    void takeBack() { at_ = in_.Position(); }

    static constexpr size_t kHandedOver = ~size_t{0};
    enum class Keep : uint8_t { Ask, Yes, No };
    FieldReader& in_;
    const char* body_; // the FieldReader's body
    size_t at_ = 0;    // the cursor: the next field's position in the body
    size_t end_ = 0;
    size_t whole_ = 0;      // the record's end, or the body's when the record runs past it
    Keep keep_ = Keep::Ask; // Ask: the record is not known, each text is asked for
};

// What every family's reader needs: the fields, the element, the version of the file and today.
struct BodyReader {
    FieldReader& in;
    TElement& element;
    uint8_t version;
    int32_t today;

    // Enters a record into the object index as RegisterObject does: a real identity with room
    // left in the index (every record of a sound file) is entered here; any other goes there.
    void Register(TModelRecord& record) {
        const uint32_t id = record.objectId;
        const int32_t used = element.objectRefCount;
        if (id >= kFirstRealObjectId && used >= 0 &&
            static_cast<size_t>(used) < element.objectRefs.size()) [[likely]] {
            if (id > element.lastObjectId) element.lastObjectId = id;
            element.objectRefs[static_cast<size_t>(used)] = TObjectRef{id, &record};
            element.objectRefCount = used + 1;
            return;
        }
        RegisterObject(element, record, false);
    }
    // A person field of an item or question: a position or an identity by the version.
    uint32_t readPerson(RecordReader& r) {
        if (!personsByPosition(version)) return r.U32();
        const uint16_t index = r.U16();
        r.Fields(); // a position outside the personnel block is reported where it was read
        return personAt(index);
    }
    // Identity of the person at a 1-based position of the personnel block; 0 for none.
    uint32_t personAt(uint16_t index);
};

// ---------------------------------------------------------------------------------------------
// Writing

class ScrambleBehind;

// What every family's writer needs: the output, the element and the report of the write.
struct BodyWriter {
    platform::ByteWriter& out;
    const TElement& element;
    TElementFileReport& report;
    bool extract; // an extract writes placeholders for what its selection leaves out
    // While the body is scrambled behind the writer: once a record ends at or past
    // `handBehindAt`, the bytes before it are handed over (records do not nest, so nothing
    // before the end of a record changes any more).
    ScrambleBehind* behind = nullptr;
    size_t handBehindAt = SIZE_MAX;
#ifndef NDEBUG
    static constexpr size_t kNoOpenRecord = SIZE_MAX;
    size_t openRecord = kNoOpenRecord; // where the open record begins
#endif

    // A record is begun only where none is open, and the record ended is the one open: the
    // bytes handed behind the writer are never written again (checked in the Debug build).
    size_t beginRecord() {
        assert(openRecord == kNoOpenRecord && "a record is begun inside an open record");
        const size_t at = out.position();
        out.u32(0);
#ifndef NDEBUG
        openRecord = at;
#endif
        return at;
    }
    void endRecord(size_t at) {
        assert(openRecord == at && "the record ended is not the one open");
#ifndef NDEBUG
        openRecord = kNoOpenRecord;
#endif
        out.patchU32(at, static_cast<uint32_t>(out.position() - at - 4));
        if (out.position() >= handBehindAt) [[unlikely]]
            handBehind();
    }
    [[gnu::noinline]] void handBehind();
    void Str(std::string_view text) {
        out.lengthPrefixedString(text);
    }
    // A record's kept bytes (Abyte or RecordBytes).
    void Bytes(std::span<const uint8_t> bytes) {
        out.bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    bool itemSelected(int32_t g, const TItem& item) const;
    bool questionSelected(const TQuestion& question) const;
};

// ---------------------------------------------------------------------------------------------
// The record families

// Header: the clear header's fields, read from and written into the first bytes of the file.
void readHeaderFields(std::string_view file, TElement& element);
void writeHeaderFields(std::string& image, const TElement& element, int32_t persons,
                       int32_t milestones);

// The body's scramble key: the CRC-32 register of the security key, else the file key.
uint32_t scrambleKeyFor(const TElement& element);
// True when the body starts with a server information record.
bool writesServerRecord(const TElement& element);

// Server information and properties.
void readServerInfo(RecordReader& r, TSvrInfo& info, std::vector<std::string>& messages);
void writeServerInfo(BodyWriter& w, const TSvrInfo& info);
// Reads the properties after the marker; `storedKey`, when given, takes the key field (else
// it is dropped).
void readPropertiesFields(RecordReader& r, TElement& element, std::string* storedKey);
void writeProperties(BodyWriter& w, const std::string& keyVerifier);
int32_t pendingCountWritten(const TElement& element);

// Pending transactions.
void readPendingTransactions(BodyReader& b);
void writeTransaction(BodyWriter& w, const TTransaction& tx);

// Milestones.
void readMilestones(BodyReader& b);
void writeMilestone(BodyWriter& w, const TMilestone& milestone);
int32_t milestoneCountWritten(const TElement& element);

// Group headers and group data.
void readGroupHeader(BodyReader& b, int32_t g);
void writeGroupHeader(BodyWriter& w, int32_t g);
void readGroupData(BodyReader& b, int32_t g);
void writeGroupData(BodyWriter& w, int32_t g);

// Item and question data records; the item reader returns the action count stored.
uint16_t readItemData(BodyReader& b, int32_t g, TItem& item, TTemplate* templ, TProdRisk* risk);
void writeItemData(BodyWriter& w, const TItem& item, const TTemplate* templ, const TProdRisk* risk);
// Without a completed action, the ratings before actions are the current ones.
void repairInitialRatings(BodyReader& b, TProdRisk& risk);
void readQuestionData(BodyReader& b, TQuestion& q, int32_t indexInTemplate);
void writeQuestionData(BodyWriter& w, const TQuestion& q);

// Actions.
void readActions(BodyReader& b, TActionItemList& list, uint16_t count);
void writeActions(BodyWriter& w, const TActionItemList& list);
// Actions written: the list's entries up to its count that hold an action.
uint16_t actionCountWritten(const TActionItemList& list);

// Persons; the writer returns the records written.
void readPersons(BodyReader& b);
int32_t writePersons(BodyWriter& w);

// Classification.
void readClassification(BodyReader& b);
void writeClassification(BodyWriter& w, const TSecClassInfo& info);

// ---------------------------------------------------------------------------------------------
// Ranges and links

// Moves an administrator message kept at the end of the notes into the message.
void moveAdminMessageOutOfNotes(TText& notes, TText& adminText);
// No date (0) for an update date before 1991; today for one after today.
int32_t repairedUpdateDate(int32_t date, int32_t today);
// No date (0) for an activity date outside 18 March 1966 to 31 December 2099.
int32_t repairedActivityDate(int32_t date);
inline uint8_t impactInRange(uint8_t value) {
    return value > 6 ? 0 : value;
}
inline int16_t likelihoodInRange(int16_t value) {
    return value < 0 || value > 5 ? 0 : value;
}
// What is wrong with one group's counts and links, empty when sound.
std::string checkGroupLinks(const TRiskType& group, int32_t g);

} // namespace korva::element_file
