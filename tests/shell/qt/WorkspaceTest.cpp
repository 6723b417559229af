/*
 * Drives the main window's workspace with element and system files written to a scratch folder,
 * and checks the grid rows, the current element, the commands and the messages that follow. The
 * fixture puts scripted message boxes in place of the real ones, so a test queues its answers
 * before an opening and compares the recorded texts after it. The open elements and the display
 * rows are globals shared with the workspace; the tests read them and in places change them
 * directly to set up a case.
 */
#include "shell/Workspace.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "../PathList.h"
#include "assessment/qt/AssessmentCommands.h"
#include "controls/OptWarning.h"
#include "controls/qt/KBaseForms.h"
#include "filtering/FilterApply.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "model/Settings.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "setup/qt/SetupCommands.h"
#include "shell/DisplayData.h"
#include "shell/GridControl.h"
#include "shell/OpenDispatch.h"
#include "shell/RecomputeLevels.h"
#include "shell/SystemFile.h"
#include "shell/qt/MainWindow.h"
#include "support/MenuPaths.h"
#include "support/TestEnv.h"

using namespace korva;
using helppages::menuItem;

namespace {
// What the reader says of a file whose header is not an element's.
constexpr std::string_view kNotAnElementHeader = "Its header is not that of an element file.";

// Truncating first means a shorter image leaves no tail of an older file behind, and binary mode
// keeps the bytes as they were encoded.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An element file of our own making, notes already read so that opening asks nothing.
std::string writeElement(const std::string& folder, const std::string& file,
                         const std::string& name, bool notesRead = true) {
    TElementShape shape = demoElementShape();
    shape.name = name;
    shape.classified = false;
    shape.transactions = false;
    // With notesRead false the image holds unread notes, which is what makes a later opening ask
    // the unread-notes question.
    const std::string image = fixtureElementImage(shape, notesRead);
    EXPECT_FALSE(image.empty());
    const std::string path = folder + "/" + file;
    WriteBytes(path, image);
    return path;
}

// Writes a system file listing the given element paths and returns its own path. The entries go in
// as given, so a test can list missing files, Windows paths or empty strings.
std::string writeSystem(const std::string& path, const std::vector<std::string>& entries) {
    std::string image;
    // The encoder is given the bare file name, "/tmp/x/s.ksf" becoming "s.ksf", while the bytes
    // are written to the full path.
    EXPECT_TRUE(encodeSystemFile(std::filesystem::path(path).filename().string(), entries, image));
    WriteBytes(path, image);
    return path;
}

using korva::shell_tests::Paths;

// Gives each test a window of its own, with a plain grid over the global display rows and scripted
// answers for both kinds of message box. Set-up and tear-down mirror each other: the services go
// in before the window is made and come out after it is gone.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixtures' dates lie in the past; the overdue check is answered No to All.
        templatePrompt = platform::idNoToAll;
        answerPrompt = platform::idNoToAll;
        // Both setters hand back the service they replace; it is kept so that TearDown can put it
        // back for the tests that follow.
        previousUi_ = platform::setUi(&ui_);
        previousBox_ = setOptionalWarningUi(&box_);
        folder_ = testenv::makeScratchFolder();
        window_ = std::make_unique<Tmain>(std::vector<std::string>{});
        ws().setGrid(&grid_);
        ws().initDisplayState();
        // The workspace asks this callback, which reads the member at the moment of the call, so a
        // test changes the answer simply by setting otherActive_.
        ws().setOtherWindowActive([this] { return otherActive_; });
    }
    void TearDown() override {
        // The window must go first. A message raised while it closes still reaches the scripted
        // services, and grid_, declared after window_, would otherwise be destroyed before the
        // workspace that was handed its address.
        window_.reset();
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousBox_);
    }

    MainWorkspace& ws() { return window_->workspace(); }
    QAction& closeAllAction() const { return menuItem(*window_, command::kCloseAll); }

    // Texts in the order they were raised since the last ui_.clear(). Warnings sent to the
    // optional box are recorded in box_ and do not appear here.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& call : ui_.calls()) texts.push_back(call.text);
        return texts;
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
    ScriptedOptionalWarningUi box_;
    OptionalWarningUi* previousBox_ = nullptr;
    std::string folder_;
    std::unique_ptr<Tmain> window_;
    TPlainGridControl grid_{gDisplayData};
    bool otherActive_ = false;
};

} // namespace

