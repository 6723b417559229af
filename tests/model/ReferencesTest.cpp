/*
 * Checks how a reference text is told apart as a web address or a document path, rewritten, and
 * then opened, refused or explained to the user, and how the help reader is found and started. The
 * fixture puts a scripted message box and a scripted desktop starter in place of the real ones, so
 * a test calls OpenReference or ShowHelp and then reads what those two recorded. Documents are
 * written to a scratch folder that the element's file name also points into, which is where
 * relative references lead. The box, the starter and the program folder are shared by the whole
 * process, so TearDown puts them back.
 */
#include "model/References.h"

#include "model/ModelState.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/WarningFlags.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace korva;
using platform::ScriptedUi;

namespace {

// Records what would have been opened or started; answers are set per test.
class ScriptedStarter : public TDesktopStarter {
public:
    std::vector<std::string> addresses;
    std::vector<std::pair<std::string, std::string>> opened; // program, path
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    std::string program = "org.example.Viewer.desktop";
    std::string textProgram = "org.example.textEditor.desktop";
    // A start that fails is still recorded in opened or started, so those lists count attempts,
    // not successes.
    bool startSucceeds = true;
    // Handed out on success too. With the default 2, a failed start is reported as "File was not
    // found."
    int32_t failureCode = 2;

    bool openAddress(const std::string& url) override {
        addresses.push_back(url);
        return true;
    }
    // Only a path ending in exactly TEMP.TXT gets the text program, so a test can clear program
    // and still have a text program to offer. The length is checked first because substr would
    // throw for a path shorter than those 8 characters.
    std::string associatedProgram(const std::string& path) override {
        return path.size() >= 8 && path.substr(path.size() - 8) == "TEMP.TXT" ? textProgram
                                                                              : program;
    }
    bool openWith(const std::string& prog, const std::string& path, int32_t& code) override {
        opened.emplace_back(prog, path);
        code = failureCode;
        return startSucceeds;
    }
    bool StartProgram(const std::string& prog, const std::vector<std::string>& args,
                      int32_t& code) override {
        started.emplace_back(prog, args);
        code = failureCode;
        return startSucceeds;
    }
};

// Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
// statement, so the file is complete before the next call looks at it. The folder has to exist
// already.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class References : public ::testing::Test {
protected:
    void SetUp() override {
        // The slash at the end lets the tests append a file name directly.
        folder = testenv::makeScratchFolder() + "/";
        // No file of this name is written: only its folder matters, as the place where relative
        // references start.
        element.fileName = platform::NativePath(folder + "plan.K4e");
        previousUi = platform::setUi(&ui);
        previousStarter = setDesktopStarter(&starter);
    }
    // ui and starter die with the fixture, so the earlier objects go back before the process-wide
    // pointers could outlive them.
    void TearDown() override {
        platform::setUi(previousUi);
        setDesktopStarter(previousStarter);
        platform::setProgramFolderForTests("");
    }

    // Gives an empty text when no box was shown. The fallback is static because a reference is
    // returned, and a local string would be gone by then.
    const std::string& LastMessage() const {
        static const std::string none;
        return ui.calls().empty() ? none : ui.calls().back().text;
    }

    std::string folder;
    TElement element;
    ScriptedUi ui;
    ScriptedStarter starter;
    platform::UiServices* previousUi = nullptr;
    TDesktopStarter* previousStarter = nullptr;
};

const char* const kExplained =
    "File not found!\r\rIt appears that the person who referenced this file located\rit on a "
    "local drive or other location where you do not have\raccess. See this individual for "
    "access to this file.";

} // namespace

// Case does not matter, and a domain ending counts in the middle of a name: "notes.Us.txt" matches
// through ".us". "www" needs its dot, so "wwwx" is no address, while "http:x" needs no slashes.
// File names can therefore pass as addresses, which is why OpenReference has to look for an
// existing file as well.
TEST(IsUrl, RecognisesSchemesWwwAndTheKnownDomainEndingsAnywhere) {
    struct Case {
        const char* text;
        bool expected;
    };
    for (const Case& c :
         {Case{"www.example.de", true}, Case{"WwW.x", true}, Case{"http:x", true},
          Case{"HTTPS://x", true}, Case{"Url:plan", true}, Case{"notes.Us.txt", true},
          Case{"docs\\supplier.com.pdf", true}, Case{"a.edu", true}, Case{"x.mil", true},
          Case{"site.net/a", true}, Case{"report.doc", false}, Case{"C:\\data\\plan.txt", false},
          Case{"wwwx", false}, Case{"", false}})
        EXPECT_EQ(IsUrl(c.text), c.expected) << c.text;
}

