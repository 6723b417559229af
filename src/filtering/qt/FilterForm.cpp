/*
 * Runs the filter dialog and turns what the user sets in it into a TFilter. User edits are written
 * to state_, and showState writes state_ back into the widgets while syncing_ is raised, so that
 * those writes are not taken for edits. ShowFilterDialog gets the one form, has prepare load the
 * lists and the filter, and runs it modally; okClick reads the filter back, and it is committed
 * only when the dialog was accepted. Key presses go through handleKey before the focused control
 * sees them.
 */
#include "filtering/qt/FilterForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QValidator>

#include <memory>
#include <optional>

#include "controls/qt/FileIconsByName.h"
#include "controls/qt/HelpInfo.h"
#include "filtering/FilterDefinition.h"
#include "filtering/FilterText.h"
#include "model/ItemCaptions.h"
#include "model/References.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/LayerReset.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

using C = FilterCheck;

// Captions and filter texts are held as code page 1252 bytes and shown as QString. The handlers of
// the text edits go the other way with platform::toCp1252.
QString Text(std::string_view cp1252) {
    return platform::fromCp1252(cp1252);
}

// Qt takes "&" in a check box caption as the mark of a shortcut letter, so it is taken out of
// captions used as plain names: "&Monitor" becomes "Monitor". Each "&" goes, a doubled one too.
// The text is taken by value, so the caption passed in stays as it is.
std::string withoutAmpersand(std::string text) {
    std::erase(text, '&');
    return text;
}

// Lets an area name be used inside an expression, since ImpactAreaName hands it back through a
// parameter. Areas count from 1: the impact combo asks for 1 to 5, the report fields for 1 to 4.
std::string areaName(int32_t area) {
    std::string name;
    ImpactAreaName(area, name);
    return name;
}

// The count edits take digits only; what is typed or pasted loses everything else.
class CountValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Repairs the input instead of refusing it, since QLineEdit takes over the changed text and
    // cursor. The cursor goes behind the characters kept from what stood before it: for "1a2" with
    // the cursor at 2, "1a" keeps one digit, so the text becomes "12" with the cursor at 1. The
    // minimum keeps the cursor inside the repaired text.
    State validate(QString& input, int& pos) const override {
        const std::string before = input.left(pos).toStdString();
        const std::string kept = countEditText(input.toStdString());
        if (QString::fromStdString(kept) != input) {
            input = QString::fromStdString(kept);
            pos = std::min<int>(static_cast<int>(countEditText(before).size()),
                                static_cast<int>(input.size()));
        }
        // Acceptable for an empty text too, so a count can be left blank.
        return Acceptable;
    }
};

