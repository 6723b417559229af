// The presentation export's rules without a presentation: token expansion, the token list of a
// page, the template settings file and the choice of the template file.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "model/Settings.h"
#include "platform/Paths.h"
#include "reporting/PptExportRules.h"
#include "reporting/ReportOptions.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// Creates the file or replaces its contents. Binary mode keeps \r\n as written, and the temporary
// stream closes at the end of the statement, so the file is complete before the code under test
// opens it.
void Touch(const std::string& path, const std::string& text = "x") {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PptTokens, ExpansionCases) {
    struct Case {
        const char* what;
        std::string text;
        std::string tokens;
        std::string expected;
    };
    // The results fit pairs applied one after another in list order, each over the whole text,
    // without searching a value just put in. With a=<``b``> and then b=B, ``a`` becomes <``b``>
    // and then <B>. With a=A first and b=``a`` second, the ``a`` that b brings in comes too late
    // and stays. A second x finds nothing left to replace.
    const Case cases[] = {
        {"no token", "Plain text", "page=1\r\n", "Plain text"},
        {"any letter case", "Page ``PAGE`` of ``Title``", "page=3\r\ntitle=Review\r\n",
         "Page 3 of Review"},
        {"every occurrence", "``page``-``page``", "page=7\r\n", "7-7"},
        {"value holding its own token", "``page``!", "page=a``page``b\r\n", "a``page``b!"},
        {"value holding a later token", "``a``", "a=<``b``>\r\nb=B\r\n", "<B>"},
        {"value holding an earlier token stays", "``b``", "a=A\r\nb=``a``\r\n", "``a``"},
        {"first occurrence of a name wins", "``x``", "x=first\r\nx=second\r\n", "first"},
        {"unknown token stays", "``nothing``", "page=1\r\n", "``nothing``"},
        {"hh against hz", "``hh``:``nn`` / ``hz``", "hh=9\r\nhz=09\r\nnn=05\r\n", "9:05 / 09"},
        {"accented name in any case", "``ÉLÉMENT``", "élément=E1\r\n", "E1"},
        {"empty value", "[``secclass``]", "secclass=\r\n", "[]"},
    };
    for (const Case& c : cases) {
        // Expansion works in place, so each constant case is copied first.
        std::string text = c.text;
        ExpandExportTokens(text, parseExportTokens(c.tokens));
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

// A presentation can split a token over two text runs. The owners vector holds one run number for
// each byte of the text and has to be edited in step with it.
TEST(PptTokens, SplitRunsKeepTheirOwners) {
    // "Page ``pa" | "ge`` now": the value goes to the run where the token starts.
    std::string text = "Page ``pa";
    std::vector<int32_t> owners(text.size(), 0);
    const std::string second = "ge`` now";
    text += second;
    owners.insert(owners.end(), second.size(), 1);
    // The text is 9 bytes of run 0 and 8 bytes of run 1. The token covers bytes 5 to 12, across
    // the border; its value "12" takes 2 bytes, both given to run 0. That leaves 11 bytes: 0 to 6
    // belong to run 0, and 7 to 10, " now", to run 1.
    ExpandExportTokens(text, parseExportTokens("page=12\r\n"), &owners);
    ASSERT_EQ(text, "Page 12 now");
    ASSERT_EQ(owners.size(), text.size());
    EXPECT_EQ(std::string(text.begin(), text.begin() + 7), "Page 12");
    EXPECT_EQ(owners[6], 0);
    EXPECT_EQ(owners[7], 1);
}

TEST(PptTokens, PageListAndNotes) {
    // Notes of two calls are both kept, the later ones first; an empty text changes nothing.
    std::string notes = dateTimeTokenText({2026, 3, 4, 21, 7, 9, 0}, "March", "Mar");
    notes = prependExportNotes(notes, "title=First\x04reportstyle=Summary");
    notes = prependExportNotes(notes, "");
    // Since the first pair of a name wins, putting newer notes in front makes title=Second
    // override title=First, while reportstyle, which the newer notes do not name, still comes from
    // the older ones.
    notes = prependExportNotes(notes, "title=Second");
    // The page's own pairs come first; code-page text arrives as UTF-8.
    const ExportTokenList tokens = pageTokens("page=2\x04"
                                              "element=Caf\xE9",
                                              notes);
    // The pattern ``h````p`` is two tokens back to back. Hour 21 gives 21 for hh and hz but 9 with
    // p for the twelve-hour pair; mm is padded to 03 while d stays 4.
    std::string text = "``page``|``title``|``reportstyle``|``element``|``yyyy``-``mm``-``d`` "
                       "``hh``/``hz``:``nn``:``ss`` ``h````p`` ``month`` ``mon`` ``yy``";
    ExpandExportTokens(text, tokens);
    EXPECT_EQ(text, "2|Second|Summary|Caf\xC3\xA9|2026-03-4 21/21:07:09 9p March Mar 26");
    std::string morning = "``hh``/``hz`` ``h````p``";
    // Midnight is the edge case of the hour tokens: hour 0 reads 0 for hh, 00 for hz and 12 with a
    // on the twelve-hour clock.
    ExpandExportTokens(
        morning, parseExportTokens(dateTimeTokenText({2026, 1, 1, 0, 5, 0, 0}, "January", "Jan")));
    EXPECT_EQ(morning, "0/00 12a");
}

// Gives each test an empty program folder and an empty current folder. The program folder is a
// process-wide override, so TearDown sets it back to empty for the tests that follow.
class PptTemplateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        program = testenv::makeScratchFolder() + "/";
        current = testenv::makeScratchFolder() + "/";
        platform::setProgramFolderForTests(program);
    }
    void TearDown() override { platform::setProgramFolderForTests({}); }
    std::string program;
    std::string current;
};

