// The data entry path under a real (virtual) X display: Korva4 opens the demonstration
// element, Tools > Automated Data Entry... runs on the example document written for it, the
// window shows the log with the document's one mismatch, Close refreshes the grid with the
// first process risk's new level, and the answers survive saving and opening the file again.
// The window's picture is left in the folder given as the only argument; the program ends with
// the number of failed checks as its exit code.
#include <QAction>
#include <QApplication>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/qt/ApplicationExceptions.h"
#include "model/DemoProgramme.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "registry/CommandRegistry.h"
#include "setup/qt/RtfDataEntryForm.h"
#include "shell/SingleInstance.h"
#include "shell/Workspace.h"
#include "shell/qt/Korva4Program.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// Counts the failed checks of the whole run. It reaches the exit code through QApplication::exit
// at the end of the window steps, so 0 means that everything passed.
int gFailures = 0;
std::string gFolder;
std::string gElementPath;

// Prints one line for each check and carries on after a failure, so one run can report several.
// Since it does not stop the caller, code that goes on to use a checked pointer has to test that
// pointer itself.
void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++gFailures;
}

// The first process risk (category 2, process risk 1) and its questions.
TTemplate* FirstRisk(TElement& element) {
    TRiskType& group = element.riskTypes[0];
    for (int32_t i = 0; i < group.itemCount; ++i) {
        TTemplate* item = asTemplate(group.items.Get(i));
        // An entry for which asTemplate gives null is passed over. Both numbers have to match,
        // because the process risk number alone does not say which category is meant.
        if (item != nullptr && item->catIndex == 2 && item->idnum == 1) return item;
    }
    return nullptr;
}