// The standard file dialogs.
class StandardFilterFileChooser final : public FilterFileChooser {
public:
    // Gives the path in the platform's byte form, or an empty string when the user cancels, which
    // openClick takes as nothing to do.
    std::string chooseOpenFile(QWidget* parent) override {
        QFileDialog dialog(parent, QStringLiteral("Open Filter File"));
        korva::useFileIconsByName(dialog);
        dialog.setObjectName(QStringLiteral("OpenFilterDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Without the case flag the pattern *.KFF also lists a file named "plan.kff".
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        dialog.setNameFilter(QStringLiteral("Filter File   *.KFF (*.KFF)"));
        dialog.setDefaultSuffix(QStringLiteral("KFF"));
        // The check for an empty selection protects the call of front() below.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return platform::nativePath(dialog.selectedFiles().front()).bytes();
    }
    // Asks until the chosen file lies in a folder that exists, and gives an empty string when the
    // user cancels. The file itself need not exist, hence the AnyFile mode.
    std::string chooseSaveFile(QWidget* parent, const std::string& proposed) override {
        QFileDialog dialog(parent, QStringLiteral("Save Filter File"));
        korva::useFileIconsByName(dialog);
        dialog.setObjectName(QStringLiteral("SaveFilterDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The dialog asks before overwriting in its own words.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        dialog.setNameFilter(QStringLiteral("Filter File  *.KFF (*.KFF)"));
        // A name typed without a suffix gets this one: "plan" is returned as "plan.KFF".
        dialog.setDefaultSuffix(QStringLiteral("KFF"));
        dialog.selectFile(platform::displayPath(platform::NativePath(proposed)));
        // After the warning the same dialog object runs again, so a mistyped folder does not end
        // the save; only a good path or a cancel leaves the loop.
        while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const platform::NativePath path = platform::nativePath(dialog.selectedFiles().front());
            if (platform::fileSystem().isDirectory(path.folder())) return path.bytes();
            platform::ui().messageBox(platform::MessageKind::Warning,
                                      "The folder of the file does not exist.", "",
                                      platform::buttons::OK);
        }
        return {};
    }
};

StandardFilterFileChooser gStandardChooser;
// Null means that the standard chooser is used. The pointer is not owned: whoever installs a
// chooser keeps it alive until another one or null is set.
FilterFileChooser* gChooser = nullptr;

FilterFileChooser& Chooser() {
    return gChooser != nullptr ? *gChooser : gStandardChooser;
}

// The one form. Should the program end without releasing it, after the application object is
// gone, it is left to the end of the process: its widgets can no longer be destroyed then.
struct FilterFormHolder {
    std::unique_ptr<TFilterForm> form;
    ~FilterFormHolder() {
        // While the application object exists nothing is released here, and the unique_ptr
        // destroys the form right after this body.
        if (QCoreApplication::instance() == nullptr) (void)form.release();
    }
};
FilterFormHolder gFilterForm;

// Translates a Qt key press into the stroke that state_.handleKey understands, which keeps Qt out
// of the key rules. Letters and digits are mapped by their distance from the first one: Key_C is
// two past Key_A and gives 'C'. A key not listed leaves stroke.key at its default, with the
// modifiers still filled in.
FilterKeyStroke strokeOf(const QKeyEvent& event) {
    FilterKeyStroke stroke;
    const Qt::KeyboardModifiers mods = event.modifiers();
    stroke.ctrl = mods & Qt::ControlModifier;
    stroke.shift = mods & Qt::ShiftModifier;
    stroke.alt = mods & Qt::AltModifier;
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        stroke.key = 'A' + (key - Qt::Key_A);
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        stroke.key = '0' + (key - Qt::Key_0);
    else if (key == Qt::Key_F1)
        stroke.key = kFilterKeyF1;
    else if (key == Qt::Key_F5)
        stroke.key = kFilterKeyF5;
    else if (key == Qt::Key_F6)
        stroke.key = kFilterKeyF6;
    else if (key == Qt::Key_F8)
        stroke.key = kFilterKeyF8;
    else if (key == Qt::Key_F10)
        stroke.key = kFilterKeyF10;
    return stroke;
}

// Qt reports the press of Ctrl or Shift as a key press of its own. handleKey drops these before it
// asks state_, so holding down a modifier for the second key of a sequence does not count as that
// second key.
bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == 0 || key == Qt::Key_unknown;
}

QGroupBox* Group(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    return group;
}

void SetChecked(QTableWidgetItem* item, bool on) {
    if (item != nullptr) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Returns the chooser installed before, so that a caller can put it back afterwards; null brings
// back the standard dialogs.
FilterFileChooser* setFilterFileChooser(FilterFileChooser* chooser) {
    return std::exchange(gChooser, chooser);
}

// ---------------------------------------------------------------------------------------------
// Creation

TFilterForm::TFilterForm() {
    // The steps below depend on their order: the pages and the bottom part create the controls,
    // the event filter is then installed on all of them, and only after that may showState and
    // pageChanged write to them.
    setObjectName(QStringLiteral("FilterForm"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    const char* const titles[] = {"(1) Include/Exclude", "(2) Query Filter", "(3) Condition Filter",
                                  "(4) Report Options"};
    // Pages count from 1 in the builders, the object names and state_, while tabs count from 0:
    // page 4 is the tab with index 3.
    for (int32_t page = 1; page <= 4; ++page) {
        auto* widget = new QWidget(pages_);
        widget->setObjectName(QStringLiteral("TabSheet%1").arg(page));
        if (page == 1) buildPage1(widget);
        if (page == 2) buildPage2(widget);
        if (page == 3) buildPage3(widget);
        if (page == 4) buildPage4(widget);
        pages_->addTab(widget, QString::fromLatin1(titles[page - 1]));
    }
    column->addWidget(pages_, 1);
    column->addWidget(buildBottom());
    // Connected only after the tabs and the bottom part are there. Adding the first tab already
    // changes the current index, and pageChanged writes to pageNote_, which buildBottom creates.
    connect(pages_, &QTabWidget::currentChanged, this, &TFilterForm::pageChanged);
    pages_->setCurrentIndex(0);

    // Keys reach the form before any of its controls.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // The filter the controls give after Reset is the empty filter.
    state_.setLists({});
    state_.reset();
    gEmptyFilter = state_.readBack();
    showState();
    // Called by hand, because tab 0 is already the current one and setCurrentIndex(0) sends no
    // signal; without this the note below the pages would stay empty.
    pageChanged(0);
}

TFilterForm::~TFilterForm() = default;

// Makes a check box and ties it to its FilterCheck in both directions: the slot in checks_ lets
// showState find the box, and the toggled handler writes a click to state_. A check made in any
// other way would not be filled when a filter is loaded.
QCheckBox* TFilterForm::addCheck(FilterCheck id, const std::string& caption, QWidget* parent) {
    auto* box = new QCheckBox(Text(caption), parent);
    checks_[static_cast<size_t>(id)] = box;
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
        if (syncing_) return;
        state_.setCheck(id, on);
        // Redraws the whole form and not just this box, so that whatever else state_ changes along
        // with the check, and the page notes, are shown at once.
        showState();
    });
    return box;
}

// Builds the Show/Hide row of pages 1 to 3 and keeps its radios and note label at index page - 1,
// where showState fills them. Page 4 has no such row.
QWidget* TFilterForm::buildShowHide(int32_t page, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* show = new QRadioButton(QStringLiteral("Show Results"), row);
    auto* hide = new QRadioButton(QStringLiteral("Hide Results"), row);
    auto* note = new QLabel(row);
    show->setObjectName(QStringLiteral("rbShow%1").arg(page));
    hide->setObjectName(QStringLiteral("rbHide%1").arg(page));
    showRadios_[static_cast<size_t>(page - 1)] = show;
    hideRadios_[static_cast<size_t>(page - 1)] = hide;
    notes_[static_cast<size_t>(page - 1)] = note;
    for (QRadioButton* radio : {show, hide}) {
        // Changing the choice sends two signals, one from the radio going off and one from the
        // radio going on. Only the second is used: a click on Hide Results gives toggled(true)
        // from hide, and setPageHide gets true since radio equals hide.
        connect(radio, &QRadioButton::toggled, this, [this, page, radio, hide](bool on) {
            if (syncing_ || !on) return;
            state_.setPageHide(page, radio == hide);
            showState();
        });
    }
    layout->addWidget(show);
    layout->addWidget(hide);
    layout->addWidget(note);
    layout->addStretch(1);
    return row;
}

// The left column holds the check groups in rows 1 to 3, the right one the selection tree beside
// them. The tree starts without entries; rebuildLists fills it each time the dialog is prepared.
void TFilterForm::buildPage1(QWidget* page) {
    auto* layout = new QGridLayout(page);
    layout->addWidget(buildShowHide(1, page), 0, 0, 1, 2);

    QGroupBox* groups = Group(QStringLiteral("Risk Group: "), page);
    auto* groupColumn = new QVBoxLayout(groups);
    groupColumn->addWidget(addCheck(C::GroupProcess, "All " + Pluralize(process_risk), groups));
    groupColumn->addWidget(addCheck(C::GroupProduct, "All " + Pluralize(product_risk), groups));
    groupColumn->addWidget(addCheck(C::GroupProblem, "All " + Pluralize(problem), groups));
    layout->addWidget(groups, 1, 0);

    QGroupBox* levels = Group(QStringLiteral("Risk Status: "), page);
    auto* levelColumn = new QVBoxLayout(levels);
    levelColumn->addWidget(addCheck(C::LevelLow, "Low Risk Templates/Risks", levels));
    levelColumn->addWidget(addCheck(C::LevelMedium, "Medium Risk Templates/Risks", levels));
    levelColumn->addWidget(addCheck(C::LevelHigh, "High Risk Templates/Risks", levels));
    levelColumn->addWidget(addCheck(C::LevelTbd, "TBD Templates/Risks", levels));
    levelColumn->addWidget(
        addCheck(C::LevelNa, "N/A Templates (All Questions are N/A) and Risks", levels));
    layout->addWidget(levels, 2, 0);

    QGroupBox* activity = Group(QStringLiteral("Activity Status: "), page);
    auto* activityColumn = new QVBoxLayout(activity);
    activityColumn->addWidget(addCheck(C::ActiveTemplates, "Active Templates", activity));
    activityColumn->addWidget(
        addCheck(C::UpcomingTemplates, "Upcoming (Semi-Active) Templates", activity));
    // The group is not shown, but its two checks are registered through addCheck like the others,
    // so showState still sets them from the loaded filter.
    activity->hide();
    activityGroup_ = activity;
    layout->addWidget(activity, 3, 0);

    auto* treeColumn = new QVBoxLayout();
    tree_ = new QTreeWidget(page);
    tree_->setObjectName(QStringLiteral("tvSelections"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    // itemChanged is also sent when the program itself adds an item or sets its check, not just on
    // a click. rebuildLists and showState therefore raise syncing_, which treeItemChanged tests.
    connect(tree_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { treeItemChanged(item); });
    treeColumn->addWidget(tree_, 1);
    auto* treeButtons = new QHBoxLayout();
    collapseAll_ = new QPushButton(QStringLiteral("Collapse All"), page);
    expandAll_ = new QPushButton(QStringLiteral("Expand All"), page);
    connect(collapseAll_, &QPushButton::clicked, this, &TFilterForm::collapseAllClick);
    connect(expandAll_, &QPushButton::clicked, this, &TFilterForm::expandAllClick);
    treeButtons->addWidget(collapseAll_);
    treeButtons->addWidget(expandAll_);
    treeButtons->addStretch(1);
    treeColumn->addLayout(treeButtons);
    // Starts in row 1 of column 1 and spans three rows, the height of the three groups on the
    // left.
    layout->addLayout(treeColumn, 1, 1, 3, 1);

    auto* clear = new QPushButton(QStringLiteral("Clear All"), page);
    clear->setObjectName(QStringLiteral("btnClearAll1"));
    connect(clear, &QPushButton::clicked, this, &TFilterForm::clearAllPage1Click);
    layout->addWidget(clear, 4, 0, Qt::AlignLeft);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(1, 1);
}

void TFilterForm::buildPage2(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(buildShowHide(2, page));

    QGroupBox* text = Group(QStringLiteral("Search by Text: "), page);
    // Kept for eventFilter, which moves the focus to the phrase edit when the group itself is
    // clicked.
    textGroup_ = text;
    auto* textGrid = new QGridLayout(text);
    auto* phraseLabel = new QLabel(QStringLiteral("&Find the following text :"), text);
    phrase_ = new QLineEdit(text);
    phrase_->setObjectName(QStringLiteral("edtSearch"));
    // A character of code page 1252 takes one byte, so a limit in characters also bounds the bytes
    // handed to setSearchPhrase.
    phrase_->setMaxLength(static_cast<int>(kFilterSearchPhraseCapacity));
    phraseLabel->setBuddy(phrase_);
    // Text edits write to state_ without calling showState: the edit already shows what was typed.
    connect(phrase_, &QLineEdit::textChanged, this, [this](const QString& value) {
        if (!syncing_) state_.setSearchPhrase(platform::toCp1252(value));
    });
    textGrid->addWidget(phraseLabel, 0, 0);
    textGrid->addWidget(phrase_, 0, 1, 1, 4);
    textGrid->addWidget(addCheck(C::SearchNotes, "Notes", text), 1, 0);
    textGrid->addWidget(addCheck(C::SearchText, "Question Text/Risk Desc.", text), 1, 1);
    textGrid->addWidget(addCheck(C::SearchReference, "Reference", text), 1, 2);
    textGrid->addWidget(addCheck(C::SearchActions, "Action Items", text), 1, 3);
    textGrid->addWidget(addCheck(C::SearchNames, "Category/Template/Risk IDs", text), 1, 4);
    layout->addWidget(text);

    QGroupBox* person = Group(QStringLiteral("Search by &Person: "), page);
    auto* personRow = new QHBoxLayout(person);
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), person);
    name_ = new QComboBox(person);
    name_->setObjectName(QStringLiteral("cbName"));
    name_->setEditable(true);
    // Enter in an editable combo would otherwise add the typed name to the list, which
    // fillNameList alone is meant to fill.
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->setMinimumWidth(180);
    nameLabel->setBuddy(name_);
    // Sent both for typed text and for a name picked from the list, so one handler covers the two
    // ways of choosing a person.
    connect(name_, &QComboBox::editTextChanged, this, [this](const QString& value) {
        if (!syncing_) state_.setPersonName(platform::toCp1252(value));
    });
    personRow->addWidget(nameLabel);
    personRow->addWidget(name_);
    personRow->addWidget(addCheck(C::RoleInitiate, withoutAmpersand(Initiate), person));
    personRow->addWidget(addCheck(C::RoleMonitor, withoutAmpersand(Monitor), person));
    personRow->addWidget(addCheck(C::RoleApprove, withoutAmpersand(Approve), person));
    personRow->addWidget(addCheck(C::RolePerform, withoutAmpersand(Perform), person));
    personRow->addStretch(1);
    layout->addWidget(person);

    QGroupBox* dates = Group(QString(), page);
    auto* dateGrid = new QGridLayout(dates);
    // The three date rows; Last Updated looks back only.
    struct DateRow {
        const char* caption;
        FilterCount last;
        std::optional<FilterCount> next;
    };
    const DateRow rows[] = {
        {"Next Action &Due - within :", FilterCount::NextActionDueLast,
         FilterCount::NextActionDueNext},
        {"Last &Updated - within :", FilterCount::LastUpdatedLast, std::nullopt},
        {"&Begin Activity - within :", FilterCount::BeginActivityLast,
         FilterCount::BeginActivityNext},
    };
    // Makes the number edit and the unit combo of one count and stores both under the number of
    // the FilterCount; the caller then finds them there and places them in the grid. The inner
    // handlers capture which by value, because they are called long after this lambda has
    // returned.
    auto addCount = [this, dates](FilterCount which) {
        auto* edit = new QLineEdit(dates);
        edit->setObjectName(QStringLiteral("edtCount%1").arg(static_cast<int>(which)));
        edit->setValidator(new CountValidator(edit));
        edit->setFixedWidth(50);
        connect(edit, &QLineEdit::textChanged, this, [this, which](const QString& value) {
            if (!syncing_) state_.setCountText(which, value.toStdString());
        });
        auto* unit = new QComboBox(dates);
        unit->setObjectName(QStringLiteral("cbUnit%1").arg(static_cast<int>(which)));
        unit->addItems({QStringLiteral("Days"), QStringLiteral("Weeks"), QStringLiteral("Months"),
                        QStringLiteral("Years")});
        // The position in the list is the stored unit, 0 for days up to 3 for years, so the items
        // must keep their order. A combo without a selection reports -1, which is ignored. The
        // items are added before connecting, so the selection of the first one is not taken for an
        // edit.
        connect(unit, &QComboBox::currentIndexChanged, this, [this, which](int value) {
            if (!syncing_ && value >= 0) state_.setUnit(which, static_cast<uint8_t>(value));
        });
        counts_[static_cast<size_t>(which)] = edit;
        units_[static_cast<size_t>(which)] = unit;
    };
    for (int32_t r = 0; r < 3; ++r) {
        const DateRow& row = rows[r];
        auto* label = new QLabel(QString::fromLatin1(row.caption), dates);
        dateGrid->addWidget(label, r, 0);
        dateGrid->addWidget(new QLabel(QStringLiteral("last :"), dates), r, 1);
        addCount(row.last);
        // The shortcut letter in the caption moves the focus to the "last" edit of the row; the
        // "next" edit has no label of its own as a buddy.
        label->setBuddy(counts_[static_cast<size_t>(row.last)]);
        dateGrid->addWidget(counts_[static_cast<size_t>(row.last)], r, 2);
        dateGrid->addWidget(units_[static_cast<size_t>(row.last)], r, 3);
        if (!row.next) continue;
        dateGrid->addWidget(new QLabel(QStringLiteral("next :"), dates), r, 4);
        addCount(*row.next);
        dateGrid->addWidget(counts_[static_cast<size_t>(*row.next)], r, 5);
        dateGrid->addWidget(units_[static_cast<size_t>(*row.next)], r, 6);
    }
    // The rows fill columns 0 to 6. The empty column 7 takes up the spare width, so the edits stay
    // together on the left.
    dateGrid->setColumnStretch(7, 1);
    layout->addWidget(dates);

    auto* pairs = new QHBoxLayout();
    QGroupBox* actions = Group(QStringLiteral("Search for Action Items: "), page);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->addWidget(addCheck(C::Overdue, "Overdue ", actions));
    actionRow->addWidget(addCheck(C::NotOverdue, "Not Overdue ", actions));
    QGroupBox* completed = Group(QStringLiteral("Search for Completed Questions/Risks: "), page);
    auto* completedRow = new QHBoxLayout(completed);
    completedRow->addWidget(addCheck(C::Completed, "Completed", completed));
    completedRow->addWidget(addCheck(C::NotCompleted, "Not Completed", completed));
    pairs->addWidget(actions);
    pairs->addWidget(completed);
    layout->addLayout(pairs);

    auto* clear = new QPushButton(QStringLiteral("Clear All"), page);
    clear->setObjectName(QStringLiteral("btnClearAll2"));
    connect(clear, &QPushButton::clicked, this, &TFilterForm::clearAllPage2Click);
    layout->addStretch(1);
    layout->addWidget(clear, 0, Qt::AlignLeft);
}

void TFilterForm::buildPage3(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    QGroupBox* group = Group(QStringLiteral("Search by Condition: "), page);
    auto* layout = new QGridLayout(group);
    layout->addWidget(buildShowHide(3, group), 0, 0, 1, 2);

    auto* ratings = new QVBoxLayout();
    auto* compliant = new QHBoxLayout();
    compliant->addWidget(new QLabel(QStringLiteral("Compliant:"), group));
    const std::pair<C, const char*> answers[] = {{C::CompliantYes, "Yes"},
                                                 {C::CompliantNo, "No"},
                                                 {C::CompliantPartial, "Partial"},
                                                 {C::CompliantUnknown, "Unknown"},
                                                 {C::CompliantNa, "N/A"}};
    for (const auto& [id, caption] : answers) compliant->addWidget(addCheck(id, caption, group));
    compliant->addStretch(1);
    ratings->addLayout(compliant);

    const char* const levels[] = {"1 - Very Low", "2 - Low", "3 - Moderate", "4 - High",
                                  "5 - Very High"};
    auto* likelihood = new QGridLayout();
    likelihood->addWidget(new QLabel(Text(withoutAmpersand(Likelihood) + ":"), group), 0, 0);
    likelihood->addWidget(addCheck(C::LikelihoodUnknown, "(Unknown)", group), 0, 1);
    const C likelihoods[] = {C::Likelihood1, C::Likelihood2, C::Likelihood3, C::Likelihood4,
                             C::Likelihood5};
    // Puts three checks in a row below the caption: the fifth one has i = 4 and lands in row 1 + 4
    // / 3 = 2, column 4 % 3 = 1.
    for (int32_t i = 0; i < 5; ++i)
        likelihood->addWidget(addCheck(likelihoods[i], levels[i], group), 1 + i / 3, i % 3);
    ratings->addLayout(likelihood);

    auto* impact = new QGridLayout();
    impact->addWidget(new QLabel(QStringLiteral("Impact:"), group), 0, 0);
    impactArea_ = new QComboBox(group);
    impactArea_->setObjectName(QStringLiteral("cbImpactArea"));
    for (int32_t area = 1; area <= 5; ++area) impactArea_->addItem(Text(areaName(area)));
    // The combo counts from 0 and state_ keeps that number, while areaName counts from 1: index 0
    // is area 1. As with the units, the names are added before connecting.
    connect(impactArea_, &QComboBox::currentIndexChanged, this, [this](int value) {
        if (!syncing_ && value >= 0) state_.setImpactArea(value);
    });
    impact->addWidget(impactArea_, 0, 1);
    impact->addWidget(addCheck(C::ImpactUnknown, "(Unknown)", group), 0, 2);
    const C impacts[] = {C::Impact1, C::Impact2, C::Impact3, C::Impact4, C::Impact5};
    for (int32_t i = 0; i < 5; ++i)
        impact->addWidget(addCheck(impacts[i], levels[i], group), 1 + i / 3, i % 3);
    // The five levels above end at row 2, column 1, so N/A takes the next free cell of the same
    // grid.
    impact->addWidget(addCheck(C::ImpactNa, "N/A", group), 2, 2);
    ratings->addLayout(impact);
    QCheckBox* admin = addCheck(C::AdminMsg, "Contains Admin Msg", group);
    // The box is hidden but registered, so its value is still set from the filter in showState.
    admin->hide();
    ratings->addWidget(admin);
    ratings->addStretch(1);
    layout->addLayout(ratings, 1, 0);

    auto* fields = new QVBoxLayout();
    fields->addWidget(new QLabel(QStringLiteral("User-Defined Fields:"), group));
    // Column 0 shows the row letter, column 1 the field as wanted (mark 'M') and column 2 the same
    // field negated (mark 'N'). udfItemChanged and showState rely on these column numbers.
    udfList_ = new QTableWidget(0, 3, group);
    udfList_->setObjectName(QStringLiteral("lbUdfs"));
    udfList_->horizontalHeader()->hide();
    udfList_->verticalHeader()->hide();
    udfList_->setShowGrid(false);
    udfList_->setSelectionMode(QAbstractItemView::NoSelection);
    // Keeps the captions from being edited in place. The check boxes still work, as they depend on
    // the item flags set in rebuildLists.
    udfList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    udfList_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(udfList_, &QTableWidget::itemChanged, this, &TFilterForm::udfItemChanged);
    fields->addWidget(udfList_, 1);
    layout->addLayout(fields, 1, 1);
    layout->setColumnStretch(1, 1);
    outer->addWidget(group, 1);

    auto* clear = new QPushButton(QStringLiteral("Clear All"), page);
    clear->setObjectName(QStringLiteral("btnClearAll3"));
    connect(clear, &QPushButton::clicked, this, &TFilterForm::clearAllPage3Click);
    outer->addWidget(clear, 0, Qt::AlignLeft);
}

// Builds the choice of report fields. prepare hides this tab for filters without a report page,
// but the controls exist in every case, so showState can fill them without asking for the kind of
// filter.
void TFilterForm::buildPage4(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    QGroupBox* group = Group(QStringLiteral("Report Fields: "), page);
    auto* layout = new QGridLayout(group);

    auto* risk = new QVBoxLayout();
    risk->addWidget(new QLabel(QStringLiteral("Risk-Level Fields:"), group));
    risk->addWidget(addCheck(C::RptInitiate, withoutAmpersand(Initiate), group));
    risk->addWidget(addCheck(C::RptMonitor, withoutAmpersand(Monitor), group));
    risk->addWidget(addCheck(C::RptApprove, withoutAmpersand(Approve), group));
    risk->addWidget(addCheck(C::RptBeginActivity, "Begin Activity Date", group));
    risk->addWidget(addCheck(C::RptLastUpdated, "Last Updated", group));
    risk->addWidget(addCheck(C::RptRiskNotes, "Risk Notes", group));
    risk->addWidget(addCheck(C::RptLikelihood, "Likelihood", group));
    risk->addWidget(addCheck(C::RptRiskDesc, "Risk Description", group));
    risk->addStretch(1);
    layout->addLayout(risk, 0, 0);

    auto* question = new QVBoxLayout();
    question->addWidget(new QLabel(QStringLiteral("Question-Level Fields:"), group));
    question->addWidget(addCheck(C::RptCompliant, "Compliant", group));
    question->addWidget(addCheck(C::RptWeight, "Weight", group));
    question->addWidget(addCheck(C::RptReference, "Reference", group));
    question->addWidget(addCheck(C::RptPerformer, withoutAmpersand(Perform), group));
    question->addWidget(addCheck(C::RptQuestionUpdated, "Last Updated", group));
    question->addWidget(addCheck(C::RptQuestionNotes, "Question Notes", group));
    question->addWidget(addCheck(C::RptNaQuestions, "Include N/A Questions?", group));
    question->addStretch(1);
    layout->addLayout(question, 0, 1);

    auto* other = new QVBoxLayout();
    other->addWidget(new QLabel(QStringLiteral("Impacts:"), group));
    const C areas[] = {C::RptImpactPerformance, C::RptImpactSafety, C::RptImpactCost,
                       C::RptImpactSchedule};
    // Pairs the areas with their checks by position: area 1 belongs to areas[0]. The fifth area of
    // the impact combo has no report check.
    for (int32_t area = 1; area <= 4; ++area)
        other->addWidget(addCheck(areas[area - 1], areaName(area), group));
    QGroupBox* actionGroup = Group(QStringLiteral("Action Items: "), group);
    auto* actionColumn = new QVBoxLayout(actionGroup);
    const char* const choices[] = {"None", "Current", "Incomplete", "All"};
    // The position of a caption is the value given to setReportActions and compared in showState:
    // None is 0, Current 1, Incomplete 2 and All 3. A new choice in the middle would change the
    // meaning of stored filters.
    for (int32_t choice = 0; choice < 4; ++choice) {
        auto* radio = new QRadioButton(QString::fromLatin1(choices[choice]), actionGroup);
        actions_[static_cast<size_t>(choice)] = radio;
        connect(radio, &QRadioButton::toggled, this, [this, choice](bool on) {
            if (syncing_ || !on) return;
            state_.setReportActions(static_cast<uint8_t>(choice));
            showState();
        });
        actionColumn->addWidget(radio);
    }
    actionColumn->addWidget(
        addCheck(C::RptActionDesc, "Include Action\nDescriptions", actionGroup));
    other->addWidget(actionGroup);
    other->addStretch(1);
    layout->addLayout(other, 0, 2);

    auto* fields = new QVBoxLayout();
    fields->addWidget(new QLabel(QStringLiteral("Additional Fields:"), group));
    // Column 0 shows the row letter and column 1 the checkable field name. There is no negated
    // column here, since a field is either reported or not.
    reportList_ = new QTableWidget(0, 2, group);
    reportList_->setObjectName(QStringLiteral("lbAdditionalFields"));
    reportList_->horizontalHeader()->hide();
    reportList_->verticalHeader()->hide();
    reportList_->setShowGrid(false);
    reportList_->setSelectionMode(QAbstractItemView::NoSelection);
    reportList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reportList_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(reportList_, &QTableWidget::itemChanged, this, &TFilterForm::reportItemChanged);
    fields->addWidget(reportList_, 1);
    layout->addLayout(fields, 0, 3);
    layout->setColumnStretch(3, 1);
    outer->addWidget(group, 1);

    auto* buttons = new QHBoxLayout();
    auto* all = new QPushButton(QStringLiteral("Check All"), page);
    auto* none = new QPushButton(QStringLiteral("Check None"), page);
    connect(all, &QPushButton::clicked, this, &TFilterForm::checkAllPage4Click);
    connect(none, &QPushButton::clicked, this, &TFilterForm::checkNonePage4Click);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    outer->addLayout(buttons);
}

// Builds the part below the tabs, which stays in place whichever page is shown: the page note with
// its help button, the description and file buttons, the combine choice and the dialog buttons.
QWidget* TFilterForm::buildBottom() {
    auto* bottom = new QWidget(this);
    auto* column = new QVBoxLayout(bottom);
    column->setContentsMargins(0, 0, 0, 0);

    auto* noteRow = new QHBoxLayout();
    pageNote_ = new QLabel(bottom);
    pageNote_->setObjectName(QStringLiteral("lblNote"));
    pageNote_->setWordWrap(true);
    pageHelp_ = new QToolButton(bottom);
    pageHelp_->setText(QStringLiteral("?"));
    pageHelp_->setToolTip(QStringLiteral("What does this mean?"));
    connect(pageHelp_, &QToolButton::clicked, this, [this] {
        // The note's own help: the Detailed Report on page 4, filtering on the others.
        ShowHelp(activePage() == 4 ? "Detailed Report" : "Notes on Filtering");
    });
    noteRow->addWidget(pageNote_, 1);
    noteRow->addWidget(pageHelp_, 0, Qt::AlignTop);
    column->addLayout(noteRow);

    auto* fileRow = new QHBoxLayout();
    auto* descriptionLabel = new QLabel(QStringLiteral("Description:"), bottom);
    description_ = new QLineEdit(bottom);
    description_->setObjectName(QStringLiteral("edtDescription"));
    description_->setMaxLength(static_cast<int>(kFilterDescriptionEditLength));
    descriptionLabel->setBuddy(description_);
    connect(description_, &QLineEdit::textChanged, this, [this](const QString& value) {
        if (!syncing_) state_.setDescription(platform::toCp1252(value));
    });
    auto* open = new QPushButton(QStringLiteral("&Open"), bottom);
    auto* save = new QPushButton(QStringLiteral("&Save"), bottom);
    open->setObjectName(QStringLiteral("btnOpen"));
    save->setObjectName(QStringLiteral("btnSave"));
    open->setAutoDefault(false);
    save->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, &TFilterForm::openClick);
    connect(save, &QPushButton::clicked, this, &TFilterForm::saveClick);
    fileRow->addWidget(descriptionLabel);
    fileRow->addWidget(description_, 1);
    fileRow->addWidget(new QLabel(QStringLiteral("Filter files:"), bottom));
    fileRow->addWidget(open);
    fileRow->addWidget(save);
    column->addLayout(fileRow);

    combinePanel_ = new QFrame(bottom);
    combinePanel_->setObjectName(QStringLiteral("pnlCombine"));
    auto* combineRow = new QHBoxLayout(combinePanel_);
    combineRow->setContentsMargins(0, 0, 0, 0);
    combineOr_ = new QRadioButton(QStringLiteral("Logical OR"), combinePanel_);
    combineAnd_ = new QRadioButton(QStringLiteral("Logical AND"), combinePanel_);
    // Both radios share one handler, which ignores the one going off. Unlike the Show/Hide radios
    // it does not redraw, as the buttons already show the new choice.
    for (QRadioButton* radio : {combineOr_, combineAnd_}) {
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
            if (syncing_ || !on) return;
            state_.setCombineOp(radio == combineAnd_ ? kCombineAnd : kCombineOr);
        });
    }
    combineRow->addWidget(
        new QLabel(QStringLiteral("Combine with Primary Filter using: "), combinePanel_));
    combineRow->addWidget(combineOr_);
    combineRow->addWidget(combineAnd_);
    combineRow->addStretch(1);
    column->addWidget(combinePanel_);