TEST(OpenUrl, RewritesTheAddressBeforeOpeningIt) {
    struct Case {
        const char* reference;
        const char* expected;
    };
    for (const Case& c : {Case{"www.example.com", "http://www.example.com"},
                          Case{"URL:http:\\\\example.org\\a", "http://example.org/a"},
                          Case{"see url:www.example.org", "http://see www.example.org"},
                          Case{"https://example.org", "https://example.org"},
                          Case{"HTTP://Example.org", "HTTP://Example.org"},
                          Case{"mailto:risk@example.com", "mailto:risk@example.com"}})
        EXPECT_EQ(urlToOpen(c.reference), c.expected) << c.reference;
}

TEST(OpenUrl, OnlyWebAndMailAddressesAreOpenable) {
    for (const char* ok : {"http://x", "HTTPS://x.org/a?b=c", "mailto:a@b.com"})
        EXPECT_TRUE(isOpenableAddress(ok)) << ok;
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)//http://x", "http://",
                                "http://x\ny", "smb://server/share", ""})
        EXPECT_FALSE(isOpenableAddress(refused)) << refused;
}

TEST_F(References, AWebAddressGoesToTheBrowserRewritten) {
    OpenReference(element, "www.example.com\\risks");
    ASSERT_EQ(starter.addresses.size(), 1u);
    EXPECT_EQ(starter.addresses[0], "http://www.example.com/risks");
    EXPECT_TRUE(ui.calls().empty());
}

// The ".com" makes this text look like an address, but its scheme is not one that may be opened.
// It ends in an error box, and is not tried as a document either.
TEST_F(References, AnAddressOfAnotherSchemeIsRefused) {
    OpenReference(element, "javascript:run('http://x.com')");
    EXPECT_TRUE(starter.addresses.empty());
    EXPECT_TRUE(starter.opened.empty());
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].kind, platform::MessageKind::Error);
}

// The reference is written with a backslash, and the starter receives the full path with slashes.
TEST_F(References, ARelativeReferenceIsOpenedFromTheElementsFolder) {
    ::mkdir((folder + "docs").c_str(), 0700);
    WriteFile(folder + "docs/spec.txt", "text");
    OpenReference(element, "docs\\spec.txt");
    ASSERT_EQ(starter.opened.size(), 1u);
    EXPECT_EQ(starter.opened[0].first, starter.program);
    EXPECT_EQ(starter.opened[0].second, folder + "docs/spec.txt");
    EXPECT_TRUE(ui.calls().empty());
}

// Two leading backslashes, a drive letter or a leading slash each mark a full path, which gets no
// folder in front. The last case is relative: its single byte E9 becomes the UTF-8 pair C3 A9, so
// that the name matches files on disk.
TEST_F(References, DriveAndNetworkPathsAreNotTakenRelative) {
    EXPECT_EQ(referencePath(element, "\\\\server\\share\\a.doc"), "//server/share/a.doc");
    EXPECT_EQ(referencePath(element, "C:\\data\\a.doc"), "C:/data/a.doc");
    EXPECT_EQ(referencePath(element, folder + "a.doc"), folder + "a.doc");
    EXPECT_EQ(referencePath(element, "caf\xE9.doc"), folder + "caf\xC3\xA9.doc");
}

// The file on disk wins over the ".com" in its name. Without the file, the same text would count
// as an address.
TEST_F(References, AnExistingFileWhoseNameLooksLikeAnAddressIsADocument) {
    WriteFile(folder + "supplier.com.pdf", "%PDF");
    OpenReference(element, "supplier.com.pdf");
    EXPECT_TRUE(starter.addresses.empty());
    ASSERT_EQ(starter.opened.size(), 1u);
    EXPECT_EQ(starter.opened[0].second, folder + "supplier.com.pdf");
}

TEST_F(References, AMissingFileExplainsUnlessTheWarningIsSilenced) {
    OpenReference(element, "gone.doc");
    EXPECT_EQ(LastMessage(), kExplained);
    // A set flag means that the user no longer wants the long explanation; the short message still
    // appears.
    gWarningFlags[kWarningFileNotFound] = true;
    OpenReference(element, "gone.doc");
    EXPECT_EQ(LastMessage(), "File not found!");
    EXPECT_TRUE(starter.opened.empty());
}

