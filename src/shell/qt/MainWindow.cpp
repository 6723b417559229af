#include "shell/qt/MainWindow.h"

#include "controls/qt/AdvFileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

#include <algorithm>
#include <set>
#include <system_error>

#include "controls/SpellText.h"
#include "controls/ThrowSite.h"
#include "controls/qt/ApplicationExceptions.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/ExceptionDialog.h"
#include "controls/qt/FileIconsByName.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/ProgressDialogs.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "shell/ClassifiedStatus.h"
#include "shell/Closing.h"
#include "shell/DialogCommands.h"
#include "shell/DisplayData.h"
#include "shell/EmergencyHalt.h"
#include "shell/GridCommands.h"
#include "shell/GridControl.h"
#include "shell/HandOver.h"
#include "shell/ProgramSettings.h"
#include "shell/RecentFiles.h"
#include "shell/RecomputeLevels.h"
#include "shell/StartupFiles.h"
#include "shell/StartupSettings.h"
#include "shell/SystemFile.h"
#include "shell/WarningPanel.h"
#include "shell/qt/EmergencyHaltWindow.h"
#include "shell/qt/FileCommands.h"
#include "shell/qt/FirstPaint.h"
#include "shell/qt/GridPanels.h"
#include "shell/qt/OpenProgress.h"
#include "shell/qt/PickedFiles.h"
#include "shell/qt/RestoreForm.h"
#include "shell/qt/StatusNoteLabel.h"

namespace korva {

namespace {

constexpr int kDesignWidth = 1127;
constexpr int kDesignHeight = 739;
constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 440;

platform::NativePath CurrentFolder() {
    return platform::fileSystem().currentFolder();
}

} // namespace

Tmain::Tmain(std::vector<std::string> arguments, QWidget* parent)
    : Tmain(*new MainWorkspace, std::move(arguments), parent) {
    ownWorkspace_.reset(&workspace_);
}

Tmain::Tmain(MainWorkspace& workspace, std::vector<std::string> arguments, QWidget* parent)
    : QMainWindow(parent), workspace_(workspace), arguments_(std::move(arguments)) {
    setObjectName(QStringLiteral("main"));
    firstPaint_ = new FirstPaintWatch(this);
    // Every command registered while the window is made would update all menu items and
    // buttons; they are updated once, at the end.
    holdCommandStates(true);
    buildLayout();
    buildMenus();
    registerWindowCommands();
    workspace_.addObserver(this);
    workspace_.setOtherWindowActive([this] {
        if (QApplication::activeModalWidget() != nullptr) return true;
        QWidget* active = QApplication::activeWindow();
        return active != nullptr && active != this;
    });
    // The rows that did fit are drawn before the box that says what did not.
    workspace_.setBeforeMemoryWarning([this] {
        if (isVisible()) repaint();
    });
    FormCreate();
    fileCommands_ = new TFileCommands(*this);
    // File dialogs with no folder of their own open beside the current element.
    setDialogElementFolderSource([this] {
        const TElement* element = workspace_.currentElement();
        return element && !element->fileName.empty() ? element->fileName.folder()
                                                     : platform::NativePath();
    });
    commandStatesStale_ = true; // the first update of them all
    holdCommandStates(false);
}

void Tmain::holdCommandStates(bool held) {
    commandStatesHeld_ += held ? 1 : -1;
    if (commandStatesHeld_ == 0 && commandStatesStale_) updateCommandStates();
}

Tmain::~Tmain() {
    setDialogElementFolderSource({});
    // What the first show opened is stored even when the window never painted.
    if (fileCommands_ != nullptr) fileCommands_->recentFiles().releaseWrites();
    // Before the workspace it registered with can go.
    delete fileCommands_;
    fileCommands_ = nullptr;
    // The impact panel observes the workspace, which the window may own and release first.
    delete findChild<TImpactPanel*>();
    setMainTimerHold({});
    // The workspace may outlive the window: nothing of the window stays behind in it.
    workspace_.removeObserver(this);
    workspace_.setOtherWindowActive({});
    workspace_.setBeforeMemoryWarning({});
    workspace_.setGrid(nullptr);
    workspace_.services().withdraw(service::kSetUpGridFont);
    workspace_.services().withdraw(service::kReportDialogClosed);
    workspace_.services().withdraw(service::kReportKindAvailable);
    workspace_.commands().remove(command::kOpen);
    workspace_.commands().remove(command::kExit);
    unregisterXmlCommands(workspace_);
}

// ---------------------------------------------------------------------------------------------
// Creation, first show, first activation

void Tmain::FormCreate() {
    setApplicationMainForm(this);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kDesignWidth, kDesignHeight);