    auto* buttons = new QHBoxLayout();
    auto* reset = new QPushButton(QStringLiteral("Reset "), bottom);
    auto* saveDefault = new QPushButton(QStringLiteral("Save as Default Filter"), bottom);
    ok_ = new QPushButton(QStringLiteral("Ok"), bottom);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), bottom);
    auto* help = new QPushButton(QStringLiteral("&Help"), bottom);
    reset->setObjectName(QStringLiteral("btnReset"));
    saveDefault->setObjectName(QStringLiteral("btnSaveDefault"));
    ok_->setObjectName(QStringLiteral("btnOk"));
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    // In a QDialog a focused button with auto default on would take the Enter key for itself. With
    // it off for these buttons, Enter goes to Ok, the default set on the next line.
    for (QPushButton* button : {reset, saveDefault, cancel_, help}) button->setAutoDefault(false);
    ok_->setDefault(true);
    connect(reset, &QPushButton::clicked, this, &TFilterForm::resetClick);
    connect(saveDefault, &QPushButton::clicked, this, &TFilterForm::saveAsDefaultClick);
    connect(ok_, &QPushButton::clicked, this, &TFilterForm::okClick);
    connect(cancel_, &QPushButton::clicked, this, &TFilterForm::cancelClick);
    connect(help, &QPushButton::clicked, this, &TFilterForm::helpClick);
    buttons->addWidget(reset);
    buttons->addWidget(saveDefault);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(help);
    column->addLayout(buttons);
    return bottom;
}

