#pragma once
// The name of a file on disk, as the system stores it: bytes, never code-page text. Element
// texts are Windows-1252; file names are whatever bytes the file system holds (UTF-8 on a
// usual Linux desktop). Keeping the two apart in the type system means a file name is never
// drawn through the code-page conversion: it is shown through `platform/qt/QtText.h`'s
// `displayPath` only.
// moc cannot parse the standard library's concepts, and needs nothing of <compare>.
#ifndef Q_MOC_RUN
#include <compare>
#endif
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class NativePath {
public:
    NativePath() = default;
    explicit NativePath(std::string bytes) : bytes_(std::move(bytes)) {}
    explicit NativePath(std::string_view bytes) : bytes_(bytes) {}
    explicit NativePath(const char* bytes) : bytes_(bytes ? bytes : "") {}

    const std::string& bytes() const { return bytes_; }
    const char* c_str() const { return bytes_.c_str(); }
    bool empty() const { return bytes_.empty(); }
    size_t size() const { return bytes_.size(); }

    // The folder part ("." for a bare name, "/" for a file in the root).
    NativePath folder() const {
        const size_t slash = bytes_.find_last_of('/');
        if (slash == std::string::npos) return NativePath(std::string("."));
        return NativePath(slash == 0 ? std::string("/") : bytes_.substr(0, slash));
    }
    // The last component.
    std::string_view fileName() const {
        const size_t slash = bytes_.find_last_of('/');
        return slash == std::string::npos ? std::string_view(bytes_)
                                          : std::string_view(bytes_).substr(slash + 1);
    }
    // `folder / name`, with one separator between them.
    NativePath operator/(std::string_view name) const {
        std::string joined = bytes_;
        if (!joined.empty() && joined.back() != '/') joined += '/';
        joined.append(name);
        return NativePath(std::move(joined));
    }

    friend bool operator==(const NativePath&, const NativePath&) = default;
    // Compares with bytes written out (a name from a test or a list), converting nothing.
    friend bool operator==(const NativePath& a, std::string_view b) { return a.bytes_ == b; }
    friend auto operator<=>(const NativePath&, const NativePath&) = default;

private:
    std::string bytes_;
};

} // namespace platform
