#include "update/UpdateCheck.h"

#include "fixtures/UpdateInfoWriter.h"
#include "platform/FileSystem.h"
#include "platform/UiServices.h"
#include "platform/ValueDateTime.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {
namespace {

using fixtures::writeInfBytes;

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A listed time far in the future, so every listed file needs an update.
const int32_t kFuture = dateTimeToDosDateTime(*encodeDateTime({2099, 1, 1, 0, 0, 0, 0}));
const int32_t kPast = dateTimeToDosDateTime(*encodeDateTime({1990, 1, 1, 0, 0, 0, 0}));

TPackageInfo Package(const std::string& file, int32_t listedTime, uint8_t importance = 4) {
    TPackageInfo p;
    p.fileName = file;
    p.caption = file + " caption";
    p.description = "About " + file;
    p.size = 2048;
    p.importance = importance;
    p.files = {{file + ".dat", listedTime, 0}};
    p.fileCount = 1;
    return p;
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = testenv::makeScratchFolder() + "/";
        server = testenv::makeScratchFolder() + "/";
        previousUi = platform::setUi(&ui);
        env.programPath = platform::NativePath(program + "korva4");
        env.programFolder = platform::NativePath(program);
        env.internetConnected = [this] { return online; };
        // The transport stand-in copies the files from the server folder by name.
        env.getInternetFiles = [this](const std::vector<DownloadItem>& files, bool silent,
                                      bool) -> uint8_t {
            for (const DownloadItem& f : files) {
                requests.push_back(f);
                const std::string name = f.address.substr(f.address.rfind('/') + 1);
                std::ifstream in(server + name, std::ios::binary);
                if (!in) return kRunFailed;
                std::ofstream(f.localPath.bytes(), std::ios::binary) << in.rdbuf();
            }
            return silent ? kRunRunning : downloadResult;
        };
        main.version = 2;
        main.baseAddress = "u.test/k";
        main.secondText = "secret";
        main.packages = {Package("Core.zip", kFuture, 1), Package("Docs.zip", kPast)};
    }
    void TearDown() override { platform::setUi(previousUi); }

    // Puts the description files beside the program and on the server.
    void publish() {
        WriteBytes(program + "korva4_files.inf", writeInfBytes(main));
        WriteBytes(server + "korva4_files.inf", writeInfBytes(main));
        for (size_t i = 0; i < extra.size(); ++i)
            WriteBytes(server + main.addlFiles[i].name, writeInfBytes(extra[i]));
    }
    void addExtra(const std::string& name, std::vector<TPackageInfo> packages) {
        main.addlFiles.push_back({name, "Group " + name});
        TINFFile inf;
        inf.version = 2;
        inf.installFolder = "books";
        inf.packages = std::move(packages);
        extra.push_back(inf);
    }

    std::string program, server;
    UpdateCheckEnvironment env;
    TINFFile main;
    std::vector<TINFFile> extra;
    bool online = true;
    uint8_t downloadResult = 4;
    std::vector<DownloadItem> requests;
    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
};

TEST_F(UpdateCheckTest, StateOfTheLookUpPerScenario) {
    UpdateCheck check(env);
    EXPECT_FALSE(check.lookForUpdates());
    EXPECT_EQ(check.state(), updatestate::kNoDescriptionFile);

    publish();
    online = false;
    EXPECT_FALSE(check.lookForUpdates());
    EXPECT_EQ(check.state(), updatestate::kOffline);
    // The local copy was blanked even so.
    TINFFile local;
    ASSERT_TRUE(readInfFile(platform::NativePath(program + "korva4_files.inf"), local));
    EXPECT_EQ(local.secondText, "******");

    online = true;
    std::remove((server + "korva4_files.inf").c_str());
    EXPECT_FALSE(check.lookForUpdates());
    EXPECT_EQ(check.state(), updatestate::kFailed);

    main.packages[0].files[0].dateTime = kPast;
    publish();
    WriteBytes(program + "Core.zip.dat", "x");
    WriteBytes(program + "Docs.zip.dat", "x");
    EXPECT_FALSE(check.lookForUpdates());
    EXPECT_EQ(check.state(), updatestate::kNothing);
    EXPECT_EQ(requests.back().address, "https://u.test/k/korva4_files.inf");
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(UpdateCheckTest, ReadOnlyProgramFolderDownloadsNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder";
    publish();
    chmod(program.c_str(), 0555);
    UpdateCheck check(env);
    EXPECT_FALSE(check.lookForUpdates());
    chmod(program.c_str(), 0755);
    EXPECT_EQ(check.state(), updatestate::kNotWritable);
    EXPECT_TRUE(requests.empty());
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("you may not change files in the program folder"),
              std::string::npos);
}

