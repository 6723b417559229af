// The reader's main window driven through its commands on small handbooks written by our own
// handbook writer: opening, contents, search tabs, history across books, links and the
// library page.
#include "reader/qt/ReaderWindow.h"
#include "HandbookWriter.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "reader/MemoryFile.h"
#include "reader/Qirn.h"
#include "reader/ReaderFiles.h"
#include "reader/qt/HtmlView.h"
#include "reader/qt/QuestionWindow.h"
#include "support/HelpPages.h"
#include "support/MenuPaths.h"
#include "support/TestEnv.h"
#include "update/UpdateCheck.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

using namespace reader;

namespace {

// Footer template of the fixture. The condition block drops the Prev link for a module without a
// predecessor, and the names between double backquotes are filled in for the module shown. The
// module at index 2 of the Safety Manual therefore reads "module 3 of Safety Manual", counted from
// one. The template size test also copies this text over the start of a padded file.
const char* kFooter = "<HTML><BODY><!--#parse condition_block=existPrevious-->"
                      "<A HREF=\"<!--#parse token=prevModule-->\">Prev</A>"
                      "<!--#parse condition_block=end-->module ``modNumber`` of ``Title``"
                      "</BODY></HTML>";

// Wraps a body as a whole page. The HTML title is "t" for every module, so a module title a test
// finds cannot have come from the page's own title. The body goes in unescaped, links and markup
// included.
std::string page(const std::string& body) {
    return "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>" + body + "</BODY></HTML>";
}

// Gives each test its own folder with two good handbooks, one broken file and a footer template,
// plus a window whose way out to the user and the desktop is replaced by hooks. The hooks record
// what was asked or started in the fields below, and answer from fields that a test may change
// between two commands.
class ReaderWindowTest : public ::testing::Test {
protected:
    // The program folder, the registry and the user interface are set before the window is built,
    // so even its constructor works on the test's surroundings. A test that builds a further
    // window gets the same surroundings, but has to set the hooks it needs again.
    void SetUp() override {
        dir = testenv::makeScratchFolder() + "/";
        platform::setProgramFolderForTests(dir);
        platform::resetRegistryForTests();
        fixtures::BookSpec a;
        a.title = "Safety Manual";
        a.documentId = "SM-1";
        a.author = "safety@example.org";
        // Module positions count from zero in this order: Introduction 0, Fire 1, Fire Doors 2,
        // Fire Exits 3, Lifts 4. Fire Doors and Fire Exits become children of Fire in the contents
        // tree. Fire has no text of its own, so the reader has to generate its page. Many tests
        // below rely on these numbers and on which words occur in which module.
        a.modules = {
            {"Introduction", 1, 0, 0,
             page("Read <A HREF=\"VQLink://Fire%20doors/\">the chapter</A>, "
                  "<A HREF=\"VQLink://second.hb4/Exits/\">the guide</A> and "
                  "<A HREF=\"file:///bin/sh\">a program</A>.")},
            {"Fire", 2, 0, 0, ""},
            {"Fire Doors", 1, 1, 0, page("Fire doors close by themselves.")},
            {"Fire Exits", 1, 1, 0, page("Fire exits open outwards. Fire drills.")},
            {"Lifts", 1, 0, 0, page("Lifts stop when the alarm sounds.")},
        };
        write("a.hb4", a);
        fixtures::BookSpec b;
        b.title = "Building Guide";
        b.modules = {{"Stairs", 1, 0, 0, page("Stairs lead down.")},
                     {"Exits", 1, 0, 0, page("Exits are marked green.")}};
        write("second.hb4", b);
        // It has a handbook's extension but not its content: the library has to leave it out, and
        // opening it directly has to fail.
        ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "broken.hb4"),
                                     "this is no handbook at all"));
        ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "tmpl_footer.htm"), kFooter));
        ASSERT_TRUE(
            files::writeFile(platform::NativePath(dir + "veltrum"), "the reader's program file"));
        platform::setUi(&ui);
        window = std::make_unique<ReaderWindow>();
        // Stands in for the question dialog: keeps the text of the question and hands back the
        // answer and tick preset by the test. Both are read when the question is asked, so a test
        // can refuse first and agree afterwards with the same window.
        window->hooks.confirm = [this](const std::string& line, const std::string&, bool& checked,
                                       const std::string&) {
            questions.push_back(line);
            checked = tick;
            return answer;
        };
        // Acts as a search dialog the user has accepted, with the words and scope that search()
        // put into the fields. A test that calls searchCommand() directly would get whatever these
        // fields held before.
        window->hooks.searchDialog = [this](TQIRNOptions& o, bool) {
            o.searchText = searchText;
            o.entireBook = entireBook;
            return true;
        };
        window->hooks.openExternal = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        // Keeps the program and its first argument only; later arguments are dropped. A check on
        // the recorded text can therefore rely on the first argument alone.
        window->hooks.startProgram = [this](const std::string& p,
                                            const std::vector<std::string>& args) {
            started.push_back(p + " " + (args.empty() ? std::string() : args[0]));
            return true;
        };
        // Records the wish to end instead of ending, since a real exit would take the whole test
        // process with it.
        window->hooks.exitNow = [this] { exited = true; };
    }
    // The window goes first, while the user interface and the program folder it may use on its way
    // down are still in place. Its hooks point into this fixture as well, so it must not outlive
    // it.
    void TearDown() override {
        window.reset();
        platform::setUi(nullptr);
        platform::setProgramFolderForTests("");
    }
    // Builds the handbook in memory and stores it in the scratch folder, replacing a file of the
    // same name; a test can swap the Safety Manual this way before opening it. A failed ASSERT
    // here leaves only this helper: the failure is recorded, but the test runs on.
    void write(const std::string& name, const fixtures::BookSpec& spec) {
        std::string bytes;
        ASSERT_TRUE(fixtures::writeHandbook(spec, bytes));
        ASSERT_TRUE(files::writeFile(platform::NativePath(dir + name), bytes));
    }
    // Starts the reader on the Safety Manual as a command line would, with further arguments
    // appended. formShow() has to follow startUp(), because the checks on the loaded book hold
    // only after both.
    void openA(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"open=" + dir + "a.hb4", "nosplash"};
        args.insert(args.end(), more.begin(), more.end());
        ASSERT_TRUE(window->startUp(args));
        window->formShow();
        ASSERT_TRUE(window->bookLoaded());
    }
    // Runs the search command with the dialog hook supplying the input. With entire set to false
    // the search stays within the results of the current search tab.
    void search(const std::string& text, bool entire = true) {
        searchText = text;
        entireBook = entire;
        window->searchCommand();
    }
    // Titles in the order the result tree shows them. A test that doesn't care about the order has
    // to sort them first.
    std::vector<std::string> resultTitles() const {
        std::vector<std::string> out;
        for (int i = 0; i < window->resultTree()->topLevelItemCount(); ++i)
            out.push_back(window->resultTree()->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    // The source of the page as handed to the text view, not its visible text, so tests can look
    // for headings, font tags and link addresses in it.
    std::string shown() const { return window->textView()->page(); }
    // Looks through all messages and questions of the scripted interface since the test began. It
    // can't tell when a message came; a test that needs this notes the number of calls beforehand.
    bool messaged(const std::string& part) const {
        for (const auto& c : ui.calls())
            if (c.text.find(part) != std::string::npos) return true;
        return false;
    }

    // Scratch folder with its trailing slash, so file names are simply appended.
    std::string dir;
    platform::ScriptedUi ui;
    std::unique_ptr<ReaderWindow> window;
    std::vector<std::string> questions, opened, started;
    bool answer = true, tick = false, exited = false, entireBook = true;
    std::string searchText;
};

// Where a user clicks a link of a page: on its text, after its first character.
QPoint linkPoint(HtmlView* view, const QString& href) {
    // The address is compared exactly as the document holds it. A link written with %20 is found
    // only with %20, while the footer's links carry the module title with a plain space.
    QTextDocument* doc = view->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref() != href) continue;
            QTextCursor c(doc);
            c.setPosition(f.position());
            // Setting the cursor and scrolling to it come before the rectangle is taken, because
            // cursorRect() is relative to the viewport and changes with scrolling. Three pixels
            // right of the cursor the point lies on the link's text rather than on its left edge.
            view->setTextCursor(c);
            view->ensureCursorVisible();
            const QRect r = view->cursorRect(c);
            return {r.right() + 3, r.center().y()};
        }
    // A function that returns a value can't use ASSERT, so the failure is recorded and the point
    // 0,0 returned; the caller's click then still happens, in the corner of the view.
    ADD_FAILURE() << "no link " << href.toStdString();
    return {};
}

