#pragma once
// The layout of the element file, shared by its reader and its writer.
//
// A file is a clear header of kHeaderLength bytes followed by the body, scrambled byte by byte
// under the file's scramble key (the CRC-32 register of the security key, else the header's
// file key). All numbers are little-endian. The header's first kHeaderImageSize bytes are the
// element's header fields at the offsets below; the rest of the header is zero.
//
// The body holds, in this order (see BodyRecord):
//   server information record   only when the header's flags hold kElementFlagServerInfo
//   properties record           in a secured file its first text is kSecurityMarker
//   pending transactions        as many records as the properties' pending count
//   milestones                  as many records as the header's milestone count
//   group headers               one per group: counts, then category, template (with its
//                               questions) or product-risk / problem headers, without lengths
//   persons                     as many records as the header's personnel count
//   group data                  per group: the group record, one record per category, one per
//                               item, each template's question records, each record followed
//                               by its actions
//   classification record       only when the header's flags hold kElementFlagClassified
//   trailing block              whatever bytes remain, kept as they are
//
// A record is an int32 byte length followed by its fields. The reader reads fields while at
// least one byte of the record remains and gives later fields their defaults; the bytes after
// the fields it knows are the record's tail, written back unchanged. Texts are an int32 byte
// count followed by the bytes (the reader drops trailing TAB, LF, CR and blanks); histories
// an int16 count followed by two or three 16-bit words per entry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/Element.h"

namespace korva {

inline constexpr std::string_view kElementProgramId = "KORVA 4";
inline constexpr std::string_view kPreviousElementProgramId = "KORVA 3";
inline constexpr uint8_t kElementFileVersion = 13;      // written
inline constexpr uint8_t kOldestElementFileVersion = 8; // the oldest read
// The four characters at the start of a secured file's properties record. A body unscrambled
// under the wrong key does not start with them.
inline constexpr std::string_view kSecurityMarker = "K4sk";

namespace element_file {

// ---------------------------------------------------------------------------------------------
// The clear header

inline constexpr int32_t kHeaderLength = kElementFileHeaderLength; // 217: where the body starts
inline constexpr int32_t kHeaderImageSize = kElementHeaderSize;    // 153: the fields below

// Short strings are a length byte followed by their capacity in characters, zero-padded.
inline constexpr size_t kProgramIdOffset = 0;        // short string, kProgramIdCapacity
inline constexpr size_t kVersionOffset = 31;         // uint8
inline constexpr size_t kFileTypeOffset = 32;        // uint8, kFileType...
inline constexpr size_t kDemoOffset = 33;            // short string, kDemoMarkerCapacity
inline constexpr size_t kNameOffset = 46;            // short string, kElementNameCapacity
inline constexpr size_t kUpdateCounterOffset = 111;  // int32
inline constexpr size_t kBaselineCountOffset = 115;  // int32
inline constexpr size_t kSourceIdOffset = 119;       // int32
inline constexpr size_t kPersonnelCountOffset = 123; // int32: person records in the body
inline constexpr size_t kMilestoneCountOffset = 127; // int32: milestone records in the body
inline constexpr size_t kFileKeyOffset = 131;        // uint32
inline constexpr size_t kFlagsOffset = 135;          // uint16, kElementFlag...
inline constexpr size_t kReservedHeaderOffset = 137; // int32
inline constexpr size_t kLastServerTxOffset = 141;   // int32
inline constexpr size_t kLastObjectIdOffset = 145;   // uint32
inline constexpr size_t kHeaderLengthOffset = 149;   // int32: where the body starts

static_assert(kProgramIdOffset + 1 + kProgramIdCapacity == kVersionOffset);
static_assert(kDemoOffset + 1 + kDemoMarkerCapacity == kNameOffset);
static_assert(kNameOffset + 1 + kElementNameCapacity == kUpdateCounterOffset);
static_assert(kHeaderLengthOffset + 4 == static_cast<size_t>(kHeaderImageSize));
static_assert(kHeaderImageSize <= kHeaderLength);

// ---------------------------------------------------------------------------------------------
// The body

// The body's records in the order they are stored.
enum class BodyRecord : uint8_t {
    ServerInfo,
    Properties,
    PendingTransactions,
    Milestones,
    GroupHeaders,
    Persons,
    GroupData,
    Classification,
    TrailingBlock,
};

inline constexpr BodyRecord kBodyRecordOrder[] = {
    BodyRecord::ServerInfo, BodyRecord::Properties,     BodyRecord::PendingTransactions,
    BodyRecord::Milestones, BodyRecord::GroupHeaders,   BodyRecord::Persons,
    BodyRecord::GroupData,  BodyRecord::Classification, BodyRecord::TrailingBlock,
};

// Stands for an item or question that an extract (file type 3) leaves out: its texts are this,
// its data record holds only the weight and this level.
inline constexpr std::string_view kPlaceholder = "*";
inline constexpr char kPlaceholderLevel = '*';
// The filter slot whose bits mark the items and questions an extract holds.
inline constexpr int32_t kExtractSelection = fmExtractScope;

// Bytes per stored entry, the floor of what a count of them needs in the file.
inline constexpr size_t kCountedEntryFloor = 4;
inline constexpr size_t kChildEntrySize = 2;

// ---------------------------------------------------------------------------------------------
// Version gates: what each version of the format stores differently

// Persons are named by their 1-based position in the personnel block (16 bits) up to version
// 9, by their identity (32 bits) from version 10.
constexpr bool personsByPosition(uint8_t version) {
    return version <= 9;
}
// A template's information text is in its header from version 9, in its data record before.
constexpr bool templateInfoInHeader(uint8_t version) {
    return version >= 9;
}
constexpr bool templateInfoInData(uint8_t version) {
    return version == 8;
}
// Template and question histories store a value word per entry from version 12.
constexpr bool threeWordHistory(uint8_t version) {
    return version >= 12;
}
// Histories read from files before version 13 are dropped.
constexpr bool keepsHistory(uint8_t version) {
    return version >= 13;
}

} // namespace element_file
} // namespace korva