TEST_F(WorkspaceTest, OpeningElementsBuildsTheRowsAndFollowsTheNewElement) {
    const std::string a = writeElement(folder_, "a.K4e", "R&D Plan");
    const std::string b = writeElement(folder_, "b.K4e", "Second");
    ws().openFiles(Paths({a}));
    ASSERT_EQ(gElementCount, 1);
    EXPECT_TRUE(ui_.calls().empty());
    EXPECT_EQ(ws().currentElementIndex(), 0);
    EXPECT_EQ(window_->currentElementLabel()->text(), "R&D Plan");
    // The doubled ampersand is the usual escape where a single & would mark an access key; the
    // label on the window shows the name as it is.
    EXPECT_EQ(ws().currentElementLabel(), "R&&D Plan");
    EXPECT_TRUE(window_->button(PanelButton::SaveElement)->isEnabled());
    EXPECT_GT(grid_.RowCount(), 2);
    EXPECT_EQ(grid_.ColCount(), 3);
    EXPECT_EQ(grid_.Row(), 0);
    EXPECT_EQ(grid_.Col(), 0);
    EXPECT_TRUE(grid_.Focused());
    // The last row closes the list: it holds an end cell in column 0 and has the gap height
    // instead of that of a normal row.
    EXPECT_EQ(gDisplayData.rows[static_cast<size_t>(grid_.RowCount()) - 1].cells[0].kind, kCellEnd);
    EXPECT_EQ(grid_.rowHeights().back(), kElementGapHeight);
    // One open element is not enough for Close All; the second opening below enables it.
    EXPECT_FALSE(closeAllAction().isEnabled());
    // An element opened on its own already counts as a change to the system, although no system
    // file is open.
    EXPECT_TRUE(ws().systemModified());
    EXPECT_NE(gElements[0]->levelCounts, LevelCounts{});

    // The new element starts where the old closing row stood. If the first element took 10 rows
    // with its closing row, row 9 now belongs to element 1 and the selection stands on row 10,
    // column 1.
    const int32_t rowsBefore = grid_.RowCount();
    ws().openFiles(Paths({b}));
    ASSERT_EQ(gElementCount, 2);
    EXPECT_EQ(ws().currentElementIndex(), 1);
    EXPECT_EQ(grid_.Row(), rowsBefore);
    EXPECT_EQ(grid_.Col(), 1);
    EXPECT_EQ(gDisplayData.rows[static_cast<size_t>(rowsBefore) - 1].elementIndex, 1);
    EXPECT_TRUE(closeAllAction().isEnabled());

    // The same file again: one warning, nothing more opened.
    ws().openFiles(Paths({a}));
    EXPECT_EQ(gElementCount, 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{alreadyOpenMessage(a)});
}

TEST_F(WorkspaceTest, ASystemListingOneElementManyTimesSaysItIsOpenOnce) {
    const std::string a = writeElement(folder_, "a.K4e", "A");
    const std::string b = writeElement(folder_, "b.K4e", "B");
    // The list ends up with 202 entries: a 200 times and b twice, at index 100 and at index 201.
    // The 199 repeats of a and the one of b must come down to a single message for each file.
    std::vector<std::string> entries(200, a);
    entries.insert(entries.begin() + 100, b);
    entries.push_back(b);
    ws().openFiles(Paths({writeSystem(folder_ + "/s.ksf", entries)}));
    EXPECT_EQ(gElementCount, 2);
    EXPECT_EQ(Messages(), (std::vector<std::string>{alreadyOpenMessage(a), alreadyOpenMessage(b)}));
}

TEST_F(WorkspaceTest, ABurstOfHandOversNamingOneOpenFileGivesOneAnswer) {
    const std::string a = writeElement(folder_, "a.K4e", "A");
    ws().openFiles(Paths({a}));
    ASSERT_EQ(gElementCount, 1);
    // All 64 hand-overs arrive in one call. The semicolon after the path is not part of the name,
    // as the message carries the bare path.
    window_->receiveHandOvers(std::vector<std::string>(64, a + ";"));
    EXPECT_EQ(gElementCount, 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{alreadyOpenMessage(a)});
}

