/*
 * Checks which menu commands are enabled or visible in a given situation, and how they are
 * declared in the registry. A Fixture describes an element, MakeElement builds it, and contextFor
 * combines it with the user's rights and a CommandMapState into the context that the rule
 * functions read. The report tests vary the map state instead of the element. The last test
 * installs the map into a workspace and looks at the resulting captions, shortcuts and scopes.
 */
#include "shell/CommandMap.h"

#include <gtest/gtest.h>

#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "registry/CommandRegistry.h"
#include "shell/GridCommands.h"
#include "shell/Workspace.h"
#include "shell/XmlCommands.h"
#include "sync/ServerElements.h"

using namespace korva;

namespace {

// The defaults describe a writable, ordinary element that is not kept on a server, seen by a user
// without administrator rights.
struct Fixture {
    uint8_t openMode = 1;
    uint8_t fileType = kFileTypeElement;
    bool server = false;
    bool admin = false;
};

std::unique_ptr<TElement> MakeElement(const Fixture& f) {
    auto element = std::make_unique<TElement>();
    element->name = "Plan";
    element->openMode = f.openMode;
    element->fileType = f.fileType;
    element->fileName = platform::NativePath("/d/plan.K4e");
    // svrInfo stays null for an element that is not kept on a server; the server rows need both
    // this record and their open mode.
    if (f.server) {
        element->svrInfo = std::make_unique<TSvrInfo>();
        element->svrInfo->serverType = kServerTypeKept;
    }
    return element;
}

// Builds the context for one element, or for none when the pointer is null. The context stores the
// addresses of the element and the map without owning them, so both must outlive it.
CommandContext contextFor(const TElement* element, bool admin, const CommandMapState& map) {
    CommandContext context;
    context.current = element;
    // Without an element the states keep their default values, since there is nothing to compute
    // them from.
    if (element != nullptr) context.states = currentElementCommandStates(*element, admin);
    context.currentUserIsAdmin = admin;
    context.elementCommands = element != nullptr;
    // Because the address is stored, a later change to the caller's map shows through an existing
    // context. The report test depends on this.
    context.map = &map;
    return context;
}

} // namespace

// The command states over fixture elements: open modes, file types, server keeping and rights.
TEST(CommandMapTest, StatesFollowOpenModeFileTypeServerAndRights) {
    struct Case {
        const char* what;
        Fixture fixture;
        bool save, saveAs, baselining, personnel, saveAsMaster, createExtracts, mergeExtracts,
            masterVisible, adminVisible;
    };
    // In these rows open mode 1 is writable, 0 read-only, 4 internet and 2 server; file type 2 is
    // an element, 3 an extract and 4 a master. Saving in place needs mode 1, but saving under
    // another name works in all rows. Personnel of a master or a server element is open to
    // administrators alone, and an extract has neither baselining nor personnel.
    const Case cases[] = {
        // what                  mode type server admin  save saveAs base pers  mstr  crea  merg
        // mvis  adm
        {"writable element",
         {1, 2, false, false},
         true,
         true,
         true,
         true,
         true,
         false,
         false,
         true,
         false},
        {"read-only element",
         {0, 2, false, false},
         false,
         true,
         true,
         true,
         true,
         false,
         false,
         true,
         false},
        {"internet element",
         {4, 2, false, false},
         false,
         true,
         true,
         true,
         true,
         false,
         false,
         true,
         false},
        {"master, user",
         {1, 4, false, false},
         true,
         true,
         true,
         false,
         false,
         true,
         true,
         true,
         false},
        {"master, administrator",
         {1, 4, false, true},
         true,
         true,
         true,
         true,
         false,
         true,
         true,
         true,
         true},
        {"extract",
         {1, 3, false, false},
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         true,
         false},
        {"server element, user",
         {2, 2, true, false},
         false,
         true,
         false,
         false,
         true,
         false,
         false,
         false,
         false},
        {"server element, administrator",
         {2, 2, true, true},
         false,
         true,
         false,
         true,
         true,
         false,
         false,
         false,
         true},
    };
    // The default map counts a printer as installed; without one, the report commands expected to
    // be enabled below would be off.
    const CommandMapState map;
    for (const Case& c : cases) {
        const auto element = MakeElement(c.fixture);
        const CommandContext context = contextFor(element.get(), c.fixture.admin, map);
        auto enabled = [&](std::string_view id) { return commandRuleEnabled(id, context); };
        auto visible = [&](std::string_view id) { return commandRuleVisible(id, context); };
        EXPECT_EQ(enabled(command::kSaveElement), c.save) << c.what;
        EXPECT_EQ(enabled(command::kSaveElementAs), c.saveAs) << c.what;
        // Copying has no column of its own because it follows the same expectation as saving under
        // another name.
        EXPECT_EQ(enabled(command::kCopyElementAs), c.saveAs) << c.what;
        EXPECT_EQ(enabled(command::kBaselining), c.baselining) << c.what;
        EXPECT_EQ(enabled(command::kEditPersonnel), c.personnel) << c.what;
        EXPECT_EQ(enabled(command::kSaveAsMaster), c.saveAsMaster) << c.what;
        EXPECT_EQ(enabled(command::kCreateExtracts), c.createExtracts) << c.what;
        EXPECT_EQ(enabled(command::kMergeExtracts), c.mergeExtracts) << c.what;
        for (const auto id :
             {command::kSaveAsMaster, command::kCreateExtracts, command::kMergeExtracts}) {
            // Visible and enabled are separate questions: for a writable element the two extract
            // commands are shown but disabled, while a server element does not show them at all.
            EXPECT_EQ(visible(id), c.masterVisible) << c.what << " " << id;
        }
        for (const auto id : {command::kShowAdminMessages, command::kFilterAdminMessages,
                              command::kClearAdminFilter, command::kClearAdminMessages}) {
            EXPECT_EQ(visible(id), c.adminVisible) << c.what << " " << id;
        }
        // These depend on there being an element, not on its mode, type or owner, so they are
        // expected for all rows alike.
        for (const auto id :
             {command::kShowQuestions, command::kCloseElement, command::kFilter,
              command::kPrintSummary, command::kExportOverview, command::kShowChanges}) {
            EXPECT_TRUE(enabled(id)) << c.what << " " << id;
        }
    }
}