    // The main window has its own taskbar entry; Qt gives every top-level window one.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) TrueColour = screen->depth() > 8;

    AppDataFolder = platform::userDataFolder();
    ApplySpellDictionaryPath();

    pnlClassifiedStatus1->setCaption(std::string());
    pnlClassifiedStatus2->setCaption(std::string());
    if (width() < 900) WarningLBL->setFont(QFont(QStringLiteral("Arial Narrow")));
    version->setText(platform::fromCp1252(std::string(kVersionText).substr(3)));
    platform::seedRandom(static_cast<uint32_t>(TicksSinceMidnight()));
    firstShowPending_ = true;

    // Settings: command line, registry, INI file.
    const std::string programFile = QCoreApplication::applicationFilePath().toStdString();
    // Long work in a progress window holds the main timer until it has returned.
    setMainTimerHold([this](bool held) {
        if (held) {
            timerHeld_ = Timer->isActive();
            Timer->stop();
        } else if (timerHeld_) {
            timerHeld_ = false;
            Timer->start();
        }
    });

    StartupChecks checks;
    checks.screenSize = [](int32_t& width, int32_t& height) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            width = screen->size().width();
            height = screen->size().height();
        } else {
            width = 800;
            height = 600;
        }
    };
    checks.reducedPalette = [this] { return !TrueColour; };
    checks.unpackDataArchives = workspace_.services().find<void()>(service::kUnpackDataArchives);
    StartupSettings settings =
        readStartupSettings(arguments_, RegVar, RegVar2, programFile, checks);
    if (settings.refused || settings.abort) {
        // The main timer ends the program at its first tick (at once after an Abort).
        setTimerTag(99);
        Timer->setInterval(settings.abort ? 0 : 150);
        Timer->start();
    }
    HelpGraphicsAvailable = settings.helpGraphicsAvailable;
    PrintingAvailable = settings.printingAvailable;
    DetailedReportAvailable = settings.detailedReportAvailable;
    commandMap_->printerInstalled = PrintingAvailable;
    commandMap_->detailedReportAvailable = DetailedReportAvailable;
    applyQuickAddCaptions(workspace_.commands());
    ProgramId = settings.programId;
    SaveSettings = settings.saveSettings;
    RecentFiles = settings.recentFiles;
    OpenDialogFolder = settings.openDialogFolder;
    StartupFilterFile = settings.filterFile;
    version->setText(platform::fromCp1252(settings.versionLabel));
    for (const auto& problem : settings.problems) log(problem);
    for (int32_t k = 0; k < static_cast<int32_t>(defAddlFilterStr.size()); ++k) {
        AddAdditionalFilterMenuItem(k);
    }
    showClassificationBanners("UNCLASSIFIED");
    applyTestModeVisibility();

    // The element commands wait for an element; the registry's rules say so.
    updateCommandStates();

    firstActivationPending_ = true;
    shpViewNotes->hide();

    SecurityKeyPromptHook = [](const std::string& caption, const std::string& prompt,
                               std::string& key) {
        return platform::ui().passwordBox(caption, prompt, key);
    };
    LastAutoSaveTime = platform::currentLocalTime();

    // Window placements live under the preferences' own key whatever identifier or profile the
    // program was started with; nothing stored puts the window 20 pixels in from each edge.
    FormSaver = new TFormSaver(this);
    FormSaver->setKey(programSettingsKey());
    FormSaver->setDefaultMargins(20, 20, 20, 20);
    FormSaver->Loaded();
}

