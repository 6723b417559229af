/*
 * Reads at most the last 64 bytes and looks for the marker before trailing line ends and spaces.
 */
#include "platform/PdfFile.h"

#include <string_view>

#include "platform/FileSystem.h"

namespace platform {

bool endsWithPdfTrailer(File& file, uint64_t size) {
    char tail[64];
    // Files of up to 64 bytes start at 0, since the unsigned subtraction would wrap.
    const uint64_t from = size > sizeof(tail) ? size - sizeof(tail) : 0;
    const int64_t n = file.readAt(from, tail, static_cast<size_t>(size - from));
    if (n <= 0) return false;
    std::string_view text(tail, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return text.size() >= 5 && text.substr(text.size() - 5) == "%%EOF";
}

} // namespace platform
