#pragma once
// The end of a PDF file: a PDF writer puts the end-of-file marker "%%EOF" last, so a file cut
// short by a full disk or a file-size limit lacks it.
#include <cstdint>

namespace platform {

class File;

// True when the first `size` bytes of the file end with the marker (white space may follow).
bool endsWithPdfTrailer(File& file, uint64_t size);

} // namespace platform
