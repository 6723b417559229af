/*
 * Reads binary description files, turns the folders and names in them into local paths, and
 * decides by file time which packages are outdated. readInfFile fills a TINFFile in the exact
 * order of the bytes, through helpers that check lengths and counts against what remains.
 * testPackages then resolves the install folder once and asks fileNeedsUpdate about the listed
 * files, which compares times as days in local time. Names from a description file go through
 * resolveListedPath before they are used as paths.
 */
#include "update/UpdateInfo.h"

#include "platform/ByteStream.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/ValueDateTime.h"
#include "update/UpdateInfoFormat.h"

#include "update/UpdateStrings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <sys/stat.h>

namespace korva {

using namespace updatetext;

namespace {

using platform::ByteReader;
using platform::NativePath;

// A counted text: a length below 1 is the empty text with no bytes after it; a length beyond
// what remains fails the reader.
std::string countedText(ByteReader& in) {
    const int32_t length = in.i32();
    if (length < 1 || !in.ok()) return {};
    return in.bytes(static_cast<size_t>(length));
}

// A record count: negative counts, or more records than the remaining bytes could hold, fail.
int32_t recordCount(ByteReader& in, size_t minRecord) {
    const int32_t count = in.i32();
    if (!in.ok()) return 0;
    // With 100 bytes left and records of at least 20 bytes, a count of 6 fails. This keeps a
    // damaged count from making the caller allocate a huge vector; dividing also avoids the
    // overflow that multiplying the count could cause.
    if (count < 0 || static_cast<uint64_t>(count) > in.remaining() / minRecord) {
        in.fail("record count out of range");
        return 0;
    }
    return count;
}

bool readWhole(const NativePath& path, std::string& bytes) {
    return static_cast<bool>(platform::fileSystem().readFile(path, updateinf::kMaxFileSize, bytes));
}

bool hasDrive(std::string_view name) {
    // The cast is needed because isalpha is undefined for negative char values. A name like
    // "c:temp" counts as well, with no slash after the colon.
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// The folder part between the first "``" and the next one, when there is such a pair.
std::optional<std::string> macroName(std::string_view folder) {
    // A single pair of backticks with no partner is no macro, and the text is then treated as a
    // plain folder.
    const size_t open = folder.find("``");
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = folder.find("``", open + 2);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(folder.substr(open + 2, close - open - 2));
}

std::string withSlash(std::string folder) {
    // An empty folder stays empty; a slash added to it would make it the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

// On failure `inf` may be partly filled, so callers must not use it after false.
bool readInfFile(const NativePath& path, TINFFile& inf, const NativePath& shownPath) {
    std::string bytes;
    if (!readWhole(path, bytes)) return false;
    ByteReader in(bytes);
    inf.version = in.u8();
    if (!in.ok()) return false;
    if (inf.version < updateinf::kLowestVersion) {
        platform::ui().messageBox(platform::MessageKind::Information,
                                  "This INF file is outdated [" +
                                      platform::pathText(shownPath.empty() ? path : shownPath) +
                                      "]\n\r",
                                  "", platform::buttons::OK);
        return false;
    }
    inf.baseAddress = countedText(in);
    inf.secondText = countedText(in);
    inf.installFolder = countedText(in);
    inf.packageCount = recordCount(in, updateinf::kMinPackageRecord);
    if (!in.ok()) return false;
    inf.packages.assign(static_cast<size_t>(inf.packageCount), TPackageInfo{});
    for (TPackageInfo& p : inf.packages) {
        p.fileName = countedText(in);
        p.caption = countedText(in);
        p.description = countedText(in);
        p.size = in.i32();
        p.importance = in.u8();
        p.fileCount = recordCount(in, updateinf::kMinFileRecord);
        // Tested before the vector is sized; inside the file loop a failed reader is only noticed
        // afterwards, which is enough because the number of turns is already bounded.
        if (!in.ok()) return false;
        p.files.assign(static_cast<size_t>(p.fileCount), TFileInfo{});
        for (TFileInfo& f : p.files) {
            f.name = countedText(in);
            f.dateTime = in.i32();
            f.reserved = in.i32();
        }
        if (!in.ok()) return false;
    }
    // Unlike the other counts, a negative one is accepted here and means no additional files.
    inf.addlCount = in.i32();
    if (!in.ok()) return false;
    if (inf.addlCount > 0) {
        if (static_cast<uint64_t>(inf.addlCount) > in.remaining() / updateinf::kMinAdditionalFile)
            return false;
        inf.addlFiles.assign(static_cast<size_t>(inf.addlCount), TAddlInf{});
        for (TAddlInf& a : inf.addlFiles) {
            a.name = countedText(in);
            a.caption = countedText(in);
        }
        if (!in.ok()) return false;
    }
    inf.firstTolerance = updateinf::kDefaultFirstTolerance;
    inf.secondTolerance = updateinf::kDefaultSecondTolerance;
    // The two tolerances are optional at the end of the file, and the second can be absent on its
    // own; a missing one keeps its default.
    if (in.remaining() >= 4) {
        inf.firstTolerance = in.i32();
        if (in.remaining() >= 4) inf.secondTolerance = in.i32();
    }
    // Minutes become days: 120 gives about 0.083.
    inf.firstToleranceDays = inf.firstTolerance / 1440.0;
    inf.secondToleranceDays = inf.secondTolerance / 1440.0;
    return true;
}

std::string readInfBaseAddress(const NativePath& path) {
    std::string bytes;
    if (!readWhole(path, bytes)) return {};
    ByteReader in(bytes);
    // Goes straight to the address without testing the version or the rest, so it also serves for
    // a local copy that readInfFile would reject.
    in.seek(updateinf::kBaseAddressOffset);
    std::string address = countedText(in);
    return in.ok() ? address : std::string();
}

// Also serves as a test that the file can be changed, since lookForUpdates reports false as not
// writable. A second run finds a text of the same length and writes the same stars.
bool blankInfSecondText(const NativePath& file) {
    auto& fs = platform::fileSystem();
    const platform::FileInfo info = fs.info(file);
    if (info.kind != platform::FileKind::Regular) return false;
    if (!(info.mode & S_IWUSR) && !fs.setMode(file, info.mode | S_IWUSR)) return false;

    std::string bytes;
    if (!readWhole(file, bytes)) return false;
    ByteReader in(bytes);
    // Skips the version byte and the base address to reach the second text. With a 10-character
    // address its length field is at 1 + 4 + 10 = 15, and the text itself starts 4 bytes later, at
    // 19.
    in.u8();
    countedText(in);
    const size_t lengthAt = in.position();
    const std::string second = countedText(in);
    if (!in.ok()) return false;
    if (second.empty()) return true;

    std::unique_ptr<platform::File> handle;
    if (!fs.open(file, platform::OpenMode::ReadWrite, handle)) return false;
    // Same length, so only the text's own bytes change and the file keeps its size.
    const std::string stars(second.size(), '*');
    return static_cast<bool>(handle->writeAt(lengthAt + 4, stars.data(), stars.size())) &&
           static_cast<bool>(handle->sync());
}

std::optional<NativePath> resolveListedPath(const NativePath& folder, std::string_view name) {
    std::string relative(name);
    for (char& c : relative)
        if (c == '\\') c = '/';
    // An absolute name or one with a drive would ignore the folder it is joined to.
    if (relative.empty() || relative.front() == '/' || hasDrive(relative)) return std::nullopt;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        // Whole parts are compared, so "a/../b" is refused while "a..b" is an ordinary name.
        // Backslashes were turned into slashes first, so "..\b" is caught too.
        if (relative.compare(start, end - start, "..") == 0) return std::nullopt;
        start = end + 1;
    }
    return NativePath(withSlash(folder.bytes()) + relative);
}

// The result ends in '/'. An unknown macro or an empty folder means the program folder; nullopt
// comes only from a plain folder that resolveListedPath refuses.
std::optional<NativePath> resolveInstallFolder(std::string_view installFolder,
                                               const std::vector<std::string>& folderMacros,
                                               const NativePath& programFolder) {
    const NativePath program(withSlash(programFolder.bytes()));
    if (const auto name = macroName(installFolder)) {
        // The table holds folders the user gave on the command line: they are taken as given.
        const std::string key = platform::toAsciiUpper(*name) + "=";
        for (const std::string& line : folderMacros) {
            // Names match without regard to case, but the folder is cut from the original line and
            // keeps its case: "data=/srv/x" for the macro DATA gives "/srv/x/". A line with
            // nothing after '=' is passed over, and the first match wins.
            if (platform::toAsciiUpper(line).rfind(key, 0) == 0 && line.size() > key.size())
                return NativePath(withSlash(line.substr(key.size())));
        }
        return program;
    }
    if (installFolder.empty()) return program;
    auto folder = resolveListedPath(program, installFolder);
    if (!folder) return std::nullopt;
    return NativePath(withSlash(folder->bytes()));
}

std::optional<double> dosDateTimeToDateTime(int32_t dosDateTime) {
    // From 2044 on the top bit is set and the int32_t is negative; unsigned shifts keep the sign
    // from spreading into the year. Example: 0x582163C5 splits into 0x5821, which is 2024-01-01,
    // and 0x63C5, which is 12:30:10.
    const auto value = static_cast<uint32_t>(dosDateTime);
    const uint32_t date = value >> 16, time = value & 0xFFFF;
    DateTimeParts parts;
    parts.year = 1980 + static_cast<int32_t>(date >> 9);
    parts.month = static_cast<int32_t>((date >> 5) & 0x0F);
    parts.day = static_cast<int32_t>(date & 0x1F);
    parts.hour = static_cast<int32_t>(time >> 11);
    parts.minute = static_cast<int32_t>((time >> 5) & 0x3F);
    parts.second = static_cast<int32_t>(time & 0x1F) * 2;
    return encodeDateTime(parts);
}

int32_t dateTimeToDosDateTime(double dateTime) {
    const auto parts = decodeDateTime(dateTime);
    // The year has 7 bits, so 1980 + 127 = 2107 is the last that fits; outside the range the
    // result is 0.
    if (!parts || parts->year < 1980 || parts->year > 2107) return 0;
    const uint32_t date = (static_cast<uint32_t>(parts->year - 1980) << 9) |
                          (static_cast<uint32_t>(parts->month) << 5) |
                          static_cast<uint32_t>(parts->day);
    const uint32_t time = (static_cast<uint32_t>(parts->hour) << 11) |
                          (static_cast<uint32_t>(parts->minute) << 5) |
                          static_cast<uint32_t>(parts->second / 2);
    return static_cast<int32_t>((date << 16) | time);
}

std::optional<double> fileLocalDateTime(const NativePath& path) {
    const platform::FileInfo info = platform::fileSystem().info(path);
    if (info.kind != platform::FileKind::Regular) return std::nullopt;
    const std::time_t seconds = static_cast<std::time_t>(info.modifiedSeconds);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return std::nullopt;
    // A leap second, 60, is cut to 59 so that the time can be encoded.
    DateTimeParts parts{local.tm_year + 1900,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        std::min(local.tm_sec, 59),
                        0};
    const auto value = encodeDateTime(parts);
    if (!value) return std::nullopt;
    return *value + static_cast<double>(info.modifiedNanoseconds) / 1e9 / 86400.0;
}

bool fileNeedsUpdate(const NativePath& folder, const TFileInfo& file, double secondToleranceDays,
                     double seasonBiasDays) {
    const auto path = resolveListedPath(folder, file.name);
    // A name outside the folder never makes its package outdated; a missing local file, just
    // below, always does.
    if (!path) return false;
    const auto local = fileLocalDateTime(*path);
    if (!local) return true;
    const auto listed = dosDateTimeToDateTime(file.dateTime);
    // A listed time that is no valid date cannot show the local copy to be current.
    if (!listed) return true;
    const double l = *local + seasonBiasDays;
    const double t = *listed + secondToleranceDays;
    // 0.0002 days are about 17 seconds, which also absorbs the two-second steps of listed times.
    // With no tolerance or bias and a listed time of 12:00:00, a local copy of 11:59:50 counts as
    // current and one of 11:59:30 as old.
    return l < t && std::fabs(t - l) > 0.0002;
}

// One old file is enough to make a package outdated. A package that lists no files, or whose
// install folder does not resolve, stays marked as up to date and is not counted.
int32_t testPackages(TINFFile& inf, const std::vector<std::string>& folderMacros,
                     const NativePath& programFolder, double seasonBiasDays) {
    const auto folder = resolveInstallFolder(inf.installFolder, folderMacros, programFolder);
    int32_t outdated = 0;
    for (TPackageInfo& p : inf.packages) {
        p.upToDate = 1;
        if (!folder) continue;
        for (const TFileInfo& f : p.files) {
            if (fileNeedsUpdate(*folder, f, inf.secondToleranceDays, seasonBiasDays)) {
                p.upToDate = 0;
                break;
            }
        }
        outdated += p.upToDate == 0;
    }
    return outdated;
}

} // namespace korva