TEST(CommandMapTest, WithoutAnElementOnlyTheProgramCommandsAreEnabled) {
    const CommandMapState map;
    const CommandContext context = contextFor(nullptr, false, map);
    // These commands act on an open element or a set of them, so a null element must switch them
    // off without being followed.
    for (const auto id :
         {command::kSaveElement, command::kSaveElementAs, command::kCloseElement,
          command::kBaselining, command::kEditPersonnel, command::kShowQuestions, command::kFilter,
          command::kResetFilters, command::kPrintMatrix, command::kExportMatrix,
          command::kShowChanges, command::kCloseAll, command::kSaveAsSystem}) {
        EXPECT_FALSE(commandRuleEnabled(id, context)) << id;
    }
    // These work on the program itself and must stay usable in an empty window, or the user could
    // neither open a file nor leave.
    for (const auto id : {command::kOpen, command::kExit, command::kDisplayOptions,
                          command::kOnlineHelp, command::kKeyboardHelp, command::kAbout}) {
        EXPECT_TRUE(commandRuleEnabled(id, context)) << id;
    }
    EXPECT_FALSE(commandRuleVisible(command::kSaveAsMaster, context));
    EXPECT_FALSE(commandRuleVisible(command::kClearAdminMessages, context));
    EXPECT_FALSE(commandRuleEnabled(command::kHelpGraphics, context));
    EXPECT_FALSE(commandRuleVisible(command::kTestUpdateCheck, context));
}

TEST(CommandMapTest, ReportTagsDisableEverythingWithoutAPrinterAndTheDetailedReportWithoutLayout) {
    const auto element = MakeElement({});
    CommandMapState map;
    // Created once and used to the end of the test: the changes to map below reach the rules
    // through the stored address.
    const CommandContext context = contextFor(element.get(), false, map);
    // The tens digit of a tag names the report and the units digit the destination, 1 for the
    // printer and 0 for a file. A summary to the printer gives 41 and an overview to a file 50.
    EXPECT_EQ(reportItemTag(map, rkSummary, kReportToPrinter), 41);
    EXPECT_EQ(reportItemTag(map, rkOverview, kReportToFile), 50);
    // Tag 0 means that this report is not available. The detailed report starts out that way and
    // gets its regular tag 11 once the flag is set.
    EXPECT_EQ(reportItemTag(map, rkDetailed, kReportToPrinter), 0);
    EXPECT_FALSE(commandRuleEnabled(command::kPrintDetailed, context));
    EXPECT_FALSE(commandRuleEnabled(command::kExportDetailed, context));
    map.detailedReportAvailable = true;
    EXPECT_EQ(reportItemTag(map, rkDetailed, kReportToPrinter), 11);
    EXPECT_TRUE(commandRuleEnabled(command::kExportDetailed, context));

    map.printerInstalled = false;
    // The parent's tag of -1 overrides the individual reports. Without a printer the exports to a
    // file are disabled too, including the detailed one that was enabled a moment ago.
    EXPECT_EQ(reportParentTag(map), -1);
    // The loop needs the report kinds to be consecutive numbers from rkDetailed to rkOverview.
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        for (const int32_t destination : {kReportToPrinter, kReportToFile}) {
            EXPECT_FALSE(commandRuleEnabled(reportCommandId(kind, destination), context))
                << reportCommandId(kind, destination);
        }
    }
}

