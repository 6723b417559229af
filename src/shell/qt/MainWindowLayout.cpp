// The main window's menus, tool bar and panels, and the commands they place: built once, when
// the window is made.
#include "shell/qt/MainWindow.h"

#include <QAction>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/qt/KBaseForms.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/MenuHints.h"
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
#include "shell/GridCommands.h"
#include "shell/GridControl.h"
#include "shell/ProgramSettings.h"
#include "shell/RecentFiles.h"
#include "shell/WarningPanel.h"
#include "shell/qt/FileCommands.h"
#include "shell/qt/RestoreForm.h"
#include "shell/qt/StatusNoteLabel.h"

namespace korva {

namespace {

// Commands hide the grid while a window of theirs is open (the Baselining hub): its place stays
// empty instead of the panels below it spreading over the window.
void keepPlaceWhenHidden(QWidget& widget) {
    // sizePolicy() returns a copy, so the changed policy has to be set back on the widget. The
    // horizontal and vertical policies it already had stay as they were.
    QSizePolicy policy = widget.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget.setSizePolicy(policy);
}

// A 22-pixel tool-button glyph: `draw` paints it on a clear, antialiased pixmap.
template <class Draw> QIcon drawnGlyph(Draw draw) {
    QPixmap pixmap(22, 22);
    // A new pixmap holds undefined pixels, so it is cleared before painting; what `draw` leaves
    // untouched then lets the button show through.
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before the pixmap is
        // turned into an icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    return QIcon(pixmap);
}

// A tool-button glyph: a small page with a letter code, for the commands without a stock icon.
QIcon pageGlyph(const QString& code, const QColor& accent) {
    // The lambda may capture `code` and `accent` by reference because drawnGlyph runs it before it
    // returns.
    return drawnGlyph([&](QPainter& painter) {
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.setBrush(Qt::white);
        // The half coordinates keep the outline sharp: a one-pixel pen centred on x = 3.5 covers
        // pixel column 3 exactly, while a whole number would smear it over two columns. The right
        // and bottom edges lie at 18.5 and 20.5, inside the 22 pixels.
        painter.drawRect(QRectF(3.5, 1.5, 15, 19));
        // The accent band covers y from 2 to 7, and the box for the letters starts at 7, so the
        // code is drawn below the band.
        painter.fillRect(QRectF(4, 2, 14.5, 5), accent);
        QFont font(QStringLiteral("Arial"));
        // A two-letter code such as "HF" gets 8 pixels and a single letter 10, as both have to fit
        // the same box 16 pixels wide.
        font.setPixelSize(code.size() > 1 ? 8 : 10);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(3, 7, 16, 13), Qt::AlignCenter, code);
    });
}

// The Open and Save glyphs, drawn here rather than taken from the style: the style's icons are
// image files read and decoded in every size they come in (up to 128 pixels) as soon as the icon
// is made, which the main window's first picture should not wait for.
QIcon folderGlyph() {
    return drawnGlyph([&](QPainter& painter) {
        const QColor outline(0x8A, 0x6A, 0x10);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(QColor(0xE8, 0xBC, 0x4A));
        // The back with its tab, then the open front leaning forward.
        painter.drawPolygon(
            QPolygonF({QPointF(2.5, 4.5), QPointF(8.5, 4.5), QPointF(10.5, 6.5), QPointF(17.5, 6.5),
                       QPointF(17.5, 18.5), QPointF(2.5, 18.5)}));
        painter.setBrush(QColor(0xF8, 0xD8, 0x78));
        // The front is painted second so that it covers the lower part of the back. Both stand on
        // the same bottom edge, from 2.5 to 17.5, while the front's top edge is shifted 3 pixels
        // to the right, which gives the lean.
        painter.drawPolygon(QPolygonF(
            {QPointF(5.5, 9.5), QPointF(20.5, 9.5), QPointF(17.5, 18.5), QPointF(2.5, 18.5)}));
    });
}

QIcon diskGlyph() {
    return drawnGlyph([&](QPainter& painter) {
        painter.setPen(QPen(QColor(0x10, 0x20, 0x50), 1));
        painter.setBrush(QColor(0x30, 0x58, 0xA8));
        painter.drawPolygon(QPolygonF({QPointF(2.5, 2.5), QPointF(16.5, 2.5), QPointF(19.5, 5.5),
                                       QPointF(19.5, 19.5), QPointF(2.5, 19.5)}));
        // From here on the shapes have no outline, so whole coordinates are right: a filled
        // rectangle from 6 to 15 covers whole pixels.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xD8, 0xD8, 0xD8)); // the shutter
        painter.drawRect(QRectF(6, 3, 9, 6));
        // The body colour again, painted over the grey shutter, so that it looks like an opening
        // in it.
        painter.setBrush(QColor(0x30, 0x58, 0xA8));
        painter.drawRect(QRectF(12, 4, 2, 4));
        painter.setBrush(Qt::white); // the label
        painter.drawRect(QRectF(5, 12, 12, 7));
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout

// The window's own commands: the Open command's file dialog and Exit. The menus and tool bars
// place every command by id; the parts of the program that carry them out register them.
void Tmain::registerWindowCommands() {
    // The handlers added here capture the window itself, so they must not be run once it is
    // destroyed. Registering before the menus and the tool bar are built gives their items a
    // caption and hint at once; a command registered later gets them from updateCommandStates.
    CommandRegistry& commands = workspace_.commands();
    commands.add({.id = std::string(command::kOpen),
                  .caption = "&Open Element/System",
                  .shortcut = "Ctrl+O",
                  .hint = "Open existing system/element file",
                  .handler = [this] { openCommand(); }});
    // Exit goes through close(), so it takes the same path as closing the window by its frame,
    // including the window's close event, which can still refuse.
    commands.add(
        {.id = std::string(command::kExit), .caption = "E&xit", .handler = [this] { close(); }});
    XmlCommandHooks xml = qtXmlCommandHooks(this);
    xml.focusGrid = [this] { setFocus(); };
    // The save service is looked up when the hook runs, not now, so the part that provides it may
    // register later. Without that service the hook answers -1.
    xml.saveElementAs = [this](int32_t index) {
        const auto saveAs =
            workspace_.services().find<int32_t(int32_t, bool)>(service::kSaveElementAs);
        return saveAs ? saveAs(index, false) : -1;
    };
    // The hooks are moved into the registration, so `xml` must be filled in completely before this
    // line and not used after it.
    registerXmlCommands(workspace_, std::move(xml));
    // The report commands wait for a printer and, for the Detailed Report, its layout files, as
    // the start found them (the print and export menus' tags).
    workspace_.services().provide(service::kReportKindAvailable, [map = commandMap_](int32_t kind) {
        // Both conditions count: the parent tag may be 0 but not negative, while the item's own
        // tag must be above 0. The tags are read at each question, so a later change in the map is
        // seen.
        return reportParentTag(*map) >= 0 && reportItemTag(*map, kind, kReportToPrinter) > 0;
    });
    // A report dialog opened from a print tool button decides what that button opens next.
    workspace_.services().provide(service::kReportDialogClosed,
                                  [map = commandMap_](int32_t kind, int32_t destination) {
                                      // buttonRun names a report kind while the click handler of
                                      // addToolButton is triggering that report's command, and is
                                      // 0 otherwise. A dialog opened from a menu therefore finds
                                      // no match here and leaves the button's destination as it
                                      // was.
                                      if (map->buttonRun == kind)
                                          rememberButtonDestination(*map, kind, destination);
                                  });
    // Where a report's file went is news, not a warning.
    workspace_.services().provide(service::kShowStatusNote, [this](const std::string& text) {
        workspace_.setStatusNote(text, false);
    });
    workspace_.services().provide(service::kDebugLog,
                                  [this](const std::string& line) { log(line); });
}

// Makes a button, appends it to the bar's layout and enters it in buttons_ and buttonCommands_
// under the same key. updateCommandStates walks buttonCommands_ and looks up the button by that
// key, so the two maps must be filled together. The bar needs its layout before the call.
QToolButton* Tmain::addToolButton(QWidget* bar, PanelButton which, std::string_view id,
                                  const char* name, const QString& glyph) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    // A command that is not registered yet just leaves the tool tip empty for now;
    // updateCommandStates sets it later.
    if (const Command* command = workspace_.commands().find(id)) {
        button->setToolTip(platform::fromCp1252(command->hint));
    }
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    // An empty glyph leaves the button without an icon, for callers that set an icon of their own
    // or show text.
    if (!glyph.isEmpty()) button->setIcon(pageGlyph(glyph, QColor(0x99, 0xCC, 0xFF)));
    bar->layout()->addWidget(button);
    buttons_[which] = button;
    buttonCommands_[which] = std::string(id);
    // The handler keeps the button's key and not the command id, because the command behind a
    // print button changes with the destination it last used. It is worked out again at each
    // click.
    connect(button, &QToolButton::clicked, this, [this, which] {
        const std::string id = buttonCommandNow(which);
        int32_t kind = 0, destination = 0;
        // The report dialog tells the button which destination to open with next time.
        if (reportCommandOf(id, kind, destination)) commandMap_->buttonRun = kind;
        workspace_.commands().trigger(id);
        // Cleared as soon as the command returns; otherwise a dialog opened later from a menu
        // would pass for one opened by this button and change its destination. This counts on the
        // report dialog having closed before trigger returns.
        commandMap_->buttonRun = 0;
        // The dialog may have switched the button from printer to file or back, so its enabled
        // state and tool tip are worked out again for the command it runs now.
        updateCommandStates();
    });
    return button;
}

// Makes a menu item for a command id and enters it in actions_, through which updateCommandStates
// keeps it current. An unregistered command gets an empty caption until then. The window is the
// action's parent and owns it, since adding an existing action to a menu does not hand it over.
QAction* Tmain::addCommandAction(QMenu* menu, std::string_view id, const char* name) {
    const Command* command = workspace_.commands().find(id);
    auto* action = new QAction(command ? platform::fromCp1252(command->caption) : QString(), this);
    action->setObjectName(QString::fromLatin1(name));
    if (command != nullptr && !command->shortcut.empty()) {
        action->setShortcut(QKeySequence(QString::fromStdString(command->shortcut)));
    }
    // The id is copied into a string of its own, as the view passed in may point to text that is
    // gone when the item is chosen. This happens with the recent-file ids, if they are built on
    // the fly.
    connect(action, &QAction::triggered, this,
            [this, key = std::string(id)] { workspace_.commands().trigger(key); });
    menu->addAction(action);
    // Qt menus do not show the tool tips of their items by default, so this has to be switched on
    // for the hints to appear.
    menu->setToolTipsVisible(true);
    // One action is kept per id. Placing the same id in a second menu would replace the entry, and
    // the first item would no longer be updated, so an id belongs in one menu place.
    actions_.insert_or_assign(std::string(id), action);
    return action;
}

// Gives null for a command that has no menu item, such as the update check of the test button, so
// callers have to test the result.
QAction* Tmain::commandAction(std::string_view id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Collects the ids of the commands that have a place in the menus or the tool bar. The list is not
// free of duplicates: Open, for example, comes once from its menu item and once from its button.
std::vector<std::string> Tmain::placedCommandIds() const {
    std::vector<std::string> ids;
    for (const auto& entry : actions_) ids.push_back(entry.first);
    for (const auto& [which, id] : buttonCommands_) {
        int32_t kind = 0, destination = 0;
        if (reportCommandOf(id, kind, destination)) {
            // A print button runs the print or the export command of its report.
            ids.emplace_back(reportCommandId(kind, kReportToPrinter));
            ids.emplace_back(reportCommandId(kind, kReportToFile));
        } else {
            ids.push_back(id);
        }
    }
    // These two buttons are made by hand in buildToolBar and are missing from buttonCommands_, so
    // their commands are added here.
    ids.emplace_back(command::kAutomaticDataEntry);
    ids.emplace_back(command::kTestUpdateCheck);
    return ids;
}

// Brings the menu items, tool buttons and the "Reports" label into line with the registry and the
// preferences. It changes widgets but no command, so it can be called again whenever something may
// have changed.
void Tmain::updateCommandStates() {
    // While the states are held, a call does no work and just leaves the stale mark, so that many
    // changes in a row can be followed by one update. The mark tells whoever ends the hold that an
    // update is due.
    if (commandStatesHeld_ > 0) {
        commandStatesStale_ = true;
        return;
    }
    commandStatesStale_ = false;
    const CommandRegistry& commands = workspace_.commands();
    bool recentShown = false;
    for (const auto& [id, action] : actions_) {
        const Command* command = commands.find(id);
        if (command != nullptr) {
            // A command registered after the menus were built brings its caption and key now.
            AppliedCommandText& applied = appliedTexts_[action];
            // Two comparisons decide: the registry's caption against the one last applied, and the
            // item's present text against what was set then. The first saves converting an
            // unchanged caption on each update; the second notices a text that was changed on the
            // item itself.
            if (applied.caption != command->caption || action->text() != applied.text) {
                applied.caption = command->caption;
                applied.text = platform::fromCp1252(command->caption);
                action->setText(applied.text);
            }
            // The shortcut follows the same pattern as the caption. An empty shortcut in the
            // registry becomes an empty key sequence, which removes the keys from the item.
            if (applied.shortcut != command->shortcut || action->shortcut() != applied.keys) {
                applied.shortcut = command->shortcut;
                applied.keys = QKeySequence(QString::fromStdString(command->shortcut));
                action->setShortcut(applied.keys);
            }
        }
        action->setEnabled(commands.isAvailable(id));
        bool visible = commands.isVisible(id);
        // A recent-file item shows while it names a file.
        if (id.rfind(command::kRecentFile, 0) == 0) {
            // The test above is a prefix test, as rfind with position 0 can match at the start
            // alone. A recent-file command may well be registered and visible with an empty
            // caption, when its slot holds no file; then the item stays hidden.
            visible = visible && command != nullptr && !command->caption.empty();
            recentShown = recentShown || visible;
        }
        action->setVisible(visible);
        const QString hint = commandToolTip(id);
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    // The separator after the recent files shows as soon as one of them does, and disappears with
    // the last.
    if (sepMNU != nullptr) sepMNU->setVisible(recentShown);
    // The panel lock greys the tool buttons in buttonCommands_ but not the menu items, which were
    // handled above without it.
    const bool unlocked = panelLock_.buttonPanelEnabled();
    for (const auto& [which, id] : buttonCommands_) {
        // `runs` is what a click would start now, `id` what the button was made for. A Summary
        // button that last wrote to a file is enabled by the availability of the export command,
        // yet its tool tip keeps the hint of the print command.
        const std::string runs = buttonCommandNow(which);
        buttons_[which]->setEnabled(unlocked && commands.isAvailable(runs));
        buttons_[which]->setToolTip(commandToolTip(runs, id));
    }
    if (btnAutomaticDataEntry != nullptr) {
        // The button shows while the user preference allows automated data entry.
        btnAutomaticDataEntry->setVisible(allowAutoDataEntry);
        btnAutomaticDataEntry->setEnabled(commands.isAvailable(command::kAutomaticDataEntry));
        btnAutomaticDataEntry->setToolTip(commandToolTip(command::kAutomaticDataEntry));
    }
    if (SpeedButton1 != nullptr) {
        // Availability and hint are kept current here, but not visibility: this button stays
        // hidden or shown as it was.
        SpeedButton1->setEnabled(commands.isAvailable(command::kTestUpdateCheck));
        SpeedButton1->setToolTip(commandToolTip(command::kTestUpdateCheck));
    }
    if (summaryLbl != nullptr) {
        // "Reports" in navy while the report commands are enabled, grey otherwise.
        QPalette palette = summaryLbl->palette();
        // Set without a colour group, the colour applies to the active, inactive and disabled text
        // alike.
        palette.setColor(QPalette::WindowText, workspace_.elementCommandsEnabled()
                                                   ? QColor(0x00, 0x00, 0x80)
                                                   : QColor(0x80, 0x80, 0x80));
        summaryLbl->setPalette(palette);
    }
}

// The hint of a command: its own, or for a command nobody carries out yet a note that it is not
// available yet. `hintOf` names the command whose hint is shown (a print button's).
QString Tmain::commandToolTip(std::string_view id, std::string_view hintOf) const {
    // There are three outcomes: an unknown command gives an empty tip, one that is not carried out
    // gives the registry's own note, and the rest give a registered hint.
    const CommandRegistry& commands = workspace_.commands();
    const Command* command = commands.find(id);
    if (command == nullptr) return {};
    // An empty or unknown `hintOf` falls back to the command itself, so callers without a second
    // id can leave it out.
    const Command* shown = hintOf.empty() ? command : commands.find(hintOf);
    if (shown == nullptr) shown = command;
    // Tested before the hint is used, so that `hintOf` cannot hide the note: if a button would run
    // an export nobody carries out, the note is shown and not the hint of the print command.
    if (!commands.isCarriedOut(id)) return platform::fromCp1252(commands.hintOf(id));
    return platform::fromCp1252(shown->hint);
}

// The command a tool button runs now: a print button runs the print or the export command by the
// destination it last used.
std::string Tmain::buttonCommandNow(PanelButton which) const {
    // The button must have been placed by addToolButton, which makes this entry. The stored id
    // stays the one the button was made with; the destination is kept in the command map and
    // applied at each call.
    const std::string& id = buttonCommands_.at(which);
    int32_t kind = 0, destination = 0;
    if (reportCommandOf(id, kind, destination))
        return std::string(reportButtonCommandId(*commandMap_, kind));
    return id;
}

// Stacks the window from top to bottom: tool bar, warning panel, upper banner, grid, lower banner,
// status panel, debug panel. The grid alone has a stretch factor, so it takes the spare height.
// setGridWidget and addAroundGrid work on this same layout and need it to exist.
void Tmain::buildLayout() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildToolBar(central));

    // Warning panel.
    pnlWarning = new QFrame(central);
    pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    // Without this the frame would not paint its background, and the pale yellow set below would
    // not show. The label inside takes over the dark red text colour from the frame's palette.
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
    // A hidden panel takes no room in the column, so the parts below move up until there is a
    // warning to show.
    pnlWarning->hide();
    column->addWidget(pnlWarning);

    // Banners around the grid area.
    auto makeBanner = [central](const QString& name) {
        auto* banner = new TDrawPanel(central);
        banner->setObjectName(name);
        banner->setFrameShape(QFrame::NoFrame);
        QFont bold = banner->font();
        bold.setBold(true);
        banner->setFont(bold);
        // The height follows the bold font but does not go below 20 pixels: a font 13 pixels high
        // would give 19 and is raised to 20, one 18 pixels high gives 24.
        banner->setFixedHeight(std::max(20, QFontMetrics(bold).height() + 6));
        makeClassificationBanner(*banner);
        return banner;
    };
    pnlClassifiedStatus1 = makeBanner(QStringLiteral("pnlClassifiedStatus1"));
    column->addWidget(pnlClassifiedStatus1);
    // This plain frame holds the grid's place until setGridWidget puts the real grid there.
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
    keepPlaceWhenHidden(*MainDrawGrid);
    column->addWidget(MainDrawGrid, 1);
    pnlClassifiedStatus2 = makeBanner(QStringLiteral("pnlClassifiedStatus2"));
    column->addWidget(pnlClassifiedStatus2);

    column->addWidget(buildStatusPanel(central));

    // Debug log of the test mode; its text box is made with the test mode
    // (applyTestModeVisibility), and keeps the lines logged before.
    pnlDebug = new QFrame(central);
    pnlDebug->setObjectName(QStringLiteral("pnlDebug"));
    auto* debug = new QVBoxLayout(pnlDebug);
    debug->setContentsMargins(0, 0, 0, 0);
    pnlDebug->hide();
    column->addWidget(pnlDebug);

    // The window takes ownership of `central` and with it of the panels built above. setGridWidget
    // and addAroundGrid reach the column through centralWidget(), so they can be called after this
    // point but not before.
    setCentralWidget(central);

    // The timer is prepared for a tick every 50 milliseconds, 20 a second, but not started here.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(50);
    connect(Timer, &QTimer::timeout, this, &Tmain::timerTimer);
}

// The tool bar: files, filters, reports, questions, notes, the test button and Exit.
QFrame* Tmain::buildToolBar(QWidget* central) {
    Panel1 = new QFrame(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    // The layout has to be in place before the first addToolButton call, which adds its button to
    // the layout of the bar it is given. The order of the calls below is the order of the buttons
    // from left to right.
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    // The empty glyph skips the lettered page, and the drawn folder is set on the returned button
    // instead.
    addToolButton(Panel1, PanelButton::OpenSystem, command::kOpen, "OpenSystemBTN", {})
        ->setIcon(folderGlyph());
    addToolButton(Panel1, PanelButton::SaveElement, command::kSaveElement, "btnSaveElement", {})
        ->setIcon(diskGlyph());
    bar->addSpacing(8);
    addToolButton(Panel1, PanelButton::Filter, command::kFilter, "FilterBTN", QStringLiteral("F"));
    addToolButton(Panel1, PanelButton::HighlightFilter, command::kHighlightFilter, "HiFilterBTN",
                  QStringLiteral("HF"));
    bar->addSpacing(8);
    summaryLbl = new QLabel(QStringLiteral("Reports"), Panel1);
    summaryLbl->setObjectName(QStringLiteral("summaryLbl"));
    bar->addWidget(summaryLbl);
    // The print buttons are entered with the print command of their report. buttonCommandNow later
    // turns that into the export command if the report last went to a file.
    addToolButton(Panel1, PanelButton::PrintSummary, command::kPrintSummary, "PrintSummBtn",
                  QStringLiteral("S"));
    addToolButton(Panel1, PanelButton::PrintMatrix, command::kPrintMatrix, "printMatrixBtn",
                  QStringLiteral("M"));
    addToolButton(Panel1, PanelButton::PrintRiskDetail, command::kPrintRiskDetail,
                  "btnDetailedRiskRpt", QStringLiteral("RD"));
    addToolButton(Panel1, PanelButton::PrintOverview, command::kPrintOverview, "PrintOrvwBtn",
                  QStringLiteral("O"));
    addToolButton(Panel1, PanelButton::PrintDetailed, command::kPrintDetailed, "printDetBtn",
                  QStringLiteral("D"));
    bar->addSpacing(8);
    addToolButton(Panel1, PanelButton::ShowQuestions, command::kShowQuestions, "showQuestionsBtn",
                  QStringLiteral("Q"));
    QToolButton* notes = addToolButton(Panel1, PanelButton::ViewNotes, command::kViewNotes,
                                       "btnViewNotes", QStringLiteral("N"));
    // The marker is a child of the notes button and is placed by fixed coordinates, not by a
    // layout: 7 by 7 pixels starting at x = 20, y = 2 of the button, over the upper right of the
    // icon.
    shpViewNotes = new QWidget(notes);
    shpViewNotes->setObjectName(QStringLiteral("shpViewNotes"));
    // A plain widget does not fill its background by itself, so without this the red would stay
    // unseen.
    shpViewNotes->setAutoFillBackground(true);
    QPalette markerPalette = shpViewNotes->palette();
    markerPalette.setColor(QPalette::Window, Qt::red);
    shpViewNotes->setPalette(markerPalette);
    shpViewNotes->setGeometry(20, 2, 7, 7);
    shpViewNotes->hide();
    // Made by hand and not by addToolButton, so it is in neither button map. updateCommandStates
    // therefore treats it separately: its visibility follows the user's preference, and the panel
    // lock does not grey it.
    btnAutomaticDataEntry = new QToolButton(Panel1);
    btnAutomaticDataEntry->setObjectName(QStringLiteral("btnAutomaticDataEntry"));
    btnAutomaticDataEntry->setText(QStringLiteral("ADE"));
    btnAutomaticDataEntry->setToolTip(QStringLiteral("Automated Data Entry"));
    btnAutomaticDataEntry->setAutoRaise(true);
    connect(btnAutomaticDataEntry, &QToolButton::clicked, this,
            [this] { workspace_.commands().trigger(command::kAutomaticDataEntry); });
    // Hidden at first; the next updateCommandStates shows it if the preference allows.
    btnAutomaticDataEntry->hide();
    bar->addWidget(btnAutomaticDataEntry);
    bar->addSpacing(8);
    // Also outside the button maps, for a button that belongs to the test mode and starts hidden.
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("TEST"));
    SpeedButton1->hide();
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { workspace_.commands().trigger(command::kTestUpdateCheck); });
    bar->addWidget(SpeedButton1);
    // The virtual-date picker of the test mode follows the test button; it is made only when
    // the test mode is on (applyTestModeVisibility).
    bar->addStretch(1);
    // The stretch before it takes the spare width and pushes Exit to the right end of the bar. It
    // gets no glyph, as it shows its caption as text.
    QToolButton* exit = addToolButton(Panel1, PanelButton::Exit, command::kExit, "exitBtn", {});
    exit->setText(QStringLiteral("E&xit"));
    exit->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return Panel1;
}

// The status panel: current element, global summary bar, version.
QFrame* Tmain::buildStatusPanel(QWidget* central) {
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
    // Plain text keeps Qt from guessing at rich text: a name containing something like "<b>" is
    // shown letter by letter and not read as markup.
    CurrentElementLBL->setTextFormat(Qt::PlainText);
    status->addWidget(CurrentElementLBL, 1);
    lblStatusNote = new StatusNoteLabel(pnlStatus);
    lblStatusNote->setObjectName(QStringLiteral("lblStatusNote"));
    lblStatusNote->hide();
    // The note has the same stretch factor as the element label, so the two share the spare width
    // while a note shows. While it is hidden, the element label has that width to itself.
    status->addWidget(lblStatusNote, 1);
    pnlGlobalSummary = new QFrame(pnlStatus);
    pnlGlobalSummary->setObjectName(QStringLiteral("pnlGlobalSummary"));
    // Empty until the level counts are painted into it.
    pnlGlobalSummary->setFrameShape(QFrame::NoFrame);
    // The fixed size keeps the neighbours from moving when the counts are painted or cleared.
    pnlGlobalSummary->setFixedSize(220, 16);
    status->addWidget(pnlGlobalSummary);
    status->addSpacing(12);
    version = new QLabel(pnlStatus);
    version->setObjectName(QStringLiteral("version"));
    // The events of this label and of the element label pass through the window's eventFilter
    // first. Labels have no clicked signal, so this is how the window can react to the mouse on
    // them.
    version->installEventFilter(this);
    CurrentElementLBL->installEventFilter(this);
    status->addWidget(version);
    return pnlStatus;
}

// Builds the menu bar from command ids: the captions, shortcuts and handlers come from the
// registry, while this method decides place and order. The menus kept as members can be reached
// after the build; the local ones belong to the menu bar or their parent menu.
void Tmain::buildMenus() {
    auto menu = [](QMenu* parent, const QString& title, const char* name) {
        QMenu* sub = parent->addMenu(title);
        sub->setObjectName(QString::fromLatin1(name));
        controls::showHintsOfGreyedItems(sub);
        return sub;
    };
    auto topMenu = [this](const QString& title, const char* name) {
        QMenu* top = menuBar()->addMenu(title);
        top->setObjectName(QString::fromLatin1(name));
        controls::showHintsOfGreyedItems(top);
        return top;
    };

    FileMNU = topMenu(QStringLiteral("&File"), "FileMNU");
    addCommandAction(FileMNU, command::kNewElement, "mnuNewElement");
    addCommandAction(FileMNU, command::kOpen, "OpenSystemMNU");
    addCommandAction(FileMNU, command::kConnectToServer, "mnuConnectToServer");
    FileMNU->addSeparator();
    addCommandAction(FileMNU, command::kCloseElement, "RemoveElementMNU");
    addCommandAction(FileMNU, command::kCloseAll, "CloseMNU");
    FileMNU->addSeparator();
    addCommandAction(FileMNU, command::kSaveElement, "SaveElementMNU");
    addCommandAction(FileMNU, command::kSaveElementAs, "SaveElementAsMNU");
    addCommandAction(FileMNU, command::kCopyElementAs, "CopyElementAsMNU");
    addCommandAction(FileMNU, command::kSaveAsSystem, "SaveAsSystemMNU");
    FileMNU->addSeparator();
    // The slots count from 0 but the names and command ids from 1: slot 0 becomes MRU1MNU with the
    // id for number 1.
    for (size_t i = 0; i < mruItems_.size(); ++i) {
        const std::string name = "MRU" + std::to_string(i + 1) + "MNU";
        QAction* item = addCommandAction(
            FileMNU, command::recentFileCommandId(static_cast<int32_t>(i + 1)), name.c_str());
        // The numbers run down from 4: MRU1MNU carries 4, MRU2MNU 3 and MRU5MNU 0. Five slots are
        // the most this numbering can hold, as a sixth would fall below 0.
        item->setData(static_cast<int>(4 - i)); // MRU1MNU shows the newest entry
        // The item stays hidden until updateCommandStates finds a caption, that is a file name, in
        // its command.
        item->setVisible(false);
        mruItems_[i] = item;
    }
    sepMNU = FileMNU->addSeparator();
    sepMNU->setObjectName(QStringLiteral("sepMNU"));
    sepMNU->setVisible(false);
    addCommandAction(FileMNU, command::kExit, "ExitMNU");

    QMenu* options = topMenu(QStringLiteral("&Options"), "mnuOptions");
    addCommandAction(options, command::kDisplayOptions, "mnuEditDisplayOptions");
    addCommandAction(options, command::kConnectionOptions, "mnuConnectionOptions");
    options->addSeparator();
    addCommandAction(options, command::kShowQuestions, "mnuBrowseQuestions");
    addCommandAction(options, command::kViewNotes, "mnuViewEditElementNotes");
    addCommandAction(options, command::kBaselining, "BaseliningMNU");
    addCommandAction(options, command::kEditPersonnel, "mnuAddEditUsers");

    mnuReporting = topMenu(QStringLiteral("&Reporting"), "mnuReporting");
    addCommandAction(mnuReporting, command::kFilter, "FilterOptionsMNU");
    // Apart from its help item this submenu is left empty here; it is kept as a member so that it
    // can be reached later.
    mnuAddlFilters = menu(mnuReporting, QStringLiteral("&Additional Filter(s)"), "mnuAddlFilters");
    addCommandAction(mnuAddlFilters, command::kAdditionalFiltersHelp,
                     "HelpAboutAdditionalFilters1");
    addCommandAction(mnuReporting, command::kHighlightFilter, "mnuLowlightFilter");
    addCommandAction(mnuReporting, command::kResetFilters, "mnuResetFilters");
    mnuReporting->addSeparator();
    QMenu* print = menu(mnuReporting, QStringLiteral("&Print a Report"), "mnuPrintReport");
    addCommandAction(print, command::kPrintSummary, "mnuPrintSumm");
    addCommandAction(print, command::kPrintMatrix, "mnuPrintQuads");
    addCommandAction(print, command::kPrintOverview, "mnuPrintOrvw");
    addCommandAction(print, command::kPrintRiskDetail, "mnuPrintDRisk");
    addCommandAction(print, command::kPrintDetailed, "mnuPrintDetl");
    // The same five reports as in the print menu, in the same order. The two commands of a report
    // belong together, as its tool button switches between them, so a new report needs both.
    // `export` is a C++ keyword, hence the longer variable name.
    QMenu* exportMenu = menu(mnuReporting, QStringLiteral("&Export a Report"), "mnuExportReport");
    addCommandAction(exportMenu, command::kExportSummary, "mnuExportSumm");
    addCommandAction(exportMenu, command::kExportMatrix, "mnuExportQuads");
    addCommandAction(exportMenu, command::kExportOverview, "mnuExportOrvw");
    addCommandAction(exportMenu, command::kExportRiskDetail, "mnuExportDRisk");
    addCommandAction(exportMenu, command::kExportDetailed, "mnuExportDetl");
    mnuReporting->addSeparator();
    addCommandAction(mnuReporting, command::kShowChanges, "mnuShowChanges");

    mnuTools = topMenu(QStringLiteral("&Tools"), "mnuTools");
    addCommandAction(mnuTools, command::kShowAdminMessages, "mnuShowAdminMsgs");
    addCommandAction(mnuTools, command::kFilterAdminMessages, "mnuFilterAdminMsgs");
    addCommandAction(mnuTools, command::kClearAdminFilter, "mnuClearAdminFilter");
    addCommandAction(mnuTools, command::kClearAdminMessages, "mnuClearAdminMsgs");
    mnuTools->addSeparator();
    QMenu* advanced = menu(mnuTools, QStringLiteral("&Advanced Features"), "mnuAdvanced");
    addCommandAction(advanced, command::kExportXml, "mnuExportElementToXml");
    addCommandAction(advanced, command::kImportXml, "RestorefromXMLfile1");
    addCommandAction(advanced, command::kPatchXml, "mnuPatchfromXML");
    advanced->addSeparator();
    addCommandAction(advanced, command::kSaveAsMaster, "mnuCreateMasterFile");
    addCommandAction(advanced, command::kCreateExtracts, "mnuCreateExtractFiles");
    addCommandAction(advanced, command::kMergeExtracts, "mnuMergeExtractFiles");
    mnuTools->addSeparator();
    // The same command as the ADE tool button. The item follows the registry's visibility, the
    // button the user's preference, so one may show without the other.
    addCommandAction(mnuTools, command::kAutomaticDataEntry, "mnuAutomatedDataEntry");
    addCommandAction(mnuTools, command::kCaptureAssociations, "mnuCaptureAssociations");
    // The Tools menu is prepared each time it opens (administrator items by the current user).
    connect(mnuTools, &QMenu::aboutToShow, this, [this] { updateCommandStates(); });

    QMenu* help = topMenu(QStringLiteral("&Help"), "mnuHelp");
    addCommandAction(help, command::kOnlineHelp, "ReadHelpfileMNU");
    addCommandAction(help, command::kHelpGraphics, "helpGraphics");
    addCommandAction(help, command::kKeyboardHelp, "mnuKbdHelp");
    addCommandAction(help, command::kShowTips, "MnuShowTips");
    help->addSeparator();
    addCommandAction(help, command::kCheckForUpdates, "mnuCheckForUpdates");
    addCommandAction(help, command::kAbout, "AboutMNU");
    addCommandAction(help, command::kWhatsNew, "mnuProgramHistory");

    // Ctrl+W shows the risk worksheet of the item under the cursor from anywhere in the window.
    auto* worksheet = new QAction(this);
    worksheet->setObjectName(QStringLiteral("actDisplayRiskWorksheet"));
    worksheet->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(worksheet, &QAction::triggered, this,
            [this] { workspace_.commands().trigger(command::kDisplayRiskWorksheet); });
    // A shortcut works only if its action is attached to a widget; as this one is in no menu, it
    // is added to the window itself.
    addAction(worksheet);
}

// Puts the real grid in the place of the present grid widget, keeping its position in the column.
// Null or the widget already in place changes nothing. The old widget is destroyed afterwards, so
// pointers to it must not be kept. Its enabled state is not carried over to the new one.
void Tmain::setGridWidget(QWidget* grid) {
    if (grid == nullptr || grid == MainDrawGrid) return;
    QLayout* layout = centralWidget()->layout();
    grid->setObjectName(QStringLiteral("MainDrawGrid"));
    // The size policy belongs to the widget and not to its place in the layout, so the new grid
    // needs this setting again.
    keepPlaceWhenHidden(*grid);
    // replaceWidget hands back the layout item of the old widget, which the caller has to delete.
    // This frees the item and not the widget; if nothing was replaced the result is null, and
    // deleting null does nothing.
    delete layout->replaceWidget(MainDrawGrid, grid);
    // Destruction waits for the event loop, so events of the old widget that are still being
    // handled can finish first.
    MainDrawGrid->deleteLater();
    MainDrawGrid = grid;
    // The new grid must have the stretch factor 1 that buildLayout gave its predecessor, or the
    // spare height would not go to it.
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) box->setStretchFactor(grid, 1);
}

// Inserts a widget directly above and one directly below the grid, inside the two banners; either
// may be null. In a second call the new widgets again land next to the grid, and the earlier ones
// move outward.
void Tmain::addAroundGrid(QWidget* above, QWidget* below) {
    auto* box = qobject_cast<QBoxLayout*>(centralWidget()->layout());
    if (box == nullptr) return;
    if (above != nullptr) box->insertWidget(box->indexOf(MainDrawGrid), above);
    // The grid's index is looked up again because the first insertion moves it. In the column as
    // built the grid is at 3: `above` goes in at 3, the grid moves to 4, and `below` goes in at 5.
    if (below != nullptr) box->insertWidget(box->indexOf(MainDrawGrid) + 1, below);
}

} // namespace korva