// ---------------------------------------------------------------------------------------------
// Loading and showing

void TFilterForm::prepare(const OpenElements& elements, const TFilter& filter, FilterMode kind,
                          int32_t index) {
    // Loads the form for one run of the dialog. The same form serves each run, so everything that
    // depends on the filter or the open elements has to be set anew here. The lists go into state_
    // first, rebuildLists makes rows from them, and showState at the end sets the checks in those
    // rows; in another order it would write to the rows of the previous run.
    kind_ = kind;
    // An index counts for additional filters only; for the other kinds it is -1 whatever the
    // caller passed, and the caption, the combine panel and the later commit all work with this
    // value.
    index_ = kind == fmAdditional ? index : -1;
    // Until Ok is chosen, editedFilter() gives the filter as it came in.
    edited_ = filter;
    state_.setLists(buildFilterDialogListsOfOpenElements(elements));
    state_.load(filter);
    rebuildLists();
    fillNameList(false);

    setWindowTitle(Text(filterDialogCaption(kind_, index_)));
    combinePanel_->setVisible(filterDialogShowsCombinePanel(index_));
    const bool reportPage = filterDialogShowsReportPage(kind_);
    // Leaves the report page before its tab is hidden, so that the dialog opens on page 1 and not
    // on whichever neighbour QTabWidget would choose.
    if (!reportPage && pages_->currentIndex() == 3) pages_->setCurrentIndex(0);
    pages_->setTabVisible(3, reportPage);
    showState();
    // The current tab may be the same as in the last run, in which case no signal updates the
    // note.
    pageChanged(pages_->currentIndex());
    adjustSize();
}

