#include "shell/qt/MainGrid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "controls/qt/KBaseForms.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ItemCaptions.h"
#include "model/LevelSymbols.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/qt/LevelSymbolsQt.h"
#include "peer/TestPeer.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "shell/DisplayData.h"
#include "shell/Workspace.h"
#include "shell/qt/GridPanels.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"
#include "sync/ServerClient.h"
#include "sync/qt/ServerCommands.h"

using namespace korva;

namespace {

// One element, group 0 in column 0: a category holding a high and a low item.
// Rows: 0 element, 1 group header, 2 category, 3 item (H), 4 item (L), 5 end.
class MainGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto record = std::make_unique<TElement>();
        InitElement(*record);
        record->name = "Pump station";
        record->fileName = platform::NativePath("/data/pump.K4e");
        record->fileType = kFileTypeElement;
        record->openMode = kOpenModeWritable;
        record->expanded = 1;
        element_ = appendOpenElement(record);
        TRiskType& group = element_->riskTypes[0];
        group.expanded = 1;
        auto category = std::make_unique<TCategory>();
        TCategory* added = appendCategory(group, category);
        added->name = "Design";
        added->idnum = 1;
        added->expanded = 1;
        added->displayFlags = kCategoryHasRow | kCategoryLastShownChild;
        added->owner = element_;
        const char levels[] = {'H', 'L'};
        for (int32_t i = 0; i < 2; ++i) {
            std::unique_ptr<TItem> item = std::make_unique<TTemplate>();
            TItem* template_ = appendItem(group, item);
            template_->name = "Risk";
            template_->catIndex = 1;
            template_->idnum = i + 1;
            template_->level = levels[i];
            template_->position = static_cast<uint16_t>(i);
            template_->owner = element_;
            SetBit(group.filterBits[fmPrimary], i);
            SetBit(group.filterBits[fmHighlight], i);
        }
        display_.rows.resize(6);
        auto set = [&](int32_t row, int32_t column, uint8_t kind, int32_t value) {
            TDisplayRow& at = display_.rows[static_cast<size_t>(row)];
            at.elementIndex = 0;
            at.startsElement = row == 0;
            at.cells[static_cast<size_t>(column)] = TDisplayCell{kind, 0, 0, value};
        };
        set(0, 0, kCellElement, 0);
        set(0, 1, kCellElementDetails, 0);
        set(0, 2, kCellElement, 0);
        set(1, 0, kCellGroupHeader, 0);
        set(2, 0, kCellCategory, 1);
        set(3, 0, kCellTemplate, 1);
        set(4, 0, kCellTemplate, 2);
        for (int32_t c = 0; c < 3; ++c) set(5, c, kCellEnd, -1);
        display_.rowCount = 6;
        element_->rowCount = 5;

        grid_ = std::make_unique<TMainGrid>(display_, nullptr);
        grid_->setAttribute(Qt::WA_DontShowOnScreen);
        grid_->resize(1100, 300);
        grid_->show();
        grid_->setColCount(3);
        grid_->SetRowCount(6);
        grid_->SetRowHeights(displayRowHeights(display_, grid_->DefaultRowHeight()));
        // The workspace works on the program's rows: the same as the grid's here.
        gDisplayData = display_;
        workspace_.setCurrentElementIndex(0);
        workspace_.addObserver(&observed_);
        grid_->setWorkspace(&workspace_);
    }
    void TearDown() override {
        workspace_.removeObserver(&observed_);
        grid_.reset();
        releaseSymbolImages();
    }

    QImage Render() {
        QImage image(grid_->viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        grid_->viewport()->render(&image);
        return image;
    }
    int32_t RowTop(int32_t row) const {
        int32_t y = 0;
        for (int32_t r = 0; r < row; ++r) y += grid_->rowHeight(r);
        return y;
    }

    // What the grid asks of the workspace: a refresh after a toggle, the current element after
    // a choice of cell.
    struct Observed : WorkspaceObserver {
        int32_t refreshes = 0, recomputes = 0, currentChanges = 0;
        void rowsChanged() override { ++refreshes; }
        void warningsChanged() override { ++recomputes; }
        void currentElementChanged() override { ++currentChanges; }
    };

    TElement* element_ = nullptr;
    TDisplayData display_;
    MainWorkspace workspace_;
    Observed observed_;
    std::unique_ptr<TMainGrid> grid_;
};

} // namespace

