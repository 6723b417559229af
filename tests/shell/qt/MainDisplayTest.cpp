/*
 * Tests TMainDisplay with a real Tmain window, a plain grid and scripted message boxes. Each test
 * writes element or system files into a scratch folder, opens them through the display and then
 * checks the global element list, the display rows, the window's state and the messages asked.
 * Much of that state is global, so the fixture resets it both before and after each test.
 */
#include "shell/qt/MainDisplay.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "controls/OptWarning.h"
#include "controls/qt/KBaseForms.h"
#include "filtering/FilterApply.h"
#include "model/ElementFile.h"
#include "model/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "model/Settings.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "shell/DisplayData.h"
#include "shell/ElementSetup.h"
#include "shell/OpenDispatch.h"
#include "shell/SystemFile.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// Truncating lets a test replace a file of the same name, and the stream is closed on return, so
// the file can be opened at once.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An element file of our own making, notes already read so that opening asks nothing.
std::string WriteElement(const std::string& folder, const std::string& file,
                         const std::string& name, bool notesRead = true) {
    TElementShape shape = DemoElementShape();
    shape.name = name;
    shape.classified = false;
    shape.transactions = false;
    auto element = MakeFixtureElement(shape);
    // With the flag left set, opening asks the unread-notes question, which needs a queued answer;
    // only the read-only test wants that.
    if (notesRead) element->flags &= static_cast<uint16_t>(~kElementFlagNotifyNotes);
    PrepareElementForWrite(*element);
    std::string image;
    // ASSERT macros work only in functions returning void, so a failed encoding is reported here
    // and the helper carries on.
    EXPECT_EQ(EncodeElementFile(*element, image).result, 0);
    const std::string path = folder + "/" + file;
    WriteBytes(path, image);
    return path;
}

std::string WriteSystem(const std::string& path, const std::vector<std::string>& entries) {
    std::string image;
    // The encoder is given the bare file name, such as "s.ksf", while the bytes go to the full
    // path.
    EXPECT_TRUE(EncodeSystemFile(std::filesystem::path(path).filename().string(), entries, image));
    WriteBytes(path, image);
    return path;
}

// Set-up resets the global state first, then installs the scripted boxes, and builds the window
// and display last, so they start from defaults and talk to the scripts.
class MainDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsToDefaults();
        ResetModelState();
        ResetDisplayData();
        ResetChildWindowState();
        ResetElementSetupServices();
        ResetOverdueCheckState();
        // The fixtures' dates lie in the past; the overdue check is answered No to All.
        templatePrompt = platform::idNoToAll;
        answerPrompt = platform::idNoToAll;
        ResetFilterApplyState();
        platform::resetRegistryForTests();
        // The previous service is kept so that TearDown can put it back; ui_ dies with the
        // fixture, and the global pointer must not outlast it.
        previousUi_ = platform::setUi(&ui_);
        previousBox_ = setOptionalWarningUi(&box_);
        folder_ = testenv::makeScratchFolder();
        window_ = std::make_unique<Tmain>(std::vector<std::string>{});
        display_ = new TMainDisplay(*window_, &grid_);
        display_->InitDisplayState();
        // The flag is read at each call, so a test can switch otherActive_ after set-up.
        display_->otherWindowActive = [this] { return otherActive_; };
    }
    void TearDown() override {
        // The window goes first, while the scripted boxes, the grid and the global model are still
        // there for its destruction to use.
        window_.reset();
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousBox_);
        ResetModelState();
        ResetDisplayData();
        ResetFilterApplyState();
        ResetElementSetupServices();
        ResetSettingsToDefaults();
        ResetChildWindowState();
    }

    // Holds only the texts sent to ui_, in call order. Optional warnings go to box_ and have to be
    // checked there.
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
    TMainDisplay* display_ = nullptr;
    bool otherActive_ = false;
};

} // namespace