TEST_F(References, TheExplanationIsAnOptionalWarningWhenTheBoxIsInstalled) {
    std::vector<std::string> shown;
    // While a hook is installed the explanation goes to it and not to the message box. The first
    // call sets dontShow, which ends up in gWarningFlags, so the second call passes the hook by
    // and shows the short text in the ordinary box.
    OptionalWarningHook = [&](std::string_view text, platform::MessageKind kind,
                              platform::MessageButtons buttons, bool& dontShow) {
        shown.emplace_back(text);
        EXPECT_EQ(kind, platform::MessageKind::Error);
        EXPECT_EQ(buttons, platform::buttons::OK);
        dontShow = true; // the user ticks "Do not show me this message again."
        return platform::idOk;
    };
    OpenReference(element, "gone.doc");
    OpenReference(element, "gone.doc");
    // The hook refers to the local vector, so it has to go before the test ends. It is cleared
    // ahead of the ASSERT below, which would leave the function at once on failure.
    OptionalWarningHook = nullptr;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], kExplained);
    EXPECT_TRUE(gWarningFlags[kWarningFileNotFound]);
    EXPECT_EQ(LastMessage(), "File not found!");
}

TEST_F(References, AnotherElementFileIsRefused) {
    WriteFile(folder + "other.k4e", "x");
    OpenReference(element, "other.k4e");
    EXPECT_EQ(LastMessage(),
              "It is not valid to cite another KORVA file as a reference.\r\rUnable to open file.");
    // list.dat has a harmless ending, so here it is the associated program that gives the refusal.
    starter.program = "korva4.desktop";
    WriteFile(folder + "list.dat", "x");
    OpenReference(element, "list.dat");
    EXPECT_EQ(LastMessage(),
              "It is not valid to cite another KORVA file as a reference.\r\rUnable to open file.");
    EXPECT_TRUE(starter.opened.empty());
}

// Each file shows a different sign: tool.dat has only its execute permission, notes.txt its "#!"
// start, open.desktop its desktop entry, setup.exe its name and "MZ" bytes, and prog its ELF
// header without any ending.
TEST_F(References, ProgramsScriptsAndDesktopEntriesAreNeverOpened) {
    WriteFile(folder + "tool.dat", "data");
    ::chmod((folder + "tool.dat").c_str(), 0700);
    WriteFile(folder + "notes.txt", "#!/bin/sh\nrm -rf ~\n");
    WriteFile(folder + "open.desktop", "[Desktop Entry]\nExec=sh\n");
    WriteFile(folder + "setup.exe", "MZ");
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7F escape.
    WriteFile(folder + "prog", "\x7F"
                               "ELF....");
    for (const char* name : {"tool.dat", "notes.txt", "open.desktop", "setup.exe", "prog"}) {
        // Without this, a name that produced no message would pass on the text left by the one
        // before it.
        ui.clear();
        OpenReference(element, name);
        EXPECT_EQ(LastMessage(),
                  "It is not valid to cite a program or script as a reference.\r\rUnable to "
                  "open file.")
            << name;
    }
    EXPECT_TRUE(starter.opened.empty());
}

TEST_F(References, WithoutAnAssociatedProgramTheTextProgramIsOffered) {
    WriteFile(folder + "data.xyz", "x");
    starter.program.clear();
    // The answer has to be queued before the call that asks the question. The text offers the
    // program's name without ".desktop" and with a capital first letter.
    ui.queueAnswer(platform::idOk);
    OpenReference(element, "data.xyz");
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "The desktop has no default application for this file "
                                  "type.\r\rOpen the file using Org.example.textEditor instead?");
    EXPECT_EQ(ui.calls()[0].buttons, platform::buttons::OKCancel);
    ASSERT_EQ(starter.opened.size(), 1u);
    EXPECT_EQ(starter.opened[0].first, starter.textProgram);

    ui.queueAnswer(platform::idCancel);
    OpenReference(element, "data.xyz");
    EXPECT_EQ(starter.opened.size(), 1u);

    // With no text program either there is nothing to offer, so the question gives way to a plain
    // message.
    starter.textProgram.clear();
    OpenReference(element, "data.xyz");
    EXPECT_EQ(LastMessage(), "The desktop has no default application for this file "
                             "type.\r\rUnable to open document.");
}

// The document exists, so the message is about the program that could not be started. The box
// offers Abort alone.
TEST_F(References, AFailedStartOfAMissingProgramIsReportedWithAbort) {
    WriteFile(folder + "a.txt", "x");
    starter.startSucceeds = false;
    OpenReference(element, "a.txt");
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "File was not found.");
    EXPECT_EQ(ui.calls()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(ui.calls()[0].buttons, platform::buttons::Abort);
}

