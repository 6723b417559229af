/*
 * Two modal dialogs share the model folders that knowledgeModelFolders gives. The manager reads
 * its model lists into models_ and must do so before it is shown; creating and deleting then
 * change models_.userNames, the list file and the model file together, and the combo is refilled
 * from the names. The order of those writes matters, since a name is listed before its file is
 * saved and taken out again if the save fails. The new-element dialog just collects a model row
 * and a name, and its caller turns the row back into a path and builds the element.
 */
#include "setup/qt/ModelForms.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "controls/OptWarning.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "model/Element.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/UteqDates.h"
#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/qt/SetDatesForm.h"

namespace korva {

namespace {

// Index into gWarningFlags for the note that closeEvent shows, so that note has a flag of its own
// there.
constexpr int32_t kXButtonNoteSlot = 14;
constexpr const char* kManagerHelpTopic = "KORVA Models";
constexpr const char* kNewElementHelpTopic = "Create New Element";

void Warn(const std::string& text, platform::MessageButtons buttons = platform::buttons::OK) {
    platform::ui().messageBox(platform::MessageKind::Warning, text, "", buttons);
}

// The view points into the temporary string that toCp1252 returns, so it is copied into a
// std::string before that temporary dies at the end of the statement. A name of nothing but blanks
// comes back empty, which the callers treat as no name.
std::string TrimmedName(const QLineEdit* edit) {
    return std::string(platform::trimmedView(platform::toCp1252(edit->text())));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The models manager

TfrmManageBaselines::TfrmManageBaselines(TElement& element, const ModelFolders& folders,
                                         QWidget* parent)
    : QDialog(parent ? parent : applicationMainForm()), element_(element), folders_(folders) {
    setObjectName(QStringLiteral("frmManageBaselines"));
    setWindowTitle(QStringLiteral("KORVA Models"));
    auto* column = new QVBoxLayout(this);
    auto* create = new QGroupBox(
        QStringLiteral("Create new model based on current element structure: "), this);
    create->setObjectName(QStringLiteral("GroupBox2"));
    auto* createGrid = new QGridLayout(create);
    ElemNameEdit = new QLineEdit(create);
    ElemNameEdit->setObjectName(QStringLiteral("ElemNameEdit"));
    ElemNameEdit->setMaxLength(static_cast<int>(kModelNameLength));
    ElemNameEdit->setMinimumWidth(320);
    auto* nameLabel = new QLabel(QStringLiteral("New Model Name:"), create);
    nameLabel->setBuddy(ElemNameEdit);
    lblProtectWarning = new QLabel(QString::fromLatin1(kModelProtectedWarning), create);
    lblProtectWarning->setObjectName(QStringLiteral("lblProtectWarning"));
    lblProtectWarning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    // Hidden until ElemNameEditChange finds the typed name among the protected ones. The Create
    // button likewise starts disabled, because the name field starts empty.
    lblProtectWarning->setVisible(false);
    saveBtn = new QPushButton(QStringLiteral("Create &Model"), create);
    saveBtn->setObjectName(QStringLiteral("saveBtn"));
    saveBtn->setEnabled(false);
    createGrid->addWidget(nameLabel, 0, 0);
    createGrid->addWidget(ElemNameEdit, 0, 1);
    createGrid->addWidget(saveBtn, 0, 2);
    createGrid->addWidget(lblProtectWarning, 1, 1, 1, 2);
    column->addWidget(create);

    gbxDeleteModels = new QGroupBox(QStringLiteral("Delete existing model: "), this);
    gbxDeleteModels->setObjectName(QStringLiteral("gbxDeleteModels"));
    auto* deleteRow = new QHBoxLayout(gbxDeleteModels);
    deleteRow->addWidget(new QLabel(QStringLiteral("Name:"), gbxDeleteModels));
    cbxBaselines = new QComboBox(gbxDeleteModels);
    cbxBaselines->setObjectName(QStringLiteral("cbxBaselines"));
    cbxBaselines->setMinimumWidth(320);
    cbxBaselines->installEventFilter(this);
    deleteRow->addWidget(cbxBaselines, 1);
    deleteBtn = new QPushButton(QStringLiteral("&Delete"), gbxDeleteModels);
    deleteBtn->setObjectName(QStringLiteral("deleteBtn"));
    deleteRow->addWidget(deleteBtn);
    column->addWidget(gbxDeleteModels);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(KeyLabel(QStringLiteral("F10:"), this));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    helpBtn = new QPushButton(QStringLiteral("&Help"), this);
    helpBtn->setObjectName(QStringLiteral("helpBtn"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the name field
    // could press one of them. With that off, Enter goes through the returnPressed handler below.
    for (QPushButton* b : {saveBtn, deleteBtn, btnClose, helpBtn}) b->setAutoDefault(false);
    bottom->addWidget(btnClose);
    bottom->addWidget(helpBtn);
    column->addLayout(bottom);

    connect(ElemNameEdit, &QLineEdit::textChanged, this, &TfrmManageBaselines::ElemNameEditChange);
    // While the name has the focus, Enter creates the model whenever that is possible.
    connect(ElemNameEdit, &QLineEdit::returnPressed, this, [this] {
        // returnPressed arrives whatever the state of the button, so an empty or protected name
        // has to be stopped here.
        if (saveBtn->isEnabled()) saveBtnClick();
    });
    connect(saveBtn, &QPushButton::clicked, this, &TfrmManageBaselines::saveBtnClick);
    connect(deleteBtn, &QPushButton::clicked, this, &TfrmManageBaselines::deleteBtnClick);
    // Choosing the placeholder row gives an empty selectedModel, so Delete goes off again when the
    // user returns to it.
    connect(cbxBaselines, &QComboBox::currentIndexChanged, this,
            [this] { deleteBtn->setEnabled(!selectedModel().empty()); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // Set before accept so that a close event arriving during the closing does not bring up
        // the note in closeEvent.
        closing_ = true;
        accept();
    });
    connect(helpBtn, &QPushButton::clicked, this, [] { ShowHelp(kManagerHelpTopic); });
    installDialogKeys(this, btnClose, nullptr, [] { ShowHelp(kManagerHelpTopic); });
    ElemNameEdit->setFocus();
}

// Returns an empty string both when no row is current and when the placeholder row is, so callers
// have a single test for "nothing to delete". The placeholder is known by its text and not by its
// row, because it is there only with two or more models.
std::string TfrmManageBaselines::selectedModel() const {
    const int index = cbxBaselines->currentIndex();
    if (index < 0) return {};
    const std::string text = platform::toCp1252(cbxBaselines->itemText(index));
    return text == kDeletePlaceholder ? std::string() : text;
}

// Call this once after construction and before exec: the constructor leaves models_ and the combo
// empty. A failed scan returns before the combo is touched, and ManageKnowledgeModels then drops
// the form unseen. Refused names are only reported; the manager still opens with the rest.
bool TfrmManageBaselines::scanForKnowledgeModels() {
    if (!scanManagerModels(folders_, models_)) {
        Warn(modelListOpenFailedMessage(folders_));
        return false;
    }
    if (!models_.refusedNames.empty()) Warn(refusedModelNamesMessage(models_.refusedNames));
    resetGbxDeleteModels();
    return true;
}

void TfrmManageBaselines::fillCombo() {
    // Clearing and adding items move the current index, and each move would run the Delete
    // button's handler on a half-filled list. The caller sets the index and the button once the
    // list is complete.
    const QSignalBlocker block(cbxBaselines);
    cbxBaselines->clear();
    for (const std::string& name : models_.userNames)
        cbxBaselines->addItem(platform::fromCp1252(name));
}

// Rebuilds the delete box from models_.userNames. With no models the box is disabled and the index
// is -1. With one, say "Alpha", it is selected at once and Delete is enabled. With two, the rows
// are placeholder, first, second; row 0 is current and Delete stays off until the user picks a
// model, so none is offered for deletion by default.
void TfrmManageBaselines::resetGbxDeleteModels() {
    fillCombo();
    const size_t count = models_.userNames.size();
    gbxDeleteModels->setEnabled(count > 0);
    if (count >= 2) {
        const QSignalBlocker block(cbxBaselines);
        cbxBaselines->insertItem(0, QString::fromLatin1(kDeletePlaceholder));
    }
    cbxBaselines->setCurrentIndex(count > 0 ? 0 : -1);
    // Set directly as well as by the signal: with a single model the combo is already on row 0
    // after filling, so setCurrentIndex(0) changes nothing and emits nothing.
    deleteBtn->setEnabled(!selectedModel().empty());
}

// Runs on each change of the name. It covers just the cheap tests, empty and protected; whether
// the characters are acceptable and whether the name is in use is left to saveBtnClick, which can
// explain the refusal in a message.
void TfrmManageBaselines::ElemNameEditChange() {
    const std::string name = TrimmedName(ElemNameEdit);
    const bool isProtected = containsNameNoCase(models_.protectedNames, name);
    lblProtectWarning->setVisible(isProtected);
    saveBtn->setEnabled(!name.empty() && !isProtected);
}

bool TfrmManageBaselines::writeBLlist() {
    if (writeManagerModelList(folders_, models_)) return true;
    Warn(modelListWriteFailedMessage(folders_));
    return false;
}

// Creates or replaces a user model in this order: check the name, look at the list and the file,
// ask before replacing, write the list, save the file. Each early return leaves the typed name in
// place for correction, while a finished attempt, saved or failed, refreshes the combo and clears
// the field. The first test repeats the button's own condition because the method is public.
void TfrmManageBaselines::saveBtnClick() {
    const std::string name = TrimmedName(ElemNameEdit);
    if (name.empty() || containsNameNoCase(models_.protectedNames, name)) return;
    if (!isAcceptableModelName(name)) {
        Warn(kBadModelNameMessage);
        return;
    }
    auto& users = models_.userNames;
    // Uses the same comparison as the protected names, so letter case does not make a new model.
    // If the list holds "Alpha" and the user types "ALPHA", existing points at "Alpha" and the
    // path below is built from that spelling.
    const auto existing = std::find_if(users.begin(), users.end(), [&](const std::string& n) {
        return containsNameNoCase({n}, name);
    });
    const bool listed = existing != users.end();
    // The file keeps the spelling of its list line.
    const std::string fileName = listed ? *existing : name;
    const std::string path = ModelPath(folders_.user, fileName);
    // The models folder may be shared: a link or a folder at the name is left alone, and a file
    // the list does not name is still someone's file, replaced only when the user agrees.
    const ModelFileState state = modelFileState(path);
    if (state == ModelFileState::Refused) {
        Warn(modelNameTakenMessage(path));
        return;
    }
    // Either sign of an existing model is enough to ask. A listed name whose file is gone still
    // asks, but the save below is then told that there is no file to replace. A name that is
    // neither listed nor on disk goes on without a question.
    if ((listed || state == ModelFileState::File) &&
        platform::ui().messageBox(platform::MessageKind::Warning, kModelExistsQuestion, "",
                                  platform::buttons::YesNo) != platform::idYes)
        return;
    bool added = false;
    if (!listed) {
        users.push_back(name);
        // Keeps the names in order without regard to case: "alpha" comes before "Zulu", which a
        // plain byte comparison would reverse. The iterator existing is no longer usable after the
        // push_back, which is why the spelling was copied into fileName earlier.
        std::stable_sort(users.begin(), users.end(),
                         [](const std::string& a, const std::string& b) {
                             return QString::fromLatin1(a.c_str()).compare(
                                        QString::fromLatin1(b.c_str()), Qt::CaseInsensitive) < 0;
                         });
        added = true;
        // The list is written before the model, so a folder where the list can't be written stops
        // the work before a model file is made. The name is taken back out to keep models_ equal
        // to what was there before.
        if (!writeBLlist()) {
            std::erase(users, name);
            return;
        }
    }
    if (saveKnowledgeModel(element_, path, TodayJulian(), state == ModelFileState::File)) {
        platform::ui().messageBox(platform::MessageKind::Information, kModelSavedMessage, "",
                                  platform::buttons::OK);
    } else {
        std::string text = kModelSaveFailed;
        if (!lastElementFileError().empty()) text += "\r\r" + lastElementFileError();
        Warn(text, platform::buttons::Cancel);
        // Undoes the list entry only if this call made it. A model that was listed before stays
        // listed even though replacing it failed.
        if (added) {
            std::erase(users, name);
            writeBLlist();
        }
    }
    resetGbxDeleteModels();
    ElemNameEdit->clear();
    saveBtn->setEnabled(false);
}

// Reached from the button and from the Delete key in the combo. The key does not depend on the
// button's state, so the selection and the button are both checked here. The user must answer Yes;
// closing the question or choosing Cancel keeps the model.
void TfrmManageBaselines::deleteBtnClick() {
    const std::string name = selectedModel();
    if (name.empty() || !deleteBtn->isEnabled()) return;
    if (platform::ui().messageBox(platform::MessageKind::Warning, kDeleteModelQuestion, "",
                                  platform::buttons::Yes | platform::buttons::Cancel) !=
        platform::idYes)
        return;
    // The file goes first, and the name leaves the list only once that has worked, so a model that
    // couldn't be removed stays available in the combo.
    if (!platform::fileSystem().remove(platform::NativePath(ModelPath(folders_.user, name)))) {
        Warn(kDeleteModelFailed);
        return;
    }
    std::erase(models_.userNames, name);
    resetGbxDeleteModels();
    writeBLlist();
}

bool TfrmManageBaselines::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbxBaselines && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The event type is tested before the cast to QKeyEvent, as other events also pass through
        // here. Returning true keeps the key from the combo itself.
        deleteBtnClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmManageBaselines::reject() {
    // Escape: the note that everything is saved already, then close.
    if (!closing_ && !ConfirmEscapeClose(*btnClose)) return;
    // Set before the base call for the same reason as in the Close button's handler. When closing_
    // is already true the user has been asked, so the question above is skipped.
    closing_ = true;
    QDialog::reject();
}

// Handles a close that came neither from the Close button nor from Escape, such as the window
// frame's X. Any answer but OK ignores the event and leaves the window open.
void TfrmManageBaselines::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        if (ShowOptionalWarning(XButtonNoteText(*btnClose), platform::MessageKind::Warning,
                                platform::buttons::OKCancel,
                                gWarningFlags[kXButtonNoteSlot]) != platform::idOk) {
            event->ignore();
            return;
        }
        // Must come before the base call: QDialog::closeEvent calls reject on a visible dialog,
        // which would otherwise ask a second time through ConfirmEscapeClose.
        closing_ = true;
    }
    QDialog::closeEvent(event);
}

void ManageKnowledgeModels(TElement& element) {
    auto form = std::make_unique<TfrmManageBaselines>(element, knowledgeModelFolders());
    if (!form->scanForKnowledgeModels()) return;
    form->exec();
}

// ---------------------------------------------------------------------------------------------
// Create New Element

TfrmNewElement::TfrmNewElement(const std::vector<ModelChoice>& choices, QWidget* parent)
    : QDialog(parent ? parent : applicationMainForm()) {
    setObjectName(QStringLiteral("frmNewElement"));
    setWindowTitle(QStringLiteral("Create New Element"));
    auto* column = new QVBoxLayout(this);
    auto* modelGroup = new QGroupBox(QStringLiteral("KORVA Model: "), this);
    auto* modelColumn = new QVBoxLayout(modelGroup);
    lbxBaselines = new QListWidget(modelGroup);
    lbxBaselines->setObjectName(QStringLiteral("lbxBaselines"));
    // Rows are added in the order of choices, and CreateNewElement relies on this to use the row
    // number as an index into the same vector.
    for (const ModelChoice& choice : choices)
        lbxBaselines->addItem(platform::fromCp1252(choice.name));
    lbxBaselines->setCurrentRow(0);
    modelColumn->addWidget(lbxBaselines);
    auto* note = new QLabel(QStringLiteral("Your new Element will be based on the selected "
                                           "model (above) when you click OK."),
                            modelGroup);
    note->setWordWrap(true);
    modelColumn->addWidget(note);
    column->addWidget(modelGroup, 1);
    auto* nameGroup = new QGroupBox(QStringLiteral("Name: "), this);
    auto* nameColumn = new QVBoxLayout(nameGroup);
    auto* hint = new QLabel(QStringLiteral("Enter the name of the Element, as you would like it "
                                           "to be displayed on-screen and in reports."),
                            nameGroup);
    hint->setWordWrap(true);
    nameColumn->addWidget(hint);
    ElemNameEdit = new QLineEdit(nameGroup);
    ElemNameEdit->setObjectName(QStringLiteral("ElemNameEdit"));
    ElemNameEdit->setMaxLength(static_cast<int>(kNewElementNameLength));
    nameColumn->addWidget(ElemNameEdit);
    column->addWidget(nameGroup);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(KeyLabel(QStringLiteral("F10:"), this));
    CreateBTN = new QPushButton(QStringLiteral("&Ok"), this);
    CreateBTN->setObjectName(QStringLiteral("CreateBTN"));
    CreateBTN->setDefault(true);
    // Stays off until the name holds something other than blanks. As the default button it then
    // also answers Enter.
    CreateBTN->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    helpBtn = new QPushButton(QStringLiteral("&Help"), this);
    helpBtn->setObjectName(QStringLiteral("helpBtn"));
    for (QPushButton* b : {CreateBTN, btnCancel, helpBtn}) bottom->addWidget(b);
    column->addLayout(bottom);
    resize(460, 420);
    connect(ElemNameEdit, &QLineEdit::textChanged, this,
            [this] { CreateBTN->setEnabled(!TrimmedName(ElemNameEdit).empty()); });
    connect(CreateBTN, &QPushButton::clicked, this, [this] {
        // Accepts only with both a name and a model row, so the caller can read the two fields
        // after exec without asking again.
        if (CreateBTN->isEnabled() && lbxBaselines->currentRow() >= 0) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpBtn, &QPushButton::clicked, this, [] { ShowHelp(kNewElementHelpTopic); });
    installDialogKeys(this, CreateBTN, btnCancel, [] { ShowHelp(kNewElementHelpTopic); });
    ElemNameEdit->setFocus();
}

// Returns false when there are no models, when the user cancels, or when createElementFromModel
// reports failure. Refused model names are shown first, so that the user learns of them even if no
// usable model is left and the dialog never opens.
bool CreateNewElement(const OpenElements& elements) {
    std::vector<std::string> refused;
    const std::vector<ModelChoice> choices = newElementChoices(knowledgeModelFolders(), &refused);
    if (!refused.empty()) Warn(refusedModelNamesMessage(refused));
    if (choices.empty()) {
        Warn(kNoModelsMessage);
        return false;
    }
    TfrmNewElement form(choices);
    if (form.exec() != QDialog::Accepted) return false;
    const int row = form.lbxBaselines->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= choices.size()) return false;
    // SetMilestoneDates is handed over as a callback, so createElementFromModel decides when the
    // dates of the new element are asked for; the name is trimmed again because the field still
    // holds the raw text.
    return createElementFromModel(elements, choices[static_cast<size_t>(row)].path,
                                  TrimmedName(form.ElemNameEdit),
                                  [](TElement& element) { return SetMilestoneDates(element); });
}

} // namespace korva
