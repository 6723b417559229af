// Start-up options of the reader: the INI file, the command line, the request file and the
// resolution of the book to open.
#include "reader/ReaderFiles.h"
#include "reader/ReaderSettings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace reader;

namespace {

// Turns start-up options into reader settings and checks what comes out. Settings begin with a
// fixed program and cache folder, put in before SetDefaultPaths is called, and
// parseReaderCommandLine then adds the INI text and the arguments. The synonym file and the memory
// folder are checked after normaliseSettings, which completes their paths, while resolveBookToOpen
// works on the book name and folders that parsing left behind. Tests that need real files make
// them in a scratch folder; the last one covers the clean-up of image folders and uses no
// settings.
ReaderSettings fresh(const std::string& programFolder = "/opt/veltrum/") {
    ReaderSettings s;
    s.programFolder = platform::NativePath(programFolder);
    s.readerCacheFolder = platform::NativePath("/cache/veltrum/");
    SetDefaultPaths(s);
    return s;
}

} // namespace

TEST(ReaderStartup, OptionKeysAreTestedInOrderAndKeepTheirValuesCase) {
    ReaderSettings s = fresh();
    // Keys match in either case, and OPEN has its backslashes turned into slashes during parsing.
    // "roads.hb4" looks like a book, but its first two letters make it a switch, so the book given
    // by OPEN stays.
    parseReaderCommandLine(s, "",
                           {"open=C:\\Books\\A.hb4", "mdl=Fire Doors", "noSplash", "nomem",
                            "roads.hb4", "NOSAVE", "test", "synfile=$\\syn.dat"});
    EXPECT_EQ(s.bookToOpen, "C:/Books/A.hb4"); // "OPEN=" wins over "O="
    EXPECT_EQ(s.moduleToOpen, "Fire Doors");
    EXPECT_FALSE(s.showSplash);
    EXPECT_FALSE(s.saveMemory);
    EXPECT_TRUE(s.memoryReadOnly); // a bare name starting with RO is the read-only switch
    EXPECT_FALSE(s.saveColumns);
    EXPECT_TRUE(s.testMode);
    // The "$" in a path stands for the program folder: "$\syn.dat" becomes "/opt/veltrum/" plus
    // "syn.dat".
    normaliseSettings(s);
    EXPECT_EQ(s.synonymsFileName, "/opt/veltrum/syn.dat");
}

TEST(ReaderStartup, BookFoldersAreSortedWithoutDuplicatesAndRecordedAsMacros) {
    ReaderSettings s = fresh();
    // Two keys add folders here besides "library", which is parted from its value by blanks
    // instead of "=". "/SRV/B/" equals "/srv/b" once case and the closing slash are left out of
    // account, so the list keeps one of them, in the spelling that came first.
    parseReaderCommandLine(
        s, "",
        {"bookdir=/srv/b", "VELTRUM=/srv/A/", "library   /srv/c", "BOOKDIR=/SRV/B/", "veltrum="});
    EXPECT_EQ(s.bookFolders,
              (std::vector<std::string>{"/opt/veltrum/", "/srv/A/", "/srv/b/", "/srv/c/"}));
    // The record is not thinned out like the folder list: five entries against four folders. Its
    // first entry is in capitals and has no closing slash.
    ASSERT_EQ(s.updateFolderMacros.size(), 5u);
    EXPECT_EQ(s.updateFolderMacros[0], "BOOKDIR=/SRV/B");
}

TEST(ReaderStartup, CommandLineOverridesIniAndBareIniLinesAreIgnored) {
    ReaderSettings s = fresh();
    // The INI text is applied before the arguments, so MDL ends as "Exits". On the command line a
    // bare "some.hb4" would name the book; in the INI text it must not.
    parseReaderCommandLine(s, "MDL=Intro\r\nsome.hb4\r\nHITDIR=/var/mem\r\n", {"mdl=Exits"});
    EXPECT_EQ(s.moduleToOpen, "Exits");
    EXPECT_TRUE(s.bookToOpen.empty());
    normaliseSettings(s);
    EXPECT_EQ(s.bookMemoryFolder, "/var/mem/");
}

TEST(ReaderStartup, SearchTextIsJoinedOverArgumentsUpToTheClosingQuote) {
    struct Case {
        std::vector<std::string> args;
        std::string search;
        std::string book;
    };
    // An opening quote makes the search run on over the next arguments, joined by one blank, until
    // the closing quote; "x.hb4" after it is a book again. Text behind the closing quote in the
    // same argument is dropped, so "two.hb4" opens nothing. Bare names are joined as well, which
    // lets an unquoted "my book.hb4" arrive in two parts.
    const std::vector<Case> cases = {
        {{"SEARCH=alpha/beta"}, "ALPHA/BETA", ""},
        {{"search=\"fire", "door", "rules\"", "x.hb4"}, "FIRE DOOR RULES", "x.hb4"},
        {{"search=\"one\" two.hb4"}, "ONE", ""},
        {{"my", "book.hb4"}, "", "my book.hb4"},
    };
    for (const auto& c : cases) {
        ReaderSettings s = fresh();
        parseReaderCommandLine(s, "", c.args);
        EXPECT_EQ(s.startupSearchText, c.search) << c.args[0];
        EXPECT_EQ(s.bookToOpen, c.book) << c.args[0];
    }
}