// Makes the rows of the tree and of the two tables from the lists in state_, all unchecked;
// showState sets the checks afterwards. Old tree items are deleted by clear(), and old table items
// when setItem replaces them or the row count shrinks.
void TFilterForm::rebuildLists() {
    // The old value is kept and put back at the end, instead of simply clearing the flag, so that
    // a caller that has already raised syncing_ still has it raised on return.
    const bool wasSyncing = std::exchange(syncing_, true);
    const FilterDialogLists& lists = state_.lists();

    tree_->clear();
    // The last heading seen. The entries form a flat list in which a heading is followed by what
    // belongs to it: heading A, x, y, heading B, z puts x and y under A and z under B. An entry
    // before the first heading goes to the top level.
    QTreeWidgetItem* node = nullptr;
    for (size_t e = 0; e < lists.treeEntries.size(); ++e) {
        const std::string& entry = lists.treeEntries[e];
        auto* item = new QTreeWidgetItem();
        item->setText(0, Text(selectionTreeCaption(entry)));
        // The position in treeEntries is how state_ knows the entry, whatever its place in the
        // tree; treeItemChanged and showState read it back from here.
        item->setData(0, Qt::UserRole, static_cast<int>(e));
        if (isSelectionNodeEntry(entry)) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            // A heading has no check box, and the missing ItemIsUserCheckable flag is also how
            // treeItemChanged and showState tell it from an entry.
            item->setFlags(Qt::ItemIsEnabled);
            tree_->addTopLevelItem(item);
            node = item;
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            if (node != nullptr)
                node->addChild(item);
            else
                tree_->addTopLevelItem(item);
        }
    }
    tree_->expandAll();
    const bool hasEntries = !lists.treeEntries.empty();
    collapseAll_->setVisible(hasEntries);
    expandAll_->setVisible(hasEntries);

    auto checkable = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        return item;
    };
    auto letter = [](int32_t row) {
        auto* item = new QTableWidgetItem(Text(filterListRowLetter(row)));
        item->setFlags(Qt::ItemIsEnabled);
        return item;
    };
    udfList_->setRowCount(static_cast<int>(lists.udfNames.size()));
    for (int32_t row = 0; row < static_cast<int32_t>(lists.udfNames.size()); ++row) {
        const std::string& name = lists.udfNames[static_cast<size_t>(row)];
        udfList_->setItem(row, 0, letter(row));
        udfList_->setItem(row, 1, checkable(Text(name)));
        udfList_->setItem(row, 2, checkable(Text("Not " + name)));
    }
    // The number and names of the report rows come from state_ itself, so this loop and
    // reportChoice(row) in showState count the rows in the same way.
    reportList_->setRowCount(state_.reportRowCount());
    for (int32_t row = 0; row < state_.reportRowCount(); ++row) {
        reportList_->setItem(row, 0, letter(row));
        reportList_->setItem(row, 1, checkable(Text(state_.reportRowName(row))));
    }
    syncing_ = wasSyncing;
}

