#pragma once
// Layout of the update description file ("<program>_files.inf"): binary, little-endian, no
// padding, a version byte and then the fields below in order. A counted text is an int32
// length followed by that many code-page bytes; a length below 1 is the empty text and no
// bytes follow.
//
//   main record     version u8, base address text, second text, install folder text,
//                   package count i32, package records, additional count i32,
//                   additional files (name text, caption text) when the count is above 0,
//                   first tolerance i32 (optional), second tolerance i32 (optional)
//   package record  file name text, caption text, description text, size i32,
//                   importance u8, file count i32, file records
//   file record     name text, DOS date-time i32 (local time), reserved i32
#include <cstddef>
#include <cstdint>

namespace korva::updateinf {

inline constexpr uint8_t kLowestVersion = 2;
// Where the base address starts: right after the version byte.
inline constexpr size_t kBaseAddressOffset = 1;
// Tolerances, in minutes, of a file that ends before them.
inline constexpr int32_t kDefaultFirstTolerance = 240;
inline constexpr int32_t kDefaultSecondTolerance = -60;
// The smallest record sizes: a count is checked against what remains divided by these, so a
// forged count never makes the reader reserve more than the file could hold.
inline constexpr size_t kMinFileRecord = 4 + 4 + 4;
inline constexpr size_t kMinPackageRecord = 4 + 4 + 4 + 4 + 1 + 4;
inline constexpr size_t kMinAdditionalFile = 4 + 4;
// A description file larger than this is not read.
inline constexpr uint64_t kMaxFileSize = 16u << 20;

} // namespace korva::updateinf