void clickLink(HtmlView* view, const QString& href) {
    const QPoint at = linkPoint(view, href);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // Lets work the click has queued run before the caller checks where the reader went.
    QApplication::processEvents();
}

} // namespace

TEST_F(ReaderWindowTest, CommandLineOpensTheBookAtTheModuleWithContentsAndFooter) {
    // The module is named in lower case and still found as "Fire Doors".
    openA({"mdl=fire doors"});
    EXPECT_TRUE(window->settings().bookOnlyMode);
    // A position is the tab followed by the module's index: tab 0 is the contents, search tabs
    // count from 1, and modules count from 0.
    EXPECT_EQ(window->position(), (BookPosition{0, 2}));
    EXPECT_NE(shown().find("Fire doors close"), std::string::npos);
    EXPECT_EQ(window->moduleTitleText(), "Fire Doors");
    EXPECT_EQ(window->windowTitle(), "Veltrum:  Safety Manual");
    QTreeWidget* tree = window->contentTree();
    // Introduction, Fire and Lifts stand at the top; the two remaining modules hang below Fire.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);
    const std::string footer = window->footerView()->page();
    EXPECT_NE(footer.find("module 3 of Safety Manual"), std::string::npos);
    // The module before Fire Doors in reading order is its parent Fire, index 1, so the footer's
    // Prev link names the heading and not a sibling.
    EXPECT_NE(footer.find("VQLink://Fire/"), std::string::npos);

    // A heading without text shows a generated page with links to its children.
    window->clickContentNode(1);
    EXPECT_NE(shown().find("<H1>Fire</H1>"), std::string::npos);
    EXPECT_NE(shown().find("VQLink://Fire Exits/"), std::string::npos);
    // Clicking the module shown again records nothing.
    const size_t depth = window->history().back.size();
    window->clickContentNode(1);
    EXPECT_EQ(window->history().back.size(), depth);
}

TEST_F(ReaderWindowTest, SearchTabListsTheEnginesResultsAndHighlightsHits) {
    openA();
    search("fire");
    // The contents page counts as a tab here, so one search gives two. The book's own tabCount,
    // used in other tests, leaves the contents out.
    ASSERT_EQ(window->treeTabCount(), 2);
    EXPECT_EQ(window->currentTreeTab(), 1);

    // The expected titles come from the search engine itself, run on a second copy of the book
    // opened beside the window. The test thus checks that the window passes the search on and
    // lists its outcome faithfully, not which modules the engine ought to find.
    Handbook book;
    std::string msg;
    ASSERT_TRUE(book.open(platform::NativePath(dir + "a.hb4"), msg));
    TQIRN qirn;
    TQIRNOptions o;
    o.searchText = "fire";
    // The set holds a bit for each module. Filling it with ones starts the search from the whole
    // book, and afterwards the bits still set mark the modules found.
    o.resultSet.assign(book.moduleSetSize(), 0xFF);
    ASSERT_TRUE(qirn.Search(o, book));
    std::vector<std::string> expected;
    for (uint32_t m = 0; m < book.moduleCount(); ++m)
        if (moduleInSet(o.resultSet, m)) expected.push_back(book.directory()[m].title);
    std::vector<std::string> actual = resultTitles();
    // The tree has its own order and the expected list follows the module numbers, so both are
    // sorted before they are compared.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(actual, expected);
    EXPECT_NE(shown().find("<font color=\"#FF0000\">"), std::string::npos);
    EXPECT_EQ(window->searchResultsText().toStdString(),
              "QIRN Search Results: " + std::to_string(expected.size()) + " modules found");

    // A search on the search tab narrows its results; nothing found asks about the whole book.
    answer = false;
    // This question goes through the platform's message box and not through the confirm hook, so
    // its answer has to be queued. No module found for "fire" contains "lifts", so the narrowed
    // search comes up empty. No leaves the two tabs as they are; Yes searches the whole book and
    // opens the third.
    ui.queueAnswer(platform::idNo);
    search("lifts", false);
    EXPECT_TRUE(messaged("No results were found in this context. Search entire book? "));
    EXPECT_EQ(window->treeTabCount(), 2);
    ui.queueAnswer(platform::idYes);
    search("lifts", false);
    EXPECT_EQ(window->treeTabCount(), 3);
    EXPECT_EQ(resultTitles(), std::vector<std::string>{"Lifts"});
}

TEST_F(ReaderWindowTest, ClosingASearchTabRenumbersTheTabsAboveAndTheirHistory) {
    openA();
    search("fire");  // tab 1
    search("exits"); // tab 2 (narrowing tab 1)
    search("drills");
    ASSERT_EQ(window->treeTabCount(), 4);
    // Tab 0 is the contents, 1 "fire", 2 "exits" and 3 "drills". Closing tab 2 makes its left
    // neighbour current and moves "drills" from 3 down to 2.
    window->selectTreeTab(2);
    window->closeSearchTab();
    EXPECT_EQ(window->treeTabCount(), 3);
    EXPECT_EQ(window->currentBook()->tabCount, 2);
    EXPECT_EQ(window->currentTreeTab(), 1);
    window->selectTreeTab(2);
    // The word "drills" occurs in Fire Exits alone.
    EXPECT_EQ(resultTitles(), std::vector<std::string>{"Fire Exits"});
    // Every history entry names a tab that exists.
    while (!window->history().back.empty() && window->bookLoaded()) {
        // Walks the whole history back. Entries made on "drills" while it was tab 3 must have been
        // renumbered, or going back would lead to a tab beyond the two that remain. The loop also
        // ends if a step back leaves no book loaded.
        window->back();
        EXPECT_LE(window->position().tab,
                  window->currentBook() ? window->currentBook()->tabCount : 0);
        if (window->history().back.empty()) break;
    }
}

TEST_F(ReaderWindowTest, AThirtyThirdSearchTabIsRefused) {
    openA();
    // Repeating the same words still opens a new tab each time, so one search text is enough to
    // fill all the places.
    for (int i = 0; i < 32; ++i) search("fire");
    ASSERT_EQ(window->currentBook()->tabCount, 32);
    search("fire");
    EXPECT_EQ(window->currentBook()->tabCount, 32);
    // The 32 search tabs and the contents page.
    EXPECT_EQ(window->treeTabCount(), 33);
    EXPECT_TRUE(messaged("32 search tabs"));
}