// Writes all of state_ into the controls. It may be called after any change and as often as
// needed: with syncing_ raised the signals it causes change nothing in state_.
void TFilterForm::showState() {
    const bool wasSyncing = std::exchange(syncing_, true);
    for (const FilterCheckInfo& info : filterChecks()) {
        // Slots of checks for which no box was made are null and are passed over.
        if (QCheckBox* box = checks_[static_cast<size_t>(info.id)])
            box->setChecked(state_.check(info.id));
    }
    for (int32_t page = 1; page <= 3; ++page) {
        // Page 1 is kept as "hide" and pages 2 and 3 as "show", hence the negation: page2Show()
        // false gives hidden true and selects Hide Results.
        const bool hidden = page == 1   ? state_.page1Hide()
                            : page == 2 ? !state_.page2Show()
                                        : !state_.page3Show();
        hideRadio(page)->setChecked(hidden);
        showRadio(page)->setChecked(!hidden);
        pageNoteLabel(page)->setText(Text(state_.pageNote(page)));
    }
    // A value outside the choices (read from a file) shows no button chosen.
    auto choose = [](QRadioButton* radio, bool on) {
        // Qt does not let the checked button of an exclusive group be switched off directly, so
        // the exclusive mode is lifted for the change. With a stored value of 7, say, all four
        // action buttons end up unchecked instead of the old one staying on.
        radio->setAutoExclusive(false);
        radio->setChecked(on);
        radio->setAutoExclusive(true);
    };
    choose(combineOr_, state_.combineOp() == kCombineOr);
    choose(combineAnd_, state_.combineOp() == kCombineAnd);
    for (int32_t choice = 0; choice < 4; ++choice)
        choose(actions_[static_cast<size_t>(choice)], state_.reportActions() == choice);
    impactArea_->setCurrentIndex(state_.impactArea());
    for (int32_t c = 0; c < kFilterCountCount; ++c) {
        const auto which = static_cast<FilterCount>(c);
        // setText would move the cursor to the end even for an equal text. A check or a key can
        // cause a redraw at any time, so the edits here and below are written only when their text
        // differs.
        const QString count = QString::fromStdString(state_.countText(which));
        if (counts_[static_cast<size_t>(c)]->text() != count)
            counts_[static_cast<size_t>(c)]->setText(count);
        units_[static_cast<size_t>(c)]->setCurrentIndex(state_.unit(which));
    }
    const QString phrase = Text(state_.searchPhrase());
    if (phrase_->text() != phrase) phrase_->setText(phrase);
    const QString name = Text(state_.personName());
    if (name_->currentText() != name) name_->setEditText(name);
    const QString description = Text(state_.description());
    if (description_->text() != description) description_->setText(description);

    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        QTreeWidgetItem* item = *it;
        // Headings have no check box and must not get one: setting a check state on them would
        // make it appear.
        if (!(item->flags() & Qt::ItemIsUserCheckable)) continue;
        const bool on = state_.treeCheck(item->data(0, Qt::UserRole).toInt());
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // The column a pending Ctrl+Y or Ctrl+N waits for shows highlighted.
    const FilterPendingKey pending = state_.pendingKey();
    // The highlight is set and taken away here alone, so handleKey has to redraw whenever the
    // pending key changes.
    const QBrush highlight = palette().brush(QPalette::Highlight);
    for (int32_t row = 0; row < udfList_->rowCount(); ++row) {
        // A row has a single mark, so at most one of its two boxes is checked; any mark other than
        // 'M' and 'N' leaves both empty.
        SetChecked(udfList_->item(row, 1), state_.udfMark(row) == 'M');
        SetChecked(udfList_->item(row, 2), state_.udfMark(row) == 'N');
        udfList_->item(row, 1)->setBackground(pending == FilterPendingKey::UdfMarked ? highlight
                                                                                     : QBrush());
        udfList_->item(row, 2)->setBackground(pending == FilterPendingKey::UdfNotMarked ? highlight
                                                                                        : QBrush());
    }
    for (int32_t row = 0; row < reportList_->rowCount(); ++row) {
        SetChecked(reportList_->item(row, 1), state_.reportChoice(row));
        reportList_->item(row, 1)->setBackground(
            pending == FilterPendingKey::ReportChoice ? highlight : QBrush());
    }
    syncing_ = wasSyncing;
}

