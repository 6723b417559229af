#pragma once
// The personnel window over one element, in its three uses: editing the list (New, Edit,
// Delete), picking the person for a role, and viewing one person; the "Replace Person" dialog
// of a deletion; and the entry procedures the main window, the baselining hub and the item
// editors call.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "setup/PersonnelList.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace korva {

class TfrmPersonnel : public QDialog {
    Q_OBJECT
public:
    TfrmPersonnel(TElement& element, PersonnelMode mode, uint32_t personId,
                  const std::string& roleCaption, QWidget* parent = nullptr);

    // True once persons were added, edited or deleted.
    bool listChanged() const { return changed_; }
    // The id of the selected entry, 0 without a selection.
    uint32_t selectedId() const;

    // The commands (also reached by keys and double clicks).
    void newClick();
    void editClick();
    void deleteClick();
    void okClick();

    QListWidget* lbxNames = nullptr;
    QLabel* lblAsterisk = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblPhone = nullptr;
    QLabel* lblFax = nullptr;
    QLabel* lblEmail = nullptr;
    QLabel* lblF5 = nullptr;
    QLabel* lblAddress = nullptr;
    QLabel* lblNotes = nullptr;
    QPushButton* addBTN = nullptr;
    QPushButton* EditBTN = nullptr;
    QPushButton* DeleteBTN = nullptr;
    QLabel* lblF2 = nullptr;
    QPushButton* okbtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* helpBtn = nullptr;
    QLabel* lblF10 = nullptr;
    QWidget* pnlBottom = nullptr;
    QWidget* pnlView = nullptr;
    QPushButton* btnClose = nullptr;
    QGroupBox* grpList = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's parts, built in the order they stand.
    QGroupBox* buildListBox();
    QGroupBox* buildInfoBox();
    QWidget* buildButtonPanel();
    QPushButton* buildViewPanel();
    void fillList();
    void selectId(uint32_t id);
    void selectText(const QString& text);
    bool verifySelection();
    void showSelected();
    void refreshAfterCommand();
    void updateButtons();
    void sendEmail();
    void setCommandButtonsEnabled(bool on);

    TElement& element_;
    PersonnelMode mode_;
    bool allowRightsEdit_;
    bool changed_ = false;
    bool closingByButton_ = false;
};

class TfrmReplacePers : public QDialog {
    Q_OBJECT
public:
    TfrmReplacePers(TElement& element, uint32_t deletedId, QWidget* parent = nullptr);

    // 1 cancelled, 0 leave blank, else the id of the person chosen (taken from the entry).
    uint32_t result() const { return result_; }

    QRadioButton* rbYes = nullptr;
    QRadioButton* rbNo = nullptr;
    QComboBox* cbxPersonnel = nullptr;
    QPushButton* okbtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QLabel* lblF10 = nullptr;

    void okClick();

private:
    void updateState();

    uint32_t result_ = 1;
};

// Shows the window in the edit mode; a user who may not edit the element's personnel is told
// so and nothing opens. Marks the element modified when the list changed.
void EditPersonnel(TElement& element);
// The pick mode: the selected person's id when confirmed with a selection, else `personId`.
uint32_t SelectAssignedPerson(TElement& element, uint32_t personId, bool& listChanged,
                              const std::string& roleCaption);
// The view mode over one person (nothing for an id that names no person).
void ViewPersonnelInfo(TElement& element, uint32_t personId, const std::string& roleCaption);
// The role buttons of the item editors: pick when the role's combo box is enabled (true), view
// when it is not (false).
bool AssignOrViewPerson(TElement& element, uint32_t& personId, const QWidget* roleCombo,
                        const std::string& roleCaption, bool& listChanged, bool& assignmentChanged);
// The "Replace Person" dialog: 1 cancelled, 0 blank, else the replacement's id.
uint32_t ReplacePerson(TElement& element, uint32_t personId);

// "You need administrator rights for this element to edit its personnel."
extern const char* const kPersonnelRightsMessage;

} // namespace korva