// Compares what reached the disk, not the element still open in the window, so it has to run after
// Save Element.
void checkReopened() {
    // The saved file, read again from disk.
    std::unique_ptr<TElement> reopened;
    const int32_t result = LoadElement(reopened, platform::NativePath(gElementPath));
    Check(result == 0 && reopened != nullptr, "the saved element reads back");
    if (reopened == nullptr) return;
    TTemplate* risk = FirstRisk(*reopened);
    Check(risk != nullptr, "the first process risk is there");
    if (risk == nullptr) return;
    TRiskType& group = reopened->riskTypes[0];
    const TQuestion* q1 = templateQuestion(group, *risk, 0);
    const TQuestion* q2 = templateQuestion(group, *risk, 1);
    // The null test comes first in each condition, so a question that cannot be found is reported
    // as a failed check and is not dereferenced.
    Check(q1 != nullptr && q1->answer == kAnswerPartial && q1->compliant == 10 &&
              q1->reference == "Council cabinet minutes, 12 March",
          "question 2.1.1 keeps its partial answer and reference");
    // The count is tested before items[0] is read, so a lost action list fails here without
    // reaching into an empty list.
    Check(q1 != nullptr && q1->actions.count == 2 &&
              q1->actions.items[0]->text == "Agree the depot access road with the council",
          "question 2.1.1 keeps its two actions");
    Check(q2 != nullptr && q2->answer == kAnswerNo, "question 2.1.2 keeps its No");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test; the rest of the notes may differ.
    Check(risk->notes.rfind("The council has agreed the route", 0) == 0,
          "the process risk keeps its notes");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: data_entry_path FOLDER\n");
        return 2;
    }
    // Made absolute at the start, so that the picture still lands in the right folder if the
    // working folder changes while the program runs.
    gFolder = std::filesystem::absolute(argv[1]).string();
    testenv::setUpPrivateFolders();
    unsetenv("XDG_RUNTIME_DIR");
    setSingleInstanceFolderForTests(testenv::makeScratchFolder());

    auto element = makeDemoProgrammeElement(TodayJulian());
    element->demo.clear();
    prepareElementForWrite(*element);
    std::string image;
    if (encodeElementFile(*element, image).result != 0) return 2;
    const std::string folder = testenv::makeScratchFolder();
    gElementPath = folder + "/Northgate.K4e";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the application opens it.
    std::ofstream(gElementPath, std::ios::binary)
        .write(image.data(), std::streamsize(image.size()));
    // The example document, under the element's name so that the open dialog proposes it.
    const std::string document = folder + "/Northgate.rtf";
    std::filesystem::copy_file(KORVA_DATA_DIR "/Northgate Tramway (demo).rtf", document);

    // The strings own the text that the pointers refer to. QApplication expects its argument count
    // and array to stay valid as long as it lives, so these locals are declared before it and must
    // not be changed afterwards.
    std::vector<std::string> arguments = {argv[0], gElementPath};
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    // The array ends with a null as argv does, but the count is taken from the strings: 2
    // arguments, 3 pointers.
    pointers.push_back(nullptr);
    int count = static_cast<int>(arguments.size());
    KorvaApplication app(count, pointers.data());

    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        std::fprintf(stderr, "FAIL gave up waiting; open window: %s\n",
                     modal ? modal->windowTitle().toStdString().c_str() : "none");
        // Ends the process at once without unwinding, because a modal window's event loop may
        // still be running further up the stack. Code 3 is used here whatever the number of failed
        // checks.
        std::_Exit(3);
    });
    // One limit of 90 seconds for the whole run. The scripted pauses add up to 1.5 + 1.5 + 0.8 =
    // 3.8 seconds, so the rest is allowance for slow work.
    watchdog.start(90000);

    // The open dialog answers with the document it proposes.
    setRtfDocumentChooser(
        [&document](const platform::NativePath& start, const platform::NativePath& proposed) {
            Check(start.bytes() == std::filesystem::path(document).parent_path().string(),
                  "the open dialog starts in the element's folder");
            Check(proposed.bytes() == document, "the open dialog proposes " + proposed.bytes());
            // Answers with the proposed path and not with the known one, so a wrong proposal would
            // also affect the steps that follow.
            return std::optional<platform::NativePath>(proposed);
        });

    Korva4StartOptions options;
    options.mainWindowReady = [](Tmain& window) {
        Showtips = false;
        allowAutoDataEntry = true;
        QTimer::singleShot(1500, &window, [&window] {
            window.updateCommandStates();
            Check(window.automaticDataEntryButton()->isVisible(),
                  "the ADE button shows while the preference allows it");
            QAction* item = window.commandAction(command::kAutomaticDataEntry);
            Check(item != nullptr && item->isEnabled() &&
                      item->text() == QStringLiteral("Automated Data Entry..."),
                  "Tools > Automated Data Entry... is enabled");
            TElement* current = window.workspace().currentElement();
            TTemplate* risk = current ? FirstRisk(*current) : nullptr;
            Check(risk != nullptr && risk->level == 'L', "the first process risk starts Low");
            // Queued before the command is triggered, since the trigger call is held up while the
            // modal window is open. The timer then fires inside that window's own event loop,
            // where activeModalWidget can find it.
            QTimer::singleShot(1500, [&window] {
                auto* form = qobject_cast<TfrmRtfAde*>(QApplication::activeModalWidget());
                Check(form != nullptr, "the data entry window is open");
                if (form == nullptr) {
                    QApplication::exit(gFailures + 1);
                    return;
                }
                const QString log = form->memo()->toPlainText();
                Check(log.startsWith(QStringLiteral("2.2: Template Name does not match!")),
                      "the log lists the document's one mismatch");
                const QPixmap shot = form->grab();
                Check(shot.save(QString::fromStdString(gFolder + "/data-entry-window.png")),
                      "saved data-entry-window.png");
                form->btnCloseClick();
                // The pause lets the closed window's call return and the grid refresh run before
                // the level is read. Checking straight after btnCloseClick would still be inside
                // the modal window's loop.
                QTimer::singleShot(800, [&window] {
                    // The element is fetched from the workspace again and not kept from the
                    // earlier step, so the check sees whatever the workspace holds after the
                    // refresh.
                    TElement* element = window.workspace().currentElement();
                    TTemplate* changed = element ? FirstRisk(*element) : nullptr;
                    Check(changed != nullptr && changed->level == 'M',
                          "after Close the grid shows the first process risk Medium");
                    Check(element != nullptr && element->modified != 0,
                          "the element counts as modified");
                    // The modified mark is read directly after this call and the file is read
                    // next, so the steps rely on the save being finished when trigger returns.
                    window.workspace().commands().trigger(command::kSaveElement);
                    Check(element != nullptr && element->modified == 0, "Save Element saved it");
                    checkReopened();
                    QApplication::exit(gFailures);
                });
            });
            item->trigger();
        });
    };
    const int code = runKorva4(app, options);
    std::printf("%s: %d failed checks\n", code == 0 ? "passed" : "failed", gFailures);
    testenv::removePrivateFolders();
    return code;
}
