#include "platform/LoadableModule.h"

#include "controls/HunspellApi.h"
#include "model/CryptoApi.h"
#include "platform/ZipApi.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/TestEnv.h"

namespace platform {
namespace {

// What `program` printed on its standard output, run with `arguments` and nothing else in its
// environment that names a folder of modules.
std::string outputOf(const std::string& program, const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "<no pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return output;
}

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

namespace platform {
namespace {

// A program copied into a folder of its own loads its parts from that folder and from nowhere
// else: without the part it says why, naming only its own folder, and maps no part at all;
// with the part beside it, that copy is the one it maps. The probe links the same loader as the
// programs, and nothing tells it where the build writes the parts.
TEST(LoadableModule, ACopiedProgramLoadsItsPartsFromItsOwnFolderOnly) {
    namespace fs = std::filesystem;
    const std::string folder = testenv::makeScratchFolder() + "/program";
    fs::create_directories(folder);
    const std::string probe = folder + "/module_probe";
    fs::copy_file(KORVA_MODULE_PROBE, probe);
    const std::vector<std::string> parts{"zip=" + std::to_string(korva::ZipApi::kVersion),
                                         "spelling", "crypto", "svg", "network"};

    const std::string alone = outputOf(probe, parts);
    for (const char* name : {"zip", "spelling", "crypto", "svg", "network"}) {
        const std::string expected = std::string(name) + ": " + folder + "/libkorva_" + name +
                                     ".so: cannot open shared object file: No such file or "
                                     "directory\n";
        EXPECT_NE(alone.find(expected), std::string::npos) << alone;
    }
    EXPECT_EQ(alone.find("; "), std::string::npos) << "only one folder is tried:\n" << alone;
    EXPECT_EQ(alone.find("mapped:"), std::string::npos) << alone;

    fs::copy_file(std::string(KORVA_TEST_MODULE_FOLDER) + "libkorva_zip.so",
                  folder + "/libkorva_zip.so");
    const std::string beside = outputOf(probe, {parts.front()});
    EXPECT_EQ(beside, "zip: loaded\nmapped: " + folder + "/libkorva_zip.so\n");
}

} // namespace
} // namespace platform
