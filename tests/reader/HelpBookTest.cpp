// The help book the build writes from data/help: F1 in every window lands on a module of its
// own, every link between the book's modules leads somewhere, every picture a module shows is
// in the graph list beside the book and opens in the picture viewer, and no page calls a
// working command unfinished.
#include "platform/PlainText.h"
#include "reader/GraphList.h"
#include "reader/Handbook.h"
#include "reader/PageAssembly.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace reader;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The quoted value of every `attribute="..."` in the HTML, the attribute's case ignored.
std::vector<std::string> attributeValues(std::string_view html, std::string_view attribute) {
    const std::string upper = platform::toAsciiUpper(html);
    const std::string key = platform::toAsciiUpper(attribute) + "=\"";
    std::vector<std::string> values;
    for (size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, at + 1)) {
        const size_t start = at + key.size();
        const size_t end = html.find('"', start);
        if (end == std::string::npos) break;
        values.emplace_back(html.substr(start, end - start));
    }
    return values;
}

class HelpBook : public ::testing::Test {
protected:
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(book.open(platform::NativePath(KORVA_HELP_BOOK), message)) << message;
    }
    Handbook book;
};

} // namespace

// The titles the windows give the help when F1 or their Help button is pressed.
TEST_F(HelpBook, EveryWindowsHelpTopicIsAModule) {
    const char* const topics[] = {
        // Main window, Veltrum's own help and the keyboard-help windows.
        "Welcome to Korva4", "The Main Window", "Reading Help in Veltrum", "2.1  Main Menu",
        "5.1  Librarian Search", "5.2  Using the QIRN Search Engine",
        "6.0  Using the Bookmark Manager", "7.1  Printing", "7.2  Exporting",
        // Filters: the dialog of each kind, and each page of it.
        "Filter Options", "Highlight Filter", "Additional Filters", "Notes on Filtering",
        "Detailed Report", "Include/Exclude (Filter)", "Query Filter (Filter)",
        "Condition Filter (Filter)", "Report Options (Filter)",
        "Include/Exclude (Highlight Filter)", "Query Filter (Highlight Filter)",
        "Condition Filter (Highlight Filter)",
        // Assessing.
        "Answer Questions", "Browse Questions and Risks", "Messages to Administrator",
        "Creating New Product Risks", "Creating New Problem Entries",
        "Edit Action List (Process Risks)", "Edit Action List (Product Risks)",
        "Edit Action List (Problems)", "Edit Action Item (Process Risks)",
        "Edit Action Item (Product Risks)", "Edit Action Item (Problems)",
        "Display Options and User Preferences",
        // Setting up an element.
        "BASELINING SECTION", "Modify Knowledge Base  (Optional)", "Modify Category",
        "Modify Template", "Modify Question", "Modify Product Risk", "Modify Problem Entry",
        "Set Risk ID Base Numbers", "Edit Personnel  (Optional)", "Select Personnel",
        "View Personnel", "Set Milestone Dates  (Required)", "Modify Milestone Dates",
        "KORVA Models", "Create New Element", "Element Properties  (Required)",
        "Editing User-Defined Selection Options", "About User-Defined Selection Codes",
        "Editing Security Classification Levels", "Editing Element Security Information",
        // Extracts, merging and the element server.
        "Creating Extract Files", "Auto-extract Results", "Setup (Merge)", "Results (Merge)",
        "Resolving Editing Conflicts", "Connect to KORVA Server", "Server Connection Options"};
    for (const char* topic : topics) {
        const int32_t module = book.findModule(topic);
        ASSERT_GE(module, 0) << "no module titled \"" << topic << "\"";
        EXPECT_FALSE(book.moduleText(static_cast<uint32_t>(module)).empty())
            << "\"" << topic << "\" has no text";
    }
}

TEST_F(HelpBook, EveryLinkBetweenModulesLeadsToAModule) {
    int32_t links = 0;
    for (uint32_t m = 0; m < book.moduleCount(); ++m) {
        for (const std::string& href : attributeValues(book.moduleText(m), "HREF")) {
            if (platform::toAsciiUpper(href).rfind("VQLINK://", 0) != 0)
                continue; // not to a module
            std::string title = href.substr(9);
            if (!title.empty() && title.back() == '/') title.pop_back();
            const int32_t target = book.findModule(title);
            EXPECT_GE(target, 0) << "module " << m << " links to a missing \"" << title << "\"";
            ++links;
        }
    }
    EXPECT_GT(links, 0);
}

TEST_F(HelpBook, EveryPictureIsInTheGraphList) {
    GraphList graphs;
    std::string message;
    const std::string grf = graphListPath(book.fileName());
    graphs.load(readAll(grf), grf, message);
    EXPECT_TRUE(message.empty()) << message;
    int32_t pictures = 0;
    for (uint32_t m = 0; m < book.moduleCount(); ++m) {
        for (const std::string& src : attributeValues(book.moduleText(m), "SRC")) {
            EXPECT_NE(graphs.find(src), nullptr) << "module " << m << " shows a missing " << src;
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 0);
}

TEST_F(HelpBook, EveryPictureOpensInTheViewer) {
    for (uint32_t m = 0; m < book.moduleCount(); ++m) {
        if (platform::toAsciiUpper(book.moduleText(m)).find("<IMG") != std::string::npos) {
            EXPECT_TRUE(HasViewableImage(book.moduleText(m)))
                << "module " << m << " shows a picture View Image cannot open";
        }
    }
}

// Words of an unfinished manual. "TBD" is also the name of the level of a risk whose questions
// are still open; the pages write that level in bold, as they write every caption the program
// shows, and only there is it allowed.
TEST_F(HelpBook, NoPageCallsAnythingUnfinished) {
    for (uint32_t m = 0; m < book.moduleCount(); ++m) {
        const std::string text = platform::toAsciiUpper(book.moduleText(m));
        const std::string title = book.directory()[m].title;
        for (const char* words : {"NOT AVAILABLE", "NOT YET"})
            EXPECT_EQ(text.find(words), std::string::npos)
                << "\"" << title << "\" says \"" << words << "\"";
        std::string outsideBold;
        int depth = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 3, "<B>") == 0) ++depth;
            if (text.compare(i, 4, "</B>") == 0 && depth > 0) --depth;
            outsideBold += depth > 0 ? ' ' : text[i];
        }
        for (size_t at = outsideBold.find("TBD"); at != std::string::npos;
             at = outsideBold.find("TBD", at + 3))
            ADD_FAILURE() << "\"" << title << "\" says TBD outside a caption: "
                          << text.substr(at > 40 ? at - 40 : 0, 80);
    }
}
