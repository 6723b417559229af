#include "shell/qt/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "controls/ThrowSite.h"
#include "controls/qt/ApplicationExceptions.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/ExceptionDialog.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/MainForm.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "shell/ClassifiedStatus.h"
#include "shell/DisplayData.h"
#include "shell/EmergencyHalt.h"
#include "shell/HandOver.h"
#include "shell/ProgramSettings.h"
#include "shell/RecomputeLevels.h"
#include "shell/StartupFiles.h"
#include "shell/StartupSettings.h"
#include "shell/WarningPanel.h"
#include "shell/qt/ClassificationBanner.h"
#include "shell/qt/EmergencyHaltWindow.h"

namespace korva {

Tmain* main = nullptr;

namespace {

constexpr int kDesignWidth = 1127;
constexpr int kDesignHeight = 739;
constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 440;

QString FromCp1252(const std::string& text) {
    return QString::fromStdString(platform::cp1252ToUtf8(text));
}

std::string CurrentFolder() {
    std::error_code error;
    const auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

// A tool-button glyph: a small page with a letter code, for the commands without a stock icon.
QIcon PageGlyph(const QString& code, const QColor& accent) {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(3.5, 1.5, 15, 19));
    painter.fillRect(QRectF(4, 2, 14.5, 5), accent);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(code.size() > 1 ? 8 : 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(3, 7, 16, 13), Qt::AlignCenter, code);
    return QIcon(pixmap);
}

} // namespace

Tmain::Tmain(std::vector<std::string> arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(std::move(arguments)) {
    setObjectName(QStringLiteral("main"));
    buildLayout();
    buildMenus();
    FormCreate();
}

Tmain::~Tmain() {
    if (main == this) main = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Layout

QToolButton* Tmain::addToolButton(QWidget* bar, PanelButton which, const char* name,
                                  const QString& hint, const QString& glyph) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    if (!glyph.isEmpty()) button->setIcon(PageGlyph(glyph, QColor(0x99, 0xCC, 0xFF)));
    bar->layout()->addWidget(button);
    buttons_[which] = button;
    return button;
}

void Tmain::buildLayout() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Tool bar.
    Panel1 = new QFrame(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    QStyle* style = this->style();
    addToolButton(Panel1, PanelButton::OpenSystem, "OpenSystemBTN",
                  QStringLiteral("Open existing system/element file"), {})
        ->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    addToolButton(Panel1, PanelButton::SaveElement, "btnSaveElement",
                  QStringLiteral("Save element"), {})
        ->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    bar->addSpacing(8);
    addToolButton(Panel1, PanelButton::Filter, "FilterBTN", QStringLiteral("Filter Options"),
                  QStringLiteral("F"));
    addToolButton(Panel1, PanelButton::HighlightFilter, "HiFilterBTN",
                  QStringLiteral("Highlight Filter"), QStringLiteral("HF"));
    bar->addSpacing(8);
    summaryLbl = new QLabel(QStringLiteral("Reports"), Panel1);
    summaryLbl->setObjectName(QStringLiteral("summaryLbl"));
    bar->addWidget(summaryLbl);
    addToolButton(Panel1, PanelButton::PrintSummary, "PrintSummBtn",
                  QStringLiteral("Print Summary Report"), QStringLiteral("S"));
    addToolButton(Panel1, PanelButton::PrintMatrix, "printMatrixBtn",
                  QStringLiteral("Print Risk Matrix Report"), QStringLiteral("M"));
    addToolButton(Panel1, PanelButton::PrintRiskDetail, "btnDetailedRiskRpt",
                  QStringLiteral("Print Risk Detail Report"), QStringLiteral("RD"));
    addToolButton(Panel1, PanelButton::PrintOverview, "PrintOrvwBtn",
                  QStringLiteral("Print Overview Report"), QStringLiteral("O"));
    addToolButton(Panel1, PanelButton::PrintDetailed, "printDetBtn",
                  QStringLiteral("Print Detailed Report"), QStringLiteral("D"));
    bar->addSpacing(8);
    addToolButton(Panel1, PanelButton::ShowQuestions, "showQuestionsBtn",
                  QStringLiteral("Browse current set of Questions/Risks"), QStringLiteral("Q"));
    QToolButton* notes =
        addToolButton(Panel1, PanelButton::ViewNotes, "btnViewNotes",
                      QStringLiteral("Read/Edit Element Notes"), QStringLiteral("N"));
    shpViewNotes = new QWidget(notes);
    shpViewNotes->setObjectName(QStringLiteral("shpViewNotes"));
    shpViewNotes->setAutoFillBackground(true);
    QPalette markerPalette = shpViewNotes->palette();
    markerPalette.setColor(QPalette::Window, Qt::red);
    shpViewNotes->setPalette(markerPalette);
    shpViewNotes->setGeometry(20, 2, 7, 7);
    shpViewNotes->hide();
    btnAutomaticDataEntry = new QToolButton(Panel1);
    btnAutomaticDataEntry->setObjectName(QStringLiteral("btnAutomaticDataEntry"));
    btnAutomaticDataEntry->setText(QStringLiteral("ADE"));
    btnAutomaticDataEntry->setToolTip(QStringLiteral("Automated Data Entry"));
    btnAutomaticDataEntry->setAutoRaise(true);
    btnAutomaticDataEntry->hide();
    bar->addWidget(btnAutomaticDataEntry);
    bar->addSpacing(8);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("TEST"));
    SpeedButton1->hide();
    bar->addWidget(SpeedButton1);
    dtpVirtualDate = new TASDateTimePickerEx(Panel1);
    dtpVirtualDate->setObjectName(QStringLiteral("dtpVirtualDate"));
    dtpVirtualDate->hide();
    connect(dtpVirtualDate, &TASDateTimePickerEx::OnChange, this, &Tmain::dtpVirtualDateChange);
    bar->addWidget(dtpVirtualDate);
    bar->addStretch(1);
    QToolButton* exit = addToolButton(Panel1, PanelButton::Exit, "exitBtn", QString(), {});
    exit->setText(QStringLiteral("E&xit"));
    exit->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(exit, &QToolButton::clicked, this, &QWidget::close);
    connect(buttons_[PanelButton::OpenSystem], &QToolButton::clicked, this, [this] {
        if (hooks_.openCommand) hooks_.openCommand();
    });
    column->addWidget(Panel1);

    // Warning panel.
    pnlWarning = new QFrame(central);
    pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    pnlWarning->setAutoFillBackground(true);
    QPalette warningPalette = pnlWarning->palette();
    warningPalette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    warningPalette.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    pnlWarning->setPalette(warningPalette);
    auto* warningRow = new QHBoxLayout(pnlWarning);
    warningRow->setContentsMargins(4, 2, 4, 2);
    WarningLBL = new QLabel(pnlWarning);
    WarningLBL->setObjectName(QStringLiteral("WarningLBL"));
    warningRow->addWidget(WarningLBL);
    pnlWarning->hide();
    column->addWidget(pnlWarning);

    // Banners around the grid area.
    pnlClassifiedStatus1 = new TClassificationBanner(central);
    pnlClassifiedStatus1->setObjectName(QStringLiteral("pnlClassifiedStatus1"));
    column->addWidget(pnlClassifiedStatus1);
    auto* grid = new QFrame(central);
    grid->setFrameShape(QFrame::StyledPanel);
    grid->setFrameShadow(QFrame::Sunken);
    grid->setAutoFillBackground(true);
    grid->setBackgroundRole(QPalette::Base);
    // The grid starts disabled (no element is open) but keeps its own background.
    QPalette gridPalette = grid->palette();
    gridPalette.setColor(QPalette::Disabled, QPalette::Base,
                         gridPalette.color(QPalette::Active, QPalette::Base));
    grid->setPalette(gridPalette);
    MainDrawGrid = grid;
    MainDrawGrid->setObjectName(QStringLiteral("MainDrawGrid"));
    MainDrawGrid->setEnabled(false);
    column->addWidget(MainDrawGrid, 1);
    pnlClassifiedStatus2 = new TClassificationBanner(central);
    pnlClassifiedStatus2->setObjectName(QStringLiteral("pnlClassifiedStatus2"));
    column->addWidget(pnlClassifiedStatus2);

    // Status panel: current element, global summary bar, version.
    pnlStatus = new QFrame(central);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setFrameShape(QFrame::StyledPanel);
    auto* status = new QHBoxLayout(pnlStatus);
    status->setContentsMargins(6, 2, 6, 2);
    CurrentElementLBL = new QLabel(pnlStatus);
    CurrentElementLBL->setObjectName(QStringLiteral("CurrentElementLBL"));
    QFont bold = CurrentElementLBL->font();
    bold.setBold(true);
    CurrentElementLBL->setFont(bold);
    CurrentElementLBL->setTextFormat(Qt::PlainText);
    status->addWidget(CurrentElementLBL, 1);
    pnlGlobalSummary = new QFrame(pnlStatus);
    pnlGlobalSummary->setObjectName(QStringLiteral("pnlGlobalSummary"));
    // Empty until the level counts are painted into it.
    pnlGlobalSummary->setFrameShape(QFrame::NoFrame);
    pnlGlobalSummary->setFixedSize(220, 16);
    status->addWidget(pnlGlobalSummary);
    status->addSpacing(12);
    version = new QLabel(pnlStatus);
    version->setObjectName(QStringLiteral("version"));
    status->addWidget(version);
    column->addWidget(pnlStatus);

    // Debug log of the test mode.
    pnlDebug = new QFrame(central);
    pnlDebug->setObjectName(QStringLiteral("pnlDebug"));
    auto* debug = new QVBoxLayout(pnlDebug);
    debug->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(pnlDebug);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFixedHeight(110);
    debug->addWidget(Memo1);
    pnlDebug->hide();
    column->addWidget(pnlDebug);

    setCentralWidget(central);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(50);
    connect(Timer, &QTimer::timeout, this, &Tmain::TimerTimer);
}

void Tmain::buildMenus() {
    FileMNU = menuBar()->addMenu(QStringLiteral("&File"));
    FileMNU->setObjectName(QStringLiteral("FileMNU"));
    for (size_t i = 0; i < mruItems_.size(); ++i) {
        QAction* item = FileMNU->addAction(QString());
        item->setObjectName(QStringLiteral("MRU%1MNU").arg(i + 1));
        item->setData(static_cast<int>(4 - i)); // MRU1MNU shows the newest entry
        item->setVisible(false);
        mruItems_[i] = item;
    }
    sepMNU = FileMNU->addSeparator();
    sepMNU->setObjectName(QStringLiteral("sepMNU"));
    sepMNU->setVisible(false);
    QAction* exitItem = FileMNU->addAction(QStringLiteral("E&xit"));
    exitItem->setObjectName(QStringLiteral("ExitMNU"));
    connect(exitItem, &QAction::triggered, this, &QWidget::close);

    mnuReporting = menuBar()->addMenu(QStringLiteral("&Reporting"));
    mnuAddlFilters = mnuReporting->addMenu(QStringLiteral("&Additional Filter(s)"));
    mnuAddlFilters->setObjectName(QStringLiteral("mnuAddlFilters"));
    QAction* help = mnuAddlFilters->addAction(QStringLiteral("&Help (About Additional Filters)"));
    help->setObjectName(QStringLiteral("HelpAboutAdditionalFilters1"));
    help->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Creation, first show, first activation

void Tmain::FormCreate() {
    main = this;
    SetApplicationMainForm(this);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kDesignWidth, kDesignHeight);

    // The main window has its own taskbar entry; Qt gives every top-level window one.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) TrueColour = screen->depth() > 8;

    AppDataFolder = platform::userDataFolder();
    ApplySpellDictionaryPath();

    showClassificationBanners(std::string());
    if (width() < 900) WarningLBL->setFont(QFont(QStringLiteral("Arial Narrow")));
    version->setText(FromCp1252(std::string(kVersionText).substr(3)));
    platform::seedRandom(static_cast<uint32_t>(TicksSinceMidnight()));
    firstShowPending_ = true;

    // Settings: command line, registry, INI file.
    std::vector<std::string> cp1252Arguments;
    cp1252Arguments.reserve(arguments_.size());
    for (const auto& argument : arguments_) {
        cp1252Arguments.push_back(platform::utf8ToCp1252(argument));
    }
    const std::string programFile = QCoreApplication::applicationFilePath().toStdString();
    StartupSettings settings = ReadStartupSettings(cp1252Arguments, RegVar, RegVar2, programFile);
    ProgramId = settings.programId;
    SaveSettings = settings.saveSettings;
    RecentFiles = settings.recentFiles;
    OpenDialogFolder = settings.openDialogFolder;
    StartupFilterFile = settings.filterFile;
    version->setText(FromCp1252(settings.versionLabel));
    for (const auto& problem : settings.problems) log(problem);
    for (int32_t k = 0; k < static_cast<int32_t>(defAddlFilterStr.size()); ++k) {
        AddAdditionalFilterMenuItem(k);
    }
    showClassificationBanners("UNCLASSIFIED");
    applyTestModeVisibility();

    // No element is open: the element commands wait for one.
    for (PanelButton which :
         {PanelButton::SaveElement, PanelButton::Filter, PanelButton::HighlightFilter,
          PanelButton::PrintSummary, PanelButton::PrintMatrix, PanelButton::PrintRiskDetail,
          PanelButton::PrintOverview, PanelButton::PrintDetailed, PanelButton::ShowQuestions,
          PanelButton::ViewNotes}) {
        buttons_[which]->setEnabled(false);
    }
    summaryLbl->setEnabled(false);

    firstActivationPending_ = true;
    shpViewNotes->hide();

    SecurityKeyPromptHook = [](const std::string& caption, const std::string& prompt,
                               std::string& key) {
        return platform::ui().passwordBox(caption, prompt, key);
    };
    LastAutoSaveTime = platform::currentLocalTime();

    FormSaver = new TFormSaver(this);
    FormSaver->setKey(UserSettingsKey(ProgramId));
    FormSaver->Loaded();
}

void Tmain::applyTestModeVisibility() {
    SpeedButton1->setVisible(gTestMode);
    pnlDebug->setVisible(gTestMode);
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

void Tmain::FormShow() {
    firstShowPending_ = false;
    if (!(windowState() & Qt::WindowMinimized)) SetChildWindowState(this, windowState());

    // Files named on the command line; cached server elements wait for the first timer tick.
    const CommandLineFiles files =
        CommandLineFilesToOpen(arguments_, RecentFiles, CurrentFolder(), IsExistingFile);
    cachedServerFiles_ = files.cachedServer;
    if (hooks_.openFiles) {
        for (const auto& name : files.open) hooks_.openFiles({name});
    }

    if (hooks_.restoreAutoSavedFiles) hooks_.restoreAutoSavedFiles();

    if (gElementCount == 0 && autoReopenFiles && hooks_.openFiles) {
        const auto names = ReopenFileNames(lastOpenFiles);
        if (!names.empty()) hooks_.openFiles(names);
    }
    if (gElementCount == 0 && files.open.empty() && files.cachedServer.empty() &&
        hooks_.openStartElement) {
        hooks_.openStartElement();
    }

    if (gElementCount > 0 && hooks_.showFirstElement) hooks_.showFirstElement();
    if (hooks_.recreateLoginWindow) hooks_.recreateLoginWindow();
    if (!hooks_.openCommand) buttons_[PanelButton::OpenSystem]->setEnabled(false);

    tag_ = 0;
    Timer->start();
}

bool Tmain::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate && firstActivationPending_ && !firstShowPending_ &&
        timerTag_ != 99) {
        FormActivate();
    }
    return handled;
}