TEST_F(WorkspaceTest, RefusedChoicesOpenNothingAndSayWhy) {
    const std::string a = writeElement(folder_, "a.K4e", "A");
    const std::string s = writeSystem(folder_ + "/s.ksf", {a});
    // A system file has to be chosen alone. Together with an element the whole choice is refused,
    // so a stays closed although it could be opened by itself.
    ws().openFiles(Paths({s, a}));
    EXPECT_EQ(gElementCount, 0);
    ws().openFiles(Paths({folder_ + "/old.K4s", folder_ + "/notes.txt"}));
    WriteBytes(folder_ + "/broken.K4e", std::string(300, 'x'));
    // The missing file gives result 4. The broken one exists but fails on its header, which gives
    // result 2 and the extra sentence from the reader.
    ws().openFiles(Paths({folder_ + "/missing.K4e", folder_ + "/broken.K4e"}));
    EXPECT_EQ(gElementCount, 0);
    // The list is compared as a whole, so it also shows what is not said: old.K4s gets a message,
    // notes.txt beside it gets none.
    const std::vector<std::string> expected = {
        kSystemWithOthersMessage, refusedTypeMessage(folder_ + "/old.K4s"),
        openResultMessage(4, folder_ + "/missing.K4e"),
        openResultMessage(2, folder_ + "/broken.K4e", kNotAnElementHeader)};
    EXPECT_EQ(Messages(), expected);

    // While another window of the program is active nothing is opened.
    ui_.clear();
    window_->show();
    otherActive_ = true;
    ws().openFiles(Paths({a}));
    EXPECT_EQ(gElementCount, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{kOnlyFromMainDisplayMessage});
}

TEST_F(WorkspaceTest, SystemFileOpensItsElementsFromWhereverTheyAre) {
    const std::string moved = testenv::makeScratchFolder();
    const std::string a = writeElement(folder_, "alpha.K4e", "Alpha");
    const std::string b = writeElement(moved, "beta.K4e", "Beta");
    // Beta is listed under a Windows path of another folder, then found beside the system.
    std::filesystem::rename(b, folder_ + "/beta.K4e");
    // The entry with the Windows path matches by its last part: beta.K4e is looked for in the
    // folder of the system file, where the rename has just put it.
    const std::string s =
        writeSystem(folder_ + "/Plans.ksf", {a, "C:\\Old\\beta.K4e", "Z:\\gone.K4e", ""});
    ws().openFiles(Paths({s}));
    // Four entries give two elements. The one that cannot be found and the empty one are passed
    // over without a message, and the system does not count as modified for it.
    EXPECT_TRUE(ui_.calls().empty());
    ASSERT_EQ(gElementCount, 2);
    EXPECT_EQ(gElements[1]->name, "Beta");
    EXPECT_EQ(ws().systemFileName(), s);
    EXPECT_FALSE(ws().systemModified());
    EXPECT_FALSE(ws().systemReadOnly());
    // The caption takes the name of the system file without folder and extension, so Plans.ksf
    // shows as Plans.
    EXPECT_EQ(window_->windowTitle().toStdString(), ProgramCaption + " - Plans [ System ]");
    // The element of the row whose index is the entry count (4) is made current.
    EXPECT_EQ(ws().currentElementIndex(), gDisplayData.rows[4].elementIndex);
    EXPECT_TRUE(closeAllAction().isEnabled());

    // Close All frees everything and leaves the window empty.
    ws().closeAll();
    EXPECT_EQ(gElementCount, 0);
    EXPECT_EQ(ws().currentElementIndex(), -1);
    EXPECT_EQ(grid_.RowCount(), 0);
    EXPECT_EQ(grid_.ColCount(), 0);
    EXPECT_TRUE(ws().systemFileName().empty());
    EXPECT_EQ(window_->windowTitle().toStdString(), ProgramCaption);
    EXPECT_TRUE(window_->currentElementLabel()->text().isEmpty());
    EXPECT_FALSE(closeAllAction().isEnabled());
}