// Every kind of link, clicked where the window shows it and chosen with Tab and Enter.
TEST_F(ReaderWindowTest, LinksAreFollowedByMouseAndKeyboard) {
    std::string longText;
    // 120 paragraphs make the page much taller than the window of 700 pixels, so a scroll bar
    // value above zero proves that the reader went down to a place in the page.
    for (int i = 0; i < 120; ++i) longText += "<P>Line " + std::to_string(i) + "</P>";
    fixtures::BookSpec a;
    a.title = "Links";
    // This book replaces the fixture's first one, with all its modules at the top level: Start 0,
    // Fire Doors 1, Lifts 2. The order of the six links in Start matters too, since the keyboard
    // part below counts Tab presses.
    a.modules = {
        {"Start", 1, 0, 0,
         page("<A HREF=\"VQLink://Fire%20doors/\">doors</A> <A HREF=\"VQLink://LIFTS/#end\">"
              "lift end</A> <A HREF=\"#bottom\">bottom</A> <A HREF=\"https://example.org/\">"
              "web</A> <A HREF=\"mailto:help@example.org\">mail</A> "
              "<A HREF=\"VQLink://second.hb4/Exits/\">guide</A>" +
              longText + "<A NAME=\"bottom\">Bottom</A>")},
        {"Fire Doors", 1, 0, 0, page("Fire doors close by themselves.")},
        {"Lifts", 1, 0, 0, page(longText + "<A NAME=\"end\">End</A>")},
    };
    write("a.hb4", a);
    // Unlike the fixture's footer this one also links to the next module, so the clicks below can
    // go both ways through the book. Both files are replaced before the book is opened.
    ASSERT_TRUE(
        files::writeFile(platform::NativePath(dir + "tmpl_footer.htm"),
                         "<HTML><BODY><!--#parse condition_block=existPrevious-->"
                         "<A HREF=\"<!--#parse token=prevModule-->\">&lt;&lt; Previous</A>"
                         "<!--#parse condition_block=end--> <!--#parse condition_block=existNext-->"
                         "<A HREF=\"<!--#parse token=nextModule-->\">Next &gt;&gt;</A>"
                         "<!--#parse condition_block=end--></BODY></HTML>"));
    openA();
    window->resize(900, 700);
    // Clicks go to pixel positions, which mean something only once the window has its size and the
    // pages are laid out.
    window->show();
    QApplication::processEvents();
    HtmlView* text = window->textView();
    HtmlView* footer = window->footerView();

    clickLink(text, QStringLiteral("VQLink://Fire%20doors/"));
    EXPECT_EQ(window->position(), (BookPosition{0, 1}));
    // Next from Fire Doors leads to Lifts, then Previous twice leads back over Fire Doors to
    // Start. The last check is an ASSERT because what follows clicks links that exist only on the
    // Start page.
    clickLink(footer, QStringLiteral("VQLink://Lifts/"));
    EXPECT_EQ(window->position(), (BookPosition{0, 2}));
    clickLink(footer, QStringLiteral("VQLink://Fire Doors/"));
    EXPECT_EQ(window->position(), (BookPosition{0, 1}));
    clickLink(footer, QStringLiteral("VQLink://Start/"));
    ASSERT_EQ(window->position(), (BookPosition{0, 0}));

    // A place in the page, and a place in another module.
    text->verticalScrollBar()->setValue(0);
    clickLink(text, QStringLiteral("#bottom"));
    EXPECT_EQ(window->position(), (BookPosition{0, 0}));
    EXPECT_GT(text->verticalScrollBar()->value(), 0);
    text->verticalScrollBar()->setValue(0);
    // The module's title is matched without regard to case, and the part after # names the anchor
    // at the bottom of that module's long page.
    clickLink(text, QStringLiteral("VQLink://LIFTS/#end"));
    EXPECT_EQ(window->position(), (BookPosition{0, 2}));
    EXPECT_GT(text->verticalScrollBar()->value(), 0);
    window->back();
    ASSERT_EQ(window->position(), (BookPosition{0, 0}));

    // Web and mail addresses go to the desktop once the user agrees.
    clickLink(text, QStringLiteral("https://example.org/"));
    clickLink(text, QStringLiteral("mailto:help@example.org"));
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.org/", "mailto:help@example.org"}));

    // A drag that selects text from a link is no click.
    const QPoint from = linkPoint(text, QStringLiteral("VQLink://Fire%20doors/"));
    // The button is released 60 pixels from where it was pressed, and the reader must still be on
    // Start afterwards.
    QTest::mousePress(text->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(text->viewport(), from + QPoint(60, 0));
    QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, from + QPoint(60, 0));
    EXPECT_EQ(window->position(), (BookPosition{0, 0}));

    // Keyboard: Tab frames the links one by one; Enter follows the framed one, even while
    // Enter would otherwise go Forward.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Following a link and going back leaves an entry to go forward to. Without it Forward would
    // be disabled, and Enter could not show that a framed link takes precedence.
    clickLink(text, QStringLiteral("VQLink://Fire%20doors/"));
    window->back();
    ASSERT_TRUE(window->item(reader::ReaderItem::ForwardButton)->isEnabled());
    text->setFocus();
    // The second Tab frames the second link of the page, "lift end".
    for (int i = 0; i < 2; ++i) QTest::keyClick(text, Qt::Key_Tab);
    ASSERT_EQ(text->focusedLink(), QStringLiteral("VQLink://LIFTS/#end"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(window->position(), (BookPosition{0, 2}));
    window->back();
    // Going back shows the page anew and the framing starts again from the first link, so the
    // sixth Tab reaches the link to the other book.
    for (int i = 0; i < 6; ++i) QTest::keyClick(text, Qt::Key_Tab);
    ASSERT_EQ(text->focusedLink(), QStringLiteral("VQLink://second.hb4/Exits/"));
    // Enter on the number pad is a different key from Return and has to follow the link just the
    // same.
    QTest::keyClick(text, Qt::Key_Enter);
    EXPECT_EQ(window->handbook().title(), "Building Guide");
    EXPECT_EQ(window->position(), (BookPosition{0, 1}));
    // Without a framed link Enter is Forward: back in the first book, forward again.
    window->back();
    ASSERT_EQ(window->handbook().title(), "Links");
    text->setFocus();
    ASSERT_TRUE(text->focusedLink().isEmpty());
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(window->handbook().title(), "Building Guide");
}

TEST_F(ReaderWindowTest, LinksLeadToModulesAndOtherBooksAndBackAndForwardReturn) {
    openA();
    // Gives the book a search tab, so that the way back from the other book has something to
    // restore.
    search("fire");
    window->clickContentNode(0);
    window->handleLink("VQLink://Fire%20doors/", true);
    EXPECT_EQ(window->position(), (BookPosition{0, 2}));
    // Returns to the Introduction before leaving the book. Going back must then land on module 0,
    // where the link was followed, and not on Fire Doors, visited before it.
    window->clickContentNode(0);
    window->handleLink("VQLink://second.hb4/Exits/", true);
    EXPECT_EQ(window->handbook().title(), "Building Guide");
    EXPECT_EQ(window->position(), (BookPosition{0, 1}));
    EXPECT_NE(shown().find("marked green"), std::string::npos);

    window->back();
    EXPECT_EQ(window->handbook().title(), "Safety Manual");
    EXPECT_EQ(window->position(), (BookPosition{0, 0}));
    EXPECT_EQ(window->currentBook()->tabCount, 1); // the search tab came back with the book
    EXPECT_EQ(window->treeTabCount(), 2);
    EXPECT_TRUE(window->item(reader::ReaderItem::ForwardButton)->isEnabled());
    window->forward();
    EXPECT_EQ(window->handbook().title(), "Building Guide");
}

TEST_F(ReaderWindowTest, ProgramLinksAreRefusedAndWebLinksNeedConfirmation) {
    openA();
    // The preset answer is yes at this point, so what stops the link is the reader itself and not
    // a refusal by the user.
    window->handleLink("file:///bin/sh", true);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(messaged("This link cannot be opened"));
    answer = false;
    window->handleLink("https://example.org/a", true);
    EXPECT_TRUE(opened.empty());
    answer = true;
    window->handleLink("https://example.org/a", true);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a"});
    // A search link doesn't search in this window: it starts a program and hands it a request
    // file. The hook keeps only the first argument, so qrmlfile= has to come first.
    window->handleLink("VQSEARCH://fire%20doors/", true);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find("qrmlfile="), std::string::npos);
}

TEST_F(ReaderWindowTest, ABookThatCannotBeOpenedKeepsTheReaderWhereItWas) {
    openA();
    window->clickContentNode(2);
    // The failed opening must not have given up the current book: title, tab and module are all
    // checked, and the reader must not end as it does when the book on the command line is broken.
    window->handleLink("VQLink://broken.hb4/", true);
    EXPECT_FALSE(exited);
    EXPECT_TRUE(window->bookLoaded());
    EXPECT_EQ(window->handbook().title(), "Safety Manual");
    EXPECT_EQ(window->position(), (BookPosition{0, 2}));

    // Through the history: the second book disappears while the reader is back in the first.
    window->handleLink("VQLink://second.hb4/Stairs/", true);
    ASSERT_EQ(window->handbook().title(), "Building Guide");
    window->back();
    ASSERT_EQ(window->handbook().title(), "Safety Manual");
    // The file stays but is no handbook any more, while the history still has an entry for it.
    // Going forward has to fail and leave book and position as they were.
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "second.hb4"), "gone"));
    window->forward();
    EXPECT_FALSE(exited);
    EXPECT_TRUE(window->bookLoaded());
    EXPECT_EQ(window->handbook().title(), "Safety Manual");
    EXPECT_EQ(window->position(), (BookPosition{0, 2}));
}

