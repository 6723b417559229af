/*
 * Keeps editable person combos in step with the assignments stored in an item. PersonBoxWatch
 * turns a combo's focus, mouse and key events into calls of three handlers, which TPersonCombos
 * supplies for each role. Typing assigns at once through textEdited, while leaving the box or
 * pressing Enter runs validateRole; itemChanged follows when either changed something. The element
 * and item given to setItem are not owned, so setItem must be called with others, or with null,
 * before they go away.
 */
#include "assessment/qt/PersonCombos.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

#include "assessment/PersonFields.h"
#include "model/ItemCaptions.h"
#include "platform/qt/QtText.h"
#include "setup/qt/PersonnelForm.h"

namespace korva {

// The box becomes the parent, so the watch is destroyed with it at the latest.
PersonBoxWatch::PersonBoxWatch(QComboBox* box, Handlers handlers, bool altSlashShowsPerson)
    : QObject(box), box_(box), handlers_(std::move(handlers)), altSlash_(altSlashShowsPerson) {
    box->installEventFilter(this);
}

// False means "not refused", which covers a box without a validate handler and a nested call. The
// nested call arises when the handler opens a window or moves the focus and a further focus event
// arrives.
bool PersonBoxWatch::validate() {
    if (validating_ || !handlers_.validate) return false;
    validating_ = true;
    const bool failed = handlers_.validate();
    validating_ = false;
    return failed;
}

bool PersonBoxWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_) return QObject::eventFilter(watched, event);
    const auto fill = [this] {
        if (handlers_.fillNames) handlers_.fillNames();
    };
    switch (event->type()) {
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus coming back from another window or from the box's own list is not an entry, so the
        // names are not filled again.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) fill();
        break;
    }
    case QEvent::FocusOut: {
        // Leaving is moving to another control of the window; a window coming up over this
        // one, or the list dropping down, leaves the focus where it is.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !box_->view()->isVisible())
            validate();
        break;
    }
    case QEvent::MouseButtonPress:
        // A click on the box (its arrow; the text part belongs to its line edit) opens the list.
        fill();
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Masking drops the keypad flag, so a keypad slash with Alt still matches Alt+/.
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool dropped = box_->view()->isVisible();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !dropped) {
            // The result is not needed here: on refusal the handler itself decides what happens,
            // and Enter is used up either way.
            validate();
            return true;
        }
        if ((key->key() == Qt::Key_F5 && mods == Qt::NoModifier) ||
            (altSlash_ && key->key() == Qt::Key_Slash && mods == Qt::AltModifier)) {
            if (handlers_.showPerson) handlers_.showPerson();
            return true;
        }
        // The key is not consumed; after the fill the combo handles it and opens the list.
        if (!dropped &&
            ((key->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
             ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && mods == Qt::AltModifier)))
            fill();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TPersonCombos::TPersonCombos(QObject* parent) : QObject(parent) {}

// A watch that went away with its combo has left a null QPointer, and deleting null does nothing.
TPersonCombos::~TPersonCombos() {
    // The combos may outlive this object; their watches call into it.
    for (Role& role : roles_) delete role.watch.data();
}

void TPersonCombos::addRole(QComboBox* combo, int32_t tag, QAbstractButton* infoButton,
                            const std::string& roleCaption) {
    // This must come first, because a combo that is not editable has no line edit for
    // setMaxLength. NoInsert keeps Enter from adding the typed text to the list.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(kPersonFieldLength);
    combo->setProperty("tag", tag);
    PersonBoxWatch::Handlers handlers;
    // The handlers look the role up on each call instead of holding a Role pointer, which would
    // dangle once a later addRole makes roles_ reallocate.
    handlers.fillNames = [this, combo] {
        if (Role* role = roleOf(combo)) showNames(*role);
    };
    handlers.validate = [this, combo] {
        Role* role = roleOf(combo);
        return role != nullptr && validateRole(*role);
    };
    handlers.showPerson = [this, tag] { showPerson(tag); };
    auto* watch = new PersonBoxWatch(combo, std::move(handlers));
    roles_.push_back({combo, tag, roleCaption, watch});
    connect(combo, &QComboBox::editTextChanged, this, [this, combo](const QString& text) {
        if (Role* role = roleOf(combo)) textEdited(*role, text);
    });
    if (infoButton != nullptr) {
        infoButton->setToolTip(QStringLiteral("Personnel Info."));
        connect(infoButton, &QAbstractButton::clicked, this, [this, tag] { showPerson(tag); });
    }
}

