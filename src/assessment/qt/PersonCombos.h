#pragma once
// The person combos of an item editor: one editable combo per role (initiator, performer,
// monitor, approver), each with its information button. The combos offer the element's names,
// assign as the user types, validate on leaving and before every save, and open the picker or
// the person's information with the button or F5.
#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

#include "model/Element.h"

class QAbstractButton;
class QComboBox;

namespace korva {

class TPersonCombos : public QObject {
    Q_OBJECT
public:
    explicit TPersonCombos(QObject* parent = nullptr);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Role {
        QComboBox* combo = nullptr;
        int32_t tag = 0;
        std::string caption;
    };
    Role* roleOf(const QObject* object);
    void textEdited(Role& role, const QString& text);
    void showNames(Role& role);

    std::vector<Role> roles_;
    std::vector<std::string> names_;
    TElement* element_ = nullptr;
    TItem* item_ = nullptr;
    bool loading_ = false;
};

} // namespace korva
