#pragma once
// The libzip functions the archive code calls (data archives, book archives, update packages,
// presentation packages). They are reached through the archive module, libkorva_zip.so, so that
// the program loads libzip only when it first reads or writes an archive; the code calls them
// as `zip.zip_open_from_source(...)` with libzip's own names and types.
#include <zip.h>

#include <cstdint>
#include <string>

#define KORVA_ZIP_FUNCTIONS(X)                                                                     \
    X(zip_close)                                                                                   \
    X(zip_discard)                                                                                 \
    X(zip_error_fini)                                                                              \
    X(zip_error_init)                                                                              \
    X(zip_error_set)                                                                               \
    X(zip_error_strerror)                                                                          \
    X(zip_error_to_data)                                                                           \
    X(zip_fclose)                                                                                  \
    X(zip_file_add)                                                                                \
    X(zip_file_get_external_attributes)                                                            \
    X(zip_fopen_index)                                                                             \
    X(zip_fread)                                                                                   \
    X(zip_get_num_entries)                                                                         \
    X(zip_open_from_source)                                                                        \
    X(zip_set_file_compression)                                                                    \
    X(zip_source_buffer)                                                                           \
    X(zip_source_buffer_create)                                                                    \
    X(zip_source_close)                                                                            \
    X(zip_source_free)                                                                             \
    X(zip_source_function_create)                                                                  \
    X(zip_source_keep)                                                                             \
    X(zip_source_make_command_bitmap)                                                              \
    X(zip_source_open)                                                                             \
    X(zip_source_read)                                                                             \
    X(zip_source_seek)                                                                             \
    X(zip_source_seek_compute_offset)                                                              \
    X(zip_source_tell)                                                                             \
    X(zip_stat_index)                                                                              \
    X(zip_stat_init)                                                                               \
    X(zip_strerror)

namespace korva {

struct ZipApi {
    static constexpr uint32_t kVersion = 1;
#define KORVA_ZIP_MEMBER(name) decltype(&::name) name;
    KORVA_ZIP_FUNCTIONS(KORVA_ZIP_MEMBER)
#undef KORVA_ZIP_MEMBER
};

// The archive functions, loaded on the first call; null with `error` set when the module
// cannot be loaded.
const ZipApi* zipApi(std::string& error);

// The text shown when an archive cannot be read or written because the archive functions are
// missing.
std::string zipUnavailableText(const std::string& error);

} // namespace korva