TEST_F(MainDisplayTest, OpeningElementsBuildsTheRowsAndFollowsTheNewElement) {
    const std::string a = WriteElement(folder_, "a.K4e", "R&D Plan");
    const std::string b = WriteElement(folder_, "b.K4e", "Second");
    display_->OpenFiles({a});
    ASSERT_EQ(gElementCount, 1);
    EXPECT_TRUE(ui_.calls().empty());
    EXPECT_EQ(window_->CurrentElementIndex, 0);
    EXPECT_EQ(window_->currentElementLabel()->text(), "R&D Plan");
    // The display doubles the ampersand because Qt takes a single one in a label as a shortcut
    // mark; the window's own label shows the plain name.
    EXPECT_EQ(display_->currentElementLabel(), "R&&D Plan");
    EXPECT_TRUE(window_->button(PanelButton::SaveElement)->isEnabled());
    EXPECT_GT(grid_.RowCount(), 2);
    EXPECT_EQ(grid_.ColCount(), 3);
    EXPECT_EQ(grid_.Row(), 0);
    EXPECT_EQ(grid_.Col(), 0);
    EXPECT_TRUE(grid_.Focused());
    // The last row is the end marker and has the gap height. The row count includes it, hence the
    // minus one.
    EXPECT_EQ(gDisplayData.rows[static_cast<size_t>(grid_.RowCount()) - 1].cells[0].kind, kCellEnd);
    EXPECT_EQ(grid_.RowHeights().back(), kElementGapHeight);
    // One open element is not enough to enable Close All; the second one below enables it.
    EXPECT_FALSE(display_->closeAllAction()->isEnabled());
    EXPECT_TRUE(window_->SystemModified);
    EXPECT_NE(gElements[0]->levelCounts, LevelCounts{});

    const int32_t rowsBefore = grid_.RowCount();
    display_->OpenFiles({b});
    ASSERT_EQ(gElementCount, 2);
    EXPECT_EQ(window_->CurrentElementIndex, 1);
    // The new element's selected row is the old row count, and the former end row now belongs to
    // it too. With 10 rows before, row 10 is selected and row 9 has element index 1.
    EXPECT_EQ(grid_.Row(), rowsBefore);
    EXPECT_EQ(grid_.Col(), 1);
    EXPECT_EQ(gDisplayData.rows[static_cast<size_t>(rowsBefore) - 1].elementIndex, 1);
    EXPECT_TRUE(display_->closeAllAction()->isEnabled());

    // The same file again: one warning, nothing more opened.
    display_->OpenFiles({a});
    EXPECT_EQ(gElementCount, 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{AlreadyOpenMessage(a)});
}

TEST_F(MainDisplayTest, RefusedChoicesOpenNothingAndSayWhy) {
    const std::string a = WriteElement(folder_, "a.K4e", "A");
    const std::string s = WriteSystem(folder_ + "/s.ksf", {a});
    // A system file chosen together with anything else refuses the whole choice, so the good
    // element file is not opened either.
    display_->OpenFiles({s, a});
    EXPECT_EQ(gElementCount, 0);
    // Two unsuitable files in one call give one message, naming the first; notes.txt is not
    // mentioned.
    display_->OpenFiles({folder_ + "/old.K4s", folder_ + "/notes.txt"});
    WriteBytes(folder_ + "/broken.K4e", std::string(300, 'x'));
    // Unlike refused types, files that fail to open are reported one by one: result 4 for the
    // missing file, then 2 for the broken one.
    display_->OpenFiles({folder_ + "/missing.K4e", folder_ + "/broken.K4e"});
    EXPECT_EQ(gElementCount, 0);
    const std::vector<std::string> expected = {kSystemWithOthersMessage,
                                               RefusedTypeMessage(folder_ + "/old.K4s"),
                                               OpenResultMessage(4, folder_ + "/missing.K4e"),
                                               OpenResultMessage(2, folder_ + "/broken.K4e")};
    EXPECT_EQ(Messages(), expected);

    // While another window of the program is active nothing is opened.
    ui_.clear();
    window_->show();
    otherActive_ = true;
    // The same file is valid and would otherwise open, so the message can only come from the
    // active-window check.
    display_->OpenFiles({a});
    EXPECT_EQ(gElementCount, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{kOnlyFromMainDisplayMessage});
}

