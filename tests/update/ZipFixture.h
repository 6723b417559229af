#pragma once
// Zip archives made in memory for the unpacking tests.
#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace updatetest {

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool link = false; // stored as a symbolic link
    uint32_t mode = 0644;
};

// The archive holding the entries, written to `path`.
inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    for (const ZipEntry& e : entries) {
        zip_source_t* s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
        const zip_uint32_t mode = e.link ? 0120777 : 0100000 | e.mode;
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         mode << 16);
    }
    return zip_close(z) == 0;
}

} // namespace updatetest