TPersonCombos::Role* TPersonCombos::roleOf(const QObject* object) {
    for (Role& role : roles_) {
        if (role.combo == object || role.combo->lineEdit() == object) return &role;
    }
    return nullptr;
}

// Only the shared list is replaced; a combo takes it over at its next showNames.
void TPersonCombos::rebuildNames() {
    names_ = element_ ? personFieldNames(*element_) : std::vector<std::string>{};
}

void TPersonCombos::setItem(TElement* element, TItem* item) {
    element_ = element;
    item_ = item;
    rebuildNames();
    // clear and setEditText emit editTextChanged. Without this flag textEdited would take the
    // emptied box for typing and edit the new item.
    loading_ = true;
    for (Role& role : roles_) {
        role.combo->clear();
        const uint32_t* field = item ? roleField(*item, role.tag) : nullptr;
        const std::string name = field && element ? PersonName(*element, *field) : std::string();
        role.combo->setEditText(platform::fromCp1252(name));
    }
    loading_ = false;
}

// Clearing the combo and setting its index both alter the edit text, so the typed text is saved
// first and put back last. With "Ab" typed and no such name listed, the index becomes -1, yet "Ab"
// stays in the box. Blocked signals keep all this from reaching textEdited.
void TPersonCombos::showNames(Role& role) {
    const QString text = role.combo->currentText();
    QSignalBlocker block(role.combo);
    role.combo->clear();
    for (const std::string& name : names_) role.combo->addItem(platform::fromCp1252(name));
    role.combo->setCurrentIndex(role.combo->findText(text));
    role.combo->setEditText(text);
}

void TPersonCombos::textEdited(Role& role, const QString& text) {
    if (loading_ || element_ == nullptr || item_ == nullptr) return;
    bool clearText = false;
    const bool changed =
        personFieldEdited(*element_, *item_, role.tag, platform::toCp1252(text), clearText);
    if (clearText) {
        // Emptying the box with signals on would call textEdited again from within itself.
        QSignalBlocker block(role.combo);
        role.combo->setEditText(QString());
    }
    if (changed) emit itemChanged();
}

bool TPersonCombos::validate(QComboBox* combo) {
    Role* role = roleOf(combo);
    // Going through the watch puts this call under the same guard as leaving the box.
    return role != nullptr && role->watch && role->watch->validate();
}

bool TPersonCombos::validateRole(Role& role) {
    QComboBox* combo = role.combo;
    if (element_ == nullptr || item_ == nullptr) return false;
    std::string text = platform::toCp1252(combo->currentText());
    bool changed = false;
    const bool failed = validatePersonField(*element_, *item_, role.tag, text, changed);
    if (failed) {
        // A refused name stays in the box for correction, and the focus returns to it.
        combo->setFocus();
        return true;
    }
    // Validation takes the element by reference and may alter its persons as well as `text`, so
    // list and box are both refreshed even when the assignment did not change.
    rebuildNames();
    {
        QSignalBlocker block(combo);
        combo->setEditText(platform::fromCp1252(text));
    }
    if (changed) emit itemChanged();
    return false;
}

bool TPersonCombos::validateAll() {
    // The order comes from this list, not from the order of addRole, and the first failure ends
    // the run. Tags without a combo are passed over.
    for (const int32_t tag : {kRolePerform, kRoleInitiate, kRoleMonitor, kRoleApprove}) {
        for (Role& role : roles_) {
            if (role.tag == tag && validate(role.combo)) return true;
        }
    }
    return false;
}

void TPersonCombos::showPerson(int32_t tag) {
    if (element_ == nullptr || item_ == nullptr) return;
    for (Role& role : roles_) {
        if (role.tag != tag) continue;
        uint32_t* field = roleField(*item_, tag);
        if (field == nullptr) return;
        bool listChanged = false;
        bool assignmentChanged = false;
        AssignOrViewPerson(*element_, *field, role.combo, role.caption, listChanged,
                           assignmentChanged);
        if (listChanged) rebuildNames();
        // A change to the persons can alter the shown name while the assignment stays the same, so
        // either flag refreshes the box. Its signals are blocked, hence the explicit itemChanged.
        if (assignmentChanged || listChanged) {
            QSignalBlocker block(role.combo);
            role.combo->setEditText(platform::fromCp1252(PersonName(*element_, *field)));
            emit itemChanged();
        }
        return;
    }
}

} // namespace korva