void Tmain::FormActivate() {
    firstActivationPending_ = false;
    if (hooks_.installModalEndHandler) hooks_.installModalEndHandler();
    // The layout keeps the tool bar on top, the status panels at the bottom and the grid in
    // between; nothing needs re-aligning.
    if (hooks_.setUpGridFont) hooks_.setUpGridFont();
    if (hooks_.checkForUpdates) hooks_.checkForUpdates();
    if (hooks_.applyDisplayPreferences) hooks_.applyDisplayPreferences();
    if (Showtips && hooks_.showTips) hooks_.showTips();
}

void Tmain::closeEvent(QCloseEvent* event) {
    if (hooks_.closeQuery && !hooks_.closeQuery()) {
        event->ignore();
        return;
    }
    if (FormSaver) FormSaver->CapturePlacement();
    event->accept();
}

void Tmain::TimerTimer() {
    if (hooks_.timerTick) {
        hooks_.timerTick();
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
    const TElement* current = (CurrentElementIndex >= 0 && CurrentElementIndex < gElementCount)
                                  ? gElements[static_cast<size_t>(CurrentElementIndex)].get()
                                  : nullptr;
    panelLock_.enableButtonPanel(*this, current);
}

bool Tmain::IsButtonEnabled(PanelButton which) const {
    return buttons_.at(which)->isEnabled();
}

void Tmain::SetButtonEnabled(PanelButton which, bool enabled) {
    buttons_.at(which)->setEnabled(enabled);
}

void Tmain::SetNotesMarkerVisible(bool visible) {
    shpViewNotes->setVisible(visible);
}

void Tmain::updateClassifiedStatus(const TElement& element, int32_t levelIndex) {
    if (auto text = UpdateClassifiedStatus(gDisplayData, element, levelIndex)) {
        showClassificationBanners(*text);
    }
}

void Tmain::showClassificationBanners(const std::string& levelText) {
    ShowClassificationBanners(*pnlClassifiedStatus1, *pnlClassifiedStatus2, levelText);
}

void Tmain::RefreshDisplay(bool recompute) {
    if (hooks_.refreshDisplay) hooks_.refreshDisplay(recompute);
}

void Tmain::SetCurrentElement(int32_t row, int32_t caller) {
    if (hooks_.setCurrentElement) hooks_.setCurrentElement(row, caller);
}

void Tmain::RecomputeAllElements() {
    korva::RecomputeAllElements(WarningPanelFlags);
    UpdateWarningPanel();
}

void Tmain::RollUpLevels() {
    korva::RollUpLevels();
    repaintGlobalSummary();
}

void Tmain::UpdateWarningPanel() {
    WarningLBL->setText(FromCp1252(WarningPanelText(WarningPanelFlags)));
    pnlWarning->setVisible(WarningPanelVisible(WarningPanelFlags));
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
}

QAction* Tmain::AddAdditionalFilterMenuItem(int32_t k) {
    auto* item = new QAction(FromCp1252("Edit " + OrdinalText(k + 2) + " Filter"), mnuAddlFilters);
    item->setObjectName(QStringLiteral("mnuEditAddlFilter%1").arg(k));
    item->setData(k);
    // The filter editor is not part of the program yet.
    item->setEnabled(false);
    const QList<QAction*> items = mnuAddlFilters->actions();
    QAction* before = (k >= 0 && k < items.size()) ? items[k] : nullptr;
    mnuAddlFilters->insertAction(before, item);
    return item;
}

void Tmain::repaintGlobalSummary() {
    pnlGlobalSummary->update();
}

void Tmain::log(const std::string& line) {
    Memo1->appendPlainText(FromCp1252(line));
}

void Tmain::receiveHandOver(const std::string& text) {
    if (hooks_.resetOverduePrompts) hooks_.resetOverduePrompts();
    for (const auto& name : HandOverFilesToOpen(text, IsExistingFile)) {
        if (hooks_.openFiles) hooks_.openFiles({name});
    }
    RestoreAllWindows();
}

void Tmain::AppException(const TCaughtException& error) {
    if (IsLostProgramFileError(error.message)) {
        PerformEmergencyHalt(emergencyHalt_, hooks_.emergencyAutosave);
    }
    if (ProgramIsEnding()) return;
    ShowExceptionDialog(error.message, error.address);
}

void Tmain::setGridWidget(QWidget* grid) {
    if (grid == nullptr || grid == MainDrawGrid) return;
    QLayout* layout = centralWidget()->layout();
    grid->setObjectName(QStringLiteral("MainDrawGrid"));
    delete layout->replaceWidget(MainDrawGrid, grid);
    MainDrawGrid->deleteLater();
    MainDrawGrid = grid;
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) box->setStretchFactor(grid, 1);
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