TEST_F(ReaderWindowTest, LibraryListsSortsSearchesAndOpensBooks) {
    // Without a book on the command line and with two good handbooks in the folder, the reader
    // starts on its library page.
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->formShow();
    ASSERT_TRUE(window->libraryPageShown());
    ASSERT_EQ(window->library().shownCount, 2); // the broken file is no handbook
    // The list is sorted by title, so "Building Guide" is row 0 and "Safety Manual" row 1. The
    // summary beside it already describes the first row.
    EXPECT_EQ(window->library().row(0).title, "Building Guide");
    EXPECT_NE(window->summaryView()->page().find("Summary of Book : Building Guide"),
              std::string::npos);
    window->sortLibrary(SortScore); // refused on the book list
    EXPECT_EQ(window->library().sortKind, SortTitle);

    TQIRNOptions o;
    o.searchText = "doors";
    // The same words are put into the settings as well. The search repeated in the book further
    // down finds Fire Doors although this test never fills the fixture's searchText.
    window->settings().startupSearchText = "doors";
    window->librarySearch(o);
    ASSERT_EQ(window->libraryTabCount(), 2);
    EXPECT_EQ(window->library().shownCount, 1);
    EXPECT_EQ(window->library().row(0).title, "Safety Manual");

    // Opening from the search tab offers to repeat the search in the book.
    answer = true;
    // openSelectedBook() opens the row that is current in the view, so the row has to be chosen
    // first.
    window->libraryView()->setCurrentIndex(window->libraryView()->model()->index(0, 0));
    window->openSelectedBook();
    ASSERT_TRUE(window->bookLoaded());
    EXPECT_EQ(questions.back(), "Perform QIRN Search with same keywords?");
    EXPECT_EQ(window->treeTabCount(), 2);
    EXPECT_EQ(resultTitles(), std::vector<std::string>{"Fire Doors"});

    window->closeBookCommand();
    EXPECT_EQ(questions.back(), "Close this book?\r(Print path will be discarded)");
    EXPECT_FALSE(window->bookLoaded());
    EXPECT_TRUE(window->libraryPageShown());
    // Closing the book returns to the library tab it was opened from, the search tab, and not to
    // the book list.
    EXPECT_EQ(window->currentLibraryTab(), 1);
}

// The reader installed with its one book (the help book alone): started without a book to
// open it opens that book, builds no library, and Close Book asks whether to end the reader.
TEST_F(ReaderWindowTest, WithOneBookInTheFoldersTheBookOpensAndCloseBookEndsTheReader) {
    // Leaves a.hb4 as the only handbook in the folder.
    for (const char* other : {"second.hb4", "broken.hb4"})
        ASSERT_TRUE(platform::fileSystem().remove(platform::NativePath(dir + other)));
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->formShow();
    window->show();
    ASSERT_TRUE(window->bookLoaded());
    // The mode for a single book is on although no open argument was given.
    EXPECT_TRUE(window->settings().bookOnlyMode);
    EXPECT_FALSE(window->libraryPageShown());
    EXPECT_EQ(window->windowTitle(), "Veltrum:  Safety Manual");

    // A refusal has to leave both the book and the window as they are. Agreeing closes the window
    // without passing through the library page, since there is no other book to choose there.
    answer = false;
    window->closeBookCommand();
    EXPECT_EQ(questions.back(), "Exit Veltrum?");
    EXPECT_TRUE(window->bookLoaded());
    EXPECT_TRUE(window->isVisible());
    answer = true;
    window->closeBookCommand();
    EXPECT_EQ(questions.back(), "Exit Veltrum?");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->libraryPageShown());
}

// The reader's pages of the help book (and the others where they name the reader's menus)
// name only menu items the reader has, with the keys it gives them.
TEST_F(ReaderWindowTest, HelpPagesNameOnlyTheReadersMenuItemsAndKeys) {
    const std::map<std::string, std::string> paths = helppages::menuPathsOf(window->menuBar());
    // Makes sure the menus were read in the form the help pages use; with an empty list of paths
    // every later check would fail for the wrong reason.
    ASSERT_TRUE(paths.count("File > Close Book"));
    int32_t checked = 0;
    for (const helppages::Page& page : helppages::readPages(KORVA_HELP_PAGES)) {
        for (const helppages::MenuPath& path : helppages::menuPaths(page.html)) {
            // Checked are paths that name Veltrum, on whatever page, and on the reader's own pages
            // also those that name no other program's menus. A path without a program is thus
            // checked on a reader page and passed over elsewhere.
            if (path.program != "Veltrum" && (!page.reader || path.program == "Korva4")) continue;
            EXPECT_TRUE(paths.count(path.text()))
                << page.file << " names the menu item " << path.text();
            ++checked;
        }
        if (page.reader) checked += helppages::expectMenuItemKeys(page, paths);
    }
    // Without this the test would pass if the pages held no menu paths at all, since the loops
    // would then have nothing to compare.
    EXPECT_GT(checked, 15);
}

// After a book opened from a library search tab with the search repeated, the contents tree
// had no current node: showing the contents page then made its first node current, and the
// book's first module replaced the one located.
TEST_F(ReaderWindowTest, ShowLocationInBookAfterARepeatedLibrarySearchKeepsTheModule) {
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->formShow();
    window->resize(900, 700);
    window->show();
    window->activateWindow();
    // The contents tree reacts to getting the focus, and focus events come only in an active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TQIRNOptions o;
    o.searchText = "doors";
    window->settings().startupSearchText = "doors";
    window->librarySearch(o);
    ASSERT_EQ(window->library().row(0).title, "Safety Manual");
    answer = true;
    window->libraryView()->setCurrentIndex(window->libraryView()->model()->index(0, 0));
    window->openSelectedBook();
    ASSERT_EQ(resultTitles(), std::vector<std::string>{"Fire Doors"});
    window->resultTree()->setFocus();
    window->resultTree()->setCurrentItem(window->resultTree()->topLevelItem(0));

    window->showLocationInBook();
    // Gives a late change of the current node its chance to replace the module before the position
    // is checked.
    QApplication::processEvents();
    EXPECT_EQ(window->currentTreeTab(), 0);
    EXPECT_EQ(window->position(), (BookPosition{0, 2}));
    ASSERT_NE(window->contentTree()->currentItem(), nullptr);
    EXPECT_EQ(window->contentTree()->currentItem()->text(0), QStringLiteral("Fire Doors"));
    EXPECT_NE(shown().find("close by themselves"), std::string::npos);
}

TEST_F(ReaderWindowTest, OptionsAndColumnsAreSavedAtShutdown) {
    openA({"nosave"});
    window->item(reader::ReaderItem::HighlightAll)->setChecked(true);
    window->close();
    auto& reg = platform::registry();
    const std::string k = std::string(kReaderKey) + "\\Options";
    EXPECT_EQ(reg.readDword(platform::Hive::CurrentUser, k, "HighlightAll"), 1u);
    // The option is stored although "nosave" was given, while no key for the library's columns
    // appears after this run.
    EXPECT_FALSE(reg.keyExists(platform::Hive::CurrentUser, std::string(kReaderKey) + "\\LibForm"));
}