TEST_F(MainGridTest, PaintsRowsFromTheRowModel) {
    const int32_t h = grid_->DefaultRowHeight();
    const int32_t width = grid_->columnWidth(0);
    const QImage image = Render();
    // The element row in the element colour $FFB088 across all three columns (inside the
    // selection frame of the current cell, 0, 0).
    EXPECT_EQ(image.pixelColor(200, h - 3), QColor(0x88, 0xB0, 0xFF));
    EXPECT_EQ(image.pixelColor(width + 5, h - 1), QColor(0x88, 0xB0, 0xFF));
    // The high item: red background, the black diamond in the middle of its symbol.
    const int32_t item = RowTop(3);
    EXPECT_EQ(image.pixelColor(width - 60, item + h - 2), QColor(0xFF, 0x00, 0x00));
    const int32_t symbol = h - 4;
    EXPECT_EQ(image.pixelColor(71 + symbol / 2, item + 2 + symbol / 2), QColor(Qt::black));
    // The low item below it: green $0033C033.
    EXPECT_EQ(image.pixelColor(width - 60, RowTop(4) + h - 2), QColor(0x33, 0xC0, 0x33));
    // The category line in catColor, the column separator in black.
    EXPECT_EQ(image.pixelColor(width - 60, RowTop(2) + h - 2), QColor(0xA0, 0xB8, 0xD0));
    EXPECT_EQ(image.pixelColor(width - 1, RowTop(2) + 5), QColor(Qt::black));
    // The end row: grey.
    EXPECT_EQ(image.pixelColor(100, RowTop(5) + 1), QColor(0x80, 0x80, 0x80));
    // Below the rows: the grid colour.
    EXPECT_EQ(image.pixelColor(100, RowTop(6) + 10),
              grid_->palette().color(QPalette::Active, QPalette::Base));
}

// An element kept on the server is greyed exactly while the client has no connection: the
// client's login, a broken exchange and the logout reach the grid through the workspace.
// The colour key's label is in its place before the key first paints: moving it while painting
// painted the key, and flushed the window, a second time.
TEST_F(MainGridTest, TheColourKeyPaintsOnceWhenItFirstShows) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* key = new TColourKey(*grid_, &window);
    layout->addWidget(key);
    layout->addStretch();
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } count;
    key->installEventFilter(&count);
    window.resize(700, 120);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(count.paints, 1);
    auto* label = key->findChild<QLabel*>(QStringLiteral("lblKey"));
    ASSERT_NE(label, nullptr);
    const QPoint placed = label->pos();
    key->repaint();
    EXPECT_EQ(label->pos(), placed);
    EXPECT_EQ(count.paints, 2);
}

TEST_F(MainGridTest, ServerElementIsGreyedOnlyWhileTheClientIsOffline) {
    struct NoDialogs : ClientUi {
        bool showLoginDialog(TClientFunctions&) override { return false; }
        void showConnectionOptions(TClientFunctions&) override {}
        bool resolveConflict(TElement&, uint32_t, std::string&, const std::string&, TValue&,
                             TValue&) override {
            return true;
        }
        int32_t chooseFromList(const std::string&, const std::vector<std::string>&) override {
            return -1;
        }
    } dialogs;
    peer::PeerServer server;
    server.passwords = {{"user1", "secret"}};
    TClientFunctions client([&server] { return std::make_unique<peer::PeerTransport>(server); },
                            dialogs);
    client.options.server = "localhost";
    client.options.port = 2066;
    element_->svrInfo = std::make_unique<TSvrInfo>();
    element_->svrInfo->serverType = kServerTypeKept;
    workspace_.setGrid(grid_.get());
    reportServerConnection(workspace_, client);

    const int32_t h = grid_->DefaultRowHeight();
    const auto elementColour = [&] { return Render().pixelColor(200, h - 3); };
    const QColor greyed(0x88, 0x88, 0x88);
    const QColor online(0x88, 0xB0, 0xFF);
    EXPECT_EQ(elementColour(), greyed);
    ASSERT_TRUE(client.Login("user1", "secret", "LAB"));
    EXPECT_EQ(elementColour(), online);
    server.faults.dropOnNextRequest = true; // the next exchange finds the connection gone
    EXPECT_FALSE(client.RequestFileList());
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(elementColour(), greyed);
    ASSERT_TRUE(client.Login("user1", "secret", "LAB"));
    EXPECT_EQ(elementColour(), online);
    client.Logout();
    EXPECT_EQ(elementColour(), greyed);
    workspace_.setGrid(nullptr);
}

