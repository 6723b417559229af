// The project's test update server, for the end-to-end run of the update path.
//
//   update_test_server prepare <site folder> <program folder> <port> <certificate folder>
//       Offers the program file of the program folder again as the package "Core.zip" (with a
//       notes file) under https://localhost:<port>/k/, writes the program's local description
//       file, dates the program file back so the package is newer, and names the test CA in the
//       update settings of this user.
//   update_test_server prepare-reader <site folder> <program folder> <port> <certificate folder>
//                      <handbook>
//       Offers the handbook, renamed "Fire Safety.hb4", as the package "Books.zip" under
//       https://localhost:<port>/v/, writes the reader's local description file and names the
//       test CA in the reader's update settings.
//   update_test_server serve <site folder> <certificate> <key> <port>
//       Serves the site folder over HTTPS on 127.0.0.1 until it is stopped.
#include "UpdateSite.h"
#include "UpdateTestServer.h"
#include "ZipFixture.h"
#include "fixtures/UpdateInfoWriter.h"
#include "platform/Registry.h"
#include "platform/ValueDateTime.h"
#include "update/UpdateSchedule.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Prepare(const std::string& siteRoot, std::string program, const std::string& port,
            const std::string& certs) {
    if (program.back() != '/') program += '/';
    const std::string programFile = program + "korva4";
    const std::string current = ReadBytes(programFile);
    if (current.empty()) {
        std::fprintf(stderr, "no program file %s\n", programFile.c_str());
        return 1;
    }
    ::mkdir(siteRoot.c_str(), 0755);
    updatetest::UpdateSite site(siteRoot + "/k/");
    const std::string zipPath = siteRoot + "/core.zip.tmp";
    if (!updatetest::WriteZip(zipPath, {{"korva4", current, false, 0755},
                                        {"data/UPDATE-NOTES.txt", "Installed by the update.\n"}}))
        return 1;
    const std::string package = ReadBytes(zipPath);
    std::remove(zipPath.c_str());

    using namespace std::chrono;
    const double now =
        duration_cast<seconds>(system_clock::now().time_since_epoch()).count() / 86400.0 + 25569.0;
    korva::TINFFile inf;
    inf.version = 2;
    inf.baseAddress = "localhost:" + port + "/k";
    inf.secondText = "test server";
    korva::TPackageInfo p;
    p.fileName = "Core.zip";
    p.caption = "KORVA v4 program";
    p.description = "The program file and the notes of this update";
    p.size = static_cast<int32_t>(package.size());
    p.importance = 2;
    const int32_t listed = korva::dateTimeToDosDateTime(now - 1.0 / 24);
    p.files = {{"korva4", listed, 0}, {"data\\UPDATE-NOTES.txt", listed, 0}};
    p.fileCount = 2;
    inf.packages = {p};
    const std::string description = fixtures::writeInfBytes(inf);
    site.addFile("korva4_files.inf", description);
    site.addFile("core.zip", package, 0, 4 << 20);
    std::ofstream(program + "korva4_files.inf", std::ios::binary | std::ios::trunc) << description;

    const timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
    utimensat(AT_FDCWD, programFile.c_str(), old, 0);
    auto& reg = platform::registry();
    const std::string key = korva::updateScheduleKey(platform::NativePath(programFile));
    reg.writeString(platform::Hive::CurrentUser, key, "caFile", certs + "/ca.pem");
    // The first activation does not check by itself; the run uses the Help menu.
    reg.writeDword(platform::Hive::CurrentUser, key, "checkUpdates", 0);
    return 0;
}

int prepareReader(const std::string& siteRoot, std::string program, const std::string& port,
                  const std::string& certs, const std::string& handbook) {
    if (program.back() != '/') program += '/';
    const std::string book = ReadBytes(handbook);
    if (book.empty()) {
        std::fprintf(stderr, "no handbook %s\n", handbook.c_str());
        return 1;
    }
    ::mkdir(siteRoot.c_str(), 0755);
    updatetest::UpdateSite site(siteRoot + "/v/");
    const std::string zipPath = siteRoot + "/books.zip.tmp";
    if (!updatetest::WriteZip(zipPath, {{"Fire Safety.hb4", book}})) return 1;
    const std::string package = ReadBytes(zipPath);
    std::remove(zipPath.c_str());
    korva::TINFFile inf;
    inf.version = 2;
    inf.baseAddress = "localhost:" + port + "/v";
    korva::TPackageInfo p;
    p.fileName = "Books.zip";
    p.caption = "Fire safety handbook";
    p.description = "A new handbook for the library";
    p.size = static_cast<int32_t>(package.size());
    p.importance = 4;
    p.files = {{"Fire Safety.hb4", korva::dateTimeToDosDateTime(40000.0), 0}};
    p.fileCount = 1;
    inf.packages = {p};
    const std::string description = fixtures::writeInfBytes(inf);
    site.addFile("veltrum_files.inf", description);
    site.addFile("books.zip", package);
    std::ofstream(program + "veltrum_files.inf", std::ios::binary | std::ios::trunc) << description;
    auto& reg = platform::registry();
    const std::string key = korva::updateScheduleKey(platform::NativePath(program + "veltrum"));
    reg.writeString(platform::Hive::CurrentUser, key, "caFile", certs + "/ca.pem");
    reg.writeDword(platform::Hive::CurrentUser, key, "checkUpdates", 0);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "prepare" && argc == 6) return Prepare(argv[2], argv[3], argv[4], argv[5]);
    if (command == "prepare-reader" && argc == 7)
        return prepareReader(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (command == "serve" && argc == 6) {
        QCoreApplication app(argc, argv);
        updatetest::UpdateTestServer server(argv[2], argv[3], argv[4]);
        if (server.listen(static_cast<uint16_t>(std::atoi(argv[5]))) == 0) {
            std::fprintf(stderr, "cannot listen on port %s\n", argv[5]);
            return 1;
        }
        std::printf("serving on %s\n", argv[5]);
        std::fflush(stdout);
        return app.exec();
    }
    std::fprintf(stderr, "usage: update_test_server prepare <site> <program folder> <port> "
                         "<certificates> | serve <site> <certificate> <key> <port>\n");
    return 2;
}
