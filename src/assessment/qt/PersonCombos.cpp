#include "assessment/qt/PersonCombos.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "assessment/PersonFields.h"
#include "model/ItemCaptions.h"
#include "platform/qt/QtText.h"
#include "setup/qt/PersonnelForm.h"

namespace korva {

TPersonCombos::TPersonCombos(QObject* parent) : QObject(parent) {}

void TPersonCombos::addRole(QComboBox* combo, int32_t tag, QAbstractButton* infoButton,
                            const std::string& roleCaption) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(kPersonFieldLength);
    combo->setProperty("tag", tag);
    combo->installEventFilter(this);
    combo->lineEdit()->installEventFilter(this);
    roles_.push_back({combo, tag, roleCaption});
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

void TPersonCombos::rebuildNames() {
    names_ = element_ ? personFieldNames(*element_) : std::vector<std::string>{};
}

void TPersonCombos::setItem(TElement* element, TItem* item) {
    element_ = element;
    item_ = item;
    rebuildNames();
    loading_ = true;
    for (Role& role : roles_) {
        role.combo->clear();
        const uint32_t* field = item ? roleField(*item, role.tag) : nullptr;
        const std::string name = field && element ? PersonName(*element, *field) : std::string();
        role.combo->setEditText(platform::fromCp1252(name));
    }
    loading_ = false;
}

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
        QSignalBlocker block(role.combo);
        role.combo->setEditText(QString());
    }
    if (changed) emit itemChanged();
}

bool TPersonCombos::validate(QComboBox* combo) {
    Role* role = roleOf(combo);
    if (role == nullptr || element_ == nullptr || item_ == nullptr) return false;
    std::string text = platform::toCp1252(combo->currentText());
    bool changed = false;
    const bool failed = validatePersonField(*element_, *item_, role->tag, text, changed);
    if (failed) {
        combo->setFocus();
        return true;
    }
    rebuildNames();
    {
        QSignalBlocker block(combo);
        combo->setEditText(platform::fromCp1252(text));
    }
    if (changed) emit itemChanged();
    return false;
}

bool TPersonCombos::validateAll() {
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
        if (assignmentChanged || listChanged) {
            QSignalBlocker block(role.combo);
            role.combo->setEditText(platform::fromCp1252(PersonName(*element_, *field)));
            emit itemChanged();
        }
        return;
    }
}

bool TPersonCombos::eventFilter(QObject* watched, QEvent* event) {
    Role* role = roleOf(watched);
    if (role == nullptr) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == role->combo) showNames(*role);
        break;
    case QEvent::FocusOut:
        if (watched == role->combo && !role->combo->view()->isVisible()) {
            validate(role->combo);
        }
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !role->combo->view()->isVisible()) {
            validate(role->combo);
            return true;
        }
        if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
            showPerson(role->tag);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korva
