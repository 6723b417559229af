// Module page assembly, the footer template engine, link reading and the library list.
#include "HandbookWriter.h"
#include "reader/GraphList.h"
#include "reader/HtmlTemplate.h"
#include "reader/Library.h"
#include "reader/PageAssembly.h"
#include "reader/Qirn.h"
#include "reader/ReaderFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace reader;

namespace {

// Pins the clock and the user name so that the output is the same on each run, then cuts off the
// provenance comment that GetOutput appends. The template is taken by value because these fields
// are overwritten. If the separator is absent, find gives npos and the whole output is returned.
std::string generate(THtmlSpitTemplate t) {
    t.timeAndDate = [] {
        return std::pair<std::string, std::string>("9:05a", "Monday, 1 Jan 2024");
    };
    t.userName = "J";
    std::string out = t.GetOutput();
    return out.substr(0, out.find("\r\n\r\n<!--"));
}

} // namespace

TEST(HtmlTemplate, TokensFlagsAndCommentsAreFilledIn) {
    // The text mixes both token forms, a plain comment that must survive, one block for each flag
    // value and a token that has no value. The "|" stands between the two blocks, so it shows that
    // dropping the first block stops at its own end mark.
    auto t = THtmlSpitTemplate::fromText(
        "Module ``modNumber`` of the book <!--#parse token=prevmodule--> <!-- plain -->"
        "<!--#parse condition_block=existNext-->NEXT<!--#parse condition_block=end-->|"
        "<!--#parse condition_block=existPrevious-->PREV<!--#parse condition_block=end-->"
        "``missing``",
        "/p/tmpl_footer.htm");
    t.AddToken("modNumber", "11");
    t.AddToken("MODNUMBER", "12"); // a later token hides the earlier one
    // The text asks for "prevmodule" in lower case, so this value is found only if token names are
    // matched without regard to case.
    t.AddToken("prevModule", "VQLink:///");
    t.AddStatusFlag("existNext", false);
    t.AddStatusFlag("existPrevious", true);
    // The NEXT block goes because its flag is false, and PREV stays without its markers. An
    // unknown token leaves a visible message with its name in upper case instead of an empty gap.
    EXPECT_EQ(generate(std::move(t)), "Module 12 of the book VQLink:/// <!-- plain -->|PREV"
                                      "[Token MISSING not found!]");
}

TEST(HtmlTemplate, ProvenanceCommentsAreAppendedScrambled) {
    auto t = THtmlSpitTemplate::fromText("x", "/p/t.htm");
    t.timeAndDate = [] { return std::pair<std::string, std::string>("9:05a", "Monday"); };
    const std::string out = t.GetOutput();
    EXPECT_EQ(out.rfind("x\r\n\r\n<!-- ", 0), 0u);
    // Two of the five newlines belong to the blank line before the comment, which leaves three for
    // the comment itself.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);
    EXPECT_EQ(out.find("VELTRUM"), std::string::npos); // scrambled
    // An oversized text still yields an object, so a caller has to ask ok() before using it.
    EXPECT_FALSE(THtmlSpitTemplate::fromText(std::string(65408, 'a'), "big").ok());
}

TEST(PageAssembly, HeadIsMergedAndInsertGoesBeforeTheEnd) {
    // The page's own STYLE is dropped and its TITLE kept. The book's block then goes last in the
    // head, and the insert lands just before the closing HTML tag.
    EXPECT_EQ(assembleModulePage("<HTML><HEAD><STYLE>p{}</STYLE><TITLE>t</TITLE></HEAD>b</HTML>",
                                 "<P>ins", nullptr, {}, "<STYLE>book</STYLE>"),
              "<HTML><HEAD><TITLE>t</TITLE><STYLE>book</STYLE></HEAD>b<P>ins</HTML>");
    // A page without a head gets one straight after its html tag, whichever case that tag is
    // written in.
    EXPECT_EQ(MergeHeadBlock("<HTML>body</HTML>", "H"), "<HTML><HEAD>H</HEAD>body</HTML>");
    EXPECT_EQ(MergeHeadBlock("<html>body</html>", "H"), "<html><HEAD>H</HEAD>body</html>");
    // An empty page stays empty, even with an insert and a head block to add.
    EXPECT_EQ(assembleModulePage("", "x", nullptr, {}, "h"), "");
}

