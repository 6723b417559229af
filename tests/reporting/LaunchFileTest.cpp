// Opening a generated file with its associated program.
#include "reporting/LaunchFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "model/References.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// Stands in for the desktop: it answers from a table and records what would have been opened, so
// no program is started. A test fills the table or sets an error code before it makes the call.
class ScriptedStarter : public TDesktopStarter {
public:
    std::map<std::string, std::string> programs; // by extension
    std::vector<std::pair<std::string, std::string>> opened;
    bool openAddress(const std::string&) override { return false; }
    std::string associatedProgram(const std::string& path) override {
        // The extension keeps its case, so a key must be spelled just as the caller asks for it.
        // An extension that is not in the table gives an empty text, meaning no program.
        const std::string ext = path.substr(path.rfind('.') + 1);
        const auto it = programs.find(ext);
        return it == programs.end() ? "" : it->second;
    }
    int32_t failWith = 0; // the start's error code, or 0 when every start succeeds
    bool openWith(const std::string& program, const std::string& path,
                  int32_t& errorCode) override {
        // A failed start is not recorded, and the error code is written in this case alone.
        if (failWith != 0) {
            errorCode = failWith;
            return false;
        }
        opened.emplace_back(program, path);
        return true;
    }
    bool StartProgram(const std::string&, const std::vector<std::string>&, int32_t&) override {
        return false;
    }
};

class LaunchFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        setDesktopStarter(&starter);
        file = testenv::makeScratchFolder() + "/my report.xyz";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before a test opens it.
        std::ofstream(file) << "x";
    }
    void TearDown() override {
        setDesktopStarter(nullptr);
        platform::setUi(nullptr);
    }
    platform::ScriptedUi ui;
    ScriptedStarter starter;
    std::string file;
};

TEST_F(LaunchFileTest, DecliningTheOfferOpensNothing) {
    starter.programs["xyz"] = "viewer.desktop";
    ui.queueAnswer(platform::idNo);
    OfferToViewFile(platform::NativePath(file), "PowerPoint", "PowerPoint");
    EXPECT_TRUE(starter.opened.empty());
    EXPECT_EQ(ui.calls()[0].text,
              "PowerPoint file created.\r\r[my report.xyz]\r\rView report now in PowerPoint?");
    // The same offer is made again with the other answer, which shows that the answer alone
    // decides whether the file is opened.
    ui.queueAnswer(platform::idYes);
    OfferToViewFile(platform::NativePath(file), "PowerPoint", "PowerPoint");
    ASSERT_EQ(starter.opened.size(), 1u);
    EXPECT_EQ(starter.opened[0].second, file); // the path as given, blanks and all
}

TEST_F(LaunchFileTest, UnassociatedTypesOfferTheTextProgram) {
    // The test file ends in xyz, which has no entry, so the program for TXT is looked up and
    // offered. The name in the question comes from its desktop file: gedit.desktop is shown as
    // Gedit.
    starter.programs["TXT"] = "/usr/share/applications/gedit.desktop";
    ui.queueAnswer(platform::idCancel);
    OpenWithAssociatedProgram(platform::NativePath(file));
    EXPECT_TRUE(starter.opened.empty());
    EXPECT_EQ(ui.calls()[0].text, "The desktop has no default application for this file "
                                  "type.\r\rOpen the file using Gedit instead?");
    ui.queueAnswer(platform::idOk);
    OpenWithAssociatedProgram(platform::NativePath(file));
    EXPECT_EQ(starter.opened.size(), 1u);
}

TEST_F(LaunchFileTest, OwnFilesAndMissingFilesAreRefused) {
    // The file type belongs to the program itself here, which is refused before anything is
    // started.
    starter.programs["xyz"] = "korva4.desktop";
    OpenWithAssociatedProgram(platform::NativePath(file));
    // The missing file is reported with its own message, as the second dialog.
    OpenWithAssociatedProgram(platform::NativePath(file + ".gone"));
    EXPECT_TRUE(starter.opened.empty());
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[0].text,
              "It is not valid to cite another KORVA file as a reference.\r\rUnable to open file.");
    EXPECT_EQ(ui.calls()[1].text, "File not found!");
}

// A program file that is there but cannot be started is named by the start's own text, not
// taken for a desktop that has no program for the file.
TEST_F(LaunchFileTest, AProgramFileThatCannotStartSaysWhy) {
    starter.programs["xyz"] = "/opt/viewer/bin/viewer";
    starter.failWith = 11;
    OpenWithAssociatedProgram(platform::NativePath(file));
    // One dialog means that the text program was not offered as well, although the start failed.
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "Executable file was invalid. Either it is not a program this "
                                  "system runs or the program file is damaged.");
}

} // namespace
} // namespace korva
