#pragma once
// Unpacks downloaded update packages into their install folders, through the checked archive
// unpacker the data archives use (platform/DataArchives). Packages come from outside,
// so every archive is checked whole before anything of it is written: each entry must stay
// inside its folder (no absolute path, no drive, no ".."), must not be a link, and the sizes
// are summed against a cap. An archive that fails is reported, written nowhere and deleted.
//
// An entry that would replace the running program is written beside it as "tempExe.exe"
// instead, for the updater to swap in after the program has ended.
#include "update/DownloadRun.h"

#include "platform/NativePath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

inline constexpr const char* kWaitingProgramName = "tempExe.exe";
inline constexpr uint64_t kMaxPackageUnpackedBytes = uint64_t(2) << 30;

struct UnpackContext {
    platform::NativePath programPath;   // the running program's file
    platform::NativePath programFolder; // with a trailing '/'
    int32_t expectedFiles = 0;          // files the chosen packages list
    int32_t stepsPerArchive = 2;  // Korva4's bar steps before and after each archive; Veltrum 1
    std::string processingSuffix; // after the archive's name ("..." in Veltrum)
};

// Unpacks every archive into its folder (the program folder when none is given; a folder one
// level deep is created) and deletes it. Returns 4 when as many files are in place as the
// packages list, else 6; one more (5 or 7) when the running program's file is waiting.
uint8_t unpackPackages(std::vector<UnpackItem>& archives, const UnpackContext& context,
                       DownloadView& view, int32_t& filesInPlace);

} // namespace korva
