// An element file of the previous generation opened through the main window: the converted
// element shows what the same element shows once saved and opened again (its rows, its level
// bar, the Browse list's counts), and the recent-file list names the file it now is once that
// file was written.
#include <QApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "assessment/BrowseList.h"
#include "fixtures/PreviousVersionWriter.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "model/PreviousVersionFile.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "shell/DisplayData.h"
#include "shell/Workspace.h"
#include "shell/qt/GridPanels.h"
#include "shell/qt/MainGrid.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// Two categories holding three templates with questions, one template high, one medium.
fixtures::V3File SampleFile() {
    fixtures::V3File file;
    file.version = 7;
    file.name = "Old plan";
    file.categories = {{"Design", 1, 10, 1}, {"Build", 2, 10, 2}};
    fixtures::V3Template review;
    review.name = "Plan review";
    review.level = 'H';
    review.questions.resize(2);
    review.questions[0].currentForm = "Is the plan reviewed?";
    review.questions[0].answer = 1;
    review.questions[1].currentForm = "Is the plan signed?";
    fixtures::V3Template tools;
    tools.name = "Tools";
    tools.level = 'M';
    tools.questions.resize(1);
    tools.questions[0].currentForm = "Are the tools at hand?";
    fixtures::V3Template staff;
    staff.name = "Staff";
    staff.level = 'L';
    staff.questions.resize(3);
    staff.questions[0].currentForm = "Is the team complete?";
    staff.questions[1].currentForm = "Is the team trained?";
    staff.questions[2].currentForm = "Is the team paid?";
    file.templates = {review, tools, staff};
    return file;
}

// What the main window shows of its one element.
struct Shown {
    std::vector<std::string> rows; // each row's cells: kind, group, category or item
    LevelCounts levels{};
    std::string browseCounter;
    QImage grid;
    QImage summary;
};

Shown WhatTheWindowShows(Tmain& window) {
    QApplication::processEvents();
    Shown shown;
    for (int32_t r = 0; r < gDisplayData.rowCount; ++r) {
        std::string text;
        for (const TDisplayCell& cell : gDisplayData.rows[static_cast<size_t>(r)].cells) {
            text += std::to_string(cell.kind) + ":" + std::to_string(cell.group) + ":" +
                    std::to_string(cell.value) + " ";
        }
        shown.rows.push_back(text);
    }
    shown.levels = gElements[0]->levelCounts;
    BrowseList browse;
    browse.scan(*gElements[0]);
    shown.browseCounter = browse.templateCounterText();
    shown.grid = window.gridArea()->grab().toImage();
    shown.summary = window.globalSummaryPanel()->grab().toImage();
    return shown;
}

} // namespace

TEST(ConvertedElement, ShowsWhatTheSavedAndReopenedElementShowsAndIsRecentUnderItsNewName) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string kef = folder + "/plan.kef";
    const std::string k4e = folder + "/plan.k4e";
    {
        std::ofstream out(kef, std::ios::binary);
        out << fixtures::writePreviousVersionFile(SampleFile());
    }
    installPreviousVersionConverter();
    templatePrompt = platform::idNoToAll;
    answerPrompt = platform::idNoToAll;
    platform::ScriptedUi ui; // Ok to the box that says the file was converted
    platform::UiServices* const previous = platform::setUi(&ui);
    MRU = {};

    Tmain window({});
    installGridPanels(window, *installMainGrid(window));
    window.resize(1000, 700);
    window.show();
    MainWorkspace& workspace = window.workspace();
    workspace.openFiles({platform::NativePath(kef)});
    ASSERT_EQ(gElementCount, 1);
    EXPECT_EQ(gElements[0]->fileName.bytes(), k4e);
    // Not written yet: the converted file is no recent file (nor is the file it came from).
    EXPECT_EQ(std::count(MRU.begin(), MRU.end(), k4e), 0);
    EXPECT_EQ(std::count(MRU.begin(), MRU.end(), kef), 0);
    const Shown converted = WhatTheWindowShows(window);

    ASSERT_EQ(SaveElement(*gElements[0], false), 0);
    workspace.closeAll();
    ASSERT_EQ(gElementCount, 0);
    workspace.openFiles({platform::NativePath(k4e)});
    ASSERT_EQ(gElementCount, 1);
    const Shown reopened = WhatTheWindowShows(window);
    platform::setUi(previous);

    EXPECT_EQ(reopened.browseCounter, "Templates: 3 Questions: 6");
    EXPECT_EQ(converted.browseCounter, reopened.browseCounter);
    EXPECT_EQ(converted.rows, reopened.rows);
    EXPECT_NE(reopened.levels, LevelCounts{});
    EXPECT_EQ(converted.levels, reopened.levels);
    EXPECT_TRUE(converted.grid == reopened.grid) << "the grids differ";
    EXPECT_TRUE(converted.summary == reopened.summary) << "the level bars differ";
    EXPECT_EQ(MRU[4], k4e);
    EXPECT_EQ(std::count(MRU.begin(), MRU.end(), kef), 0);
    workspace.freeAllElements();
}