TEST_F(MainGridTest, ItemOutsideTheHighlightFilterIsDimmed) {
    ClearBit(element_->riskTypes[0].filterBits[fmHighlight], 0);
    const int32_t h = grid_->DefaultRowHeight();
    const QImage image = Render();
    const int32_t item = RowTop(3);
    EXPECT_EQ(image.pixelColor(grid_->columnWidth(0) - 60, item + h - 2), QColor(0xBF, 0x40, 0x40));
    const int32_t symbol = h - 4;
    EXPECT_EQ(image.pixelColor(71 + symbol / 2, item + 2 + symbol / 2), QColor(0x40, 0x40, 0x40));
}

TEST_F(MainGridTest, SelectedCellGetsTheSelectionFrameAndTagSuppressesDrawing) {
    grid_->Select(3, 0);
    QImage image = Render();
    EXPECT_EQ(image.pixelColor(0, RowTop(3) + 5), QColor(0x00, 0x00, 0xFF)); // blue frame
    EXPECT_EQ(image.pixelColor(1, RowTop(3) + 5), QColor(0x00, 0x00, 0xFF));

    grid_->SetTag(1);
    image = Render();
    const QColor base = grid_->palette().color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(image.pixelColor(200, grid_->DefaultRowHeight() - 1), base);
    grid_->SetTag(0);
}

TEST_F(MainGridTest, NarrowCellRecordsTheShortenedText) {
    element_->name = std::string(200, 'W');
    Render();
    EXPECT_EQ(display_.rows[0].cells[0].drawFlags & kCellTextShortened, kCellTextShortened);
    element_->name = "Pump";
    Render();
    EXPECT_EQ(display_.rows[0].cells[0].drawFlags & kCellTextShortened, 0);
}

TEST_F(MainGridTest, CellGeometrySelectionRuleAndUpArrow) {
    int32_t column = -1, row = -1;
    ASSERT_TRUE(grid_->cellAt(QPoint(grid_->columnWidth(0) + 3, RowTop(2) + 1), column, row));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
    EXPECT_FALSE(grid_->cellAt(QPoint(5, RowTop(6) + 20), column, row));

    EXPECT_TRUE(grid_->canSelectCell(3, 0));
    EXPECT_EQ(grid_->keyboardRow(), 3);
    EXPECT_FALSE(grid_->canSelectCell(5, 0)); // end row
    EXPECT_FALSE(grid_->canSelectCell(2, 1)); // empty
    grid_->Select(3, 0);
    grid_->pressUpArrow();
    EXPECT_EQ(grid_->Row(), 2);
}

