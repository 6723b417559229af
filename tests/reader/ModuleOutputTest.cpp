// Printing and export of modules: the pages of a print run, links made local in the export
// file, the export file as a whole and the custom module list.
#include "reader/ModuleOutput.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace reader;
using namespace reader::output;

namespace {

std::string page(const std::string& body) {
    return "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>" + body + "</BODY></HTML>";
}

TEST(ModuleOutput, CoverAndContentsPages) {
    EXPECT_EQ(coverDate(2004, 3, 7), "Mar 07, 2004");
    EXPECT_EQ(coverDate(2026, 12, 18), "Dec 18, 2026");
    const std::string cover =
        coverPageHtml("Fire \"safety\" & more", "Safety Manual", "Mar 07, 2004");
    EXPECT_NE(cover.find("<FONT size=6>Fire &quot;safety&quot; &amp; more</FONT>"),
              std::string::npos);
    EXPECT_NE(cover.find("(From: Safety Manual)"), std::string::npos);
    EXPECT_NE(cover.find("VQLogo.jpg\" border=0 width=379 height=382"), std::string::npos);
    EXPECT_NE(cover.find("<FONT size=5>Mar 07, 2004</FONT>"), std::string::npos);
    // A book without a picture of its own gets a cover without one.
    const std::string plain = coverPageHtml("Fire", "Safety Manual", "Mar 07, 2004", false);
    EXPECT_EQ(plain.find("<IMG"), std::string::npos);
    EXPECT_NE(plain.find("<FONT size=5>Mar 07, 2004</FONT>"), std::string::npos);
    // An entry's number is the module's place in the list and page 1 within it, the form that
    // pageHeaderText gives, so 2.1 in the contents can be found by the header of the printed page.
    const std::string contents = contentsPageHtml("Book", {"Intro", "A <b>"});
    EXPECT_NE(contents.find("<TR><TD noWrap>Intro</TD><TD width=75>1.1</TD></TR>"),
              std::string::npos);
    EXPECT_NE(contents.find("<TD noWrap>A &lt;b&gt;</TD><TD width=75>2.1</TD>"), std::string::npos);
    EXPECT_EQ(pageHeaderText(3, 1), "3.1");
}

TEST(ModuleOutput, LinksBecomeLocalOrUnderlined) {
    // The page is changed in place, which is why the table is not const and the loop takes a
    // reference. A link to a title that is not in listed loses its address and becomes underlined
    // text.
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> listed;
        // The anchor is spelled like the listed title, not like the link: module%20b is decoded,
        // matched without regard to case and gives #VQAnchor_Module B, while its own #part is
        // dropped.
        std::string expected;
    } cases[] = {
        {"to a listed module",
         "<A HREF=\"VQLink://Module B/\">see B</A>",
         {"Module A", "Module B"},
         "<A HREF=\"#VQAnchor_Module B\">see B</A>"},
        {"spaces written %20, another case",
         "<a href=\"vqlink://module%20b/#part\">B</a>",
         {"Module A", "Module B"},
         "<a href=\"#VQAnchor_Module B\">B</a>"},
        {"to a module outside the set",
         "x <A HREF=\"VQLink://Module C/\">see C</A> y",
         {"Module A", "Module B"},
         "x <u>see C</u> y"},
        {"into another handbook",
         "<A HREF=\"VQLink://other.hb4/Module B/\">B</A>",
         {"Module B"},
         "<u>B</u>"},
        {"one module exported: nothing listed",
         "<A HREF=\"VQLink://Module B/\"><B>B</B></A>",
         {},
         "<u></u><B>B</B></A>"},
        {"the word in plain text stays", "VQLink is a word", {}, "VQLink is a word"},
    };
    for (auto& c : cases) {
        makeLinksLocal(c.page, c.listed);
        EXPECT_EQ(c.page, c.expected) << c.name;
    }
}

