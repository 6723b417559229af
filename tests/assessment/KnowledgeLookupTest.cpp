// The knowledge look-up: the request file's text, name and permissions, the reader reading it
// back, and the start of the program with an argument list (scripted).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "assessment/KnowledgeLookup.h"
#include "model/Settings.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "reader/ReaderSettings.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// Request texts and files are checked directly first, then whole look-ups run through a fixture
// that replaces the user interface and the hooks for finding, starting and storing. A look-up
// checks for a running copy, finds the program, writes the request file and passes its path as an
// argument; the start hook records this instead of launching anything. Program paths are shared
// settings which a look-up may fill in, so the tests set them before and read them after. This
// helper reads back at most 1 MiB of a file.
std::string ReadAll(const std::string& path) {
    std::string text;
    platform::fileSystem().readFile(platform::NativePath(path), 1 << 20, text);
    return text;
}

uint32_t modeOf(const std::string& path) {
    // Zeroed first, so a file that cannot be examined gives mode 0 and fails the comparison
    // instead of returning leftover memory.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(KnowledgeLookup, RequestTextForAQuestionAndForAnItem) {
    // The first member chooses the form: true gives a question with its trimmed keywords, false
    // gives a risk element and drops the keywords. Blank keywords leave out the SEARCH line
    // altogether.
    EXPECT_EQ(qrmlRequestText({true, "Is the plan approved?", "  plan approval "}),
              "<QRML>\r\n<QUESTION>Is the plan approved?</QUESTION>\r\n"
              "<SEARCH>plan approval</SEARCH>\r\n</QRML>\r\n");
    EXPECT_EQ(qrmlRequestText({true, "No keywords", "   "}),
              "<QRML>\r\n<QUESTION>No keywords</QUESTION>\r\n</QRML>\r\n");
    EXPECT_EQ(qrmlRequestText({false, "Supplier late", "ignored"}),
              "<QRML>\r\n<risk>Supplier late</risk>\r\n</QRML>\r\n");
}

TEST(KnowledgeLookup, TextsCannotCarryMarkupOrBreakLines) {
    const std::string text =
        qrmlRequestText({true, "a</QUESTION><SEARCH>x</SEARCH>\r\nb", "k</SEARCH>\"; rm -rf ~\n"});
    // Each angle bracket, carriage return and line feed becomes one space, which is why three
    // spaces stand before the "b". Quotes and semicolons stay as they are, and the space left by
    // the final line feed is trimmed from the keywords.
    EXPECT_EQ(text, "<QRML>\r\n<QUESTION>a /QUESTION  SEARCH x /SEARCH   b</QUESTION>\r\n"
                    "<SEARCH>k /SEARCH \"; rm -rf ~</SEARCH>\r\n</QRML>\r\n");
    // Reading the text back must give one question and one search. Had the brackets survived, the
    // embedded SEARCH element could have been taken for the real one.
    std::string search, question;
    reader::parseQrmlText(text, search, question);
    EXPECT_EQ(question, "a /QUESTION  SEARCH x /SEARCH   b");
    EXPECT_EQ(search, "k /SEARCH \"; rm -rf ~");
}

TEST(KnowledgeLookup, AButtonsTakenLetterMovesToTheNextFreeOne) {
    struct Case {
        const char* caption;
        const char* taken;
        const char* expected;
    };
    // The taken letters are capitals but are matched without regard to case. In "Veltrum" the
    // letters V, E, L, T and R are in use, so the mark moves to the "u"; in "NRX Database" the
    // space is passed over as well.
    for (const Case& c :
         {Case{"&Veltrum", "NX", "&Veltrum"}, // free: kept
          Case{"&Veltrum", "VELTR", "Veltr&um"}, Case{"&NRX Database", "NRXD", "NRX D&atabase"},
          Case{"R&&D &Notes", "NRD", "R&&D N&otes"}, // "&&" is an ampersand
          Case{"&Go", "GO", "Go"}}) {                // no free letter: no mark
        EXPECT_EQ(captionWithFreeLetter(c.caption, c.taken), c.expected) << c.caption;
    }
}

