#pragma once
// Layout of the bookmark file "BOOKMRK1.BMF": fixed 420-byte records without a header, the
// number of records being the file size divided by 420. Texts are one length byte followed by
// the field's bytes; bytes after the used length carry no meaning.
#include <cstddef>

namespace reader::format {

inline constexpr const char* kBookmarkFileName = "BOOKMRK1.BMF";
inline constexpr size_t kBookmarkRecordSize = 420;
inline constexpr size_t kBookmarkDescriptionAt = 0; // SS[255]
inline constexpr size_t kBookmarkDescriptionSize = 255;
inline constexpr size_t kBookmarkBookFileAt = 256; // SS[128]
inline constexpr size_t kBookmarkBookFileSize = 128;
inline constexpr size_t kBookmarkDocumentIdAt = 385; // SS[32]
inline constexpr size_t kBookmarkDocumentIdSize = 32;
inline constexpr size_t kBookmarkModuleAt = 418; // int16

} // namespace reader::format