TEST_F(WorkspaceTest, DamagedEmptyAndPartlyUnreadableSystems) {
    const std::string a = writeElement(folder_, "a.K4e", "A");
    std::string image;
    ASSERT_TRUE(encodeSystemFile("bad.ksf", {a, a}, image));
    // Ten bytes short, the image is no longer a whole system file. None of its elements may be
    // opened, not even those whose entries could still be read.
    image.resize(image.size() - 10);
    WriteBytes(folder_ + "/bad.ksf", image);
    ws().openFiles(Paths({folder_ + "/bad.ksf"}));
    EXPECT_EQ(gElementCount, 0);
    EXPECT_TRUE(ws().systemFileName().empty());
    ASSERT_EQ(ui_.calls().size(), 1u);
    // With a start position of 0, rfind can match at the very beginning only, so this checks how
    // the message starts and leaves the rest of its text open.
    EXPECT_EQ(
        ui_.calls()[0].text.rfind("The system file \"" + folder_ + "/bad.ksf\" is damaged", 0), 0u);
    // Refusing the file must not rewrite it: it keeps its shortened size.
    EXPECT_EQ(std::filesystem::file_size(folder_ + "/bad.ksf"), image.size());

    ui_.clear();
    // A system without entries does open. It gives a message, yet its name goes into the caption.
    ws().openFiles(Paths({writeSystem(folder_ + "/empty.ksf", {})}));
    EXPECT_EQ(Messages(), std::vector<std::string>{kEmptySystemMessage});
    EXPECT_EQ(window_->windowTitle().toStdString(), ProgramCaption + " - empty [ System ]");

    ui_.clear();
    WriteBytes(folder_ + "/junk.K4e", "not an element");
    ws().openFiles(Paths({writeSystem(folder_ + "/mixed.ksf", {a, folder_ + "/junk.K4e"})}));
    EXPECT_EQ(gElementCount, 1);
    // Here, unlike with an entry that is not found, a listed file that exists but cannot be read
    // leaves the system marked as modified.
    EXPECT_TRUE(ws().systemModified());
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              openResultMessage(2, folder_ + "/junk.K4e", kNotAnElementHeader)});
}

TEST_F(WorkspaceTest, ReadOnlyWarningAndUnreadNotes) {
    const std::string a = writeElement(folder_, "a.K4e", "Locked", false);
    // Another writer holds the file: it opens read-only.
    const int fd = ::open(a.c_str(), O_RDWR | O_CLOEXEC);
    // An open file description lock belongs to this descriptor and not to the process, so it also
    // conflicts with the workspace's own opening in the same process, which an ordinary fcntl lock
    // would not. Zero-initialising leaves l_len at 0, which locks up to the end of the file, and
    // l_pid at 0, which this kind of lock requires.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    // While nobody can show the notes, the question is not asked.
    ws().openFiles(Paths({a}));
    ::close(fd);
    ASSERT_EQ(gElementCount, 1);
    EXPECT_EQ(gElements[0]->openMode, kOpenModeReadOnly);
    // The read-only warning goes to the optional box and names the element, not the file.
    ASSERT_EQ(box_.calls().size(), 1u);
    EXPECT_EQ(box_.calls()[0].text, readOnlyWarning("Locked"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(window_->button(PanelButton::SaveElement)->isEnabled());

    // With the notes window provided, No leaves them, Yes shows them.
    std::vector<std::string> shown;
    ws().services().provide(service::kShowElementNotes,
                            [&shown](TElement& element) { shown.push_back(element.name); });
    // The file is opened and the question asked in both passes, but only Yes reaches the service,
    // so shown ends with one name.
    for (const int32_t answer : {platform::idNo, platform::idYes}) {
        ws().closeAll();
        ui_.clear();
        gWarningFlags[0] = true;
        // The question comes up inside openFiles, so its answer has to be queued before that call.
        ui_.queueAnswer(answer);
        ws().openFiles(Paths({a}));
        EXPECT_EQ(Messages(), std::vector<std::string>{unreadNotesQuestion("Locked")});
    }
    EXPECT_EQ(shown, std::vector<std::string>{"Locked"});
    // The service holds a reference to the local shown, while the workspace lives on until
    // TearDown.
    ws().services().withdraw(service::kShowElementNotes);
}

TEST_F(WorkspaceTest, NewElementIsUnavailableUntilSetUpProvidesIt) {
    QAction* newElement = window_->commandAction(command::kNewElement);
    ASSERT_NE(newElement, nullptr);
    EXPECT_FALSE(newElement->isEnabled());
    // The menu action and the command registry are two ways to the same command; while it is
    // unavailable, neither may open anything or raise a message.
    newElement->trigger();
    EXPECT_FALSE(ws().commands().trigger(command::kNewElement));
    EXPECT_EQ(gElementCount, 0);
    EXPECT_TRUE(ui_.calls().empty());

    // Once set-up creates elements, the new one is shown and the baselining question follows.
    const std::string a = writeElement(folder_, "a.K4e", "Fresh");
    // The service simply opens a prepared file. OpenElementFile returns 0 on success, which
    // becomes the true that reports a created element.
    ws().services().provide<bool()>(service::kCreateNewElement,
                                    [a] { return OpenElementFile(platform::NativePath(a)) == 0; });
    // Providing the service is enough to enable the action; no refresh is called in between.
    EXPECT_TRUE(newElement->isEnabled());
    ui_.queueAnswer(platform::idNo);
    newElement->trigger();
    ASSERT_EQ(gElementCount, 1);
    EXPECT_EQ(ws().currentElementIndex(), 0);
    EXPECT_EQ(grid_.Row(), 0);
    // A new element is selected in column 1, whereas opening a first element from a file selects
    // column 0.
    EXPECT_EQ(grid_.Col(), 1);
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].text.rfind("After creating a new element file", 0), 0u);
}