TEST_F(UpdateCheckTest, PackagePageAndTickingRules) {
    for (int i = 0; i < 7; ++i)
        addExtra("extra" + std::to_string(i) + ".inf",
                 {Package("B" + std::to_string(i) + "a.zip", i == 2 ? kFuture : kPast),
                  Package("B" + std::to_string(i) + "b.zip", i == 2 ? kFuture : kPast)});
    publish();
    // Current packages have their files in place; the server holds the two offered in extra2.
    mkdir((program + "books").c_str(), 0700);
    WriteBytes(program + "Docs.zip.dat", "x");
    for (int i = 0; i < 7; ++i)
        for (const char* half : {"a", "b"})
            WriteBytes(program + "books/B" + std::to_string(i) + half + ".zip.dat", "x");
    WriteBytes(server + "b2a.zip", "PK");
    WriteBytes(server + "b2b.zip", "PK");
    UpdateCheck check(env);
    ASSERT_TRUE(check.lookForUpdates());
    ASSERT_EQ(check.descriptions().size(), 8u);
    EXPECT_EQ(check.descriptions()[3].packages[0].fileName, "B2a.zip");
    EXPECT_EQ(check.outdatedPackages(), 3);

    // Numbering counts every package of every file: main 1-2, extra0 3-4, extra1 5-6, extra2 7-8.
    std::vector<std::string> names;
    for (const PackageBox& b : check.boxes()) names.push_back(b.name + (b.checked ? "+" : "-"));
    EXPECT_EQ(names, (std::vector<std::string>{"x00001+", "xx0003-", "x00037-", "x00038-"}));
    const std::string& page = check.packagePage();
    EXPECT_NE(page.find("<input type=\"checkbox\" CHECKED name=\"x00001\" value=\"pkg1\">"),
              std::string::npos);
    EXPECT_NE(page.find("name=\"xx0003\""), std::string::npos);
    EXPECT_NE(page.find("<b>Group extra2.inf</b>"), std::string::npos);
    EXPECT_NE(page.find("<b>CRITICAL</b>"), std::string::npos);
    EXPECT_NE(page.find("2 KB"), std::string::npos);
    EXPECT_EQ(page.find("Docs.zip caption"), std::string::npos); // current: not offered

    // A group box sets all its packages; a package box ticks its group only when all are.
    check.setChecked("xx0003", true);
    check.click("xx0003");
    EXPECT_TRUE(check.box("x00037")->checked && check.box("x00038")->checked);
    check.setChecked("x00038", false);
    check.click("x00038");
    EXPECT_FALSE(check.box("xx0003")->checked);
    check.setChecked("x00038", true);
    check.click("x00038");
    EXPECT_TRUE(check.box("xx0003")->checked);
    // Main-file packages have no group: nothing else changes.
    check.setChecked("x00001", false);
    check.click("x00001");
    EXPECT_TRUE(check.box("x00037")->checked);
    EXPECT_TRUE(check.box("xx0003")->checked);

    requests.clear();
    EXPECT_EQ(check.beginDownloading(), 4);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].address, "https://u.test/k/b2a.zip");
    EXPECT_EQ(requests[0].localPath, program + "B2a.zip");
    EXPECT_EQ(requests[0].installFolder, program + "books/");
    EXPECT_EQ(requests[0].expectedSize, 2048);
    EXPECT_EQ(check.expectedFiles(), 2);
    EXPECT_EQ(check.chosenBytes(), 4096);

    for (const PackageBox& b : check.boxes()) check.setChecked(b.name, false);
    requests.clear();
    EXPECT_EQ(check.beginDownloading(), updatestate::kNothingTicked);
    EXPECT_TRUE(requests.empty());
}

