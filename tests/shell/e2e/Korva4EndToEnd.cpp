// Korva4 from its entry sequence to the first show, under a real (virtual) X display: the
// program is started on a system file listing two elements and on a third element named after
// it, as a user would start it from a file manager. Once the window shows, the open elements,
// the grid's rows, the items' levels and the current element are checked, the window is saved
// as a screenshot (the path given as the only argument) and the program ends with the number
// of failed checks as its exit code.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/qt/ApplicationExceptions.h"
#include "model/DemoProgramme.h"
#include "model/ElementFile.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "shell/DisplayData.h"
#include "shell/GridControl.h"
#include "shell/SingleInstance.h"
#include "shell/SystemFile.h"
#include "shell/qt/Korva4Program.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

int gFailures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++gFailures;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An element of the demonstration programme under another name, written as a plain element.
std::string writeElement(const std::string& path, const std::string& name, bool dropRisks) {
    auto element = makeDemoProgrammeElement(TodayJulian());
    element->name = name;
    element->demo.clear();
    if (dropRisks) {
        // A smaller element: no problems at all.
        TRiskType& problems = element->riskTypes[2];
        for (int32_t c = 0; c < problems.categoryCount; ++c) {
            problems.categories[c]->itemCount = 0;
            problems.categories[c]->firstItem = 0;
        }
        problems.items.Clear();
        problems.itemCount = 0;
        RebuildObjectRefs(*element);
    }
    prepareElementForWrite(*element);
    std::string image;
    if (encodeElementFile(*element, image).result != 0) std::abort();
    WriteBytes(path, image);
    return path;
}

int32_t itemCells(int32_t elementIndex) {
    int32_t count = 0;
    for (int32_t row = 0; row < gDisplayData.rowCount; ++row) {
        const TDisplayRow& at = gDisplayData.rows[static_cast<size_t>(row)];
        if (at.elementIndex != elementIndex) continue;
        for (const TDisplayCell& cell : at.cells) {
            if (cell.kind >= kCellTemplate && cell.kind <= kCellProblem) ++count;
        }
    }
    return count;
}