TEST_F(WorkspaceTest, RefreshMovesOffACellThatCanNoLongerBeSelected) {
    ws().openFiles(Paths({writeElement(folder_, "a.K4e", "A")}));
    ASSERT_EQ(gElementCount, 1);
    // The cell must be selectable to begin with, or the move checked below would prove nothing.
    ASSERT_TRUE(isSelectableCell(gDisplayData, 5, 2));
    ASSERT_TRUE(grid_.canSelectCell(5, 2)); // as a click would
    grid_.Select(5, 2);
    // Collapsing the problems leaves column 2 empty below its header: the refresh moves the
    // selection up to the nearest cell that can be selected.
    gElements[0]->riskTypes[2].expanded = 0;
    ws().refresh(false);
    // Row 5 still exists after the collapse, so the selection moves because its cell became empty
    // and not because the grid grew too short. Going up column 2, the group header in row 1 is the
    // first cell that will do.
    ASSERT_GT(grid_.RowCount(), 5);
    EXPECT_EQ(grid_.Row(), 1);
    EXPECT_EQ(grid_.Col(), 2);
    EXPECT_EQ(gDisplayData.rows[1].cells[2].kind, kCellGroupHeader);
}

TEST_F(WorkspaceTest, SetCurrentElementReportsARowWithoutElement) {
    ws().openFiles(Paths({writeElement(folder_, "a.K4e", "A")}));
    // Valid rows run from 0 to rowCount - 1. One step outside at either end is ignored without a
    // message.
    ws().setCurrentElement(-1, 9);
    ws().setCurrentElement(gDisplayData.rowCount, 9);
    EXPECT_TRUE(ui_.calls().empty());
    // Only element 0 is open, so index 7 names no element. The message repeats both arguments, row
    // 2 and the 9, and the current element stays as it was.
    gDisplayData.rows[2].elementIndex = 7;
    ws().setCurrentElement(2, 9);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error in SetCurrentElement(2,9)"});
    EXPECT_EQ(ws().currentElementIndex(), 0);
}