TEST(KnowledgeLookup, RequestFilesGetFreshPrivateNames) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    std::string first, second;
    ASSERT_TRUE(writeRequestFile(folder, 0x3A1F7, "one", first));
    // The number is written as eight hexadecimal digits. As 0003A1F7 already exists, the next
    // number is tried and the first file keeps its content.
    ASSERT_TRUE(writeRequestFile(folder, 0x3A1F7, "two", second)); // the same clock tick
    EXPECT_EQ(first, folder + "0003A1F7.qrml");
    EXPECT_EQ(second, folder + "0003A1F8.qrml");
    EXPECT_EQ(ReadAll(first), "one");
    EXPECT_EQ(ReadAll(second), "two");
    // Owner read and write only: the request holds text from the user's assessment.
    EXPECT_EQ(modeOf(first), 0600u);
    // A link planted under the next name is never followed: the name is skipped.
    ASSERT_EQ(::symlink((folder + "elsewhere").c_str(), (folder + "0003A1F9.qrml").c_str()), 0);
    std::string third;
    ASSERT_TRUE(writeRequestFile(folder, 0x3A1F9, "three", third));
    EXPECT_EQ(third, folder + "0003A1FA.qrml");
    // The link's target does not exist, so a check that follows links would have called the name
    // free, and writing would have created the target here.
    EXPECT_FALSE(platform::fileSystem().exists(platform::NativePath(folder + "elsewhere")));
    // An empty folder name is refused; otherwise the file would end up in the current directory.
    EXPECT_FALSE(writeRequestFile("", 1, "x", third));
}

class LookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The earlier user interface is kept for TearDown, because the scripted one is a member
        // and disappears with the fixture.
        previous_ = platform::setUi(&ui);
        folder_ = testenv::makeScratchFolder() + "/";
        program_ = folder_ + "veltrum";
        // The file has to exist for the stored path to be accepted; it is never run, since the
        // start hook takes the place of the launch.
        platform::fileSystem().writeFile(platform::NativePath(program_), "#!/bin/sh\n");
        VeltrumPath = program_;
        LookupHooks& hooks = lookupHooksInUse();
        hooks.isRunning = [this](const std::string&, const char* title) {
            lastTitle = title;
            return running;
        };
        hooks.start = [this](const std::string& program, const std::vector<std::string>& args,
                             int32_t& code) {
            started.push_back(program);
            arguments = args;
            // The request file is read at the moment of the start, so the tests see what the
            // program would find. The prefix "qrmlfile=" has nine characters, and the rest is the
            // path.
            for (const std::string& a : args)
                if (a.rfind("qrmlfile=", 0) == 0) requestText = ReadAll(a.substr(9));
            code = startCode;
            return startCode == 0;
        };
        // The member is read at each call, so a test can still change or clear the folder after
        // SetUp.
        hooks.requestFolder = [this] { return requestFolder; };
        requestFolder = folder_;
    }
    void TearDown() override { platform::setUi(previous_); }

    platform::ScriptedUi ui;
    bool running = false;
    int32_t startCode = 0;
    std::string lastTitle, requestFolder, requestText;
    std::vector<std::string> started, arguments;
    std::string folder_, program_;

private:
    platform::UiServices* previous_ = nullptr;
};

TEST_F(LookupTest, StartsTheReaderWithTheRequestAsItsOneArgument) {
    const LookupRequest request{true, "Are risks reviewed?", "review"};
    EXPECT_EQ(SearchForInfo(SearchProgram::Reader, &request), LookupResult::Started);
    ASSERT_EQ(started, std::vector<std::string>{program_});
    // Key and path travel together in one list element, so no shell-style splitting or quoting is
    // involved.
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(arguments[0].rfind("qrmlfile=" + folder_, 0), 0u);
    EXPECT_EQ(arguments[0].substr(arguments[0].size() - 5), ".qrml");
    EXPECT_EQ(requestText, qrmlRequestText(request));
    EXPECT_EQ(lastTitle, std::string("Veltrum Electronic Library"));
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(LookupTest, ARunningCopyIsReportedAndNothingIsWritten) {
    running = true;
    const LookupRequest request{true, "Q", ""};
    EXPECT_EQ(SearchForInfo(SearchProgram::Reader, &request), LookupResult::AlreadyRunning);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "The Veltrum program is already running. ");
    EXPECT_TRUE(started.empty());
    // The one entry is the program file from SetUp, so the running check came before any request
    // file was written.
    EXPECT_EQ(platform::fileSystem().listDirectory(platform::NativePath(folder_)).size(), 1u);
}

