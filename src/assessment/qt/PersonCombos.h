#pragma once
// The person combos of an item editor: one editable combo per role (initiator, performer,
// monitor, approver), each with its information button. The combos offer the element's names,
// assign as the user types, validate on leaving and before every save, and open the picker or
// the person's information with the button or F5.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/Element.h"

class QAbstractButton;
class QComboBox;

namespace korva {

// The rules every person box shares: the item editors' role combos and the performer of the
// new product risk or problem. A box is validated once each time it is left (Tab, Shift+Tab,
// a click on another control) and on Enter while its list is closed; a dialog or message box
// coming up over the window (the personnel record editor that the validation itself opens,
// among them) or the box's own list dropping down is no leaving, and a validation already
// running for the box is not started again. Entering the box and opening its list (a click on
// its arrow, F4, Alt+Down) fill its names first, so a box that kept the focus while its window
// moved on to another item offers them too. F5 (and, where asked, Alt+/) shows the person.
class PersonBoxWatch : public QObject {
public:
    struct Handlers {
        std::function<void()> fillNames;
        std::function<bool()> validate; // true when the name was refused
        std::function<void()> showPerson;
    };

    PersonBoxWatch(QComboBox* box, Handlers handlers, bool altSlashShowsPerson = false);

    // Validates the box unless its validation is running already; true when it failed.
    bool validate();
    bool validating() const { return validating_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* box_;
    Handlers handlers_;
    bool altSlash_;
    bool validating_ = false;
};

class TPersonCombos : public QObject {
    Q_OBJECT
public:
    explicit TPersonCombos(QObject* parent = nullptr);
    ~TPersonCombos() override;

    // Adds a role combo (tag 1 initiator, 2 performer, 3 monitor, 4 approver) with its button
    // (may be nullptr) and the role's caption for the picker.
    void addRole(QComboBox* combo, int32_t tag, QAbstractButton* infoButton,
                 const std::string& roleCaption);
    // Loads an item: the name list is rebuilt and every combo shows its person.
    void setItem(TElement* element, TItem* item);
    // Rebuilds the shared name list (after the personnel changed).
    void rebuildNames();
    const std::vector<std::string>& names() const { return names_; }

    // Validates every combo (performer, initiator, monitor, approver); true when one failed,
    // whose combo then has the focus.
    bool validateAll();
    // Validates one combo; true when it failed.
    bool validate(QComboBox* combo);
    // The information button of a role (also F5 in the combo).
    void showPerson(int32_t tag);

signals:
    // The item's assignments changed.
    void itemChanged();

private:
    struct Role {
        QComboBox* combo = nullptr;
        int32_t tag = 0;
        std::string caption;
        QPointer<PersonBoxWatch> watch; // the combo's child, gone with it
    };
    Role* roleOf(const QObject* object);
    void textEdited(Role& role, const QString& text);
    void showNames(Role& role);
    bool validateRole(Role& role);

    std::vector<Role> roles_;
    std::vector<std::string> names_;
    TElement* element_ = nullptr;
    TItem* item_ = nullptr;
    bool loading_ = false;
};

} // namespace korva