TEST_F(ReaderWindowTest, ImagesComeFromTheGraphListAndCanBeSaved) {
    // A small image of uneven sides, so that the size read back below identifies it.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    fixtures::BookSpec spec;
    spec.title = "Pictures";
    spec.modules = {{"Plan", 1, 0, 0, page("<IMG SRC=\"site plan.png\" VIEWABLE=1> The plan.")}};
    write("pictures.hb4", spec);
    // The pictures lie in a graph list beside the book, with the book's base name and the
    // extension GRF.
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "pictures.GRF"),
                                 fixtures::writeGraphList({{"site plan.png", png.toStdString()}})));
    ASSERT_TRUE(window->startUp({"open=" + dir + "pictures.hb4", "nosplash"}));
    window->formShow();
    const std::string html = shown();
    const std::string folder = window->settings().bookImageFolder.bytes();
    // The page keeps the image folder as it is, but writes the space in the image's name as %20.
    // The document's resource below is looked up under the plain name, as a file address.
    EXPECT_NE(html.find("<A href=ViewGraf://\"" + folder + "site%20plan.png\">"),
              std::string::npos);
    // The viewer takes the image from memory by its name.
    const QTextDocument* doc = window->textView()->document();
    const QImage shownImage =
        doc->resource(QTextDocument::ImageResource,
                      QUrl::fromLocalFile(QString::fromStdString(folder + "site plan.png")))
            .value<QImage>();
    EXPECT_EQ(shownImage.size(), QSize(4, 3));
    ASSERT_TRUE(window->saveImage("site plan.png", dir + "copy.png"));
    std::string copy;
    ASSERT_EQ(files::readFile(platform::NativePath(dir + "copy.png"), 1 << 20, copy),
              files::ReadResult::Ok);
    // Saving hands out the stored bytes unchanged; an image decoded and encoded again might look
    // the same and still fail here.
    EXPECT_EQ(copy, png.toStdString());
    EXPECT_FALSE(window->saveImage("missing.png", dir + "none.png"));
    // The image folder belongs to this reader and goes at shutdown.
    window->close();
    EXPECT_FALSE(files::fileExists(platform::NativePath(folder + "site plan.png")));
    EXPECT_EQ(platform::fileSystem().info(platform::NativePath(folder)).kind,
              platform::FileKind::Missing);
}

TEST_F(ReaderWindowTest, LibraryTypeAheadAndColumnsFollowTheRules) {
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->formShow();
    QTreeView* list = window->libraryView();
    auto type = [&](const QString& text) {
        // The key code is 0 and only the text is set, so the list has to go by the typed text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(list, &press);
        return window->library().row(list->currentIndex().row()).title;
    };
    EXPECT_EQ(type("s"), "Safety Manual");
    EXPECT_EQ(type("x"), "Safety Manual"); // nothing starts "SX": the typed text starts again
    EXPECT_EQ(type("b"), "Building Guide");

    // Hiding columns stops at the last visible one; the sort items follow the columns.
    for (int c = 5; c >= 0; --c) window->toggleColumn(c);
    EXPECT_FALSE(list->header()->isSectionHidden(0));
    EXPECT_TRUE(list->header()->isSectionHidden(1));
    // Sorting by author belongs to column 1: the item goes off when the column is hidden and comes
    // back with it.
    EXPECT_FALSE(window->item(reader::ReaderItem::SortByAuthor)->isEnabled());
    window->toggleColumn(1);
    EXPECT_FALSE(list->header()->isSectionHidden(1));
    EXPECT_TRUE(window->item(reader::ReaderItem::SortByAuthor)->isEnabled());
}

TEST_F(ReaderWindowTest, RequestAndQuestionFilesAreShownAndLibraryTabsStepBackAndForward) {
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "ask.qrml"),
                                 "<QRML><SEARCH>fire</SEARCH></QRML>"));
    ASSERT_TRUE(
        files::writeFile(platform::NativePath(dir + "q.txt"), "Which doors must stay shut?"));
    ASSERT_TRUE(window->startUp(
        {"qrmlfile=" + dir + "ask.qrml", "questionfile=" + dir + "q.txt", "nosplash"}));
    window->formShow();
    auto* panel = window->findChild<QWidget*>("pnlQuestion");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isHidden());
    auto* question = window->findChild<QuestionWindow*>("QuesForm");
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(question->label()->text(), "Which doors must stay shut?");
    EXPECT_TRUE(question->label()->wordWrap());
    EXPECT_TRUE(question->windowFlags() & Qt::WindowStaysOnTopHint);
    // Dragging the label moves the window by the mouse's way.
    const QPoint before = question->pos();
    // The press at 5,5 and the move to 25,15 are both measured on the label, so the window has to
    // travel 20 pixels right and 10 down. The move event is built by hand to carry the left button
    // as held.
    QTest::mousePress(question->label(), Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(25, 15),
                     question->label()->mapToGlobal(QPointF(25, 15)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(question->label(), &move);
    QTest::mouseRelease(question->label(), Qt::LeftButton, {}, QPoint(25, 15));
    EXPECT_EQ(question->pos() - before, QPoint(20, 10));
    // The request's search ran over the library and opened a search tab.
    ASSERT_EQ(window->libraryTabCount(), 2);
    EXPECT_EQ(window->currentLibraryTab(), 1);
    // On the library page Back steps one tab to the left without closing the search tab, so
    // Forward can return to it. The book list shows both books, the search for "fire" one.
    window->back();
    EXPECT_EQ(window->currentLibraryTab(), 0);
    EXPECT_EQ(window->library().shownCount, 2);
    EXPECT_TRUE(window->item(reader::ReaderItem::ForwardButton)->isEnabled());
    window->forward();
    EXPECT_EQ(window->currentLibraryTab(), 1);
    EXPECT_EQ(window->library().shownCount, 1);
}

// Add Bookmark asks for the description in a window wide enough for its whole caption and the
// text offered.
TEST_F(ReaderWindowTest, AddBookmarkIsWideEnoughForItsCaptionAndText) {
    // A window of its own, without the fixture's hooks, so that the reader's real input dialog
    // opens.
    reader::ReaderWindow reader;
    const std::string caption = "Add Book mark: [KV-HELP]";
    std::string description = "KV-HELP:Welcome to Korva4 and the programme's risk assessment";
    QSize shown;
    int captionWidth = 0, textWidth = 0;
    // inputBox() doesn't return before its dialog closes. The timer is therefore set beforehand
    // and fires within the dialog's own event loop, where it measures the dialog and rejects it.
    // If it found no dialog, the size would stay invalid and the checks below would fail.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const QFontMetrics metrics(dialog->font());
        captionWidth = metrics.horizontalAdvance(dialog->windowTitle());
        textWidth = metrics.horizontalAdvance(dialog->textValue());
        shown = dialog->size();
        dialog->reject();
    });
    EXPECT_FALSE(reader.hooks.inputBox(caption, "Description:", description));
    // Beside the caption the title bar holds the window's buttons.
    EXPECT_GE(shown.width(), captionWidth + 100);
    EXPECT_GE(shown.width(), textWidth);
}