TEST_F(PptTemplateFiles, ChoiceOfTemplate) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool landscape;
        std::string expected; // file name in the program folder, empty for none
        size_t notes;
    };
    // Together the cases fix the search order: the page's own orientation with .ppxx, then with
    // .pptx, then the name without a suffix. Binary templates are never chosen; they give one note
    // each, and only when no readable template was found, so .ppt and .ppx alone make 2 notes and
    // .ppt beside a readable file makes none.
    const Case cases[] = {
        {"nothing there", {}, true, "", 0},
        {"portrait never takes the landscape template", {"tmpl_report_l.pptx"}, false, "", 0},
        {"landscape takes it", {"tmpl_report_l.pptx"}, true, "tmpl_report_l.pptx", 0},
        {".ppxx before .pptx",
         {"tmpl_report_p.pptx", "tmpl_report_p.ppxx"},
         false,
         "tmpl_report_p.ppxx",
         0},
        {"suffix-less .pptx serves portrait", {"tmpl_report.pptx"}, false, "tmpl_report.pptx", 0},
        {"suffix-less .pptx serves landscape", {"tmpl_report.pptx"}, true, "tmpl_report.pptx", 0},
        {"own orientation before suffix-less",
         {"tmpl_report.pptx", "tmpl_report_l.pptx"},
         true,
         "tmpl_report_l.pptx",
         0},
        {"binary ones are passed over", {"tmpl_report_l.ppt", "tmpl_report.ppx"}, true, "", 2},
        {"readable before binary",
         {"tmpl_report_l.ppt", "tmpl_report.pptx"},
         true,
         "tmpl_report.pptx",
         0},
        {"any letter case", {"TMPL_REPORT_L.PPTX"}, true, "TMPL_REPORT_L.PPTX", 0},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the files of an earlier case from being found; it
        // replaces the one SetUp made.
        const std::string folder = testenv::makeScratchFolder() + "/";
        platform::setProgramFolderForTests(folder);
        for (const std::string& file : c.files) Touch(folder + file);
        const PptTemplateChoice choice = choosePptTemplate("tmpl_report", c.landscape);
        // The returned path has the file's spelling on disk, as the upper-case row shows, and not
        // the lower-case name that was asked for.
        EXPECT_EQ(choice.path, c.expected.empty() ? "" : folder + c.expected) << c.what;
        EXPECT_EQ(choice.notes.size(), c.notes) << c.what;
    }
}

