#pragma once
// Texts and addresses of the update download: the server's page names, its directory pages,
// the sizes, rates and times the download window shows.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// A base address as the programs fetch it: blanks trimmed, leading "/" removed, "https://" put
// in front unless it already names a scheme of "http://" or "https://" (a plain-http address is
// kept as it is, so the transport can refuse it by name), a trailing "/", blanks as "%20".
std::string normaliseBaseAddress(std::string_view address);

// True when the address starts with "https://" (any case).
bool isHttpsAddress(std::string_view address);

// The address of chunk page `k` of the file at `folderAddress` + `name`: the name with every
// "." as "_dot_", then "_", k as five digits and ".html" (data.zip, 3: data_dot_zip_00003.html).
std::string chunkPageAddress(std::string_view folderAddress, std::string_view name, int32_t k);

// The entries of a directory page: tags and line breaks removed, "|"-separated "name:count".
// The directory cache keeps them per server folder, by name, letter case ignored.
class DirectoryCache {
public:
    // The chunk count of the file at `address` (scheme and host included), or nullopt when the
    // cache has not seen the file's folder yet.
    std::optional<int32_t> lookUp(std::string_view address) const;
    // True when the folder of `address` has been fetched already.
    bool hasFolder(std::string_view address) const;
    // Takes in the directory page of the folder of `address`.
    void add(std::string_view address, std::string_view page);
    // The directory page's address for the file at `address`.
    static std::string directoryAddress(std::string_view address);
    void clear() { entries_.clear(); }

private:
    std::map<std::string, std::string> entries_; // folder without scheme + name, upper case
    std::map<std::string, bool> folders_;
};

// Sizes. With `kbForm` whole kilobytes with "," between groups of three digits and " KB"
// ("1,500 KB"; 1 to 511 bytes show as "1 KB"); otherwise "GIG", "MB" or "KB" with one decimal above
// 1024 bytes, the plain number up to 1024, and the empty text for a negative size.
std::string FormatByteSize(int64_t bytes, bool kbForm);
// The reader's form: as the plain form above, with "Kb" for kilobytes.
std::string formatReaderByteSize(int64_t bytes);

// A duration as hours:minutes:seconds with leading zeros dropped from the hours and then the
// minutes: 0:07, 5:30, 1:05:30, 10:05:30.
std::string formatElapsed(int64_t milliseconds);

// The transfer-rate text of the chunk download for `bytesPerSecond`: the plain size, in steps
// of 5 KB above 59,999 bytes a second, whole kilobytes below.
std::string chunkRateText(int64_t bytesPerSecond);

} // namespace korva