TEST_F(WorkspaceTest, OpeningRecomputesEachElementOnceAndTellsTheObservers) {
    struct Counts : WorkspaceObserver {
        int32_t rows = 0, current = 0, warnings = 0;
        void rowsChanged() override { ++rows; }
        void currentElementChanged() override { ++current; }
        void warningsChanged() override { ++warnings; }
    } counts;
    ws().addObserver(&counts);
    const std::string a = writeElement(folder_, "a.K4e", "A");
    const std::string b = writeElement(folder_, "b.K4e", "B");
    // The counter keeps running across openings, so the checks look at differences from a value
    // taken beforehand.
    const uint64_t before = elementRecomputations();
    ws().openFiles(Paths({a}));
    EXPECT_EQ(elementRecomputations() - before, 1u);
    // The refresh recomputes every open element once: two for the second opening.
    ws().openFiles(Paths({b}));
    // One recomputation for the first opening plus two for the second, when both elements are
    // open, makes three.
    EXPECT_EQ(elementRecomputations() - before, 3u);
    // These are lower bounds: each opening has to notify at least once, and further notifications
    // are allowed.
    EXPECT_GE(counts.rows, 2);
    EXPECT_GE(counts.current, 2);
    EXPECT_GE(counts.warnings, 2);

    // A system file's elements open in one pass too.
    ws().closeAll();
    const std::string s = writeSystem(folder_ + "/two.ksf", {a, b});
    const uint64_t system = elementRecomputations();
    ws().openFiles(Paths({s}));
    ASSERT_EQ(gElementCount, 2);
    EXPECT_EQ(elementRecomputations() - system, 2u);
    // counts lives on this test's stack, while the workspace keeps its observers until the window
    // goes in TearDown.
    ws().removeObserver(&counts);
}

// Files opened one after another as separate choices (the command line, hand-overs) are
// refreshed once after the last of them, not once after each, and end as one list of them
// would: the first new element current, the first row selected.
TEST_F(WorkspaceTest, OpeningEachOfABatchRefreshesOnceAfterTheLast) {
    struct Counts : WorkspaceObserver {
        int32_t rows = 0;
        void rowsChanged() override { ++rows; }
    } counts;
    std::vector<std::string> files;
    for (const char* name : {"a", "b", "c", "d"})
        files.push_back(writeElement(folder_, std::string(name) + ".K4e", name));
    ws().addObserver(&counts);
    const uint64_t before = elementRecomputations();
    std::vector<std::string> stepped;
    // The step callback runs before its name is opened, so the number of open elements equals its
    // index: 0, 1, then 2. Returning true lets the batch go on.
    ws().openEach(Paths({files[0], files[1], files[2]}),
                  [&](size_t index, size_t count, const platform::NativePath& name) {
                      EXPECT_EQ(count, 3u);
                      EXPECT_EQ(gElementCount, static_cast<int32_t>(index));
                      stepped.push_back(name.bytes());
                      return true;
                  });
    ASSERT_EQ(gElementCount, 3);
    EXPECT_EQ(stepped, (std::vector<std::string>{files[0], files[1], files[2]}));
    // One refresh, recomputing each of the three elements once (one per opening would have
    // recomputed 1 + 2 + 3 times).
    EXPECT_EQ(elementRecomputations() - before, 3u);
    EXPECT_EQ(counts.rows, 1);
    EXPECT_EQ(ws().currentElementIndex(), 0);
    EXPECT_EQ(grid_.Row(), 0);
    EXPECT_EQ(grid_.Col(), 0);
    EXPECT_TRUE(grid_.Focused());
    EXPECT_TRUE(closeAllAction().isEnabled());
    // The last row is the closing one, so the row above it, at RowCount - 2, belongs to the last
    // element, index 2.
    EXPECT_EQ(gDisplayData.rows[static_cast<size_t>(grid_.RowCount()) - 2].elementIndex, 2);
    EXPECT_TRUE(ui_.calls().empty());

    // Stopped after the first name: what was opened is shown, the rest is not opened.
    ws().closeAll();
    counts.rows = 0;
    // True for index 0 only: d is opened, then the call for index 1 returns false and a stays
    // closed. The refresh must still come, once.
    ws().openEach(Paths({files[3], files[0]}),
                  [](size_t index, size_t, const platform::NativePath&) { return index == 0; });
    ASSERT_EQ(gElementCount, 1);
    EXPECT_EQ(gElements[0]->name, "d");
    EXPECT_GT(grid_.RowCount(), 2);
    EXPECT_EQ(counts.rows, 1);
    ws().removeObserver(&counts);
}