TEST(PageAssembly, ViewableImagesAreExtractedAndLinked) {
    GraphList graphs;
    std::string msg;
    ASSERT_TRUE(graphs.load(fixtures::writeGraphList({{"fig 1.gif", "GIF89a"}, {"b.gif", "GIF"}}),
                            "b.GRF", msg));
    const std::string folder = testenv::makeScratchFolder() + "/";
    // Three cases in one page: a bare image gets a link, one already inside an anchor must not get
    // a second, and viewable=0 opts out. The source path is rewritten in all three.
    std::string html = "<IMG SRC=\"fig 1.gif\"><A HREF=x><IMG SRC=\"b.gif\"></A>"
                       "<img src=\"b.gif\" viewable=0 border=1>";
    LinkViewableImages(html, graphs, platform::NativePath(folder));
    // Only the link target is escaped. The SRC attribute keeps the space in the file name.
    std::string escaped = folder + "fig%201.gif";
    EXPECT_EQ(html, "<A href=ViewGraf://\"" + escaped + "\"><IMG SRC=\"" + folder +
                        "fig 1.gif\" Border=0></A><A HREF=x><IMG SRC=\"" + folder +
                        "b.gif\" Border=0></A><img src=\"" + folder +
                        "b.gif\" viewable=0 border=1>");
    // Linking also writes the picture from the graph list into the folder, so that the new paths
    // lead to a file.
    EXPECT_TRUE(files::fileExists(platform::NativePath(folder + "fig 1.gif")));
    EXPECT_TRUE(HasViewableImage("<img src=x VIEWABLE = \"1\">"));
    EXPECT_FALSE(HasViewableImage("<img src=x viewable=0>"));
}

TEST(PageAssembly, TextHelpers) {
    EXPECT_EQ(HtmlEncode("a<b\xA0\"&"), "a&lt;b&nbsp;&quot;&amp;");
    EXPECT_EQ(BuildChildLinkTable({"A b"}),
              "<BR><BR><Center><TABLE>\r\n<TR><TD><A HREF=\"VQLink://A b/\" autogenlink>A b"
              "</A></TD></TR>\r\n</TABLE></Center>");
    EXPECT_EQ(BuildChildLinkTable({}), "");
    // Only the leading run of punctuation is skipped, so the closing parenthesis stays.
    EXPECT_EQ(SkipNonAlnumPrefix("(Anon) Smith"), "Anon) Smith");
    EXPECT_EQ(FileBaseName("/a/b.c/d.hb4"), "d");
    // The heading goes after the whole body tag, attributes included. A page without a body comes
    // back unchanged.
    EXPECT_EQ(summaryWithHeading("<html><body class=x>S</body>", "T"),
              "<html><body class=x><p><b>Summary of Book : T</b></p><HR width=\"100%\" "
              "size=\"2\">S</body>");
    EXPECT_EQ(summaryWithHeading("no body", "T"), "no body");
}

TEST(PageAssembly, LinksAreClassified) {
    // The name is unescaped and put in upper case. With a single part in the link, the book stays
    // empty; with two parts, the first is the book.
    LinkTarget t = classifyLink("VQLink://Fire%20doors/", true);
    EXPECT_EQ(t.kind, LinkTarget::ModuleLink);
    EXPECT_EQ(t.module, "FIRE DOORS");
    EXPECT_EQ(t.book, "");
    t = classifyLink("vqlink://other.hb4/Exits/", true);
    EXPECT_EQ(t.book, "OTHER.HB4");
    EXPECT_EQ(t.module, "EXITS");
    t = classifyLink("VQSEARCH://fire%20door/", true);
    EXPECT_EQ(t.kind, LinkTarget::Search);
    EXPECT_EQ(t.text, "FIRE DOOR");
    t = classifyLink("ViewGraf://\"/x/a%20b.gif\"", true);
    EXPECT_EQ(t.kind, LinkTarget::ViewImage);
    EXPECT_EQ(t.text, "/x/a b.gif");
    // The same kind of link counts as external once the second argument is false.
    EXPECT_EQ(classifyLink("ViewGraf://\"a.gif\"", false).kind, LinkTarget::External);
    EXPECT_TRUE(isSafeExternalLink("https://example.org/x"));
    EXPECT_TRUE(isSafeExternalLink("mailto:a@b"));
    for (const char* bad : {"file:///bin/sh", "/usr/bin/xterm", "run.sh", "javascript:x", "#top"})
        EXPECT_FALSE(isSafeExternalLink(bad)) << bad;
}