namespace {

// Every item exists under its handle, sits in a menu or the toolbar, and is enabled and shown
// exactly as its rule says over the window's present state.
void expectItemsFollowTheirRules(const ReaderWindow& window, const char* where) {
    // One state serves for the whole pass, so all items are judged by the same moment.
    const ReaderItemState state = window.itemState();
    for (size_t i = 0; i < kReaderItemCount; ++i) {
        const auto which = static_cast<ReaderItem>(i);
        const QAction* a = window.item(which);
        ASSERT_NE(a, nullptr) << where << ": item " << i;
        const std::string name(readerItemRule(which).objectName);
        // An action that was created but put into no menu or toolbar has no associated objects and
        // couldn't be reached by the user.
        EXPECT_FALSE(a->associatedObjects().isEmpty()) << where << ": " << name;
        // A hidden action also counts as disabled.
        const bool visible = readerItemVisible(which, state);
        EXPECT_EQ(a->isVisible(), visible) << where << ": " << name;
        EXPECT_EQ(a->isEnabled(), visible && readerItemEnabled(which, state))
            << where << ": " << name;
    }
}

} // namespace

TEST_F(ReaderWindowTest, EveryMenuAndToolbarItemFollowsItsRuleOnBothPages) {
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->formShow();
    ASSERT_TRUE(window->libraryPageShown());
    expectItemsFollowTheirRules(*window, "book list");
    // The helper compares the window with the table of rules and can't notice a wrong rule. The
    // items named here and below are therefore also checked against what a user should see.
    for (ReaderItem off :
         {ReaderItem::CloseBook, ReaderItem::Print, ReaderItem::PrintButton, ReaderItem::CopyButton,
          ReaderItem::BackButton, ReaderItem::ForwardButton, ReaderItem::CloseSearchTab})
        EXPECT_FALSE(window->item(off)->isEnabled()) << readerItemRule(off).objectName;
    EXPECT_TRUE(window->item(ReaderItem::SortBy)->isEnabled());
    EXPECT_FALSE(window->item(ReaderItem::SpeedRead)->isVisible());

    // A library search tab: Back and Close search tab; Forward once a tab lies to the right.
    TQIRNOptions o;
    o.searchText = "doors";
    window->librarySearch(o);
    expectItemsFollowTheirRules(*window, "library search tab");
    EXPECT_TRUE(window->item(ReaderItem::BackButton)->isEnabled());
    EXPECT_TRUE(window->item(ReaderItem::CloseSearchTab)->isEnabled());
    window->back();
    expectItemsFollowTheirRules(*window, "back on the book list");
    EXPECT_TRUE(window->item(ReaderItem::ForwardButton)->isEnabled());

    // The reading page: the book's commands, the reading modes shown, sorting off.
    answer = false;
    // Row 1 of the list sorted by title is the Safety Manual.
    window->libraryView()->setCurrentIndex(window->libraryView()->model()->index(1, 0));
    window->openSelectedBook();
    ASSERT_TRUE(window->bookLoaded());
    expectItemsFollowTheirRules(*window, "reading page");
    EXPECT_TRUE(window->item(ReaderItem::PrintButton)->isEnabled());
    EXPECT_TRUE(window->item(ReaderItem::EmailAuthor)->isEnabled());
    EXPECT_TRUE(window->item(ReaderItem::SpeedRead)->isVisible());
    EXPECT_FALSE(window->item(ReaderItem::SortBy)->isEnabled());
    EXPECT_FALSE(window->item(ReaderItem::CopyButton)->isEnabled());
    // A selection in the text enables Copy; the next module shown disables it again.
    window->textView()->selectAll();
    EXPECT_TRUE(window->item(ReaderItem::CopyButton)->isEnabled());
    window->clickContentNode(2);
    EXPECT_FALSE(window->item(ReaderItem::CopyButton)->isEnabled());
    expectItemsFollowTheirRules(*window, "after a module");

    // Closing the book: the library's items again, Forward off although a tab lies right.
    answer = true;
    window->closeBookCommand();
    ASSERT_TRUE(window->libraryPageShown());
    expectItemsFollowTheirRules(*window, "book closed");
    EXPECT_FALSE(window->item(ReaderItem::ForwardButton)->isEnabled());
    EXPECT_FALSE(window->item(ReaderItem::PrintButton)->isEnabled());
}

TEST_F(ReaderWindowTest, AnUpdateThatInstalledPackagesClosesTheOpenBookAndKeepsItsVisits) {
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->formShow();
    // Finds the row by its title, so the test doesn't depend on the sort order, and then opens it
    // as the current row. A title that isn't listed is reported, and no book is opened.
    auto openRow = [&](const std::string& title) {
        for (int r = 0; r < window->library().shownCount; ++r)
            if (window->library().row(r).title == title) {
                window->libraryView()->setCurrentIndex(window->libraryView()->model()->index(r, 0));
                window->openSelectedBook();
                return;
            }
        ADD_FAILURE() << "no row " << title;
    };
    openRow("Safety Manual");
    ASSERT_TRUE(window->bookLoaded());
    window->clickContentNode(2);
    window->clickContentNode(4);
    const platform::NativePath memory =
        memoryFilePath(window->settings().bookMemoryFolder, dir + "a.hb4");
    // The visits to modules 2 and 4 are only held in memory while the book is open; the file
    // appears when the book is closed.
    EXPECT_FALSE(platform::fileSystem().isRegularFile(memory));

    // Packages were installed: the library comes back with no book behind it, the visits
    // written.
    window->hooks.checkForUpdates = [] { return korva::updatestate::kInstalled; };
    window->checkForUpdatesCommand();
    EXPECT_TRUE(window->libraryPageShown());
    EXPECT_FALSE(window->bookLoaded());
    ASSERT_TRUE(platform::fileSystem().isRegularFile(memory));
    std::string written;
    ASSERT_EQ(files::readFile(memory, 1 << 20, written), files::ReadResult::Ok);

    // Another book opened and closed leaves the first book's counts as they were written.
    answer = true;
    openRow("Building Guide");
    ASSERT_TRUE(window->bookLoaded());
    EXPECT_EQ(window->handbook().title(), "Building Guide");
    window->closeBookCommand();
    std::string after;
    ASSERT_EQ(files::readFile(memory, 1 << 20, after), files::ReadResult::Ok);
    // The bytes are compared whole. If the first book's visits were still held after the update
    // closed it, closing the second book could write them again and change this file.
    EXPECT_EQ(after, written);
}