TEST_F(LookupTest, WithoutAPrivateFolderTheProgramStartsWithoutARequest) {
    // An empty folder means there is nowhere to write the request. The look-up still succeeds,
    // only without an argument.
    requestFolder.clear();
    const LookupRequest request{true, "Q", ""};
    EXPECT_EQ(SearchForInfo(SearchProgram::Reader, &request), LookupResult::Started);
    EXPECT_TRUE(arguments.empty());
}

// Without a path the reader is found where the help finds it (here the build tree's
// "veltrum/veltrum" beside the program's folder), without asking.
TEST_F(LookupTest, TheReaderIsFoundAsTheHelpFindsIt) {
    const std::string base = folder_ + "build/";
    // The empty name comes first so that the base folder exists before its subfolders are made.
    for (const std::string& sub : {std::string(), std::string("korva4"), std::string("veltrum")})
        platform::fileSystem().createDirectory(platform::NativePath(base + sub));
    const std::string reader = base + "veltrum/veltrum";
    platform::fileSystem().writeFile(platform::NativePath(reader), "#!/bin/sh\n");
    platform::setProgramFolderForTests(base + "korva4");
    VeltrumPath.clear();
    EXPECT_EQ(SearchForInfo(SearchProgram::Reader, nullptr), LookupResult::Started);
    // The override is shared, so it is cleared before the checks and cannot reach later tests.
    platform::setProgramFolderForTests("");
    EXPECT_EQ(started, std::vector<std::string>{reader});
    // The path that was found is stored in the setting, which was empty before the call.
    EXPECT_EQ(VeltrumPath, reader);
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(LookupTest, AMissingProgramIsOfferedForLocatingAndThenRemembered) {
    NRXDataPath = folder_ + "absent";
    // Answering No ends the look-up without the locate hook being needed.
    ui.queueAnswer(platform::idNo);
    EXPECT_EQ(SearchForInfo(SearchProgram::Database, nullptr), LookupResult::NotLocated);
    EXPECT_EQ(ui.calls()[0].text.rfind("NRX Database cannot be found!", 0), 0u);

    const std::string located = folder_ + "nrxdata";
    platform::fileSystem().writeFile(platform::NativePath(located), "x");
    // Takes the place of the file dialog: it supplies the path and reports success. The setting's
    // name shows that the look-up asked for the database and not the reader.
    lookupHooksInUse().locate = [&](const SearchProgramInfo& info, std::string& path) {
        EXPECT_STREQ(info.valueName, "NRXDataPath");
        path = located;
        return true;
    };
    ui.queueAnswer(platform::idYes);
    EXPECT_EQ(SearchForInfo(SearchProgram::Database, nullptr), LookupResult::Started);
    EXPECT_EQ(NRXDataPath, located);
    EXPECT_EQ(started.back(), located);
    const size_t asked = ui.calls().size();
    // No answer is queued for this call: the remembered path must be enough, and the number of
    // prompts must not grow.
    EXPECT_EQ(SearchForInfo(SearchProgram::Database, nullptr), LookupResult::Started);
    EXPECT_EQ(ui.calls().size(), asked); // found directly the next time
}

TEST_F(LookupTest, AStartFailureShowsItsReason) {
    // Any value but zero makes the start hook fail and hand this code back.
    startCode = 2;
    const LookupRequest request{false, "Item", ""};
    EXPECT_EQ(SearchForInfo(SearchProgram::Reader, &request), LookupResult::StartFailed);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_FALSE(ui.calls()[0].text.empty());
    EXPECT_EQ(ui.calls()[0].buttons, platform::buttons::Abort);
}

TEST(KnowledgeLookup, ARunningProgramIsFoundByItsFile) {
    // On Linux this link leads to the test's own executable, which is certainly running, so no
    // other process has to be started.
    EXPECT_TRUE(programFileRunning("/proc/self/exe"));
    EXPECT_FALSE(programFileRunning("/nonexistent/veltrum"));
}

} // namespace
} // namespace korva
