// The clear header of the element file: the element's header fields at fixed offsets.
#include "model/ElementFileRecords.h"

#include "model/ElementFileKey.h"
#include "model/Scramble.h"
#include "model/UteqDates.h"
#include "platform/Clock.h"
#include "platform/PlainText.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>

namespace korva {

namespace element_file {

namespace {

// A short string: a length byte and the characters, zero-padded to the capacity.
std::string readShortString(platform::ByteReader& r, size_t capacity) {
    // A length byte beyond the field is cut to its capacity, so a damaged length cannot draw in
    // the next field: a program id claiming 200 characters yields at most 30.
    const size_t length = std::min<size_t>(r.u8(), capacity);
    return std::string(r.view(capacity).substr(0, length));
}

void writeShortString(platform::ByteWriter& w, size_t capacity, std::string_view text) {
    // Longer texts are cut without notice. Length byte, characters and padding together take
    // capacity + 1 bytes whatever the text, which keeps the next field at its offset.
    const size_t length = std::min(text.size(), capacity);
    w.u8(static_cast<uint8_t>(length));
    w.bytes(text.substr(0, length));
    w.fill(capacity - length);
}

// Moves the writer to a field's offset (the fields are written in the order of their offsets).
void At(platform::ByteWriter& w, size_t offset) {
    // The gap below is an unsigned difference: a field written out of order would make it wrap to
    // a huge fill.
    assert(offset >= w.position());
    w.fill(offset - w.position());
}

} // namespace

// Copies the fields into the element without judging them; ReadHeader does that afterwards. The
// element is overwritten even when the file then proves to be foreign or damaged.
void readHeaderFields(std::string_view file, TElement& element) {
    // A file shorter than the header reads as zeros where it ends.
    std::array<char, kHeaderImageSize> image{};
    std::memcpy(image.data(), file.data(), std::min(file.size(), image.size()));
    platform::ByteReader r(image.data(), image.size());
    r.seek(kProgramIdOffset);
    element.programID = readShortString(r, kProgramIdCapacity);
    r.seek(kVersionOffset);
    element.versionID = r.u8();
    r.seek(kFileTypeOffset);
    element.fileType = r.u8();
    r.seek(kDemoOffset);
    element.demo = readShortString(r, kDemoMarkerCapacity);
    r.seek(kNameOffset);
    element.name = readShortString(r, kElementNameCapacity);
    r.seek(kUpdateCounterOffset);
    element.UpdateCounter = r.i32();
    r.seek(kBaselineCountOffset);
    element.baselineCount = r.i32();
    r.seek(kSourceIdOffset);
    element.sourceId = r.i32();
    r.seek(kPersonnelCountOffset);
    element.personnelCount = r.i32();
    r.seek(kMilestoneCountOffset);
    element.milestoneCount = r.i32();
    r.seek(kFileKeyOffset);
    element.fileKey = r.u32();
    r.seek(kFlagsOffset);
    element.flags = r.u16();
    r.seek(kReservedHeaderOffset);
    element.reservedHeader = r.i32();
    r.seek(kLastServerTxOffset);
    element.lastServerTx = r.i32();
    r.seek(kLastObjectIdOffset);
    element.lastObjectId = r.u32();
    r.seek(kHeaderLengthOffset);
    element.headerLength = r.i32();
}

// Builds the header separately and lays it over the start of image, which must already hold at
// least kHeaderLength bytes. The person and milestone counts come from the caller instead of the
// element, so they have to match the records in the body.
void writeHeaderFields(std::string& image, const TElement& element, int32_t persons,
                       int32_t milestones) {
    uint16_t flags = element.flags;
    // These two flags are worked out afresh from the element's present state, because the reader
    // relies on them to know how the body is laid out. The other flags pass through as they are.
    flags &= static_cast<uint16_t>(~(kElementFlagSecurityKey | kElementFlagServerInfo));
    if (!element.securityKey.empty()) flags |= kElementFlagSecurityKey;
    if (writesServerRecord(element)) flags |= kElementFlagServerInfo;

    std::string header;
    header.reserve(kHeaderLength);
    {
        platform::ByteWriter w(header);
        At(w, kProgramIdOffset);
        writeShortString(w, kProgramIdCapacity, kElementProgramId);
        At(w, kVersionOffset);
        w.u8(kElementFileVersion);
        At(w, kFileTypeOffset);
        w.u8(element.fileType);
        At(w, kDemoOffset);
        writeShortString(w, kDemoMarkerCapacity, element.demo);
        At(w, kNameOffset);
        writeShortString(w, kElementNameCapacity, element.name);
        At(w, kUpdateCounterOffset);
        w.i32(element.UpdateCounter);
        At(w, kBaselineCountOffset);
        w.i32(element.baselineCount);
        At(w, kSourceIdOffset);
        w.i32(element.sourceId);
        At(w, kPersonnelCountOffset);
        w.i32(persons);
        At(w, kMilestoneCountOffset);
        w.i32(milestones);
        At(w, kFileKeyOffset);
        w.u32(element.fileKey);
        At(w, kFlagsOffset);
        w.u16(flags);
        At(w, kReservedHeaderOffset);
        w.i32(element.reservedHeader);
        At(w, kLastServerTxOffset);
        w.i32(element.lastServerTx);
        At(w, kLastObjectIdOffset);
        w.u32(element.lastObjectId);
        At(w, kHeaderLengthOffset);
        w.i32(kHeaderLength);
        // Pads from the end of the fields at 153 to 217, adding 64 zero bytes, so that the copy
        // below has a full header to take.
        At(w, kHeaderLength);
    }
    std::memcpy(image.data(), header.data(), kHeaderLength);
}

// Decides the server flag in the header. The body has to follow the same answer, as a reader
// expects the record exactly when the flag is set.
bool writesServerRecord(const TElement& element) {
    return element.openMode == kOpenModeServer && element.svrInfo != nullptr;
}

// Without a security key the result depends on fileKey, so a new file key has to be in place
// before this is called.
uint32_t scrambleKeyFor(const TElement& element) {
    return element.securityKey.empty() ? element.fileKey : crc32Register(element.securityKey);
}

} // namespace element_file

using namespace element_file;

// Tests identity, version, file type and body position in that order and returns at the first that
// fails. The reader's own state is set only when all of them pass.
int32_t TElementFileReader::ReadHeader(TElement& element) {
    error_.clear();
    element.kind = kKindElement;
    element.objectId = kElementObjectId;
    readHeaderFields(scrambled(), element);

    // Tested ahead of the general mismatch so that the caller can tell a file of the previous
    // program from a foreign one. It leaves error_ empty.
    if (element.programID == kPreviousElementProgramId) return kElementReadPreviousVersion;
    if (element.programID != kElementProgramId) {
        error_ = "Its header is not that of an element file.";
        return kElementReadForeign;
    }
    if (element.versionID < kOldestElementFileVersion) {
        error_ = "Its format version " + std::to_string(element.versionID) +
                 " is older than the oldest this program reads (" +
                 std::to_string(kOldestElementFileVersion) + ").";
        return kElementReadForeign;
    }
    if (element.fileType < kFileTypeElement || element.fileType > kFileTypeMaster) {
        error_ = "Its header gives the file type " + std::to_string(element.fileType) +
                 ", which is not an element, an extract or a master file.";
        return kElementReadForeign;
    }
    // The body may start anywhere from byte 153 to the end of the file, not only at 217. Comparing
    // with kHeaderImageSize first also stops negative values before the cast to size_t, where -1
    // would become a huge number.
    if (scrambled().size() < static_cast<size_t>(kHeaderImageSize) ||
        element.headerLength < kHeaderImageSize ||
        static_cast<size_t>(element.headerLength) > scrambled().size()) {
        error_ = "The element file is damaged: its body would start at byte " +
                 std::to_string(element.headerLength) + " of a file of " +
                 std::to_string(scrambled().size()) + " bytes";
        return kElementReadFailed;
    }
    headerLength_ = element.headerLength;
    secured_ = (element.flags & kElementFlagSecurityKey) != 0;
    serverInfo_ = (element.flags & kElementFlagServerInfo) != 0;
    // Progress made on an earlier body is forgotten, so that reading starts over with the header
    // just accepted.
    haveClear_ = false;
    clearEnd_ = 0;
    propertiesRead_ = false;
    return kElementReadOk;
}

// Brings the element itself up to date for a save, ahead of the header and body being written from
// it. Each call advances the update counter and draws a new file key, so calling it twice for one
// save would count two updates.
void prepareElementForWrite(TElement& element) {
    element.programID = std::string(kElementProgramId);
    element.versionID = kElementFileVersion;
    element.headerLength = kHeaderLength;
    // Only a text starting with this marker is kept, with whatever followed it replaced by today's
    // date.
    if (element.demo.starts_with("<D>")) {
        int32_t year = 0;
        int32_t month = 0;
        int32_t day = 0;
        DecodeJulian(TodayJulian(), year, month, day);
        char date[16];
        // Four, two and two digits make 8 characters, and with the 4 of the prefix exactly the 12
        // the demo field can hold.
        std::snprintf(date, sizeof date, "%04d%02d%02d", static_cast<int>(year % 10000),
                      static_cast<int>(month), static_cast<int>(day));
        element.demo = std::string("<D> ") + date;
    } else {
        element.demo.clear();
    }
    element.name = platform::trimmed(element.name);
    // Added as unsigned so that 2147483647 wraps to the lowest int32 instead of overflowing a
    // signed value.
    element.UpdateCounter = static_cast<int32_t>(static_cast<uint32_t>(element.UpdateCounter) + 1u);

    uint32_t key = 0;
    // Each draw supplies one byte, the first ending up highest: 1, 2, 3, 4 gives 0x01020304.
    for (int i = 0; i < 4; ++i) key = key << 8 | platform::randomBelow(256);
    // A zero key is replaced by the clock's ticks, and by the day number if those are zero too, as
    // they can be at midnight.
    if (key == 0) key = static_cast<uint32_t>(TicksSinceMidnight());
    if (key == 0) key = static_cast<uint32_t>(TodayJulian());
    element.fileKey = key;

    if (element.securityKey.empty()) {
        element.flags &= static_cast<uint16_t>(~kElementFlagSecurityKey);
    } else {
        element.flags |= kElementFlagSecurityKey;
    }
    // Comes last because it is derived from the security key or the file key just drawn.
    element.scrambleKey = scrambleKeyFor(element);
}

} // namespace korva