// A system file within a batch replaces what the batch opened before it, as it would had each
// name been opened on its own; the names after it are added to the system's elements.
TEST_F(WorkspaceTest, ASystemFileInABatchReplacesTheElementsBeforeIt) {
    const std::string a = writeElement(folder_, "a.K4e", "A");
    const std::string b = writeElement(folder_, "b.K4e", "B");
    const std::string c = writeElement(folder_, "c.K4e", "C");
    const std::string s = writeSystem(folder_ + "/s.ksf", {b});
    // Step by step: A is opened, the system replaces it with B, C is added, and old.K4s is refused
    // for its type. That leaves B and C, and adding C is what marks the system as modified.
    ws().openEach(Paths({a, s, c, folder_ + "/old.K4s"}));
    ASSERT_EQ(gElementCount, 2);
    EXPECT_EQ(gElements[0]->name, "B");
    EXPECT_EQ(gElements[1]->name, "C");
    EXPECT_EQ(ws().systemFileName(), s);
    EXPECT_TRUE(ws().systemModified());
    EXPECT_EQ(Messages(), std::vector<std::string>{refusedTypeMessage(folder_ + "/old.K4s")});
    // The rows show both elements.
    EXPECT_EQ(gDisplayData.rows[static_cast<size_t>(grid_.RowCount()) - 2].elementIndex, 1);

    // While another window of the program is active after the first show, the batch is
    // refused once as a whole.
    ui_.clear();
    // This test does not show the window, so the flag is set by hand.
    ws().setFirstShowOver(true);
    otherActive_ = true;
    // other.K4e was never written, yet no message speaks of a missing file: the refusal comes
    // before the names are tried.
    ws().openEach(Paths({a, folder_ + "/other.K4e"}));
    EXPECT_EQ(gElementCount, 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{kOnlyFromMainDisplayMessage});
}

TEST_F(WorkspaceTest, PersonnelCommandFollowsTheCurrentUsersRights) {
    // Registering brings both the command and the service that tells whether the current user is
    // an administrator; the command still needs a current element.
    registerSetup(ws());
    EXPECT_TRUE(ws().services().has(service::kCurrentUserIsAdmin));
    EXPECT_FALSE(ws().commands().isAvailable(command::kEditPersonnel)); // no element
    ws().openFiles(Paths({writeElement(folder_, "a.K4e", "Local")}));
    ASSERT_EQ(gElementCount, 1);
    TElement& element = *gElements[0];
    EXPECT_EQ(ws().commands().find(command::kEditPersonnel)->caption, "Add/Edit &Personnel");
    EXPECT_TRUE(ws().commands().isAvailable(command::kEditPersonnel)); // a local element file

    // With server information attached, the element no longer passes as a local file, and the
    // rights of its current user decide.
    element.svrInfo = std::make_unique<TSvrInfo>();
    element.svrInfo->serverType = kServerTypeKept;
    const TPersonnel* plain = nullptr;
    const TPersonnel* admin = nullptr;
    for (int32_t p = 0; p < element.personnelCount; ++p) {
        // The conditional picks which of the two pointers is assigned, so the loop ends with the
        // last administrator and the last person without that flag. The fixture must contain both.
        const TPersonnel* person = element.personnel.Get(p);
        ((person->flags & kPersonFlagAdministrator) ? admin : plain) = person;
    }
    ASSERT_TRUE(plain && admin);
    element.currentUserIds = {plain->objectId};
    EXPECT_FALSE(ws().commands().isAvailable(command::kEditPersonnel));
    element.currentUserIds = {admin->objectId};
    EXPECT_TRUE(ws().commands().isAvailable(command::kEditPersonnel));
    // Without server information the command was available at the start, and the administrator's
    // id is still set, so it is the extract file type that withholds it now.
    element.svrInfo.reset();
    element.fileType = kFileTypeExtract;
    EXPECT_FALSE(ws().commands().isAvailable(command::kEditPersonnel));
    unregisterSetup(ws());
    EXPECT_FALSE(ws().services().has(service::kCurrentUserIsAdmin));
}

TEST_F(WorkspaceTest, BrowseCommandRunsOnlyWithACurrentElement) {
    registerAssessment(ws());
    EXPECT_FALSE(ws().commands().isAvailable(command::kShowQuestions)); // no element
    ws().openFiles(Paths({writeElement(folder_, "browse.K4e", "Local")}));
    ASSERT_EQ(gElementCount, 1);
    EXPECT_TRUE(ws().commands().isAvailable(command::kShowQuestions));
    unregisterAssessment(ws());
    // The element is still open, so the command is unavailable because it was unregistered and not
    // for want of a current element.
    EXPECT_FALSE(ws().commands().isAvailable(command::kShowQuestions));
}