TEST_F(MainDisplayTest, SystemFileOpensItsElementsFromWhereverTheyAre) {
    const std::string moved = testenv::makeScratchFolder();
    const std::string a = WriteElement(folder_, "alpha.K4e", "Alpha");
    const std::string b = WriteElement(moved, "beta.K4e", "Beta");
    // Beta is listed under a Windows path of another folder, then found beside the system.
    std::filesystem::rename(b, folder_ + "/beta.K4e");
    // Of the four entries, the first opens as listed, the second is found by its file name beside
    // the system, and the missing file and the empty entry are passed over without a message.
    const std::string s =
        WriteSystem(folder_ + "/Plans.ksf", {a, "C:\\Old\\beta.K4e", "Z:\\gone.K4e", ""});
    display_->OpenFiles({s});
    EXPECT_TRUE(ui_.calls().empty());
    ASSERT_EQ(gElementCount, 2);
    EXPECT_EQ(gElements[1]->name, "Beta");
    EXPECT_EQ(window_->SystemFileName, s);
    // Finding an element in another place or skipping a missing one does not count as a change to
    // the system.
    EXPECT_FALSE(window_->SystemModified);
    EXPECT_FALSE(window_->SystemReadOnly);
    EXPECT_EQ(window_->windowTitle().toStdString(), ProgramCaption + " - Plans [ System ]");
    // The element of the row whose index is the entry count (4) is made current.
    EXPECT_EQ(window_->CurrentElementIndex, gDisplayData.rows[4].elementIndex);
    EXPECT_TRUE(display_->closeAllAction()->isEnabled());

    // Close All frees everything and leaves the window empty.
    display_->CloseMNUClick();
    EXPECT_EQ(gElementCount, 0);
    // An index of -1 means that no element is current.
    EXPECT_EQ(window_->CurrentElementIndex, -1);
    EXPECT_EQ(grid_.RowCount(), 0);
    EXPECT_EQ(grid_.ColCount(), 0);
    EXPECT_TRUE(window_->SystemFileName.empty());
    EXPECT_EQ(window_->windowTitle().toStdString(), ProgramCaption);
    EXPECT_TRUE(window_->currentElementLabel()->text().isEmpty());
    EXPECT_FALSE(display_->closeAllAction()->isEnabled());
}

TEST_F(MainDisplayTest, DamagedEmptyAndPartlyUnreadableSystems) {
    const std::string a = WriteElement(folder_, "a.K4e", "A");
    std::string image;
    ASSERT_TRUE(EncodeSystemFile("bad.ksf", {a, a}, image));
    // Cutting the last 10 bytes leaves an image that starts properly but is incomplete, which the
    // reader has to notice.
    image.resize(image.size() - 10);
    WriteBytes(folder_ + "/bad.ksf", image);
    display_->OpenFiles({folder_ + "/bad.ksf"});
    EXPECT_EQ(gElementCount, 0);
    EXPECT_TRUE(window_->SystemFileName.empty());
    ASSERT_EQ(ui_.calls().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(
        ui_.calls()[0].text.rfind("The system file \"" + folder_ + "/bad.ksf\" is damaged", 0), 0u);
    // The refused open must leave the damaged file as it was, at its shortened size.
    EXPECT_EQ(std::filesystem::file_size(folder_ + "/bad.ksf"), image.size());

    ui_.clear();
    // A system without entries gives a message but still becomes the current system, as the title
    // shows.
    display_->OpenFiles({WriteSystem(folder_ + "/empty.ksf", {})});
    EXPECT_EQ(Messages(), std::vector<std::string>{kEmptySystemMessage});
    EXPECT_EQ(window_->windowTitle().toStdString(), ProgramCaption + " - empty [ System ]");

    ui_.clear();
    WriteBytes(folder_ + "/junk.K4e", "not an element");
    display_->OpenFiles({WriteSystem(folder_ + "/mixed.ksf", {a, folder_ + "/junk.K4e"})});
    EXPECT_EQ(gElementCount, 1);
    // An entry that exists but cannot be read marks the system as modified, while the missing
    // entry in the test above did not.
    EXPECT_TRUE(window_->SystemModified);
    EXPECT_EQ(Messages(), std::vector<std::string>{OpenResultMessage(2, folder_ + "/junk.K4e")});
}

TEST_F(MainDisplayTest, ReadOnlyWarningAndUnreadNotes) {
    const std::string a = WriteElement(folder_, "a.K4e", "Locked", false);
    // Another writer holds the file: it opens read-only.
    const int fd = ::open(a.c_str(), O_RDWR | O_CLOEXEC);
    // Zeroed fields matter here: start and length 0 cover the whole file, and this kind of lock
    // requires a process id of 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // An open-file-description lock conflicts with other descriptors even within one process. An
    // ordinary record lock would not hold back the program under test, which runs in this same
    // process.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    // Answers are queued before the call, because the question is asked while OpenFiles is still
    // running.
    ui_.queueAnswer(platform::idNo);
    display_->OpenFiles({a});
    ::close(fd);
    ASSERT_EQ(gElementCount, 1);
    EXPECT_EQ(gElements[0]->openMode, kOpenModeReadOnly);
    ASSERT_EQ(box_.calls().size(), 1u);
    EXPECT_EQ(box_.calls()[0].text, ReadOnlyWarning("Locked"));
    EXPECT_EQ(Messages(), std::vector<std::string>{UnreadNotesQuestion("Locked")});
    EXPECT_FALSE(window_->button(PanelButton::SaveElement)->isEnabled());

    // A Yes shows the notes, which this version cannot do yet: it says so.
    display_->CloseMNUClick();
    ui_.clear();
    gWarningFlags[0] = true;
    ui_.queueAnswer(platform::idYes);
    display_->OpenFiles({a});
    // The calls in box_ were not cleared, so a count of still 1 means the second opening gave no
    // read-only warning.
    EXPECT_EQ(box_.calls().size(), 1u);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{UnreadNotesQuestion("Locked"),
                                        NotAvailableYetText("Viewing and editing element notes")}));
}