void Tmain::applyTestModeVisibility() {
    SpeedButton1->setVisible(gTestMode);
    if (gTestMode && Memo1 == nullptr) {
        Memo1 = new QPlainTextEdit(pnlDebug);
        Memo1->setObjectName(QStringLiteral("Memo1"));
        Memo1->setReadOnly(true);
        Memo1->setFixedHeight(110);
        pnlDebug->layout()->addWidget(Memo1);
        for (const std::string& line : debugLines_)
            Memo1->appendPlainText(platform::fromCp1252(line));
        debugLines_.clear();
    }
    pnlDebug->setVisible(gTestMode);
    if (dtpVirtualDate == nullptr) {
        if (!gTestMode) return;
        dtpVirtualDate = new TASDateTimePickerEx(Panel1);
        dtpVirtualDate->setObjectName(QStringLiteral("dtpVirtualDate"));
        connect(dtpVirtualDate, &TASDateTimePickerEx::OnChange, this, &Tmain::dtpVirtualDateChange);
        auto* bar = static_cast<QBoxLayout*>(Panel1->layout());
        bar->insertWidget(bar->indexOf(SpeedButton1) + 1, dtpVirtualDate);
    }
    dtpVirtualDate->setLoading(true);
    dtpVirtualDate->setUdate(gVirtualDate);
    dtpVirtualDate->setLoading(false);
    dtpVirtualDate->setVisible(gTestMode);
}

void Tmain::dtpVirtualDateChange() {
    gVirtualDate = dtpVirtualDate->Udate();
    log("New Date is: " + JulianToText(gVirtualDate));
}

void Tmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstShowPending_) FormShow();
}

void Tmain::runService(ServiceKey<void()> key) {
    if (const auto step = workspace_.services().find(key)) step();
}

void Tmain::FormShow() {
    firstShowPending_ = false;
    // The files opened now go into the recent-file list at once, and to the disk after the
    // window's first paint.
    fileCommands_->recentFiles().holdWrites();
    firstPaint_->then([this] { fileCommands_->recentFiles().releaseWrites(); });
    workspace_.setFirstShowOver(true);
    if (!(windowState() & Qt::WindowMinimized)) SetChildWindowState(this, windowState());

    // Files named on the command line; cached server elements wait for the first timer tick.
    const CommandLineFiles files = commandLineFilesToOpen(
        arguments_, RecentFiles, CurrentFolder(), [](const platform::NativePath& name) {
            return platform::fileSystem().isRegularFile(name);
        });
    cachedServerFiles_ = files.cachedServer;
    const auto openFiles = workspace_.services().find(service::kOpenFiles);
    if (openFiles) {
        const MainWorkspace::StartFiles named(workspace_);
        openEachWithProgress(this, workspace_, files.open);
    }
    for (const auto& name : files.missing) {
        platform::ui().messageBox(platform::MessageKind::Error, missingFileMessage(name), "",
                                  platform::buttons::OK);
    }

    runService(service::kRestoreAutoSavedFiles);

    if (gElementCount == 0 && autoReopenFiles && openFiles) {
        const auto names = reopenFileNames(lastOpenFiles);
        if (!names.empty()) openFiles(names);
    }
    // The start element only when the command line asked for no file at all.
    if (gElementCount == 0 && files.open.empty() && files.cachedServer.empty() &&
        files.missing.empty()) {
        runService(service::kOpenStartElement);
    }

    if (gElementCount > 0) runService(service::kShowFirstElement);
    runService(service::kRecreateLoginWindow);
    updateCommandStates();

    tag_ = 0;
    Timer->start();
}

const std::string& Tmain::currentPrinterName() {
    if (!printerAsked_) {
        printerAsked_ = true;
        if (const QPrinterInfo printer = QPrinterInfo::defaultPrinter(); !printer.isNull())
            PrinterName = printer.printerName().toStdString();
    }
    return PrinterName;
}

bool Tmain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The status line's element panel shows a menu item's hint while the mouse is on it.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        CurrentElementLBL->setText(tip.isEmpty()
                                       ? platform::fromCp1252(workspace_.currentElementLabel())
                                             .replace(QStringLiteral("&&"), QStringLiteral("&"))
                                       : tip);
        return true;
    }
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate && firstActivationPending_ && !firstShowPending_ &&
        timerTag_ != 99) {
        if (firstPaint_->painted()) {
            FormActivate();
        } else if (!activationAwaitsPaint_) {
            // The tips window and the other first-activation steps come over a window the user
            // already sees.
            activationAwaitsPaint_ = true;
            firstPaint_->then([this] {
                activationAwaitsPaint_ = false;
                if (firstActivationPending_ && timerTag_ != 99) FormActivate();
            });
        }
    }
    return handled;
}