TEST_F(MainGridTest, DoubleClickTogglesTheCategoryAndRefreshes) {
    const int32_t& refreshes = observed_.refreshes;
    // On the category's text: it collapses.
    grid_->setLastGridPos(QPoint(120, RowTop(2) + 4));
    grid_->MainDrawGridDblClick(true);
    EXPECT_EQ(element_->riskTypes[0].categories[0]->expanded, 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(observed_.recomputes, 0); // a refresh without recomputing
    // On the end row: nothing.
    grid_->setLastGridPos(QPoint(120, RowTop(5) + 1));
    grid_->MainDrawGridDblClick(true);
    EXPECT_EQ(refreshes, 1);
    // Without a current element nothing happens at all.
    workspace_.setCurrentElementIndex(-1);
    grid_->setLastGridPos(QPoint(120, RowTop(2) + 4));
    grid_->MainDrawGridDblClick(true);
    EXPECT_EQ(element_->riskTypes[0].categories[0]->expanded, 0);
}

TEST_F(MainGridTest, ClickOnACategoryBoxTogglesItAndMakesTheRowCurrent) {
    const int32_t& refreshes = observed_.refreshes;
    workspace_.setCurrentElementIndex(-1);
    observed_.currentChanges = 0;
    auto click = [&](QPoint point) {
        QMouseEvent press(QEvent::MouseButtonPress, point, grid_->viewport()->mapToGlobal(point),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid_->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point,
                            grid_->viewport()->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(grid_->viewport(), &release);
    };
    // The box of the top-level category lies from 34 to 43.
    click(QPoint(38, RowTop(2) + 8));
    EXPECT_EQ(element_->riskTypes[0].categories[0]->expanded, 0);
    EXPECT_EQ(refreshes, 1);
    // The press made the row's element current.
    EXPECT_EQ(workspace_.currentElementIndex(), 0);
    EXPECT_GE(observed_.currentChanges, 1);
    EXPECT_EQ(grid_->Row(), 2);
    // On the text: selected, not toggled.
    click(QPoint(150, RowTop(2) + 8));
    EXPECT_EQ(element_->riskTypes[0].categories[0]->expanded, 0);
    EXPECT_EQ(refreshes, 1);
    // The end row cannot be selected.
    click(QPoint(150, RowTop(5) + 1));
    EXPECT_EQ(grid_->Row(), 2);
}

TEST_F(MainGridTest, SelectingALowRowScrollsItIntoView) {
    display_.rows.resize(200);
    for (int32_t r = 5; r < 199; ++r) {
        display_.rows[static_cast<size_t>(r)] = display_.rows[4];
    }
    for (int32_t c = 0; c < 3; ++c) {
        display_.rows[199].cells[static_cast<size_t>(c)] = TDisplayCell{kCellEnd, 0, 0, -1};
    }
    display_.rowCount = 200;
    element_->rowCount = 199;
    grid_->SetRowCount(200);
    grid_->SetRowHeights(displayRowHeights(display_, grid_->DefaultRowHeight()));
    grid_->Select(198, 0);
    EXPECT_GT(grid_->topRow(), 0);
    EXPECT_EQ(grid_->verticalScrollBar()->value(), grid_->topRow());
    EXPECT_FALSE(grid_->cellRect(0, 198).isEmpty());
    EXPECT_LE(grid_->cellRect(0, 198).bottom(), grid_->viewport()->height());
    grid_->Select(1, 0);
    EXPECT_EQ(grid_->topRow(), 1);
}

// A jump far down scrolls only as far as needed (the row ends at the bottom of the view), and
// a display of many rows is scrolled without adding up the rows between the top and the
// target again for every step.
TEST_F(MainGridTest, SelectingAFarRowOfALongDisplayScrollsJustEnough) {
    constexpr int32_t kRows = 60000;
    display_.rows.resize(kRows);
    for (int32_t r = 5; r < kRows - 1; ++r) {
        display_.rows[static_cast<size_t>(r)] = display_.rows[4];
    }
    for (int32_t c = 0; c < 3; ++c) {
        display_.rows[kRows - 1].cells[static_cast<size_t>(c)] = TDisplayCell{kCellEnd, 0, 0, -1};
    }
    display_.rowCount = kRows;
    grid_->SetRowCount(kRows);
    grid_->SetRowHeights(displayRowHeights(display_, grid_->DefaultRowHeight()));
    const int32_t target = kRows - 2;
    grid_->Select(target, 0);
    const int32_t top = grid_->topRow();
    ASSERT_GT(top, 0);
    const QRect shown = grid_->cellRect(0, target);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.bottom(), grid_->viewport()->height());
    // One row higher and the target would no longer fit.
    EXPECT_GT(shown.bottom() + 1 + grid_->DefaultRowHeight(), grid_->viewport()->height());
}

// A damaged font setting with a size no font list offers gives the usual 8 points.
TEST_F(MainGridTest, AFontSizeOutsideTheOfferedRangeGivesTheUsualSize) {
    mainDisplayFont = "Arial;Bold;8";
    grid_->setupGridFont(true);
    const int32_t usual = grid_->DefaultRowHeight();
    for (const char* setting : {"Arial;Bold;2147483647", "Arial;Bold;-5", "Arial;Bold;0"}) {
        SCOPED_TRACE(setting);
        mainDisplayFont = setting;
        grid_->setupGridFont(true);
        EXPECT_EQ(grid_->gridFont().size, 8);
        EXPECT_EQ(grid_->DefaultRowHeight(), usual);
        EXPECT_EQ(symbolImage(0).height(), usual - 4);
    }
}

TEST_F(MainGridTest, FontSetsTheRowHeightAndTheSymbols) {
    mainDisplayFont = "Arial;Bold;16";
    grid_->setupGridFont(true);
    const int32_t height = grid_->DefaultRowHeight();
    EXPECT_EQ(symbolImage(0).height(), height - 4);
    EXPECT_EQ(grid_->gridFont().size, 16);
    // The row heights follow the new default.
    EXPECT_EQ(grid_->rowHeight(3), height);
}

// The label and the list above the grid show the impact type whoever changed it: the list
// itself, the label's click, or a setting changed elsewhere (Display Options) and a refresh.
TEST_F(MainGridTest, TheImpactPanelFollowsTheActiveImpactType) {
    activeImpactFactor = 1;
    TImpactPanel panel(workspace_, *grid_);
    EXPECT_EQ(panel.riskTypeLabel()->text(), QStringLiteral("Performance Impact"));
    activeImpactFactor = 5; // as Display Options stores "Highest"
    workspace_.refresh(false);
    EXPECT_EQ(panel.riskTypeLabel()->text(), QStringLiteral("Highest Impact"));
    EXPECT_EQ(panel.riskTypeList()->currentIndex(), 4);
    panel.riskTypeList()->setCurrentIndex(2);
    EXPECT_EQ(activeImpactFactor, 3);
    EXPECT_EQ(panel.riskTypeLabel()->text(), QStringLiteral("Cost Impact"));
    panel.lblRiskTypeClick();
    EXPECT_EQ(activeImpactFactor, 4);
    EXPECT_EQ(panel.riskTypeList()->currentIndex(), 3);
    EXPECT_EQ(panel.riskTypeLabel()->text(), panel.riskTypeList()->currentText());
    activeImpactFactor = 1;
}

TEST(MainGridOps, LevelBarPaintedOutsideTheGrid) {
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    TGridOps ops;
    addLevelBar(ops, 4, 4, 112, 16, 0, LevelCounts{0, 0, 0, 1, 0, 1});
    QPainter painter(&image);
    paintGridOps(painter, ops);
    painter.end();
    EXPECT_EQ(image.pixelColor(20, 10), QColor(0x33, 0xC0, 0x33));  // L first
    EXPECT_EQ(image.pixelColor(100, 10), QColor(0xFF, 0x00, 0x00)); // then H
    EXPECT_EQ(image.pixelColor(4, 10), QColor(Qt::black));          // the frame
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::white));
}