TEST_F(UpdateCheckTest, DescriptionFilesCannotNameFilesOutsideTheProgramFolder) {
    main.packages = {Package("../Core.zip", kFuture), Package("Docs.zip", kFuture)};
    main.packages[0].files = {{"core.dat", kFuture, 0}};
    addExtra("../../evil.inf", {Package("E.zip", kFuture)});
    publish();
    UpdateCheck check(env);
    ASSERT_TRUE(check.lookForUpdates());
    // The additional file was never fetched; the stray package is left off the page with a
    // line that says why, and never downloaded.
    for (const DownloadItem& r : requests) EXPECT_EQ(r.address.find("evil"), std::string::npos);
    EXPECT_EQ(check.outdatedPackages(), 1);
    EXPECT_EQ(check.refusedPackages(), std::vector<std::string>{strayPackageLine("../Core.zip")});
    EXPECT_EQ(check.packagePage().find("../Core.zip\" is"), std::string::npos);
    EXPECT_NE(check.packagePage().find("&quot;../Core.zip&quot; is not offered"),
              std::string::npos);
    requests.clear();
    check.beginDownloading();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].localPath, program + "Docs.zip");

    // Nothing else to offer: the check fails with the line, it is not up to date.
    main.packages = {Package("../Core.zip", kFuture)};
    main.packages[0].files = {{"core.dat", kFuture, 0}};
    publish();
    EXPECT_FALSE(check.lookForUpdates());
    EXPECT_EQ(check.state(), updatestate::kFailed);
    EXPECT_EQ(check.refusedPackages().size(), 1u);
}

// Listed files and install folders that would lie outside the program folder: the package is
// refused with a line naming what and why, and a check with nothing else to offer fails (it is
// never "up to date").
TEST_F(UpdateCheckTest, PackagesListingFilesOutsideTheProgramFolderAreRefusedWithTheReason) {
    struct Case {
        const char* listed;
        const char* installFolder;
        std::string line;
    };
    const Case cases[] = {
        {"../escape.dat", "", strayListedFileLine("Core.zip", "../escape.dat")},
        {"/etc/escape.dat", "", strayListedFileLine("Core.zip", "/etc/escape.dat")},
        {"a\\..\\..\\escape.dat", "", strayListedFileLine("Core.zip", "a\\..\\..\\escape.dat")},
        {"core.dat", "../outside", strayInstallFolderLine("korva4_files.inf", "../outside")},
        {"core.dat", "/tmp", strayInstallFolderLine("korva4_files.inf", "/tmp")},
    };
    for (const Case& c : cases) {
        // A second, harmless file first: the refusal does not hang on the first file listed.
        main.packages = {Package("Core.zip", kPast)};
        main.packages[0].files.push_back({c.listed, kFuture, 0});
        main.installFolder = c.installFolder;
        publish();
        UpdateCheck check(env);
        EXPECT_FALSE(check.lookForUpdates()) << c.listed;
        EXPECT_EQ(check.state(), updatestate::kFailed) << c.listed;
        EXPECT_EQ(check.refusedPackages(), std::vector<std::string>{c.line});
        EXPECT_EQ(refusalText(check), c.line);
    }
    // With a sound package beside it, the sound one is offered and the line stands below it.
    main.installFolder.clear();
    main.packages = {Package("Core.zip", kFuture), Package("Docs.zip", kFuture)};
    main.packages[1].files.push_back({"../escape.dat", kFuture, 0});
    publish();
    UpdateCheck check(env);
    ASSERT_TRUE(check.lookForUpdates());
    EXPECT_EQ(check.outdatedPackages(), 1);
    EXPECT_EQ(check.boxes().size(), 1u);
    EXPECT_NE(check.packagePage().find("&quot;../escape.dat&quot; it lists"), std::string::npos);
}