void TFilterForm::fillNameList(bool fill) {
    // The list of names is there while the combo has the focus; its text stays.
    const bool wasSyncing = std::exchange(syncing_, true);
    // clear() also empties the edit part of the combo, and adding the first name may select it.
    // The text is therefore saved here and put back after the list is filled, and syncing_ keeps
    // the states in between from reaching state_ as a new person name.
    const QString text = name_->currentText();
    name_->clear();
    if (fill) {
        for (const std::string& person : state_.lists().personNames) name_->addItem(Text(person));
    }
    name_->setEditText(text);
    syncing_ = wasSyncing;
}

// Only the check is written to state_; there is no redraw, as the item already shows its new
// check.
void TFilterForm::treeItemChanged(QTreeWidgetItem* item) {
    if (syncing_ || item == nullptr || !(item->flags() & Qt::ItemIsUserCheckable)) return;
    state_.setTreeCheck(item->data(0, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked);
}

void TFilterForm::udfItemChanged(QTableWidgetItem* item) {
    if (syncing_ || item == nullptr || item->column() == 0) return;
    const char mark = item->column() == 1 ? 'M' : 'N';
    const bool on = item->checkState() == Qt::Checked;
    // Toggles only when the box and the state disagree. With mark 'M' in the row and a tick in the
    // "Not" column, mark is 'N', on is true and the marks differ, so 'N' is toggled; showState
    // then redraws both columns from the one mark.
    if (on != (state_.udfMark(item->row()) == mark)) state_.toggleUdfMark(item->row(), mark);
    showState();
}

void TFilterForm::reportItemChanged(QTableWidgetItem* item) {
    // Column 0 holds letters, and changes made by showState, its highlight included, arrive here
    // with syncing_ raised; neither is a choice of the user.
    if (syncing_ || item == nullptr || item->column() != 1) return;
    state_.setReportChoice(item->row(), item->checkState() == Qt::Checked);
}

// Gives the page number counted from 1, as state_ and the help functions expect it, and not the
// tab index.
int32_t TFilterForm::activePage() const {
    return pages_->currentIndex() + 1;
}

void TFilterForm::pageChanged(int32_t index) {
    pageNote_->setText(Text(filterPageNote(index + 1)));
}

// ---------------------------------------------------------------------------------------------
// Buttons

void TFilterForm::okClick() {
    // The filter has to be read back before accept(), since ShowFilterDialog takes editedFilter()
    // as soon as exec() returns. A cancel skips this step, so edited_ keeps what prepare put
    // there.
    edited_ = state_.readBack();
    accept();
}

void TFilterForm::cancelClick() {
    reject();
}

void TFilterForm::resetClick() {
    // Resets only what the dialog shows. The filter of the caller stays as it is until Ok, so a
    // Cancel after Reset loses nothing.
    state_.reset();
    showState();
}

void TFilterForm::openClick() {
    const std::string path = Chooser().chooseOpenFile(this);
    if (path.empty()) return;
    // Loads into a copy, so a failed load cannot leave state_ half changed.
    TFilter loaded = state_.readBack();
    // A file that cannot be read leaves the dialog open with what it shows.
    if (!LoadFilterFile(path, loaded)) return;
    state_.load(loaded);
    showState();
    // Opening a file also closes the dialog as Ok does. The loaded filter goes through state_
    // first, so what is accepted is what readBack makes of it, not the raw contents of the file.
    okClick();
}

void TFilterForm::saveClick() {
    const TFilter filter = state_.readBack();
    // The first save proposes a name made from the description, later ones the path chosen last.
    // That path belongs to the form, so it outlives a single run of the dialog and is forgotten
    // when the form is released.
    const std::string proposed =
        lastSaveName_.empty() ? proposedFilterFileName(filter.description) : lastSaveName_;
    const std::string path = Chooser().chooseSaveFile(this, proposed);
    if (path.empty()) return;
    // Remembered before the file is written, so the next save proposes this path whatever comes of
    // the writing.
    lastSaveName_ = path;
    saveFilterFileAsked(path, filter);
}

void TFilterForm::saveAsDefaultClick() {
    // Stores what the dialog shows now, without accepting it: the dialog stays open, and a later
    // Cancel does not take the default back.
    saveFilterAsDefault(state_.readBack(), kind_, index_);
}

void TFilterForm::helpClick() {
    ShowHelp(filterHelpTopic(kind_));
}

void TFilterForm::pageHelpClick() {
    // Reached by key, and unlike the "?" button beside the note it takes the topic from the kind
    // of filter and the page. An empty topic means that there is none, and nothing is opened.
    const std::string topic = filterPageHelpTopic(kind_, activePage());
    if (!topic.empty()) ShowHelp(topic);
}

// The clear and check buttons all work alike: state_ decides what the command covers, and
// showState then brings the controls in line with it.
void TFilterForm::clearAllPage1Click() {
    state_.clearAllPage1();
    showState();
}

void TFilterForm::clearAllPage2Click() {
    state_.clearAllPage2();
    showState();
}

void TFilterForm::clearAllPage3Click() {
    state_.clearAllPage3();
    showState();
}

void TFilterForm::checkAllPage4Click() {
    state_.checkAllPage4();
    showState();
}

void TFilterForm::checkNonePage4Click() {
    state_.checkNonePage4();
    showState();
}

void TFilterForm::collapseAllClick() {
    // Which headings are open is known to the tree alone and is no part of the filter;
    // rebuildLists opens all of them again for the next run.
    tree_->collapseAll();
}

void TFilterForm::expandAllClick() {
    tree_->expandAll();
}

void TFilterForm::keyboardHelp() {
    ShowKeyboardHelp(filterPageKeyboardHelp(activePage()), this);
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TFilterForm::handleKey(QKeyEvent* event) {
    // Gives true when the key is used up and must not reach the control with the focus. What a key
    // means is decided by state_.handleKey from the page and the stroke; this method carries out
    // the answer.
    if (isModifierKey(event->key())) return false;
    const FilterPendingKey before = state_.pendingKey();
    const FilterKeyResult result = state_.handleKey(activePage(), strokeOf(*event));
    // A key can begin or end a two-key sequence without changing the filter, even when it is then
    // passed on, so the highlighted column is redrawn whatever the action is.
    if (state_.pendingKey() != before) showState();
    switch (result.action) {
    case FilterKeyAction::Pass:
        return false;
    case FilterKeyAction::Consumed:
        return true;
    case FilterKeyAction::Changed:
        showState();
        return true;
    case FilterKeyAction::Accept:
        okClick();
        return true;
    case FilterKeyAction::Help:
        helpClick();
        return true;
    case FilterKeyAction::PageHelp:
        pageHelpClick();
        return true;
    case FilterKeyAction::KeyboardHelp:
        keyboardHelp();
        return true;
    case FilterKeyAction::ShowPage:
        // Page 4 can be hidden by prepare. The key for it then does nothing but still counts as
        // used, so it does not end up as input in a control.
        if (pages_->isTabVisible(result.page - 1)) {
            pages_->setCurrentIndex(result.page - 1);
            if (result.page == 2) phrase_->setFocus();
        }
        return true;
    case FilterKeyAction::SelectAll:
        // Works on the edit with the focus, or on the edit part of an editable combo. With the
        // focus elsewhere nothing is selected, yet the key is used up.
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            edit->selectAll();
        else if (auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
                 combo != nullptr && combo->lineEdit() != nullptr)
            combo->lineEdit()->selectAll();
        return true;
    }
    return false;
}

// Sees the events of all child widgets before they do, as the constructor installs it on each of
// them. Returning true stops a used key there; other events go on to their widget after the extra
// work done here.
bool TFilterForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (handleKey(static_cast<QKeyEvent*>(event))) return true;
    } else if (watched == textGroup_ && event->type() == QEvent::MouseButtonPress) {
        // A click on the free area or the title of the "Search by Text" group puts the cursor into
        // the phrase edit.
        phrase_->setFocus();
    } else if (watched == name_ || watched == name_->lineEdit()) {
        if (event->type() == QEvent::FocusIn) fillNameList(true);
        // Opening the drop-down list takes the focus from the combo as well. While the list is
        // visible the names must stay, or it would be emptied just as the user wants to pick from
        // it.
        if (event->type() == QEvent::FocusOut && !name_->view()->isVisible()) fillNameList(false);
    }
    return QDialog::eventFilter(watched, event);
}