// An export must recognise its own template under another spelling, or it would write over it.
// Other letter case, a "./" in the path and a symbolic link all count as the same file; a name in
// another folder where no file exists does not.
TEST_F(PptTemplateFiles, OutputThatIsTheTemplate) {
    Touch(program + "tmpl_report_l.pptx");
    const platform::NativePath templateFile(program + "tmpl_report_l.pptx");
    EXPECT_TRUE(isTemplateFile(platform::NativePath(program + "TMPL_REPORT_L.pptx"), templateFile));
    EXPECT_TRUE(
        isTemplateFile(platform::NativePath(program + "./tmpl_report_l.pptx"), templateFile));
    ASSERT_EQ(::symlink((program + "tmpl_report_l.pptx").c_str(), (current + "link.pptx").c_str()),
              0);
    EXPECT_TRUE(isTemplateFile(platform::NativePath(current + "link.pptx"), templateFile));
    EXPECT_FALSE(isTemplateFile(platform::NativePath(current + "out.pptx"), templateFile));
}

TEST_F(PptTemplateFiles, SettingsFileCurrentFolderFirst) {
    // The current folder is still empty, so the search goes on to the program folder, where the
    // name matches in any letter case. The file has a landscape section alone, so the portrait
    // area keeps its default.
    Touch(program + "TMPL_REPORT.INI", "[PPXL]\nleft=1\ntop=2\nwidth=3\nheight=4\n");
    PptTemplateSettings fromProgram;
    EXPECT_EQ(readPptTemplateSettings(platform::NativePath(current), "tmpl_report", fromProgram),
              program + "TMPL_REPORT.INI");
    EXPECT_EQ(fromProgram.landscape, (PptArea{1, 2, 3, 4}));
    EXPECT_EQ(fromProgram.portrait, kDefaultPortraitArea);

    Touch(current + "tmpl_report.ini",
          "[PPXP]\nwidth=400\n[Include]\nprintDate=0\ncontinued=0\npageNumbers=7\n");
    PptTemplateSettings s;
    // The file in the current folder is used by itself and not merged with the other one:
    // landscape is back at the default instead of 1, 2, 3, 4. Within a section, missing keys keep
    // their defaults too, so width=400 changes one number of the portrait area.
    EXPECT_EQ(readPptTemplateSettings(platform::NativePath(current), "tmpl_report", s),
              current + "tmpl_report.ini");
    EXPECT_EQ(s.landscape, kDefaultLandscapeArea);
    EXPECT_EQ(s.portrait, (PptArea{29, 29, 400, 662}));
    EXPECT_FALSE(s.printDate);
    EXPECT_FALSE(s.continued);
    // Any number but 0 switches a part on, here 7; pageHeaders has no key and keeps its default of
    // true.
    EXPECT_TRUE(s.pageNumbers);
    EXPECT_TRUE(s.pageHeaders);
    // Copies the switches to the global gInclude flags. Security markings come out on although the
    // file has no key for them.
    applyPptIncludeSwitches(s);
    EXPECT_FALSE(gIncludePrintDate);
    EXPECT_TRUE(gIncludeSecurityMarkings);
}

// The first call reads the file and the second returns the kept settings, so left stays 5 after
// the file on disk has changed to 6. The global titleroot supplies the file's base name.
TEST_F(PptTemplateFiles, SettingsAreReadOncePerRun) {
    titleroot = "tmpl_report";
    Touch(program + "tmpl_report.ini", "[PPXL]\nleft=5\n");
    EXPECT_EQ(loadPptTemplateSettings().landscape.left, 5);
    Touch(program + "tmpl_report.ini", "[PPXL]\nleft=6\n");
    EXPECT_EQ(loadPptTemplateSettings().landscape.left, 5);
}

} // namespace
} // namespace korva