// A description file from the server that names files or folders outside the program folder
// is refused, and the earlier local copy stays byte for byte: the next check still starts from
// the last good one (its base address, its packages), never from the hostile one.
TEST_F(UpdateCheckTest, ARefusedServerDescriptionLeavesTheEarlierLocalOneAsItWas) {
    addExtra("books.inf", {Package("Books.zip", kFuture)});
    publish();
    {
        UpdateCheck check(env);
        ASSERT_TRUE(check.lookForUpdates());
    }
    const std::string mainPath = program + "korva4_files.inf";
    const std::string extraPath = program + "books.inf";
    const std::string mainBefore = testenv::readBytes(mainPath);
    const std::string extraBefore = testenv::readBytes(extraPath);
    ASSERT_NE(extraBefore, "<missing>");
    struct Case {
        const char* what;
        bool inMain; // else in the additional file
        std::function<void(TINFFile&)> spoil;
    };
    const Case cases[] = {
        {"install folder outside", true, [](TINFFile& f) { f.installFolder = "../outside"; }},
        {"package outside", true, [](TINFFile& f) { f.packages[0].fileName = "../Core.zip"; }},
        {"listed file outside", true,
         [](TINFFile& f) {
             f.packages[1].files.push_back({"/etc/x", kFuture, 0});
         }},
        {"additional file outside", true,
         [](TINFFile& f) {
             f.addlFiles.push_back({"../../evil.inf", "Evil"});
         }},
        {"additional file's folder outside", false, [](TINFFile& f) { f.installFolder = "/tmp"; }},
        {"unreadable", true, [](TINFFile& f) { f.version = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TINFFile spoilt = c.inMain ? main : extra[0];
        spoilt.baseAddress = "evil.test/k";
        c.spoil(spoilt);
        WriteBytes(server + "korva4_files.inf", writeInfBytes(c.inMain ? spoilt : main));
        WriteBytes(server + "books.inf", writeInfBytes(c.inMain ? extra[0] : spoilt));
        ui.clear();
        UpdateCheck check(env);
        check.lookForUpdates();
        // Each is said (the stray additional file is skipped without a word, as ever).
        if (std::string_view(c.what) != "additional file outside") {
            EXPECT_FALSE(check.refusedPackages().empty() && check.failure().empty());
        }
        EXPECT_EQ(testenv::readBytes(mainPath), mainBefore);
        EXPECT_EQ(testenv::readBytes(extraPath), extraBefore);
    }
}

// A description file from the server that this program cannot read (an older version, a
// damaged file) leaves the local one as it was and ends the check as a failure.
TEST_F(UpdateCheckTest, AnUnreadableServerDescriptionKeepsTheLocalOneAndFails) {
    publish();
    const platform::NativePath local(program + "korva4_files.inf");
    TINFFile older = main;
    older.version = 1;
    for (const std::string& bytes : {writeInfBytes(older), writeInfBytes(main).substr(0, 12)}) {
        WriteBytes(server + "korva4_files.inf", bytes);
        ui.clear();
        UpdateCheck check(env);
        EXPECT_FALSE(check.lookForUpdates());
        EXPECT_EQ(check.state(), updatestate::kFailed);
        EXPECT_EQ(check.failure(), unreadableDescriptionMessage(local));
        TINFFile kept;
        ASSERT_TRUE(readInfFile(local, kept));
        EXPECT_EQ(kept.baseAddress, main.baseAddress);
        EXPECT_EQ(kept.packages.size(), main.packages.size());
        // Nothing of the fetch is left beside the program.
        for (const auto& entry : std::filesystem::directory_iterator(program))
            EXPECT_EQ(entry.path().filename().string().find(".korva-fetch-"), std::string::npos);
    }
    // The outdated one named the file it would have replaced.
    WriteBytes(server + "korva4_files.inf", writeInfBytes(older));
    ui.clear();
    UpdateCheck check(env);
    EXPECT_FALSE(check.lookForUpdates());
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "This INF file is outdated [" + local.bytes() + "]\n\r");
}

} // namespace
} // namespace korva