void checkWindow(Tmain& window, const std::vector<std::string>& names,
                 const std::string& systemPath, const std::string& screenshot) {
    Check(gElementCount == 3, "three elements are open (" + std::to_string(gElementCount) + ")");
    for (int32_t i = 0; i < gElementCount && i < 3; ++i) {
        Check(gElements[static_cast<size_t>(i)]->name == names[static_cast<size_t>(i)],
              "element " + std::to_string(i) + " is " + names[static_cast<size_t>(i)]);
    }
    Check(window.workspace().systemFileName() == systemPath, "the system file is open");
    Check(window.workspace().systemModified(),
          "the system counts as changed: an element joined it");
    Check(window.windowTitle().endsWith(QStringLiteral(" - Programme [ System ]")),
          "caption: " + window.windowTitle().toStdString());

    // Rows: every element starts a row, every item that passes the filters has one cell, the
    // end row closes the display.
    for (int32_t i = 0; i < gElementCount; ++i) {
        const TElement& element = *gElements[static_cast<size_t>(i)];
        const int32_t first = elementFirstRow(gDisplayData, i);
        Check(first >= 0 &&
                  gDisplayData.rows[static_cast<size_t>(first)].cells[0].kind == kCellElement,
              "element " + std::to_string(i) + " starts at row " + std::to_string(first));
        const int32_t items = element.riskTypes[0].itemCount + element.riskTypes[1].itemCount +
                              element.riskTypes[2].itemCount;
        Check(itemCells(i) == items, "element " + std::to_string(i) + " shows its " +
                                         std::to_string(items) + " items (" +
                                         std::to_string(itemCells(i)) + ")");
    }
    const int32_t rows = gDisplayData.rowCount;
    Check(rows > 0 && gDisplayData.rows[static_cast<size_t>(rows) - 1].cells[0].kind == kCellEnd,
          "the last of " + std::to_string(rows) + " rows is the end row");
    if (auto* grid = dynamic_cast<TGridControl*>(window.gridArea())) {
        Check(grid->RowCount() == rows, "the grid has the rows of the model");
        Check(grid->ColCount() == 3, "the grid has three columns");
        Check(grid->Row() == 0 && grid->Col() == 0, "the first cell is selected");
    } else {
        std::printf("note the window has no grid widget yet\n");
    }

    // Levels: each item's level is the one its ratings give today, and the counts add up.
    for (int32_t i = 0; i < gElementCount; ++i) {
        TElement& element = *gElements[static_cast<size_t>(i)];
        LevelCounts counted{};
        bool same = true;
        for (int32_t g = 0; g < kGroupCount; ++g) {
            TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
            for (int32_t k = 0; k < group.itemCount; ++k) {
                TItem& item = *group.items[k];
                char expected = item.level;
                if (TTemplate* templ = asTemplate(&item)) {
                    expected = ComputeTemplateLevel(element, *templ, true, kImpactActive);
                } else {
                    expected = ComputeRiskLevel(element, item, kImpactActive);
                }
                same = same && expected == item.level;
                const char* order = "TNXHML";
                for (int32_t slot = 0; slot < 6; ++slot) {
                    if (order[slot] == item.level) ++counted[static_cast<size_t>(slot)];
                }
            }
        }
        Check(same, "element " + std::to_string(i) + " holds the levels of its ratings");
        Check(counted == element.levelCounts,
              "element " + std::to_string(i) +
                  " level counts T N X H M L: " + std::to_string(element.levelCounts[0]) + " " +
                  std::to_string(element.levelCounts[1]) + " " +
                  std::to_string(element.levelCounts[2]) + " " +
                  std::to_string(element.levelCounts[3]) + " " +
                  std::to_string(element.levelCounts[4]) + " " +
                  std::to_string(element.levelCounts[5]));
    }

    // The first show makes the element of row 0 current.
    Check(window.workspace().currentElementIndex() == 0,
          "current element " + std::to_string(window.workspace().currentElementIndex()));
    Check(window.currentElementLabel()->text().toStdString() == names[0],
          "label: " + window.currentElementLabel()->text().toStdString());

    const QPixmap shot = window.grab();
    Check(!shot.isNull() && shot.save(QString::fromStdString(screenshot)),
          "screenshot saved to " + screenshot);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korva4_e2e SCREENSHOT.png\n");
        return 2;
    }
    const std::string screenshot = std::filesystem::absolute(argv[1]).string();
    testenv::setUpPrivateFolders();
    unsetenv("XDG_RUNTIME_DIR");
    setSingleInstanceFolderForTests(testenv::makeScratchFolder());

    const std::string folder = testenv::makeScratchFolder();
    const std::string elsewhere = testenv::makeScratchFolder();
    const std::vector<std::string> names = {"Harbour Bridge Renewal", "Ring Road Upgrade",
                                            "Depot Expansion"};
    const std::string a = writeElement(folder + "/Harbour.K4e", names[0], false);
    // Listed in the system under a Windows path; found beside the system file.
    writeElement(folder + "/RingRoad.K4e", names[1], true);
    const std::string c = writeElement(elsewhere + "/Depot.K4e", names[2], false);
    const std::string system = folder + "/Programme.ksf";
    std::string image;
    if (!encodeSystemFile("Programme.ksf", {a, "P:\\Plans\\RingRoad.K4e"}, image)) return 2;
    WriteBytes(system, image);

    std::vector<std::string> arguments = {argv[0], system, c};
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int count = static_cast<int>(arguments.size());
    KorvaApplication app(count, pointers.data());

    // A question box nobody answers would hold the program: give up after a minute.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        std::fprintf(stderr, "FAIL gave up waiting; open window: %s\n",
                     modal ? modal->windowTitle().toStdString().c_str() : "none");
        std::_Exit(3);
    });
    watchdog.start(60000);

    Korva4StartOptions options;
    options.mainWindowReady = [&](Tmain& window) {
        // No tips window over the checks.
        Showtips = false;
        QTimer::singleShot(1500, &window, [&window, &names, system, screenshot] {
            checkWindow(window, names, system, screenshot);
            QApplication::exit(gFailures);
        });
    };
    const int code = runKorva4(app, options);
    std::printf("%s: %d failed checks\n", code == 0 ? "passed" : "failed", gFailures);
    testenv::removePrivateFolders();
    return code;
}