TEST(MainGridInstall, TheWorkspaceGetsTheGridAsItsGridControl) {
    {
        Tmain window({});
        TMainGrid* grid = installMainGrid(window);
        EXPECT_EQ(window.gridArea(), grid);
        EXPECT_EQ(&window.workspace().grid(), static_cast<TGridControl*>(grid));
        EXPECT_TRUE(window.workspace().services().has(service::kSetUpGridFont));
    }
}

// File names are the system's bytes (UTF-8 here), not element text: an element opened from a
// folder and file with accented letters shows them in its element line as they are.
TEST(MainGridElementLine, AFileNameWithAccentedLettersShowsAsItIs) {
    resetModelState();
    resetSettingsToDefaults();
    const std::string folder = testenv::makeScratchFolder() + "/Pl\xC3\xA4ne";
    ASSERT_TRUE(platform::fileSystem().createDirectory(platform::NativePath(folder)));
    const std::string path = folder + "/\xC3\x9C"
                                      "bersicht \xC3\xA9.K4e";
    TElementShape shape = demoElementShape();
    shape.classified = false;
    auto fixture = makeFixtureElement(shape);
    prepareElementForWrite(*fixture);
    std::string image;
    ASSERT_EQ(encodeElementFile(*fixture, image).result, 0);
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(path), image));
    ASSERT_EQ(OpenElementFile(platform::NativePath(path)), kLoadOk) << lastElementFileError();
    gElements[0]->rowCount = 1;

    class Measure : public TGridTextMeasure {
    public:
        int32_t TextWidth(const TFontDesc&, std::string_view text) const override {
            return static_cast<int32_t>(text.size()) * 6;
        }
        int32_t TextHeight(const TFontDesc& font) const override { return font.size + 5; }
    } measure;
    TDisplayData display;
    display.rows.resize(1);
    display.rows[0].elementIndex = 0;
    display.rows[0].startsElement = true;
    for (int32_t c = 0; c < 3; ++c)
        display.rows[0].cells[static_cast<size_t>(c)] = {kCellElement, 0, 0, 0};
    display.rowCount = 1;
    TGridPaintContext context;
    context.display = &display;
    context.measure = &measure;
    context.font.name = "Arial";
    context.font.size = 8;
    const auto shown = [&](int32_t column, int32_t columns) {
        context.columnCount = columns;
        for (const TGridOp& op : paintMainGridCell(context, column, 0, 2000, 18, false).ops)
            if (op.kind == GridOpKind::Text && op.fileNameText) return gridOpText(op);
        return QString();
    };
    const QString name = QString::fromUtf8("\xC3\x9C"
                                           "bersicht \xC3\xA9.K4e");
    EXPECT_TRUE(shown(2, 3).endsWith(QString::fromUtf8("/Pl\xC3\xA4ne/") + name))
        << shown(2, 3).toStdString();
    EXPECT_EQ(shown(0, 2), name);
    resetModelState();
}