TEST_F(ReaderWindowTest, AnItemLeftOutOfTheMenusIsNamedWhenTheWindowIsBuilt) {
    // The window's own build fills every slot; one left out (its menu line forgotten) is named
    // at once instead of crashing where the rules are applied.
    std::array<const QAction*, kReaderItemCount> actions{};
    for (size_t i = 0; i < kReaderItemCount; ++i)
        actions[i] = window->item(static_cast<ReaderItem>(i));
    // The complete list must pass first; otherwise a failure below would say nothing about the
    // item taken out.
    EXPECT_NO_THROW(requireEveryItemBuilt(actions));
    for (ReaderItem left :
         {ReaderItem::CloseBook, ReaderItem::EmailAuthor, ReaderItem::ExitButton}) {
        // A fresh copy for each item, so exactly one slot is empty at a time and the message has
        // to name that one.
        auto missing = actions;
        missing[static_cast<size_t>(left)] = nullptr;
        try {
            requireEveryItemBuilt(missing);
            ADD_FAILURE() << "no failure for " << readerItemRule(left).objectName;
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(readerItemRule(left).objectName),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(ReaderWindowTest, RangeColourRunsAcrossParagraphsAndEndsWithTheLastHit) {
    using Drawn = std::vector<std::pair<std::string, std::string>>;
    // Hits are red, the text from the first hit to the last is green, and everything outside is
    // black. The names are in lower case because that is how QColor gives them.
    const std::string green = "#008000", red = "#ff0000", black = "#000000";
    struct Case {
        const char* search;
        const char* body;
        Drawn expected; // the colour of each stretch of text as the reader draws it
    };
    const Case cases[] = {
        {"fire exits",
         "<P>Fire exits open outwards.</P><P>Fire drills and exits daily.</P>"
         "<P>Last words here.</P>",
         {{"Fire", red},
          {" ", green},
          {"exits", red},
          {" open outwards.", green},
          {"Fire", red},
          {" drills and ", green},
          {"exits", red},
          {" daily.", black},
          {"Last words here.", black}}},
        // Bold words after a paragraph break, and a hit inside bold text, do not end the
        // range colour: it runs to the last hit.
        {"milestone dates",
         "<P>The milestone list.</P>\r\n<P><B>Owners</B> keep the <B>milestone</B> list; the "
         "<B>dates</B> move. <B>Done</B>.</P>",
         {{"The ", black},
          {"milestone", red},
          {" list.", green},
          {"Owners", green},
          {" keep the ", green},
          {"milestone", red},
          {" list; the ", green},
          {"dates", red},
          {" move. ", black},
          {"Done", black},
          {".", black}}},
        // A range that starts inside bold text keeps its colour after the bold text ends.
        {"keeper ledger",
         "<P><B>Each keeper</B> holds the ledger.</P>",
         {{"Each ", black},
          {"keeper", red},
          {" holds the ", green},
          {"ledger", red},
          {".", black}}},
    };
    // One module a case; each search finds only its own case's module and shows it.
    fixtures::BookSpec book;
    book.title = "Ranges";
    // Each module is titled with its own search words, so the result list can be compared with the
    // search text directly.
    for (const Case& c : cases) book.modules.push_back({c.search, 1, 0, 0, page(c.body)});
    write("ranges.hb4", book);
    ASSERT_TRUE(window->startUp({"open=" + dir + "ranges.hb4", "nosplash"}));
    window->formShow();
    for (const Case& c : cases) {
        search(c.search);
        ASSERT_EQ(resultTitles(), std::vector<std::string>{c.search});
        Drawn drawn;
        // Qt splits a paragraph into fragments where the format changes, and paragraph breaks make
        // no fragment of their own. That is why " move. ", "Done" and "." appear apart in the
        // second case although all are black: the middle one is bold.
        QTextDocument* doc = window->textView()->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                drawn.emplace_back(
                    it.fragment().text().toStdString(),
                    it.fragment().charFormat().foreground().color().name().toStdString());
        EXPECT_EQ(drawn, c.expected) << c.search;
    }
}

namespace {

// Presses the left button at `from` on the header, moves to `to` with the button held and
// releases there, as a user's drag of a column edge.
void dragHeader(QHeaderView* header, QPoint from, QPoint to) {
    // A header is a scroll area and takes its mouse events through the viewport, so both the
    // events and their positions refer to it.
    QWidget* target = header->viewport();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseMove, from, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Moves in quarters of the way: a drag from x 100 to x 500 passes 200, 300 and 400 before it
    // arrives. The release then reports no button as held.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QApplication::processEvents();
}

// The first pixel beyond the section. A section at 0 that is 360 wide has its right edge at 360,
// and a drag grabs it at 359, its last pixel.
int rightEdge(QHeaderView* header, int section) {
    return header->sectionViewportPosition(section) + header->sectionSize(section);
}

} // namespace

TEST_F(ReaderWindowTest, LibraryColumnsStayInViewWhenAnEdgeIsDraggedAndAfterResetDefaults) {
    ASSERT_TRUE(window->startUp({"nosplash"}));
    // Shown and resized before formShow(), so the columns are laid out in a list that already has
    // its final width.
    window->show();
    window->resize(900, 600);
    window->formShow();
    QApplication::processEvents();
    QHeaderView* header = window->libraryView()->header();
    const int width = header->viewport()->width();
    const int y = header->height() / 2;
    auto inView = [&](const char* where) {
        // A column counts as in view when it begins before the last pixel of the header and ends
        // no further than the header does.
        for (int c = 0; c < 6; ++c) {
            EXPECT_LT(header->sectionViewportPosition(c), width - 1) << where << ": column " << c;
            EXPECT_LE(rightEdge(header, c), width) << where << ": column " << c;
        }
    };
    // Title's edge dragged far past the right edge stops where every column still shows, and
    // the widths stored at the end are those shown.
    dragHeader(header, {rightEdge(header, 0) - 1, y}, {width + 400, y});
    inView("after the drag");
    // Column 4 ends 4 pixels before the right edge, which is the room left for the last column.
    EXPECT_EQ(rightEdge(header, 4), width - 4);
    EXPECT_EQ(rightEdge(header, 5), width);
    // Date's edge dragged to the far left stops 2 pixels right of its left edge.
    dragHeader(header, {rightEdge(header, 4) - 1, y}, {0, y});
    EXPECT_EQ(header->sectionSize(4), 2);
    // The last column takes the space that column 4 gave up.
    EXPECT_EQ(rightEdge(header, 5), width);
    window->close();
    // The stored names count from one and the header's sections from zero, so Column1 belongs to
    // section 0.
    const std::string column1 = *platform::registry().readBinary(
        platform::Hive::CurrentUser, std::string(kReaderKey) + "\\LibForm", "Column1");
    LibraryColumn stored;
    ASSERT_TRUE(decodeLibraryColumn(column1, stored));
    EXPECT_EQ(stored.width, header->sectionSize(0));

    // Reset defaults: at once, every column at its share and Comment up to the right edge.
    window = std::make_unique<ReaderWindow>();
    // Hooks belong to the window they were set on, so the new window needs its own before it can
    // close.
    window->hooks.exitNow = [] {};
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->show();
    window->resize(900, 600);
    window->formShow();
    QApplication::processEvents();
    header = window->libraryView()->header();
    // Widths stored by the first window must fit the second one before anything is dragged.
    inView("stored widths");
    dragHeader(header, {rightEdge(header, 0) - 1, y}, {width + 400, y});
    window->item(ReaderItem::ResetDefaults)->trigger();
    QApplication::processEvents();
    const int list = window->libraryView()->viewport()->width();
    // Title takes 40 parts of a hundred and Date 5, rounded down: a list 900 pixels wide gives 360
    // and 45. The last column gets what remains, so it is only checked to be at least its tenth,
    // less a pixel for rounding.
    EXPECT_EQ(header->sectionSize(0), list * 40 / 100);
    EXPECT_EQ(header->sectionSize(4), list * 5 / 100);
    EXPECT_GE(header->sectionSize(5), list * 10 / 100 - 1);
    EXPECT_EQ(rightEdge(header, 5), list);
}

TEST_F(ReaderWindowTest, ARunEndedBySignalOrAtOnceLeavesNoImageFolder) {
    // A handbook that cannot be opened ends the reader at once: the folder made for its
    // pictures goes with it.
    ASSERT_TRUE(window->startUp({"open=" + dir + "broken.hb4", "nosplash"}));
    const platform::NativePath first = window->settings().bookImageFolder;
    EXPECT_TRUE(platform::fileSystem().isDirectory(first));
    window->formShow();
    EXPECT_TRUE(exited);
    EXPECT_FALSE(platform::fileSystem().info(first).exists());

    // SIGTERM: the reader saves as at Exit, removes its pictures and ends.
    exited = false;
    window = std::make_unique<ReaderWindow>();
    window->hooks.exitNow = [this] { exited = true; };
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->formShow();
    const platform::NativePath images = window->settings().bookImageFolder;
    // With a file inside, removing the folder only if it is empty would not be enough.
    ASSERT_TRUE(files::writeFile(images / "picture.gif", "GIF89a"));
    // Has to come before raise(): by default SIGTERM would end the test process itself.
    ReaderWindow::endOnTerminationSignals(*window);
    ASSERT_EQ(::raise(SIGTERM), 0);
    // The end may come through the event loop after raise() has returned, so the test waits up to
    // two seconds in steps of 10 milliseconds and goes on as soon as the reader has ended.
    for (int i = 0; i < 200 && !exited; ++i) QTest::qWait(10);
    EXPECT_TRUE(exited);
    EXPECT_FALSE(platform::fileSystem().info(images).exists());
    EXPECT_TRUE(platform::registry().keyExists(platform::Hive::CurrentUser,
                                               std::string(kReaderKey) + "\\Options"));
}

TEST_F(ReaderWindowTest, EmailAuthorOfABookWithoutAnAuthorSaysThereIsNone) {
    ASSERT_TRUE(window->startUp({"open=" + dir + "second.hb4", "nosplash"}));
    window->formShow();
    ASSERT_TRUE(window->bookLoaded());
    QAction* mail = window->item(ReaderItem::EmailAuthor);
    // The item stays enabled for a book without an author, and the user learns the reason only on
    // choosing it. No mail address may reach the desktop then.
    ASSERT_TRUE(mail->isEnabled());
    mail->trigger();
    EXPECT_TRUE(messaged("No e-mail for the author of this book is specified."));
    EXPECT_TRUE(opened.empty());
}

TEST_F(ReaderWindowTest, ToolbarButtonsHaveOneSizeWithAndWithoutTextLabels) {
    openA();
    window->show();
    QApplication::processEvents();
    struct Case {
        bool text;
        QSize button, exit;
        int height;
    };
    // With captions all buttons are alike; without them Exit is 4 pixels wider than the others. In
    // both cases the bar is 8 pixels higher than its buttons: 45 and 53, 28 and 36.
    for (const Case& c :
         {Case{true, {64, 45}, {64, 45}, 53}, Case{false, {30, 28}, {34, 28}, 36}}) {
        window->item(ReaderItem::ShowText)->setChecked(c.text);
        QApplication::processEvents();
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("paneltopbar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->height(), c.height);
        // Relies on the order of the enumeration: the toolbar's items run from BackButton to the
        // end. An item added there without a button on the bar fails the check for null below.
        for (size_t i = static_cast<size_t>(ReaderItem::BackButton); i < kReaderItemCount; ++i) {
            const auto which = static_cast<ReaderItem>(i);
            QWidget* button = bar->widgetForAction(window->item(which));
            ASSERT_NE(button, nullptr) << readerItemRule(which).objectName;
            EXPECT_EQ(button->size(), which == ReaderItem::ExitButton ? c.exit : c.button)
                << readerItemRule(which).objectName << (c.text ? " with text" : " without");
            // Each caption fits whole: none is cut short.
            EXPECT_LE(QFontMetrics(button->font())
                          .horizontalAdvance(window->item(which)->text().remove('&')),
                      kToolbarCaptionRoom)
                << readerItemRule(which).objectName;
        }
    }
}

TEST_F(ReaderWindowTest, TheBookSummaryKeepsItsSizeAndPosition) {
    openA();
    std::vector<QRect> shown;
    auto showAndClose = [&](std::function<void(QDialog&)> change) {
        // The summary is modal, so trigger() returns only once it is closed. The timer fires
        // inside the dialog's event loop, notes where it opened, applies the change and accepts
        // it. That also keeps the captured references valid while they are used.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->objectName(), "frmBookInfo");
            shown.push_back(dlg->geometry());
            if (change) change(*dlg);
            dlg->accept();
        });
        window->item(ReaderItem::ShowSummary)->trigger();
    };
    window->setGeometry(100, 100, 900, 700);
    // The first showing is moved and resized after its geometry was noted; the second is left
    // alone, so its noted geometry shows what the reader remembered.
    showAndClose([](QDialog& dlg) { dlg.setGeometry(70, 80, 610, 470); });
    showAndClose({});
    ASSERT_EQ(shown.size(), 2u);
    // At first over the middle of the reader.
    EXPECT_LE((shown[0].center() - window->geometry().center()).manhattanLength(), 16);
    EXPECT_EQ(shown[1].size(), QSize(610, 470));
    EXPECT_EQ(shown[1].topLeft(), QPoint(70, 80));
}

TEST_F(ReaderWindowTest, AFooterTemplateTooLargeIsRefusedWithOneMessagePerBook) {
    // 65,407 bytes are the most a template may hold.
    std::string large(65407, ' ');
    // Overwrites the first spaces instead of inserting, so the file keeps exactly the largest size
    // allowed and still holds a working footer.
    large.replace(0, std::strlen(kFooter), kFooter);
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "tmpl_footer.htm"), large));
    openA();
    EXPECT_FALSE(messaged("footer"));
    EXPECT_NE(window->footerView()->page().find("module 1 of Safety Manual"), std::string::npos);

    // One byte more, 65,408 in all, written while the book is open. Showing the next module has to
    // notice it, so the template isn't kept from the first reading.
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "tmpl_footer.htm"), large + " "));
    const size_t before = ui.calls().size();
    window->clickContentNode(2);
    window->clickContentNode(3);
    // Two modules were shown with the oversized template, but the message came once.
    ASSERT_EQ(ui.calls().size(), before + 1);
    EXPECT_NE(ui.calls().back().text.find("The module footer cannot be shown: "),
              std::string::npos);
    // The footer of the module shown earlier must not stay in place either.
    EXPECT_EQ(window->footerView()->page().find("module"), std::string::npos);
}