TEST(CommandMapTest, APrintButtonOpensTheDialogWithTheDestinationLastChosen) {
    CommandMapState map;
    // Before anything has been remembered, a button leads to the printer.
    EXPECT_EQ(reportButtonCommandId(map, rkRiskMatrix), command::kPrintMatrix);
    rememberButtonDestination(map, rkRiskMatrix, kReportToFile);
    EXPECT_EQ(map.buttonTags[rkRiskMatrix], 20);
    EXPECT_EQ(reportButtonCommandId(map, rkRiskMatrix), command::kExportMatrix);
    // The destination is remembered per report, so the summary button is unaffected by the choice
    // made for the matrix.
    EXPECT_EQ(reportButtonCommandId(map, rkSummary), command::kPrintSummary);
    rememberButtonDestination(map, rkRiskMatrix, 7); // not a destination: kept
    EXPECT_EQ(map.buttonTags[rkRiskMatrix], 20);
    // Both start with values that differ from the expected results, so the checks below show that
    // the call really filled them in.
    int32_t kind = 0, destination = 9;
    ASSERT_TRUE(reportCommandOf(command::kExportOverview, kind, destination));
    EXPECT_EQ(kind, rkOverview);
    EXPECT_EQ(destination, kReportToFile);
    // A command that is not a report is answered with false.
    EXPECT_FALSE(reportCommandOf(command::kOpen, kind, destination));
}

TEST(CommandMapTest, InstallingDeclaresEveryCommandKeepsOthersRulesAndTakesTheSettingsCaptions) {
    MainWorkspace workspace;
    CommandRegistry& commands = workspace.commands();
    // A rule given before the map is installed stays.
    commands.add({.id = std::string(command::kExportXml),
                  .enabled = [](const Workspace&) { return false; },
                  .handler = [] {}});
    // These globals must be set before the map is installed, because the captions are made from
    // them at that moment.
    gReportNames[rkSummary] = "Summary &Brief";
    gReportNames[rkDetailed] = "&Detailed Report";
    ProgramName = "KORVA";
    installCommandMap(workspace, std::make_shared<CommandMapState>());
    for (const CommandDeclaration& declared : mainWindowCommands()) {
        const Command* command = commands.find(declared.id);
        // Stops the test here when a command is missing, since the next line follows the pointer.
        ASSERT_NE(command, nullptr) << declared.id;
        EXPECT_FALSE(command->caption.empty()) << declared.id;
    }
    // The rule given beforehand returns false and still decides, although the installation
    // declared the same command.
    EXPECT_FALSE(commands.isAvailable(command::kExportXml));
    EXPECT_EQ(commands.find(command::kPrintSummary)->caption, "Summary &Brief");
    EXPECT_EQ(commands.find(command::kPrintSummary)->shortcut, "Ctrl+P");
    // The export command reuses the report's name and adds the file type, so the access key stays
    // the one chosen in the settings.
    EXPECT_EQ(commands.find(command::kExportSummary)->caption, "Summary &Brief (*.pptx)");
    EXPECT_EQ(commands.find(command::kExportDetailed)->caption, "&Detailed Report (*.RTF)");
    EXPECT_EQ(commands.find(command::kAbout)->caption, "&About KORVA");
    EXPECT_EQ(commands.find(command::kCheckForUpdates)->caption, "Check for KORVA &Updates");
    // Ctrl+C is Copy in a text editor and Connect to KORVA Server elsewhere in the window.
    EXPECT_EQ(commands.find(command::kEditCopy)->scope, Command::Scope::Editor);
    EXPECT_EQ(commands.find(command::kConnectToServer)->scope, Command::Scope::Window);
    EXPECT_EQ(commands.find(command::kConnectToServer)->shortcut, "Ctrl+C");
    // Connecting without server options sends the user to them by their menu path.
    EXPECT_NE(std::string(kConfigureServerFirst)
                  .find("Options > " +
                        plainCaption(commands.find(command::kConnectionOptions)->caption) + ")"),
              std::string::npos)
        << kConfigureServerFirst;
    // Nobody carries these out in this test: shown, disabled, and said to be not available yet.
    EXPECT_FALSE(commands.isAvailable(command::kConnectToServer));
    EXPECT_TRUE(commands.isVisible(command::kConnectToServer));
    // The ampersand for the access key is removed, as the hint is plain text and not a menu
    // caption.
    EXPECT_EQ(notAvailableHint("&Connect to KORVA Server"),
              "Connect to KORVA Server: not available in this version of KORVA yet");
}
