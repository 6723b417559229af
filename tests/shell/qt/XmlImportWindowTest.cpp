// Import from XML in the running program, with another element open: the user picks the file in
// the Open dialog, reads the results, cancels Save As and confirms the warning, as at the
// keyboard; afterwards the imported element is the current one everywhere.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controls/qt/ProgressDialogs.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/XmlWriter.h"
#include "registry/CommandRegistry.h"
#include "shell/DisplayData.h"
#include "shell/GridControl.h"
#include "shell/SingleInstance.h"
#include "shell/Workspace.h"
#include "shell/XmlCommands.h"
#include "shell/qt/Korva4Program.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/RestoreForm.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

QApplication& App() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

std::string ElementFile(const std::string& folder, const std::string& name) {
    TElementShape shape = demoElementShape();
    shape.name = name;
    shape.classified = false;
    shape.transactions = false;
    const std::string path = folder + "/" + name + ".K4e";
    std::ofstream(path, std::ios::binary) << fixtureElementImage(shape);
    return path;
}

// What the user does in each window the import opens, as it comes up.
struct ImportUser {
    std::string xmlFile;
    bool timerRanInOpenDialog = true;
    std::vector<std::string> boxes;
    std::vector<std::string> windows;
    QTimer* mainTimer = nullptr;
    QPointer<QFileDialog> picked;

    void act(QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.push_back(box->text().toStdString());
            picked = nullptr; // a dialog that said something is tried again
            // No to the questions (the overdue items, saving a system at the end), OK otherwise.
            if (QAbstractButton* no = box->button(QMessageBox::No)) {
                no->click();
            } else {
                box->accept();
            }
        } else if (auto* open = qobject_cast<QFileDialog*>(modal);
                   open && open->objectName() == QLatin1String("openDlg")) {
            if (open == picked) return; // already on its way
            picked = open;
            windows.push_back("open " + open->findChild<QLineEdit*>()->text().toStdString());
            timerRanInOpenDialog = mainTimer->isActive();
            // Not from inside the watcher: a box the dialog raises must find it watching.
            QTimer::singleShot(0, open, [open, file = QString::fromStdString(xmlFile)] {
                // Typed into the name box, as a user does.
                open->findChild<QLineEdit*>()->setText(file);
                QMetaObject::invokeMethod(open, "accept");
            });
        } else if (auto* results = qobject_cast<TfrmRestore*>(modal)) {
            windows.push_back("results");
            results->accept();
        } else if (qobject_cast<StepProgressWindow*>(modal) != nullptr) {
            // The import's progress: it goes by itself.
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            windows.push_back("other " + dialog->objectName().toStdString());
            dialog->reject(); // Save As cancelled
        }
    }
};

} // namespace

TEST(XmlImportWindow, TheImportedElementBecomesCurrentInTheGridTheStatusAndTheCommands) {
    const std::string folder = testenv::makeScratchFolder();
    setSingleInstanceFolderForTests(folder + "/instances");
    const std::string first = ElementFile(folder, "Harbour Works");
    // The file to import: another element exported as XML.
    {
        std::unique_ptr<TElement> other;
        ASSERT_EQ(LoadElement(other, platform::NativePath(ElementFile(folder, "Quay Wall"))), 0);
        ASSERT_TRUE(ExportElementToXml(*other, platform::NativePath(folder + "/quay.xml")));
        CloseElement(other);
    }
    ImportUser user;
    user.xmlFile = folder + "/quay.xml";
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&user] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            user.act(modal);
    });

    int32_t gridElement = -1, current = -1;
    bool closeAll = false, saveAsSystem = false, systemModified = false;
    std::string status;
    Korva4StartOptions options;
    options.arguments = std::vector<std::string>{first};
    options.mainWindowReady = [&](Tmain& window) {
        Showtips = false;
        user.mainTimer = window.mainTimer();
        window.afterFirstPaint([&, w = &window] {
            QTimer::singleShot(300, w, [&, w] {
                MainWorkspace& workspace = w->workspace();
                ASSERT_EQ(gElementCount, 1);
                workspace.commands().trigger(command::kImportXml);
                QApplication::processEvents();
                gridElement =
                    gDisplayData.rows.at(static_cast<size_t>(workspace.grid().Row())).elementIndex;
                current = workspace.currentElementIndex();
                status = w->currentElementLabel()->text().toStdString();
                closeAll = workspace.commands().isAvailable(command::kCloseAll);
                saveAsSystem = workspace.commands().isAvailable(command::kSaveAsSystem);
                systemModified = workspace.systemModified();
                // The program ends without asking about the element only held in memory.
                for (int32_t i = 0; i < gElementCount; ++i) gElements[i]->modified = 0;
                workspace.setSystemModified(false);
                w->close();
            });
        });
    };
    watcher.start(30);
    EXPECT_EQ(runKorva4(App(), options), 0);
    watcher.stop();
    setSingleInstanceFolderForTests("");

    ASSERT_GE(user.windows.size(), 2u);
    EXPECT_EQ(user.windows[0], "open *.xml");
    EXPECT_EQ(user.windows[1], "results");
    EXPECT_FALSE(user.timerRanInOpenDialog);
    EXPECT_NE(std::find_if(user.boxes.begin(), user.boxes.end(),
                           [](const std::string& text) {
                               return text.find("The new Element only exists") == 0;
                           }),
              user.boxes.end());
    EXPECT_EQ(current, 1);
    EXPECT_EQ(gridElement, 1);
    EXPECT_NE(status.find("Quay Wall"), std::string::npos) << status;
    EXPECT_TRUE(closeAll);
    EXPECT_TRUE(saveAsSystem);
    EXPECT_TRUE(systemModified);
    resetModelState();
}
