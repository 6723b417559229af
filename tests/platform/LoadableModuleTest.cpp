#include "platform/LoadableModule.h"

#include "controls/HunspellApi.h"
#include "model/CryptoApi.h"
#include "platform/ZipApi.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The program's parts are found from a test program built elsewhere, answer their table only
// for the version they were built for, and a missing one is reported by its file name.
TEST(LoadableModule, ThePartsLoadForTheirVersionOnlyAndAMissingOneIsNamed) {
    const struct {
        const char* name;
        uint32_t version;
    } parts[] = {
        {"zip", korva::ZipApi::kVersion},
        {"spelling", korva::HunspellApi::kVersion},
        {"crypto", korva::CryptoApi::kVersion},
        {"svg", 1},
    };
    for (const auto& part : parts) {
        std::string error;
        EXPECT_NE(loadModuleTable(part.name, part.version, error), nullptr) << error;
        EXPECT_EQ(loadModuleTable(part.name, part.version + 1, error), nullptr);
        EXPECT_EQ(error, std::string("libkorva_") + part.name +
                             ".so: built for another version of the program");
    }

    std::string error;
    EXPECT_EQ(loadModuleTable("nonexistent", 1, error), nullptr);
    EXPECT_NE(error.find("libkorva_nonexistent.so"), std::string::npos) << error;
    setModuleUnavailableForTests("zip");
    EXPECT_EQ(loadModule<korva::ZipApi>("zip", error), nullptr);
    EXPECT_EQ(error, "libkorva_zip.so: not found");
    EXPECT_EQ(moduleFailureText("Reading and writing archives", error),
              "Reading and writing archives is not available: a part of the program could not "
              "be loaded (libkorva_zip.so: not found). Installing the program again restores it.");
}

// The table is the library's own: a round trip through the archive functions works.
TEST(LoadableModule, TheArchiveModuleWritesAndReadsAnArchive) {
    std::string error;
    const korva::ZipApi* zip = korva::zipApi(error);
    ASSERT_NE(zip, nullptr) << error;
    zip_error_t zerror;
    zip->zip_error_init(&zerror);
    zip_source_t* target = zip->zip_source_buffer_create(nullptr, 0, 0, &zerror);
    ASSERT_NE(target, nullptr);
    zip_t* archive = zip->zip_open_from_source(target, ZIP_TRUNCATE, &zerror);
    ASSERT_NE(archive, nullptr);
    zip->zip_source_keep(target);
    static const char kText[] = "hello";
    zip_source_t* entry = zip->zip_source_buffer(archive, kText, 5, 0);
    EXPECT_EQ(zip->zip_file_add(archive, "a.txt", entry, 0), 0);
    EXPECT_EQ(zip->zip_close(archive), 0);
    zip->zip_error_fini(&zerror);

    zip->zip_error_init(&zerror);
    zip_t* reread = zip->zip_open_from_source(target, ZIP_RDONLY, &zerror);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(zip->zip_get_num_entries(reread, 0), 1);
    zip_file_t* file = zip->zip_fopen_index(reread, 0, 0);
    ASSERT_NE(file, nullptr);
    char back[8] = {};
    EXPECT_EQ(zip->zip_fread(file, back, sizeof back), 5);
    EXPECT_STREQ(back, "hello");
    zip->zip_fclose(file);
    zip->zip_discard(reread);
    zip->zip_error_fini(&zerror);
}

} // namespace
} // namespace platform