void Tmain::afterFirstPaint(std::function<void()> work) {
    firstPaint_->then(std::move(work));
}

bool Tmain::firstPaintDone() const {
    return firstPaint_->painted();
}

bool Tmain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == version && event->type() == QEvent::MouseButtonPress) {
        versionClick_ = version->mapToParent(static_cast<QMouseEvent*>(event)->pos());
    } else if (watched == version && event->type() == QEvent::MouseButtonDblClick) {
        const QRect label = version->geometry();
        if (pointOnLabel(versionClick_.x(), versionClick_.y(), label.left(), label.top(),
                         label.width(), label.height())) {
            platform::ui().messageBox(platform::MessageKind::Information, versionTestIdMessage(),
                                      "", platform::buttons::OK);
        }
        return true;
    } else if (watched == CurrentElementLBL && event->type() == QEvent::MouseButtonDblClick) {
        // A demonstration element becomes an ordinary one.
        const TElement* element = workspace_.currentElement();
        if (element != nullptr && !element->demo.empty()) clearDemoMarker(workspace_);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tmain::FormActivate() {
    firstActivationPending_ = false;
    // The toolkit itself brings the active window to the front when a modal dialog ends.
    // The layout keeps the tool bar on top, the status panels at the bottom and the grid in
    // between; nothing needs re-aligning.
    runService(service::kSetUpGridFont);
    runService(service::kCheckForUpdates);
    runService(service::kApplyDisplayPreferences);
    if (Showtips) runService(service::kShowTips);
}

void Tmain::closeEvent(QCloseEvent* event) {
    const auto closeQuery = workspace_.services().find<bool()>(service::kCloseQuery);
    if (closeQuery && !closeQuery()) {
        event->ignore();
        return;
    }
    // Nothing is written when the command line asked that settings be left alone.
    if (SaveSettings) {
        if (FormSaver) FormSaver->CapturePlacement();
        saveSettingsAtClose(RegVar, RegVar2);
    }
    event->accept();
}

void Tmain::timerTimer() {
    if (timerTag_ == 99) {
        // A refused start ends here.
        Timer->stop();
        QCoreApplication::exit(0);
        return;
    }
    if (const auto tick = workspace_.services().find<void()>(service::kTimerTick)) {
        tick();
    } else {
        // Nothing runs on the timer yet.
        Timer->stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Operations

void Tmain::disableButtonPanel() {
    panelLock_.disableButtonPanel(*this);
}

void Tmain::enableButtonPanel() {
    panelLock_.enableButtonPanel(*this, workspace_.currentElement());
}

bool Tmain::isButtonEnabled(PanelButton which) const {
    return buttons_.at(which)->isEnabled();
}

void Tmain::setButtonEnabled(PanelButton which, bool enabled) {
    // A button whose command nobody carries out stays disabled.
    const auto command = buttonCommands_.find(which);
    buttons_.at(which)->setEnabled(enabled && command != buttonCommands_.end() &&
                                   workspace_.commands().isAvailable(buttonCommandNow(which)));
}

void Tmain::setNotesMarkerVisible(bool visible) {
    shpViewNotes->setVisible(visible);
}

void Tmain::updateClassifiedStatus(const TElement& element, int32_t levelIndex) {
    if (auto text = UpdateClassifiedStatus(gDisplayData, element, levelIndex)) {
        showClassificationBanners(*text);
    }
}

void Tmain::showClassificationBanners(const std::string& levelText) {
    ShowClassificationBanners(*this, *pnlClassifiedStatus1, *pnlClassifiedStatus2, levelText);
}

void Tmain::UpdateWarningPanel() {
    const uint8_t flags = workspace_.warningPanelFlags();
    WarningLBL->setText(platform::fromCp1252(warningPanelText(flags)));
    pnlWarning->setVisible(warningPanelVisible(flags));
}

// ---------------------------------------------------------------------------------------------
// What the window shows of the workspace

void Tmain::rowsChanged() {
    showClassificationBanners(gDisplayData.bannerText);
    // The grid area stands in for the grid until one is installed.
    MainDrawGrid->setEnabled(true);
    MainDrawGrid->update();
}

void Tmain::currentElementChanged() {
    // The label shows its text as it stands; the doubled "&" is for menu captions.
    CurrentElementLBL->setText(platform::fromCp1252(workspace_.currentElementLabel())
                                   .replace(QStringLiteral("&&"), QStringLiteral("&")));
    updateCommandStates();
    shpViewNotes->setVisible(workspace_.currentElement() != nullptr &&
                             workspace_.commandStates().notesUnread &&
                             buttons_[PanelButton::ViewNotes]->isEnabled());
}

void Tmain::warningsChanged() {
    UpdateWarningPanel();
}

void Tmain::statusNoteChanged() {
    const std::string& note = workspace_.statusNote();
    lblStatusNote->setNote(platform::fromCp1252(note));
    lblStatusNote->setStyleSheet(
        workspace_.statusNoteIsWarning() ? QStringLiteral("color: #c00000;") : QString());
    lblStatusNote->setVisible(!note.empty());
    // While a note is shown, the current element's name takes only its own width and the note
    // the rest of the line.
    if (auto* line = qobject_cast<QBoxLayout*>(lblStatusNote->parentWidget()->layout()))
        line->setStretchFactor(CurrentElementLBL, note.empty() ? 1 : 0);
}

void Tmain::levelCountsChanged() {
    repaintGlobalSummary();
}

void Tmain::systemChanged() {
    const platform::NativePath& system = workspace_.systemFileName();
    QString title = platform::fromCp1252(ProgramCaption);
    if (!system.empty()) {
        title += QStringLiteral(" - ") + platform::fromCp1252(systemDisplayName(system)) +
                 QStringLiteral(" [ System ]");
    }
    setWindowTitle(title);
    updateCommandStates();
}

void Tmain::commandsChanged() {
    updateCommandStates();
}

void Tmain::openCommand() {
    QFileDialog dialog(isVisible() ? this : nullptr, QStringLiteral("Open System/Element File"));
    korva::useFileIconsByName(dialog);
    dialog.setObjectName(QStringLiteral("OpenSysDlg"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Element files are named in any letter case ("PLAN.K4E", "plan.k4e"); the filters match all.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const QStringList filters = {
        QStringLiteral("Korva Element Files (*.K4e)"),
        QStringLiteral("Korva System Files (*.ksf)"),
        QStringLiteral("Korva Master Files (*.k4m)"),
        QStringLiteral("Korva Extract Files (*.k4x)"),
        QStringLiteral("Any Korva File (*.K4e *.K4x *.K4m *.ksf)"),
        QStringLiteral("KORVA v3 Files (*.kef)"),
    };
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[4]);
    const QString folder = platform::fromCp1252(initialPath);
    if (!folder.isEmpty() && platform::fileSystem().isDirectory(platform::nativePath(folder)))
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted) {
        workspace_.grid().Focus();
        return;
    }
    std::vector<platform::NativePath> names;
    for (const QString& file : dialog.selectedFiles()) names.push_back(pickedFile(file));
    if (!names.empty()) {
        initialPath = platform::toCp1252(platform::displayPath(names.front().folder()));
    }
    workspace_.openChosenFiles(names);
}

void Tmain::ApplySpellDictionaryPath() {
    std::string path = SpellDictionaryTemplate;
    const std::string marker = "%AppData%";
    std::string folder = AppDataFolder;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (const size_t at = path.find(marker); at != std::string::npos) {
        path.replace(at, marker.size(), folder);
    }
    SpellDictionaryPath = platform::toNativePath(path);
    setSharedCustomDictionary(platform::NativePath(SpellDictionaryPath));
}

QAction* Tmain::AddAdditionalFilterMenuItem(int32_t k) {
    auto* item =
        new QAction(platform::fromCp1252("Edit " + OrdinalText(k + 2) + " Filter"), mnuAddlFilters);
    item->setObjectName(QStringLiteral("mnuEditAddlFilter%1").arg(k));
    item->setData(k);
    // The filter dialog gives the command its handler; until then the item shows disabled.
    const std::string id = command::additionalFilterCommandId(k);
    connect(item, &QAction::triggered, this, [this, id] { workspace_.commands().trigger(id); });
    actions_.insert_or_assign(id, item);
    item->setEnabled(workspace_.commands().isAvailable(id));
    const QList<QAction*> items = mnuAddlFilters->actions();
    QAction* before = (k >= 0 && k < items.size()) ? items[k] : nullptr;
    mnuAddlFilters->insertAction(before, item);
    return item;
}

void Tmain::repaintGlobalSummary() {
    pnlGlobalSummary->update();
}

void Tmain::log(const std::string& line) {
    if (Memo1 != nullptr) {
        Memo1->appendPlainText(platform::fromCp1252(line));
    } else {
        debugLines_.push_back(line);
    }
}

void Tmain::receiveHandOver(const std::string& text) {
    receiveHandOvers({text});
}

void Tmain::receiveHandOvers(const std::vector<std::string>& texts) {
    runService(service::kResetOverduePrompts);
    const auto openFiles = workspace_.services().find(service::kOpenFiles);
    std::vector<platform::NativePath> names;
    std::vector<platform::NativePath> missing;
    std::set<platform::NativePath> seen;
    const auto isFile = [](const platform::NativePath& name) {
        return platform::fileSystem().isRegularFile(name);
    };
    for (const auto& text : texts) {
        HandOverFiles files = handOverFilesToOpen(text, isFile);
        for (auto& name : files.open) {
            if (seen.insert(name).second) names.push_back(std::move(name));
        }
        for (auto& name : files.missing) {
            if (seen.insert(name).second) missing.push_back(std::move(name));
        }
    }
    if (openFiles) openEachWithProgress(this, workspace_, names);
    RestoreAllWindows();
    // The start that named them has ended: this window is where the user learns of a file
    // that is not there, as at a first start.
    for (const auto& name : missing) {
        platform::ui().messageBox(platform::MessageKind::Error, missingFileMessage(name), "",
                                  platform::buttons::OK);
    }
}

void Tmain::AppException(const TCaughtException& error) {
    if (isLostProgramFileError(error.message)) {
        performEmergencyHalt(emergencyHalt_,
                             workspace_.services().find<void()>(service::kEmergencyAutosave));
    }
    if (error.outOfMemory) {
        outOfMemory();
        return;
    }
    if (programIsEnding()) return;
    ShowExceptionDialog(error.message, error.address);
}

void Tmain::outOfMemory() {
    // Memory ran out in the middle of something: the reserve goes first, so that what follows
    // has room; the user's work goes to the autosave folder, as on a crash, before anything
    // else is tried. The program carries on; the copies are offered back at the next start
    // should it end.
    workspace_.memoryReserve().release();
    bool saved = false;
    if (const auto autosave = workspace_.services().find<void()>(service::kEmergencyAutosave)) {
        try {
            autosave();
            saved = true;
        } catch (...) {
            std::fprintf(stderr, "Autosave after running out of memory failed\n");
        }
    }
    std::fprintf(stderr, "Not enough memory: %s\n",
                 saved ? "the modified elements were saved to the autosave folder"
                       : "no autosave was possible");
    if (programIsEnding()) return;
    const char* message = saved ? kOutOfMemorySavedMessage : kOutOfMemoryMessage;
    try {
        // The window behind the box is drawn first, while the reserve's room is still free.
        if (isVisible()) repaint();
        platform::ui().messageBox(platform::MessageKind::Error, message, "", platform::buttons::OK);
    } catch (...) {
        // The box could not be drawn: the status line keeps the message, which needs no
        // window of its own.
        try {
            std::string line = message;
            std::replace(line.begin(), line.end(), '\r', ' ');
            workspace_.setStatusNote(line);
        } catch (...) {}
    }
    workspace_.restoreMemoryReserve();
}

void OverlayIconBitmap(const QImage& icon, QImage& cell, int x, int y) {
    if (icon.isNull() || cell.isNull()) return;
    const int width = std::min(icon.width(), 256);
    const int height = std::min(icon.height(), 256);
    const QRgb transparent = icon.pixel(0, icon.height() - 1);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const QRgb pixel = icon.pixel(column, row);
            if (pixel == transparent) continue;
            const QPoint target(x + column, y + row);
            if (cell.rect().contains(target)) cell.setPixel(target, pixel);
        }
    }
}

} // namespace korva