TEST(Library, ScoresCommentsAndSorting) {
    // The score is no plain percentage: 3 and 20 give 15, but 1 and 1 give only 10, and 5 and 300
    // give 5 where a percentage would be below 2.
    EXPECT_EQ(libraryScore(1, 1), 10);
    EXPECT_EQ(libraryScore(5, 300), 5);
    EXPECT_EQ(libraryScore(3, 20), 15);
    EXPECT_EQ(libraryScore(0, 20), 0);
    LibraryRecord es;
    es.expertSystem = true;
    EXPECT_EQ(commentText(es, 8, 1), " [Ap] [Es]");
    EXPECT_EQ(commentText(es, 7, 1), " [Es]");
    EXPECT_EQ(commentText({}, 2, 3), " [Ap] ");

    LibraryList list;
    std::vector<LibraryRecord> recs(3);
    recs[0].title = "beta";
    recs[0].author = "Zed";
    recs[1].title = "Alpha";
    recs[1].author = "(Anon) Smith";
    recs[2].title = "\"Gamma\"";
    recs[2].author = "Bob";
    list.reset(recs);
    // Plain byte order would put the quoted title first and "beta" last. Gamma comes last only if
    // the quote is skipped and case is ignored.
    list.sort(SortTitle);
    EXPECT_EQ(list.row(0).title, "Alpha");
    EXPECT_EQ(list.row(2).title, "\"Gamma\"");
    list.sort(SortAuthor);
    EXPECT_EQ(list.row(0).author, "(Anon) Smith");
    // Scores follow the order of the records given to reset, not the rows as now sorted: beta has
    // 3, Alpha 1 and Gamma 9. The highest score comes first.
    list.scores = {3, 1, 9};
    list.sort(SortScore);
    EXPECT_EQ(list.row(0).title, "\"Gamma\"");
    EXPECT_EQ(list.row(2).title, "Alpha");
}

TEST(Library, ColumnsRoundTripAndScanSkipsNonBooks) {
    LibraryColumn c{"Document ID", 150, false, 0};
    LibraryColumn back;
    const std::string bytes = encodeLibraryColumn(c);
    ASSERT_EQ(bytes.size(), 26u);
    ASSERT_TRUE(decodeLibraryColumn(bytes, back));
    EXPECT_EQ(back.caption, "Document ID");
    EXPECT_EQ(back.width, 150);
    EXPECT_FALSE(back.visible);
    EXPECT_FALSE(decodeLibraryColumn("short", back));

    const std::string dir = testenv::makeScratchFolder() + "/";
    fixtures::BookSpec spec;
    spec.title = "Fire Safety";
    spec.modules = {{"Doors", 1, 0, 0, "<HTML><BODY>fire doors</BODY></HTML>"}};
    std::string book;
    ASSERT_TRUE(fixtures::writeHandbook(spec, book));
    // The upper-case extension checks that the scan finds books whatever the case of their suffix.
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "a.HB4"), book));
    spec.title = "";
    ASSERT_TRUE(fixtures::writeHandbook(spec, book));
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "untitled.hb4"), book));
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "junk.hb4"), "not a book"));
    // Of the three files only the titled book is listed. The untitled one and the junk are passed
    // over without a message.
    const LibraryScan scan = ScanLibraryFolders({dir, dir});
    ASSERT_EQ(scan.records.size(), 2u); // listed once per folder
    EXPECT_EQ(scan.records[0].title, "Fire Safety");
    EXPECT_TRUE(scan.messages.empty());

    TQIRN qirn;
    TQIRNOptions o;
    o.searchText = "doors";
    // The search works from the phrase lists in the options, so they are built again whenever the
    // text changes.
    qirn.BuildPhraseLists(o);
    std::string message;
    // The book's single module matches, which gives the same 10 as libraryScore(1, 1).
    EXPECT_EQ(SearchLibraryBook(platform::NativePath(dir + "a.HB4"), qirn, o, message), 10);
    o.searchText = "windows";
    qirn.BuildPhraseLists(o);
    EXPECT_EQ(SearchLibraryBook(platform::NativePath(dir + "a.HB4"), qirn, o, message), 0);
}