TEST_F(MainDisplayTest, NewElementSaysItIsNotAvailableYet) {
    display_->btnNewElementClick();
    EXPECT_EQ(gElementCount, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{NotAvailableYetText(
                              "Creating a new element from a knowledge model")});

    // Once set-up creates elements, the new one is shown and the baselining question follows.
    ui_.clear();
    const std::string a = WriteElement(folder_, "a.K4e", "Fresh");
    // Stands in for set-up by opening a prepared file; it reports success when the open result is
    // 0.
    ElementSetupServices().createNewElement = [a] { return OpenElementFile(a) == 0; };
    ui_.queueAnswer(platform::idNo);
    display_->btnNewElementClick();
    ASSERT_EQ(gElementCount, 1);
    EXPECT_EQ(window_->CurrentElementIndex, 0);
    EXPECT_EQ(grid_.Row(), 0);
    // A created element is selected at column 1, whereas the first element opened from a file
    // leaves the selection at column 0.
    EXPECT_EQ(grid_.Col(), 1);
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].text.rfind("After creating a new element file", 0), 0u);
}

TEST_F(MainDisplayTest, RefreshMovesOffACellThatCanNoLongerBeSelected) {
    display_->OpenFiles({WriteElement(folder_, "a.K4e", "A")});
    ASSERT_EQ(gElementCount, 1);
    ASSERT_TRUE(IsSelectableCell(gDisplayData, 5, 2));
    ASSERT_TRUE(grid_.CanSelectCell(5, 2)); // as a click would
    grid_.Select(5, 2);
    // Collapsing the problems leaves column 2 empty below its header: the refresh moves the
    // selection up to the nearest cell that can be selected.
    gElements[0]->riskTypes[2].expanded = 0;
    display_->RefreshDisplay(false);
    // Row 5 must still exist after the refresh; otherwise the move could come from the grid
    // getting shorter and not from the cell becoming empty.
    ASSERT_GT(grid_.RowCount(), 5);
    // The selection goes up from row 5 to the header in row 1 and stays in column 2.
    EXPECT_EQ(grid_.Row(), 1);
    EXPECT_EQ(grid_.Col(), 2);
    EXPECT_EQ(gDisplayData.rows[1].cells[2].kind, kCellGroupHeader);
}

TEST_F(MainDisplayTest, SetCurrentElementReportsARowWithoutElement) {
    display_->OpenFiles({WriteElement(folder_, "a.K4e", "A")});
    // Rows just outside the range, -1 and the row count itself, are ignored without a message.
    display_->SetCurrentElement(-1, 9);
    display_->SetCurrentElement(gDisplayData.rowCount, 9);
    EXPECT_TRUE(ui_.calls().empty());
    // Only element 0 is open, so index 7 points at nothing. The error names both arguments, and
    // the current element stays as it was.
    gDisplayData.rows[2].elementIndex = 7;
    display_->SetCurrentElement(2, 9);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error in SetCurrentElement(2,9)"});
    EXPECT_EQ(window_->CurrentElementIndex, 0);
}
