// The XML and administrator-message commands of the main window, driven without windows.
#include "shell/XmlCommands.h"
#include "fixtures/SampleElementBuilder.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/XmlWriter.h"
#include "platform/FileSystem.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "shell/Workspace.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

// Fixture whose hooks record what the commands show and answer their file questions from
// chosenPath. The hooks capture this and read the member when called, so a test may set the path
// after SetUp has registered them.
class XmlCommands : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        fs.createDirectory(platform::NativePath("/d"));
        XmlCommandHooks hooks;
        hooks.chooseExportPath = [this](const std::string& proposed) {
            proposedName = proposed;
            return chosenPath;
        };
        hooks.chooseXmlFile = [this](std::string_view) { return chosenPath; };
        hooks.showResults = [this](std::string_view caption, const std::string&,
                                   const std::vector<std::string>& lines) {
            shownCaption = caption;
            shownLines = lines;
        };
        hooks.saveElementAs = [](int32_t) { return 1; }; // the user cancels Save As
        hooks.showMarkupReport = [this](const std::string& markup) { shownMarkup = markup; };
        registerXmlCommands(workspace, std::move(hooks));
    }
    // Runs before the members are destroyed, so the global UI pointer is taken back while ui still
    // exists.
    void TearDown() override {
        resetModelState();
        platform::setUi(nullptr);
    }

    // Opens the sample element under the given name and makes it current. The reference returned
    // is to the entry in the open list, whose index is gElementCount - 1, so 0 for the first one.
    TElement& openSample(const char* fileName) {
        std::unique_ptr<TElement> element = sample::Make();
        RebuildObjectRefs(*element);
        element->fileName = platform::NativePath(fileName);
        element->openMode = kOpenModeWritable;
        TElement* listed = appendOpenElement(element);
        workspace.setCurrentElementIndex(gElementCount - 1);
        return *listed;
    }

    platform::MemoryFileSystem fs;
    // Declared after fs because it refers to it: members are destroyed in reverse order, so the
    // scope ends before the file system goes.
    platform::ScopedFileSystem scoped{fs};
    platform::ScriptedUi ui;
    MainWorkspace workspace;
    std::string chosenPath;
    std::string proposedName;
    std::string shownCaption;
    std::vector<std::string> shownLines;
    std::string shownMarkup;
};

} // namespace

TEST_F(XmlCommands, ExportAndImportRoundTripThroughTheCommands) {
    // Import needs no open element but export does, so only export is unavailable on the empty
    // workspace.
    EXPECT_FALSE(workspace.commands().isAvailable(command::kExportXml));
    EXPECT_TRUE(workspace.commands().isAvailable(command::kImportXml));
    TElement& element = openSample("/d/plan.K4e");
    ASSERT_TRUE(workspace.commands().isAvailable(command::kExportXml));

    chosenPath = "/d/plan.xml";
    ASSERT_TRUE(workspace.commands().trigger(command::kExportXml));
    EXPECT_EQ(proposedName, "/d/plan.xml");
    EXPECT_EQ(ui.calls().back().text, "File exported as : /d/plan.xml");
    std::string written;
    ASSERT_TRUE(fs.readFile(platform::NativePath("/d/plan.xml"), 1 << 20, written));
    // The file must match a fresh rendering byte for byte, so the export may not alter the element
    // in a way that shows in its XML.
    EXPECT_EQ(written, elementToXmlText(element));

    // Drops the export message, so the last call checked at the end can only come from the import.
    ui.clear();
    ASSERT_TRUE(workspace.commands().trigger(command::kImportXml));
    ASSERT_EQ(gElementCount, 2);
    EXPECT_EQ(shownCaption, "Restore");
    EXPECT_FALSE(shownLines.empty());
    const TElement& imported = *gElements[1];
    // The name is that of the exported element in angle brackets, not the path of the XML file.
    EXPECT_EQ(imported.fileName, "</d/plan.K4e>");
    EXPECT_EQ(imported.name, element.name);
    EXPECT_TRUE(workspace.systemModified());
    EXPECT_EQ(workspace.currentElementIndex(), 1);
    // Save As was cancelled: the element lives in memory only.
    EXPECT_EQ(ui.calls().back().text.rfind("The new Element only exists in memory", 0), 0u);
}

TEST_F(XmlCommands, ExportOfAnInternetFileIsRefused) {
    openSample("http://server/plan.K4e");
    chosenPath = "/d/x.xml";
    workspace.commands().trigger(command::kExportXml);
    EXPECT_EQ(ui.calls().back().text,
              "XML file could not be created !\r\r(Internet files must be saved locally first.)");
    EXPECT_FALSE(fs.exists(platform::NativePath("/d/x.xml")));
}

TEST_F(XmlCommands, AdministratorCommandsAreVisibleToAdministrators) {
    openSample("/d/plan.K4e");
    const CommandRegistry& commands = workspace.commands();
    // An element is already open, so admin mode is all that changes between this check and the
    // next.
    EXPECT_FALSE(commands.isVisible(command::kPatchXml));
    gAdminMode = true;
    EXPECT_TRUE(commands.isVisible(command::kPatchXml));
    EXPECT_TRUE(commands.isAvailable(command::kPatchXml));
    EXPECT_TRUE(commands.isAvailable(command::kClearAdminMessages));
    EXPECT_TRUE(commands.isVisible(command::kShowAdminMessages));
    EXPECT_TRUE(commands.isAvailable(command::kShowAdminMessages));
    EXPECT_TRUE(commands.isAvailable(command::kFilterAdminMessages));
}