TEST(ReaderStartup, RequestFileGivesSearchAndQuestionAndIsDeleted) {
    // The search starts with a value to show that the request replaces it. Tag names match in
    // mixed case, and the text between them keeps its own case.
    std::string search = "old", question;
    parseQrmlText("<qrml><Search>fire exits</SEARCH><QUESTION>Where?</question></qrml>", search,
                  question);
    EXPECT_EQ(search, "fire exits");
    EXPECT_EQ(question, "Where?");
    // A closing tag that stands before its opening tag encloses nothing, and the earlier "fire
    // exits" must not survive.
    parseQrmlText("</SEARCH><SEARCH>", search, question);
    EXPECT_EQ(search, "");

    const std::string dir = testenv::makeScratchFolder();
    const std::string path = dir + "/req.qrml";
    ASSERT_TRUE(
        files::writeFile(platform::NativePath(path), "<QRML><SEARCH>exits</SEARCH></QRML>"));
    ReaderSettings s = fresh();
    // Parsing this option reads the file and deletes it at once. The flag is set although the
    // request holds no QUESTION, and the search text is not upper-cased as SEARCH= would do.
    parseReaderCommandLine(s, "", {"qrmlfile=" + path});
    EXPECT_EQ(s.startupSearchText, "exits");
    EXPECT_TRUE(s.questionFromRequest);
    EXPECT_FALSE(files::fileExists(platform::NativePath(path)));
}

TEST(ReaderStartup, BookToOpenIsFoundInTheBookFoldersWithoutRegardToCase) {
    const std::string dir = testenv::makeScratchFolder() + "/";
    std::filesystem::create_directories(dir + "books");
    std::filesystem::create_directories(dir + "help");
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "books/help.hb4"), "x"));
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "help/VQhelp.hb4"), "x"));
    ReaderSettings s = fresh(dir);
    // The name has neither folder nor extension; the match must come back as the file is spelled
    // on disk, with ".hb4" in small letters.
    parseReaderCommandLine(s, "", {"open=help", "bookdir=" + dir + "books"});
    bool found = false;
    EXPECT_EQ(resolveBookToOpen(s, found), dir + "books/help.hb4");
    EXPECT_TRUE(found);
    EXPECT_TRUE(s.bookOnlyMode);

    ReaderSettings own = fresh(dir);
    // A name with a folder part is found below the program folder without any BOOKDIR, and opening
    // this help book turns the splash screen off.
    parseReaderCommandLine(own, "", {"open=help\\VQhelp"});
    EXPECT_EQ(resolveBookToOpen(own, found), dir + "help/VQhelp.hb4");
    EXPECT_TRUE(found);
    EXPECT_FALSE(own.showSplash);

    ReaderSettings missing = fresh(dir);
    parseReaderCommandLine(missing, "", {"o=nothing"});
    // A book that is not found still gets its extension, and found, left true by the call before,
    // has to be set back to false.
    EXPECT_EQ(resolveBookToOpen(missing, found), "nothing.HB4");
    EXPECT_FALSE(found);
    EXPECT_FALSE(missing.bookOnlyMode);
}

TEST(ReaderStartup, ImageFoldersLeftByEndedReadersGoAndFoldersInUseStay) {
    namespace fs = std::filesystem;
    const std::string cache = testenv::makeScratchFolder() + "/";
    auto folder = [&](const std::string& name) {
        fs::create_directories(cache + name);
        std::ofstream(cache + name + "/picture.gif") << "GIF89a";
        return platform::NativePath(cache + name + "/");
    };
    // Process numbers above any the system gives out: those readers have ended.
    folder("VQTemp.999999991"); // ended: goes
    folder("VQTemp.999999992"); // ended: goes
    // The test's own process number is certain to be running, so this folder stands for another
    // live reader.
    const auto ownName = "VQTemp." + std::to_string(::getpid());
    folder(ownName);             // a running reader's
    folder("VQTemp.notanumber"); // not an image folder
    folder("Pictures");          // neither
    // A reader that holds its lock works on, although no process of that number runs here
    // (another machine sharing the folder).
    reader::files::ImageFolder held;
    ASSERT_TRUE(held.create(platform::NativePath(cache + "VQTemp.999999993/")));
    std::ofstream(cache + "VQTemp.999999993/picture.gif") << "GIF89a";
    const platform::NativePath own(cache + "VQTemp.999999994/");
    folder("VQTemp.999999994"); // this reader's own, not yet locked

    // The folder passed as own has no lock and a dead process number, so this argument alone keeps
    // it from being removed.
    reader::files::removeLeftImageFolders(platform::NativePath(cache), own);
    EXPECT_FALSE(fs::exists(cache + "VQTemp.999999991"));
    EXPECT_FALSE(fs::exists(cache + "VQTemp.999999992"));
    for (const std::string kept : {ownName, std::string("VQTemp.notanumber"),
                                   std::string("Pictures"), std::string("VQTemp.999999994")})
        EXPECT_TRUE(fs::exists(cache + kept + "/picture.gif")) << kept;
    EXPECT_TRUE(fs::exists(cache + "VQTemp.999999993/picture.gif"));

    // Removing its own folder takes the files, the lock and the folder.
    held.remove();
    EXPECT_FALSE(fs::exists(cache + "VQTemp.999999993"));
}