TEST(ModuleOutput, ExportFileHasContentsAnchorsAndNoDanglingLink) {
    // The first title holds quotes, written as &quot; in the link that leads to it, and Lifts is
    // not among the modules. A nullopt stands for a page that could not be read.
    const std::vector<ExportModule> modules = {
        {"Doors \"A\"", page("Go to <A HREF=\"VQLink://Exits/\">exits</A> or "
                             "<A HREF=\"VQLink://Lifts/\">lifts</A>.")},
        {"Exits", page("Back to <A HREF=\"VQLink://Doors &quot;A&quot;/\">doors</A>.")},
        {"Unreadable", std::nullopt},
    };
    int linked = 0;
    const std::string html = exportHtml("Safety <Manual>", "<STYLE>p{}</STYLE>", modules,
                                        [&](std::string&) { ++linked; });
    // The callback ran for the two modules with a page and not for the one without.
    EXPECT_EQ(linked, 2);
    EXPECT_EQ(
        html.rfind("<HTML><HEAD><TITLE>Safety &lt;Manual&gt;</TITLE><STYLE>p{}</STYLE></HEAD>", 0),
        0u);
    // The unreadable module keeps its line in the contents although it gets no anchor.
    EXPECT_NE(html.find("<li><a href=\"#VQAnchor_Unreadable\">Unreadable</a></li>"),
              std::string::npos);
    EXPECT_NE(html.find("<u>lifts</u>"), std::string::npos);
    // The closing tag has 7 characters, so two more follow it. As find gives the first match, this
    // also shows that the modules' own closing tags were not carried over.
    EXPECT_EQ(html.find("</HTML>"), html.size() - 9);
    // Every local link names an anchor of the file, except the module that could not be read.
    std::set<std::string> anchors, targets;
    // Only link ignores case, because the links in the pages are written with HREF in capitals and
    // those of the contents in small letters.
    const std::regex anchor("<a name=\"([^\"]*)\">"), link("href=\"#([^\"]*)\"", std::regex::icase);
    for (std::sregex_iterator i(html.begin(), html.end(), anchor), e; i != e; ++i)
        anchors.insert((*i)[1]);
    for (std::sregex_iterator i(html.begin(), html.end(), link), e; i != e; ++i)
        targets.insert((*i)[1]);
    EXPECT_EQ(anchors, (std::set<std::string>{"VQAnchor_Doors &quot;A&quot;", "VQAnchor_Exits"}));
    EXPECT_TRUE(targets.count("VQAnchor_Doors &quot;A&quot;"));
    // This is the one target allowed to lead nowhere; it is erased so that the loop can hold the
    // others to an anchor.
    targets.erase("VQAnchor_Unreadable");
    for (const auto& t : targets) EXPECT_TRUE(anchors.count(t)) << t;
    // A single module: no contents list.
    const std::string one = exportHtml("B", "", {modules[1]}, {});
    EXPECT_EQ(one.find("<ol>"), std::string::npos);
    EXPECT_NE(one.find("<u>doors</u>"), std::string::npos);
}

TEST(ModuleOutput, CustomListKeepsTicksAcrossDisplayAll) {
    ModuleSet given(2, 0);
    addModule(given, 1);
    addModule(given, 3);
    // Titles and no-print marks are both given by module number, for the whole book and not just
    // for the given set.
    CustomModuleList list(given, {"m0", "m1", "m2", "m3", "m4"},
                          {false, false, false, false, true});
    ASSERT_EQ(list.rows().size(), 2u);
    EXPECT_EQ(list.title(list.rows()[1]), "m3");
    // Rows are counted in the list as shown: row 0 is m1 here, but m0 once all modules are
    // displayed.
    list.setTicked(0, false);
    list.displayAll(true); // every printable module, m4 has the no-print mark
    ASSERT_EQ(list.rows().size(), 4u);
    // Row 1 is m1, still unticked, and row 3 is m3, still ticked.
    EXPECT_FALSE(list.rows()[1].ticked);
    EXPECT_TRUE(list.rows()[3].ticked);
    list.setTicked(0, true); // m0 is not in the given set
    list.setTicked(1, true);
    list.displayAll(false);
    ASSERT_EQ(list.rows().size(), 2u);
    EXPECT_TRUE(list.rows()[0].ticked);
    // The tick on m0 was set while all modules were shown; with the display back on the given set,
    // it does not reach the result.
    const ModuleSet result = list.result();
    EXPECT_FALSE(moduleInSet(result, 0));
    EXPECT_TRUE(moduleInSet(result, 1) && moduleInSet(result, 3));
    list.checkAll(false);
    EXPECT_EQ(countModules(list.result()), 0);
}

} // namespace