TEST_F(XmlCommands, ClearingRemovesOnlyReadMessagesAndLogsEachChange) {
    TElement& element = openSample("/d/plan.K4e");
    // Reset so that the later check proves the clearing itself marked the element as modified.
    element.modified = 0;
    TRiskType& process = element.riskTypes[0];
    // The sample's questions carry read messages "check".
    asTemplate(process.items.Get(0))->admin = {"unread note", 0};
    const int32_t logged = element.logCount;
    const AdminClearOutcome outcome = clearReadAdminMessages(element);
    // The three read messages count, while the unread one stays and sets unreadRemain. Each
    // cleared message also adds one log entry, hence logged + 3 below.
    EXPECT_EQ(outcome.cleared, 3);
    EXPECT_TRUE(outcome.unreadRemain);
    EXPECT_TRUE(process.questions[0]->admin.text.empty());
    EXPECT_EQ(asTemplate(process.items.Get(0))->admin.text, "unread note");
    EXPECT_EQ(element.modified, 1);
    EXPECT_EQ(element.logCount, logged + 3);
    EXPECT_EQ(clearReadAdminMessages(element).cleared, 0);

    ui.queueAnswer(platform::idYes);
    gAdminMode = true;
    workspace.commands().trigger(command::kClearAdminMessages);
    EXPECT_EQ(ui.calls().back().text,
              "All Admin messages are currently\runread... no messages cleared.");
}

TEST_F(XmlCommands, AdminMessageMarkupEscapesTextsAndFilterStatesKeepTheirTail) {
    TElement& element = openSample("/d/plan.K4e");
    element.name = "Plan";
    TRiskType& process = element.riskTypes[0];
    asTemplate(process.items.Get(0))->admin.text = "Use \\B to shout";
    const std::string markup = adminMessagesMarkup(element);
    EXPECT_EQ(markup.rfind("\\C\\BAdmin Messages  [ Plan ]\\b\\*\\c\\*", 0), 0u);
    // The backslash typed in the message is doubled, so its \B stays text and does not act as the
    // \B code used in the heading.
    EXPECT_NE(markup.find("\\N\\IUse \\\\B to shout\\i"), std::string::npos);
    EXPECT_NE(markup.find("check\\i"), std::string::npos); // question messages
    EXPECT_NE(markup.substr(markup.size() - 4), "\\*\\*");

    // Everything from [4] on is kept as it was, while the parts before it are rewritten: SHOW in
    // [1] becomes HIDE, and [2] and [3], absent from the input, are put in.
    EXPECT_EQ(adminMessageFilterState("KFSv3`[1]`SHOW`[4]`TINI`"),
              "KFSV3`[1]`HIDE`[2]`SHO2`NPRF`[3]`SHO3`AMSG`[4]`TINI`");
    // Only the extension of the file name changes; the dot in the folder a.b stays.
    EXPECT_EQ(proposedXmlExportName("/d/a.b/plan.K4e"), "/d/a.b/plan.xml");
    std::string text = "x";
    // The result tells whether there was text to empty: "x" gives true, and the now empty string
    // gives false.
    EXPECT_TRUE(ClearIfSet(text));
    EXPECT_FALSE(ClearIfSet(text));
}

TEST_F(XmlCommands, AdminMessagesAreShownEscapedAndFilteredOn) {
    TElement& element = openSample("/d/plan.K4e");
    gAdminMode = true;
    TRiskType& process = element.riskTypes[0];
    asTemplate(process.items.Get(0))->admin.text = "see |WMF:/etc/passwd|";
    ASSERT_TRUE(workspace.commands().trigger(command::kShowAdminMessages));
    // Both pipe characters of the message come out as \V in the markup handed to the hook.
    EXPECT_NE(shownMarkup.find("\\N\\Isee \\VWMF:/etc/passwd\\V\\i"), std::string::npos)
        << shownMarkup;

    std::vector<std::string> ran;
    // These handlers only note which command the filter runs. They hold ran by reference, so they
    // may be triggered only while this test body runs.
    for (const std::string_view id : {command::kResetFilters, command::kShowQuestions})
        workspace.commands().add({.id = std::string(id),
                                  .enabled = [](const Workspace&) { return true; },
                                  .handler = [&ran, id] { ran.emplace_back(id); }});
    // Without any message the filter is reset.
    for (int32_t i = 0; i < process.itemCount; ++i) process.items.Get(i)->admin.text.clear();
    for (int32_t q = 0; q < process.questionCount; ++q) process.questions[q]->admin.text.clear();
    for (TRiskType& group : element.riskTypes)
        for (int32_t i = 0; i < group.itemCount; ++i) group.items.Get(i)->admin.text.clear();
    ASSERT_TRUE(workspace.commands().trigger(command::kFilterAdminMessages));
    EXPECT_EQ(ui.calls().back().text,
              "No admin messages found!\r\rFilter has been reset to show all Risks.");
    EXPECT_EQ(ran, std::vector<std::string>{std::string(command::kResetFilters)});
    // Searching backwards from position 0 makes this a prefix test. The reset handler above
    // changes no state, so the AMSG part set by the filter command is still there.
    EXPECT_EQ(gFilterState.rfind("KFSV3`[1]`HIDE`[2]`SHO2`NPRF`[3]`SHO3`AMSG`", 0), 0u);
}