void TFilterForm::keyPressEvent(QKeyEvent* event) {
    // The event filter is installed on the children only, so keys sent to the form itself are
    // handled here. Unused ones go to QDialog, which closes on Escape and presses the default
    // button on Enter.
    if (handleKey(event)) return;
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The one form and the dialog

TFilterForm* FilterForm(bool create) {
    // The form is built on first use and then kept. With create false the result is null while
    // there is no form. The holder owns it, so callers must not delete the pointer.
    if (!gFilterForm.form && create) gFilterForm.form = std::make_unique<TFilterForm>();
    return gFilterForm.form.get();
}

void releaseFilterForm() {
    // Pointers got from FilterForm earlier are invalid after this; the next FilterForm(true)
    // builds a new form.
    gFilterForm.form.reset();
}

// Edits filter in the dialog and returns true when the user accepted. On a cancel it returns
// before the commit, so filter keeps its value.
bool ShowFilterDialog(const OpenElements& elements, TFilter& filter, FilterMode kind,
                      int32_t index) {
    TFilterForm* form = FilterForm(true);
    QCoreApplication::processEvents();
    form->prepare(elements, filter, kind, index);
    if (form->exec() != QDialog::Accepted) return false;
    // The kind and index are taken from the form and not from the parameters, because prepare has
    // set the index to -1 for filters that are not additional.
    commitFilterDialog(elements, form->editedFilter(), form->kind(), form->index(), filter);
    return true;
}

} // namespace korva

// No filter form and no file chooser installed.
KORVA_REGISTER_LAYER_RESET(filtering, platform::Layer::Filtering, platform::LayerPart::Qt, [] {
    // The form is destroyed here while the application object may still exist. The chooser is not
    // owned, so it is only forgotten, and the standard dialogs are in use again.
    korva::releaseFilterForm();
    korva::setFilterFileChooser(nullptr);
});
