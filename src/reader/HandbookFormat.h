#pragma once
// Layout of the handbook file (.HB4), its graph list (.GRF) and its memory file (.MEM):
// offsets and sizes that the reader and the handbook writer both use. All integers are
// little-endian; an "SS[n]" field is one length byte followed by n bytes of text.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace reader::format {

// Header, at file position 0.
inline constexpr size_t kHeaderSize = 738;
inline constexpr size_t kModuleCountAt = 0; // uint16
inline constexpr size_t kRankedCountAt = 2; // uint16
inline constexpr size_t kSignatureAt = 4;   // SS[20]
inline constexpr size_t kSignatureSize = 20;
inline constexpr size_t kDocumentIdAt = 25; // SS[32]
inline constexpr size_t kDocumentIdSize = 32;
inline constexpr size_t kTitleAt = 58; // SS[128]
inline constexpr size_t kTitleSize = 128;
inline constexpr size_t kSubjectAt = 187; // SS[64]
inline constexpr size_t kSubjectSize = 64;
inline constexpr size_t kAuthorAt = 252; // SS[64]
inline constexpr size_t kAuthorSize = 64;
inline constexpr size_t kPublicationDateAt = 446;  // int32 day number
inline constexpr size_t kLibraryTagAt = 450;       // int16
inline constexpr size_t kWordIndexPosAt = 452;     // int32
inline constexpr size_t kSummaryPosAt = 456;       // int32
inline constexpr size_t kDirectoryPosAt = 460;     // int32
inline constexpr size_t kMemoryCeilingAt = 464;    // uint16
inline constexpr size_t kMemoryVisitBaseAt = 466;  // uint16
inline constexpr size_t kMemoryVisitLevelAt = 468; // uint16
inline constexpr size_t kHeaderWord470At = 470;    // uint16, kept but unused
inline constexpr size_t kMemoryDecayAt = 472;      // uint16
inline constexpr size_t kEditionStamp1At = 474;    // int32
inline constexpr size_t kEditionStamp2At = 478;    // int32
inline constexpr size_t kHeadingColorAt = 482;     // int32, 0 = white
inline constexpr size_t kHeadBlockPosAt = 486;     // int32, <= 0 = none

inline constexpr std::string_view kSignatureCurrent = "VlTm v4.01";
inline constexpr std::string_view kSignatureOld1 = "VlTm v4.02";
inline constexpr std::string_view kSignatureOld2 = "VlTm v4.03";

// Module directory record.
inline constexpr size_t kDirEntrySize = 149;
inline constexpr size_t kDirModuleNoAt = 0; // int32
inline constexpr size_t kDirTitleAt = 4;    // SS[128]
inline constexpr size_t kDirTitleSize = 128;
inline constexpr size_t kDirKindAt = 133;       // uint8
inline constexpr size_t kDirLevelAt = 134;      // uint8
inline constexpr size_t kDirPrintLockAt = 136;  // uint8
inline constexpr size_t kDirTextPosAt = 137;    // int32, 0 or 0x7FFFFFFF = no text
inline constexpr size_t kDirTextLengthAt = 141; // int32
inline constexpr int32_t kNoTextPos = 0x7FFFFFFF;

// Word index: uint16 count, then entries of a 26-byte word and a module set.
inline constexpr size_t kIndexWordSize = 26;
inline constexpr uint32_t kMaxIndexWords = 65535;

// Graph list: int32 count, then entries of SS[128] name, int32 position, int32 size.
inline constexpr size_t kGraphEntrySize = 137;
inline constexpr size_t kGraphNameSize = 128;
inline constexpr int32_t kMaxGraphEntries = 1024;

// Memory file: two int32 stamp halves, then one uint16 counter per module.
inline constexpr size_t kMemoryHeaderSize = 8;

// Bytes of a module set of `moduleCount` modules (at least one).
inline constexpr uint16_t moduleSetSize(uint16_t moduleCount) {
    return moduleCount == 0 ? 0 : static_cast<uint16_t>((moduleCount - 1) / 8 + 1);
}

} // namespace reader::format