TEST(HelpParameters, BuildTheReadersCommandLine) {
    EXPECT_EQ(helpParameters(""), "open=\"help\" noSplash nomem");
    EXPECT_EQ(helpParameters("Risk Levels"), "open=\"help\" mdl=\"Risk Levels\" noSplash nomem");
    // The topic alone is longer than the limit, and the whole command line is held at 255
    // characters.
    EXPECT_EQ(helpParameters(std::string(300, 'x')).size(), 255u);
}

// Quotes keep spaces together and are themselves dropped, and a run of spaces separates only once.
// A quote left open reaches to the end of the text, so a"b c stays one argument.
TEST(HelpParameters, SplitAsTheReaderSeesItsArguments) {
    EXPECT_EQ(splitParameters("open=\"help\" mdl=\"Risk Levels\" noSplash  nomem"),
              (std::vector<std::string>{"open=help", "mdl=Risk Levels", "noSplash", "nomem"}));
    EXPECT_EQ(splitParameters("  "), std::vector<std::string>{});
    EXPECT_EQ(splitParameters("a\"b c"), std::vector<std::string>{"ab c"});
}

// The help file is looked for before the reader, and each has its own message when missing. The
// file is found here as HELP.HB4 and further down as help.hb4, so its case does not matter.
TEST_F(References, ShowHelpStartsTheReaderOfTheProgramFolder) {
    platform::setProgramFolderForTests(folder);
    ShowHelp("");
    EXPECT_EQ(LastMessage(), "Help File not found!\r\rPlease contact your system administrator.");
    WriteFile(folder + "HELP.HB4", "x");
    ShowHelp("");
    EXPECT_EQ(LastMessage(),
              "Help Application not found!\r\rPlease contact your system administrator.");
    EXPECT_TRUE(starter.started.empty());

    WriteFile(folder + "veltrum", "x");
    ui.clear();
    ShowHelp("Risk Levels");
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].first, folder + "veltrum");
    EXPECT_EQ(starter.started[0].second,
              (std::vector<std::string>{"open=help", "mdl=Risk Levels", "noSplash", "nomem"}));
    EXPECT_TRUE(ui.calls().empty());

    starter.startSucceeds = false;
    ShowHelp("");
    EXPECT_EQ(LastMessage(), "File was not found.");
}

// The reader is found beside the program, else in a folder of its own beside the program's
// folder, whatever the spelling: the build tree's "veltrum/veltrum", an installation's
// "Veltrum/veltrum". A folder with the reader's name is not the reader.
TEST_F(References, TheReaderIsFoundBesideTheProgramOrInItsOwnFolderBesideIt) {
    struct Case {
        // Listed outer folder first, since create_directory makes one level at a time.
        std::vector<std::string> folders; // made under the common parent
        std::vector<std::string> files;
        std::string expected; // relative to the parent; empty: not found
    };
    const Case cases[] = {
        {{"korva4"}, {"korva4/veltrum"}, "korva4/veltrum"},
        {{"korva4", "veltrum"}, {"veltrum/veltrum"}, "veltrum/veltrum"},
        {{"korva4", "Veltrum"}, {"Veltrum/veltrum"}, "Veltrum/veltrum"},
        {{"korva4", "veltrum"}, {"korva4/Veltrum", "veltrum/veltrum"}, "korva4/Veltrum"},
        {{"korva4", "korva4/veltrum", "veltrum"}, {"veltrum/veltrum"}, "veltrum/veltrum"},
        {{"korva4", "veltrum", "veltrum/veltrum"}, {}, ""},
        {{"korva4", "other"}, {"other/veltrum"}, ""},
    };
    for (const Case& c : cases) {
        // A new parent for each case keeps the files of one row from being found in the next.
        const std::string parent = testenv::makeScratchFolder() + "/";
        for (const std::string& sub : c.folders) std::filesystem::create_directory(parent + sub);
        for (const std::string& file : c.files) WriteFile(parent + file, "#!/bin/sh\n");
        platform::setProgramFolderForTests(parent + "korva4");
        // A reader that is not found comes back as an empty path, without the parent in front.
        EXPECT_EQ(findReaderProgram(), c.expected.empty() ? "" : parent + c.expected) << c.expected;
    }
    // The help starts the reader of the build tree.
    const std::string parent = testenv::makeScratchFolder() + "/";
    std::filesystem::create_directory(parent + "korva4");
    std::filesystem::create_directory(parent + "veltrum");
    // The help file lies beside the program while the reader has its own folder: the two are
    // looked up separately.
    WriteFile(parent + "korva4/help.hb4", "x");
    WriteFile(parent + "veltrum/veltrum", "x");
    platform::setProgramFolderForTests(parent + "korva4");
    ShowHelp("");
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].first, parent + "veltrum/veltrum");
}