TEST_F(ReaderWindowTest, TheSpeedReadMessageStandsOverTheTextWithoutCountsElseRight) {
    openA();
    window->show();
    window->resize(1000, 700);
    window->clickContentNode(3);
    window->setReadingMode(1);
    QApplication::processEvents();
    // The second pass takes up layout work posted during the first, so the label has its final
    // place before it is measured.
    QApplication::processEvents();
    auto* label = window->statusBar()->findChild<QLabel*>(QStringLiteral("labelAp"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->text().startsWith("Speed-read enabled"));
    ASSERT_TRUE(window->searchResultsText().isEmpty());
    const int textCentre =
        window->textView()->mapTo(window.get(), window->textView()->rect().center()).x();
    // The label and the text have different parents, so both centres are converted to the window's
    // coordinates before they are compared.
    const int labelCentre = label->mapTo(window.get(), label->rect().center()).x();
    EXPECT_LE(std::abs(textCentre - labelCentre), 2) << textCentre << " " << labelCentre;

    // With the counts of a search shown, it moves to the right.
    search("fire");
    // The mode is set again after the search so that its message is placed anew, now with the
    // counts beside it.
    window->setReadingMode(1);
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_FALSE(window->searchResultsText().isEmpty());
    // QRect::right() is the last pixel inside, hence the added one. In a status bar 1000 pixels
    // wide the label ends at 950.
    EXPECT_EQ(label->geometry().right() + 1, window->statusBar()->width() - 50);
}

TEST_F(ReaderWindowTest, SigusrOneClosesQuietlyWhereTheMemoryFolderCannotBeWritten) {
    // The memory folder lies under a file: the visit counts cannot be written.
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "blocker"), "a file, not a folder"));
    struct Case {
        int sig;
        bool warned;
    };
    // Both signals end the reader; only SIGTERM tells the user that the visits couldn't be saved.
    for (const Case& c : {Case{SIGTERM, true}, Case{SIGUSR1, false}}) {
        SCOPED_TRACE(c.sig);
        exited = false;
        // The window of the first pass has already ended, so each signal gets a new one with its
        // own exit hook.
        window = std::make_unique<ReaderWindow>();
        window->hooks.exitNow = [this] { exited = true; };
        openA({"MEMDIR=" + dir + "blocker/"});
        // A visit to a module, so that there is a count to write at the end.
        window->clickContentNode(2);
        // The scripted interface keeps its calls across both passes. Counting from here stops the
        // warning of the first pass from being taken for one of the second.
        const size_t before = ui.calls().size();
        // Called again for each window, so the signal reaches the one now open and not the one
        // already destroyed.
        ReaderWindow::endOnTerminationSignals(*window);
        ASSERT_EQ(::raise(c.sig), 0);
        for (int i = 0; i < 200 && !exited; ++i) QTest::qWait(10);
        EXPECT_TRUE(exited);
        bool warned = false;
        for (size_t i = before; i < ui.calls().size(); ++i)
            warned = warned || ui.calls()[i].text == kMemoryReadOnlyWarning;
        EXPECT_EQ(warned, c.warned);
    }
}
