/*
 * Builds the display options window and keeps the user's choices in options_, a working copy
 * loaded on construction, until confirm() hands it to storeDisplayOptions. Fonts, colours, column
 * groups and display modes go into options_ as the user changes them; readControls() collects the
 * remaining controls just before storing. updating_ holds back the change handlers while the code
 * itself sets controls. Clicks on plain labels and swatches arrive through eventFilter(), which
 * relies on object names and a property given to the widgets while the panels are built.
 * ShowDisplayOptions() runs the window modally and reports the outcome.
 */
#include "shell/qt/DisplayOptionsDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyleHints>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/qt/KBaseForms.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

// Windows colour values are $00BBGGRR.
QColor toQColor(int32_t colour) {
    // Red is the lowest byte, the reverse of the usual RRGGBB order: 0x000080FF gives red 255,
    // green 128, blue 0.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Inverse of toQColor. Alpha is dropped and the top byte stays 0, so red 255, green 128, blue 0
// gives 0x000080FF again.
int32_t fromQColor(const QColor& colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

// Indexed like keyLabels_, options_.background and options_.text. The codes become part of the
// swatches' object names, which are passed to applySwatch, so neither their spelling nor their
// order can change on its own.
constexpr std::array<const char*, 4> kKeyCodes = {"Lo", "Md", "Hi", "Ct"};

QGroupBox* Panel(const QString& caption, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    box->setFlat(false);
    return box;
}

// A radio pair or row inside its own group, so that each panel's buttons exclude each other.
QRadioButton* Radio(QLayout* layout, const QString& caption, const char* name, QWidget* parent) {
    // Qt makes radio buttons with the same parent widget exclusive, so `parent` decides the group;
    // the layout only places the button.
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    layout->addWidget(button);
    return button;
}

} // namespace

// options_ is loaded before any panel is built, because the build methods read their starting
// values from it.
TfrmDisplayOpts::TfrmDisplayOpts(const QString& versionLabel, QWidget* parent)
    : QDialog(parent), options_(loadDisplayOptions()), versionLabel_(versionLabel) {
    setObjectName(QStringLiteral("frmDisplayOpts"));
    setWindowTitle(QStringLiteral("Display Options and User Preferences"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // Held until every panel exists: OKBtn and lblF10 are made last, and fontChoiceChanged() would
    // use them while they are still null.
    updating_ = true;

    // Left column: font, display modes, reopening, categories, trends, colours.
    buildFontPanel(grid, 0);
    buildModesPanel(grid);
    buildChoicePanels(grid);
    buildColourPanel(grid);

    // Right column: columns, impact type, arrows, weighting, spelling; then the actions.
    buildColumnsPanel(grid);
    // These panels take grid rows 2 to 5 of the right column, below the column options, which span
    // rows 0 and 1.
    buildCalculationPanels(grid);
    buildActionsPanel(outer);
    buildButtons(outer);
    updating_ = false;
}

// A panel of two exclusive choices; returns the panel and its first choice.
std::pair<QGroupBox*, QRadioButton*>
TfrmDisplayOpts::yesNoPanel(const QString& caption, const char* yesName, const char* noName,
                            const QString& yes, const QString& no, bool value) {
    // The box is the parent of both buttons, which makes them exclude each other and no others.
    // Callers keep only the first button: when it is unchecked, the second choice holds.
    auto* box = Panel(caption, this);
    auto* line = new QHBoxLayout(box);
    QRadioButton* first = Radio(line, yes, yesName, box);
    QRadioButton* second = Radio(line, no, noName, box);
    line->addStretch(1);
    (value ? first : second)->setChecked(true);
    return std::pair{box, first};
}

// How a single element and the elements of a system are first shown.
void TfrmDisplayOpts::buildModesPanel(QGridLayout* grid) {
    auto* modes = Panel(QStringLiteral("Initial Element Display Mode..."), this);
    auto* modesGrid = new QGridLayout(modes);
    const std::array<const char*, 3> captions = {"Collapsed", "Expanded", "Last Saved State"};
    // Stored values in the order of the captions: 1 is collapsed, 2 is expanded and 0 is the last
    // saved state.
    const std::array<int32_t, 3> tags = {1, 2, 0};
    const std::array<const char*, 3> elementNames = {"rbElemCollapsed", "rbElemExpanded",
                                                     "rbElemLastSaved"};
    const std::array<const char*, 3> systemNames = {"rbSysCollapsed", "rbSysExpanded",
                                                    "rbSysLastSaved"};
    // Fills one row and ties its buttons directly to `mode`, a field of options_. The choice is
    // written on each toggle, which is why readControls() has no lines for the two modes.
    auto modeRow = [&](int row, const QString& caption, std::array<QRadioButton*, 3>& buttons,
                       const std::array<const char*, 3>& names, int32_t& mode) {
        modesGrid->addWidget(new QLabel(caption, modes), row, 0);
        // Both rows lie in one group box, so each needs its own parent widget; otherwise choosing
        // a mode for elements would clear the one for systems.
        auto* holder = new QWidget(modes);
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        for (size_t i = 0; i < 3; ++i) {
            buttons[i] = Radio(line, QString::fromLatin1(captions[i]), names[i], holder);
            buttons[i]->setChecked(mode == tags[i]);
            // `mode` refers to the field in options_, not to anything local to this call, so the
            // reference lasts as long as the dialog. Switching also toggles the old button off,
            // and that signal is ignored.
            connect(buttons[i], &QRadioButton::toggled, this, [&mode, tag = tags[i]](bool on) {
                if (on) mode = tag;
            });
        }
        // An unknown stored value falls back to the last saved state. The buttons are already
        // connected, so a stored 5 checks the third button here and its handler sets the mode to
        // 0.
        if (mode != 1 && mode != 2) buttons[2]->setChecked(true);
        modesGrid->addWidget(holder, row, 1);
    };
    modeRow(0, QStringLiteral("  When opening a single Element file:"), elementModes_, elementNames,
            options_.elementMode);
    modeRow(1, QStringLiteral("  When opening Elements in a System:"), systemModes_, systemNames,
            options_.systemMode);
    grid->addWidget(modes, 1, 0);
}

// Reopening, category display and empty categories.
void TfrmDisplayOpts::buildChoicePanels(QGridLayout* grid) {
    // Only the first button of each pair is kept as a member; readControls() takes its checked
    // state as the value of the option.
    auto [reopen, reopenYes] = yesNoPanel(
        QStringLiteral("    Automatically Re-open Previous Files:"), "rbReOpenFiles",
        "rbNoReOpenFiles", QStringLiteral("Yes"), QStringLiteral("No"), options_.reopenFiles);
    rbReOpenFiles = reopenYes;
    grid->addWidget(reopen, 2, 0);
    auto [categories, bars] =
        yesNoPanel(QStringLiteral("    Category Display:"), "rbShowSummaryBars", "rbShowTemplates",
                   QStringLiteral("Show Summary Bars"), QStringLiteral("Show Templates"),
                   options_.summaryBars);
    rbShowSummaryBars = bars;
    grid->addWidget(categories, 3, 0);
    auto [empty, emptyYes] =
        yesNoPanel(QStringLiteral("    Display Empty Categories:"), "rbDisplayEmptyCats",
                   "rbNoDisplayEmptyCats", QStringLiteral("Yes"), QStringLiteral("No"),
                   options_.emptyCategories);
    rbDisplayEmptyCats = emptyYes;
    grid->addWidget(empty, 4, 0);
}

// The colour schemes and the text colour of each key; the hidden trends box beside them.
void TfrmDisplayOpts::buildColourPanel(QGridLayout* grid) {
    // The trends panel stays hidden; its box keeps the stored range.
    cmbTrends = new QComboBox(this);
    cmbTrends->setObjectName(QStringLiteral("cmbTrends"));
    for (const char* entry : {"n/a", "7", "14", "30", "60", "90", "180", "365"})
        cmbTrends->addItem(QString::fromLatin1(entry));
    // A combo box that cannot be edited would ignore a text that is not among its entries. Being
    // editable lets it hold any stored range, which readControls() then reads back and passes on.
    cmbTrends->setEditable(true);
    cmbTrends->setCurrentText(platform::fromCp1252(options_.trendText));
    cmbTrends->setEnabled(false);
    cmbTrends->hide();

    auto* colours = Panel(QStringLiteral("    Color Scheme:"), this);
    auto* coloursGrid = new QGridLayout(colours);
    btnRYGcolors = new QToolButton(colours);
    btnRYGcolors->setObjectName(QStringLiteral("btnRYGcolors"));
    btnRYGcolors->setText(QStringLiteral("RYG (Original)"));
    btnGTBcolors = new QToolButton(colours);
    btnGTBcolors->setObjectName(QStringLiteral("btnGTBcolors"));
    btnGTBcolors->setText(QStringLiteral("GTB"));
    coloursGrid->addWidget(btnRYGcolors, 0, 0);
    coloursGrid->addWidget(btnGTBcolors, 1, 0);
    const std::array<const char*, 4> keyCaptions = {" Low Risk ", " Med. Risk ", " High Risk ",
                                                    " Category "};
    const std::array<const char*, 4> keyNames = {"keyLowLbl", "keyMedLbl", "keyHiLbl", "keyCatLbl"};
    coloursGrid->addWidget(new QLabel(QStringLiteral("Text color:"), colours), 1, 1);
    for (size_t key = 0; key < 4; ++key) {
        auto* label = new QLabel(QString::fromLatin1(keyCaptions[key]), colours);
        label->setObjectName(QString::fromLatin1(keyNames[key]));
        label->setAutoFillBackground(true);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Box);
        label->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so the press is caught in eventFilter(), which finds the
        // key by comparing the widget with keyLabels_.
        label->installEventFilter(this);
        keyLabels_[key] = label;
        // Grid column 0 holds the scheme buttons and column 1 the "Text color:" caption, so key 0
        // starts at column 2. Its swatches go in the same column one row below.
        coloursGrid->addWidget(label, 0, static_cast<int>(key) + 2);
        auto* swatches = new QWidget(colours);
        auto* pair = new QHBoxLayout(swatches);
        pair->setContentsMargins(0, 0, 0, 0);
        for (const auto& [suffix, colour] : {std::pair{"Black", Qt::black}, {"White", Qt::white}}) {
            auto* swatch = new QFrame(swatches);
            // The name carries the meaning of the swatch: key 0 with "Black" gives "shpLoBlack".
            // eventFilter() recognises the "shp" prefix and hands the whole name to applySwatch.
            swatch->setObjectName(QStringLiteral("shp%1%2").arg(QLatin1String(kKeyCodes[key]),
                                                                QLatin1String(suffix)));
            swatch->setFixedSize(16, 12);
            swatch->setFrameShape(QFrame::Box);
            // Without this the frame would not paint its palette's window colour and the swatch
            // would show the panel behind it.
            swatch->setAutoFillBackground(true);
            QPalette palette = swatch->palette();
            palette.setColor(QPalette::Window, colour);
            swatch->setPalette(palette);
            swatch->installEventFilter(this);
            pair->addWidget(swatch);
        }
        coloursGrid->addWidget(swatches, 1, static_cast<int>(key) + 2, Qt::AlignCenter);
    }
    // A scheme changes only the working copy; the labels are then repainted from it.
    connect(btnRYGcolors, &QToolButton::clicked, this, [this] {
        applyRygScheme(options_);
        showKeyColours();
    });
    connect(btnGTBcolors, &QToolButton::clicked, this, [this] {
        applyGtbScheme(options_);
        showKeyColours();
    });
    grid->addWidget(colours, 5, 0);
    // Needs all four key labels, so it comes after the loop that makes them.
    showKeyColours();
}

// The number of columns and the groups each column shows.
void TfrmDisplayOpts::buildColumnsPanel(QGridLayout* grid) {
    auto* columns = Panel(QStringLiteral("Column Options:"), this);
    auto* columnsGrid = new QGridLayout(columns);
    columnsGrid->addWidget(new QLabel(QStringLiteral("Number of columns:"), columns), 0, 0);
    edtNumColumns = new QSpinBox(columns);
    edtNumColumns->setObjectName(QStringLiteral("edtNumColumns"));
    // Wider than the permitted 1 to 3 on purpose of the flow here: a wrong number can be entered,
    // and columnCountChanged() answers it with a message instead of the box silently refusing it.
    edtNumColumns->setRange(0, 9);
    columnsGrid->addWidget(edtNumColumns, 0, 1, Qt::AlignLeft);
    const std::array<const char*, 3> groupCaptions = {"Process Risks", "Product Risks", "Problems"};
    const std::array<const char*, 3> groupNames = {"Process", "Product", "Problem"};
    for (int column = 0; column < 3; ++column) {
        // The caption counts from 1 but the object names count from 0: "Column 1 Display" is
        // gbxColumn0, and its first check box is cbxCol0Process.
        auto* box = new QGroupBox(QStringLiteral(" Column %1 Display  ").arg(column + 1), columns);
        box->setObjectName(QStringLiteral("gbxColumn%1").arg(column));
        auto* checks = new QVBoxLayout(box);
        for (int group = 0; group < 3; ++group) {
            auto* check = new QCheckBox(QString::fromLatin1(groupCaptions[group]), box);
            check->setObjectName(
                QStringLiteral("cbxCol%1%2").arg(column).arg(QLatin1String(groupNames[group])));
            // Set before the signal is connected, so showing the stored state does not run the
            // column rule.
            check->setChecked(options_.columnGroups[column][group]);
            // checkColumnGroup applies the change to options_ and may alter the same group in
            // other columns, so that group's check box is shown afresh in all three columns.
            connect(check, &QCheckBox::toggled, this, [this, column, group](bool on) {
                if (updating_) return;
                checkColumnGroup(options_, column, group, on);
                // Setting the boxes emits toggled again; the flag makes those nested calls return
                // at once instead of applying the rule a second time.
                updating_ = true;
                for (int c = 0; c < 3; ++c) {
                    columnChecks_[c][group]->setChecked(options_.columnGroups[c][group]);
                }
                updating_ = false;
            });
            checks->addWidget(check);
            columnChecks_[column][group] = check;
        }
        columnBoxes_[column] = box;
        columnsGrid->addWidget(box, 1, column);
    }
    // Filled before the signal is connected, so a count from the settings is not checked here;
    // confirm() checks it.
    edtNumColumns->setValue(options_.columns);
    // The first column's box is never hidden. With a count of 2, box 1 is shown (1 < 2) and box 2
    // is hidden.
    for (int column = 1; column < 3; ++column)
        columnBoxes_[column]->setVisible(column < options_.columns);
    connect(edtNumColumns, &QSpinBox::valueChanged, this, &TfrmDisplayOpts::columnCountChanged);
    // Spans the font and display mode rows of the left column.
    grid->addWidget(columns, 0, 1, 2, 1);
}

// The impact the risk levels are based on, label arrows, weighting and spelling.
void TfrmDisplayOpts::buildCalculationPanels(QGridLayout* grid) {
    auto* impact = Panel(QStringLiteral("     Risk Calculations:  Based on"), this);
    auto* impactLine = new QHBoxLayout(impact);
    const std::array<const char*, 5> impactCaptions = {"Performance", "Safety", "Cost", "Schedule",
                                                       "Highest"};
    const std::array<const char*, 5> impactNames = {"rbPerformance", "rbSafety", "rbCost",
                                                    "rbSchedule", "rbHighest"};
    for (size_t i = 0; i < 5; ++i) {
        impactButtons_[i] =
            Radio(impactLine, QString::fromLatin1(impactCaptions[i]), impactNames[i], impact);
        // The stored type counts from 1: Performance is 1 and Highest is 5. A value outside that
        // range leaves every button unchecked, and readControls() then keeps the stored value.
        impactButtons_[i]->setChecked(options_.impactType == static_cast<int32_t>(i + 1));
    }
    grid->addWidget(impact, 2, 1);
    auto [arrows, triangles] =
        yesNoPanel(QStringLiteral("     Risk Report Label Arrows:"), "rbRiskLabelTriangles",
                   "rbRiskLabelArrows", QStringLiteral("Display As Triangles"),
                   QStringLiteral("Display As Arrows"), options_.triangles);
    rbRiskLabelTriangles = triangles;
    grid->addWidget(arrows, 3, 1);
    auto [weighting, weightingYes] =
        yesNoPanel(QStringLiteral("     Use Advanced Rollup Weighting:"), "rbUseARSWeighting",
                   "rbNoUseARSWeighting", QStringLiteral("Yes"), QStringLiteral("No"),
                   options_.advancedWeighting);
    rbUseARSWeighting = weightingYes;
    grid->addWidget(weighting, 4, 1);
    auto [spelling, spellingOn] = yesNoPanel(
        QStringLiteral("     Passive Spell-Checking is enabled:"), "rbSpellCheckOn",
        "rbSpellCheckOff", QStringLiteral("Yes"), QStringLiteral("No"), options_.passiveSpelling);
    rbSpellCheckOn = spellingOn;
    grid->addWidget(spelling, 5, 1);
}

// The actions carried out on OK.
void TfrmDisplayOpts::buildActionsPanel(QVBoxLayout* outer) {
    auto* actions = Panel(QStringLiteral("The actions below take effect when OK is clicked;  "
                                         "Checked actions will be executed, and then boxes will "
                                         "be cleared."),
                          this);
    auto* actionsGrid = new QGridLayout(actions);
    // Adds a caption and its check box in separate grid cells and returns the check box.
    auto action = [&](int row, const QString& caption, const char* name) {
        auto* label = new QLabel(caption, actions);
        label->setCursor(Qt::PointingHandCursor);
        auto* check = new QCheckBox(actions);
        check->setObjectName(QString::fromLatin1(name));
        label->installEventFilter(this);
        // Links the caption to its box: eventFilter() reads this property on a press and toggles
        // the box, so a click on the text works like a click on the box.
        label->setProperty("toggles", QVariant::fromValue<QObject*>(check));
        actionsGrid->addWidget(label, row, 0);
        actionsGrid->addWidget(check, row, 1);
        return check;
    };
    chkReenableWarnings =
        action(0, QStringLiteral("Re-enable all optional warnings:"), "chkReenableWarnings");
    // The dialog does not clear the list itself. ShowDisplayOptions() passes the request on to its
    // caller.
    chkClearMRUlist =
        action(1, QStringLiteral("Clear recently-used-files list:"), "chkClearMRUlist");
    outer->addWidget(actions);
}

// F10, Ok, Cancel and Help.
void TfrmDisplayOpts::buildButtons(QVBoxLayout* outer) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Enabled and disabled together with OKBtn, as the key does the same as the button.
    lblF10 = new QLabel(QStringLiteral("F10:"), this);
    lblF10->setObjectName(QStringLiteral("lblF10"));
    buttons->addWidget(lblF10);
    OKBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // A push button with auto-default on becomes the default when it gets the focus. Turning it
    // off for Cancel and Help leaves Enter with Ok.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("helpBtn"));
    help->setAutoDefault(false);
    buttons->addWidget(help);
    outer->addLayout(buttons);
    // Goes to confirm() rather than accept(), so that the checks and the storing come before the
    // dialog closes.
    connect(OKBtn, &QPushButton::clicked, this, &TfrmDisplayOpts::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [] { ShowHelp("Display Options and User Preferences"); });
}

void TfrmDisplayOpts::buildFontPanel(QGridLayout* grid, int row) {
    auto* panel = Panel(QStringLiteral("    Main Display Font:"), this);
    auto* layout = new QGridLayout(panel);
    fontBox_ = new QComboBox(panel);
    fontBox_->setObjectName(QStringLiteral("fontBox"));
    fontBox_->setEditable(true);
    // Typed text must not become a new entry: fontChoiceChanged() treats the list as the set of
    // valid names.
    fontBox_->setInsertPolicy(QComboBox::NoInsert);
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    fontBox_->addItems(families);
    // The box selects the stored font's own name; a font that is not installed shows the
    // family the grid draws in its place, as the grid finds it; else "Arial", else the first
    // entry.
    storedFontName_ = options_.fontName;
    storedFamily_ = platform::fromCp1252(storedFontName_);
    // MatchFixedString ignores case here, so a stored "arial" finds the entry "Arial".
    int at = fontBox_->findText(storedFamily_, Qt::MatchFixedString);
    // Must be recorded before the fallbacks below change `at`; workingFontName() needs to know
    // whether the stored font itself was found, not whether something is selected.
    storedListed_ = at >= 0;
    if (at < 0)
        at = fontBox_->findText(platform::desktopFontFamily(storedFamily_), Qt::MatchFixedString);
    if (at < 0) at = fontBox_->findText(QStringLiteral("Arial"), Qt::MatchFixedString);
    if (at < 0 && fontBox_->count() > 0) at = 0;
    // `at` is still -1 only when the list is empty; then nothing is selected and the stored name
    // is left untouched.
    fontBox_->setCurrentIndex(at);
    // A stored font that is not installed stays the main font until the user picks another:
    // the entry shown in its place is not a choice.
    if (at >= 0) options_.fontName = workingFontName(fontBox_->itemText(at));
    fontSizeBox_ = new QComboBox(panel);
    fontSizeBox_->setObjectName(QStringLiteral("fontSizeBox"));
    fontSizeBox_->setEditable(true);
    fontSizeBox_->setInsertPolicy(QComboBox::NoInsert);
    for (const int32_t size : displayFontSizes()) fontSizeBox_->addItem(QString::number(size));
    // Digits only, but an empty text also passes, so the size may be left blank.
    fontSizeBox_->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    fontSizeBox_->setCurrentIndex(fontSizeBox_->findText(platform::fromCp1252(options_.sizeText)));
    if (options_.sizeText.empty()) fontSizeBox_->setEditText(QString());
    btnBoldfont = new QToolButton(panel);
    btnBoldfont->setObjectName(QStringLiteral("btnBoldfont"));
    btnBoldfont->setText(QStringLiteral("B"));
    btnBoldfont->setCheckable(true);
    btnBoldfont->setChecked(options_.bold);
    btnItalicFont = new QToolButton(panel);
    btnItalicFont->setObjectName(QStringLiteral("btnItalicFont"));
    btnItalicFont->setText(QStringLiteral("i"));
    btnItalicFont->setCheckable(true);
    btnItalicFont->setChecked(options_.italic);
    fontSample = new QLabel(panel);
    fontSample->setObjectName(QStringLiteral("fontSample"));
    fontSample->setAlignment(Qt::AlignCenter);
    fontSample->setAutoFillBackground(true);
    fontSample->setMinimumSize(260, 44);
    // The background is taken from catColor once, so changing the category colour in this dialog
    // does not recolour the sample.
    QPalette palette = fontSample->palette();
    palette.setColor(QPalette::Window, toQColor(catColor));
    fontSample->setPalette(palette);
    layout->addWidget(fontBox_, 0, 0);
    layout->addWidget(fontSizeBox_, 0, 1);
    layout->addWidget(btnBoldfont, 0, 2);
    layout->addWidget(btnItalicFont, 0, 3);
    layout->addWidget(fontSample, 1, 0, 1, 4);
    grid->addWidget(panel, row, 0);
    // Runs for typing as well as for selecting an entry, as both change the edit text.
    connect(fontBox_, &QComboBox::editTextChanged, this, [this] {
        if (!updating_) namePicked_ = true;
        fontChoiceChanged();
    });
    // Also needed when the user picks the entry already shown: the text does not change, so
    // editTextChanged stays silent. This is how a font shown in place of a missing one can be
    // chosen deliberately.
    connect(fontBox_, &QComboBox::activated, this, [this] {
        namePicked_ = true;
        fontChoiceChanged();
    });
    connect(fontSizeBox_, &QComboBox::editTextChanged, this, &TfrmDisplayOpts::fontChoiceChanged);
    connect(btnBoldfont, &QToolButton::toggled, this, &TfrmDisplayOpts::fontChoiceChanged);
    connect(btnItalicFont, &QToolButton::toggled, this, &TfrmDisplayOpts::fontChoiceChanged);
    // The sample before any change: the main font as it is.
    TFontDesc font;
    // Set up directly, as fontChoiceChanged() does nothing during construction. The options go
    // through displayFontText and back, so the sample is drawn from the same text that confirm()
    // stores.
    TextToFont(displayFontText(options_), font);
    QFont sample(platform::desktopFontFamily(platform::fromCp1252(font.name)), font.size);
    sample.setBold(font.bold);
    sample.setItalic(font.italic);
    fontSample->setFont(sample);
    fontSample->setText(QStringLiteral("KORVA ") + versionLabel_);
}

// The order of the tests matters. Returning the stored name first keeps its exact spelling: with
// "arial" stored and "Arial" listed, the result is "arial", so opening and confirming the dialog
// does not rewrite it.
std::string TfrmDisplayOpts::workingFontName(const QString& listed) const {
    if (listed.compare(storedFamily_, Qt::CaseInsensitive) == 0) return storedFontName_;
    // Example: the stored font is missing and "Arial" is shown for it. Changing only the size
    // leaves namePicked_ false, so the missing font's name is kept; once a name is picked, "Arial"
    // itself is returned.
    if (!storedListed_ && !namePicked_) return storedFontName_;
    return platform::toCp1252(listed);
}

// Handles name, size, bold and italic alike: each change checks the name again and copies all four
// into options_, then redraws the sample.
void TfrmDisplayOpts::fontChoiceChanged() {
    if (updating_) return;
    const QString name = fontBox_->currentText();
    // A name that is not one of the listed fonts disables Ok (and F10) and changes nothing.
    if (fontBox_->findText(name, Qt::MatchFixedString) < 0) {
        // options_ keeps the last valid choice, so a half-typed name such as "Ari" does no harm.
        // The next change that leaves a listed name enables Ok again.
        OKBtn->setEnabled(false);
        lblF10->setEnabled(false);
        return;
    }
    // Passes on the entry's spelling, not the typed one, since the search ignores case.
    options_.fontName =
        workingFontName(fontBox_->itemText(fontBox_->findText(name, Qt::MatchFixedString)));
    options_.sizeText = platform::toCp1252(fontSizeBox_->currentText());
    options_.bold = btnBoldfont->isChecked();
    options_.italic = btnItalicFont->isChecked();
    TFontDesc font;
    TextToFont(displayFontText(options_), font);
    QFont sample(platform::desktopFontFamily(platform::fromCp1252(font.name)), font.size);
    sample.setBold(font.bold);
    sample.setItalic(font.italic);
    fontSample->setFont(sample);
    // Reached only with a listed name; confirm() relies on this to tell success from the early
    // return above.
    fontChanged_ = true;
    OKBtn->setEnabled(true);
    lblF10->setEnabled(true);
}

// Repaints the four labels from options_; call it after any change to the background or text
// colours.
void TfrmDisplayOpts::showKeyColours() {
    for (size_t key = 0; key < 4; ++key) {
        QPalette palette = keyLabels_[key]->palette();
        palette.setColor(QPalette::Window, toQColor(options_.background[key]));
        palette.setColor(QPalette::WindowText, toQColor(options_.text[key]));
        keyLabels_[key]->setPalette(palette);
    }
}

void TfrmDisplayOpts::editKeyColour(int32_t key) {
    // Any key outside 0 to 3 is ignored, which keeps the array accesses below in range.
    if (key < 0 || key > 3) return;
    // customColors lies outside options_: it is written back here at once and does not wait for
    // the dialog's Ok.
    std::vector<int32_t> custom = parseCustomColours(customColors);
    // Both loops below index 16 colours, so a shorter list is filled up with white and a longer
    // one is cut.
    custom.resize(16, 0x00FFFFFF);
    int32_t colour = options_.background[static_cast<size_t>(key)];
    bool chosen = false;
    if (colourDialog) {
        chosen = colourDialog(colour, custom);
    } else {
        // QColorDialog keeps its custom colours in static storage shared by the application, so
        // they are loaded before the dialog opens and read back afterwards.
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(i, toQColor(custom[static_cast<size_t>(i)]));
        const QColor picked = QColorDialog::getColor(toQColor(colour), this, QString());
        for (int i = 0; i < 16; ++i)
            custom[static_cast<size_t>(i)] = fromQColor(QColorDialog::customColor(i));
        // getColor returns an invalid colour when the user cancels; the key's background then
        // stays as it was.
        if (picked.isValid()) {
            colour = fromQColor(picked);
            chosen = true;
        }
    }
    // The custom colours are kept whether or not a colour was chosen (even after Cancel).
    customColors = customColoursText(custom);
    if (chosen) {
        options_.background[static_cast<size_t>(key)] = colour;
        showKeyColours();
    }
}

QWidget* TfrmDisplayOpts::swatch(const QString& name) const {
    // Gives null when no child has this name.
    return findChild<QWidget*>(name);
}

void TfrmDisplayOpts::columnCountChanged(int value) {
    if (updating_) return;
    if (!validColumnCount(value)) {
        platform::ui().messageBox(platform::MessageKind::Error, kColumnCountMessage, "",
                                  platform::buttons::OK);
        // Puts back the last accepted count, taken from the boxes still shown: with two visible,
        // entering 5 brings the message and then 2 again. The flag stops setValue from calling
        // this handler anew.
        updating_ = true;
        edtNumColumns->setValue(visibleColumnBoxes());
        updating_ = false;
        return;
    }
    options_.columns = value;
    columnBoxes_[1]->setVisible(value > 1);
    columnBoxes_[2]->setVisible(value > 2);
}

int TfrmDisplayOpts::visibleColumnBoxes() const {
    // isHidden() tells whether the box was hidden explicitly. isVisible() would also be false for
    // every box while the dialog is not on screen.
    if (!columnBoxes_[2]->isHidden()) return 3;
    if (!columnBoxes_[1]->isHidden()) return 2;
    return 1;
}

bool TfrmDisplayOpts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // Recorded for each press, including those on swatches, whose release is measured against
        // it below.
        pressedAt_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (const QVariant toggles = watched->property("toggles"); toggles.isValid()) {
            if (auto* check = qobject_cast<QCheckBox*>(toggles.value<QObject*>())) check->toggle();
            // The press is consumed here, so the caption itself does not handle it.
            return true;
        }
        // Key labels react to the press itself, while swatches wait for the release.
        for (size_t key = 0; key < 4; ++key) {
            if (watched == keyLabels_[key]) {
                editKeyColour(static_cast<int32_t>(key));
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString name = watched->objectName();
        if (name.startsWith(QStringLiteral("shp"))) {
            // A click: released within the drag distance of where it was pressed.
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // Qt sends the release to the widget that was pressed even if the pointer has left it,
            // so the distance decides. Pressed at (100, 100) and released at (103, 104) the
            // distance is 7, a click when the drag distance is 10.
            if ((at - pressedAt_).manhattanLength() <= QApplication::startDragDistance()) {
                applySwatch(options_, platform::toCp1252(name));
                showKeyColours();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDisplayOpts::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F1) {
        ShowHelp("Display Options and User Preferences");
        return;
    }
    // Calls confirm() directly, without the button, which is why confirm() itself checks that Ok
    // is enabled. Other keys, such as Enter and Escape, are left to QDialog.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F10) {
        confirm();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Collects what the handlers do not write. Fonts, colours, column groups and display modes are
// already in options_ by now. confirm() calls this only after the column count has been checked.
void TfrmDisplayOpts::readControls() {
    options_.reopenFiles = rbReOpenFiles->isChecked();
    options_.summaryBars = rbShowSummaryBars->isChecked();
    options_.emptyCategories = rbDisplayEmptyCats->isChecked();
    options_.trendText = platform::toCp1252(cmbTrends->currentText());
    options_.columns = edtNumColumns->value();
    for (size_t i = 0; i < 5; ++i) {
        // With no button checked, impactType keeps its loaded value.
        if (impactButtons_[i]->isChecked()) options_.impactType = static_cast<int32_t>(i + 1);
    }
    options_.triangles = rbRiskLabelTriangles->isChecked();
    options_.advancedWeighting = rbUseARSWeighting->isChecked();
    options_.passiveSpelling = rbSpellCheckOn->isChecked();
    options_.reenableWarnings = chkReenableWarnings->isChecked();
    options_.clearRecentFiles = chkClearMRUlist->isChecked();
}

void TfrmDisplayOpts::confirm() {
    if (!OKBtn->isEnabled()) return;
    // Needed besides columnCountChanged(), because a count loaded from the settings was put into
    // the box before that handler was connected.
    if (!validColumnCount(edtNumColumns->value())) {
        platform::ui().messageBox(platform::MessageKind::Error, kColumnCountMessage, "",
                                  platform::buttons::OK);
        edtNumColumns->setFocus();
        return;
    }
    // Confirming always takes the font choice again, which counts as a change.
    fontChanged_ = false;
    // Copies the font controls into options_ even if the user touched none of them. If the name is
    // not listed it returns early, fontChanged_ stays false and the dialog remains open.
    fontChoiceChanged();
    if (!fontChanged_) return;
    readControls();
    // Comes after both fontChoiceChanged() and readControls(), since the options and the font text
    // built from them must be complete. Until this call those choices exist only in the dialog.
    storeDisplayOptions(options_, displayFontText(options_));
    accept();
}

bool ShowDisplayOptions(const QString& versionLabel, bool& clearRecentFiles, QWidget* parent) {
    TfrmDisplayOpts dialog(versionLabel, parent);
    // Registered just for the time exec() runs, and unregistered before the dialog goes out of
    // scope.
    RegisterChildWindow(&dialog);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    UnregisterChildWindow(&dialog);
    // False after Cancel, whatever the check box showed.
    clearRecentFiles = confirmed && dialog.clearRecentFilesRequested();
    return confirmed;
}

} // namespace korva
