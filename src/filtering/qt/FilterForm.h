#pragma once
// The filter dialog: one form, created on first use and kept until the program ends, that
// edits the primary, the highlight or one additional filter on the pages "(1) Include/Exclude",
// "(2) Query Filter", "(3) Condition Filter" and "(4) Report Options" (primary filter only).
// Ok stores the filter's state string and applies it to all open elements; Cancel changes
// nothing. Open and Save read and write filter files; Save as Default Filter makes the filter
// the one the program starts with.
//
// The widgets show a FilterDialogState (filtering/FilterDialogState.h), which holds the rules;
// every change a control makes goes to it and the controls are shown again from it.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

#include "filtering/FilterDialogState.h"
#include "model/Element.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace korva {

// How the dialog asks for the name of a filter file. The program uses the standard file
// dialogs; tests install their own answers.
class FilterFileChooser {
public:
    virtual ~FilterFileChooser() = default;
    // An existing filter file to open; empty when the user cancelled.
    virtual std::string chooseOpenFile(QWidget* parent) = 0;
    // The file to save to, starting from `proposed`; empty when the user cancelled.
    virtual std::string chooseSaveFile(QWidget* parent, const std::string& proposed) = 0;
};

// The installed chooser (the standard file dialogs until another is installed). Returns the
// previous one; nullptr goes back to the standard dialogs.
FilterFileChooser* setFilterFileChooser(FilterFileChooser* chooser);

class TFilterForm : public QDialog {
    Q_OBJECT
public:
    TFilterForm();
    ~TFilterForm() override;

    // Takes a copy of the filter, the kind (0 primary, 1 highlight, 3 additional) and the
    // additional filter's index (-1 for the other two), rebuilds the lists from the open
    // elements and shows the filter: caption, combine panel and page 4 by kind.
    void prepare(const OpenElements& elements, const TFilter& filter, FilterMode kind,
                 int32_t index);
    // The filter read back when the dialog closed with Ok.
    const TFilter& editedFilter() const { return edited_; }
    FilterMode kind() const { return kind_; }
    int32_t index() const { return index_; }

    FilterDialogState& state() { return state_; }
    // Shows every control again from the state.
    void showState();

    // ---- Controls ----
    QTabWidget* pages() const { return pages_; }
    QCheckBox* checkBox(FilterCheck id) const { return checks_[static_cast<size_t>(id)]; }
    QRadioButton* showRadio(int32_t page) const {
        return showRadios_[static_cast<size_t>(page - 1)];
    }
    QRadioButton* hideRadio(int32_t page) const {
        return hideRadios_[static_cast<size_t>(page - 1)];
    }
    QLabel* pageNoteLabel(int32_t page) const { return notes_[static_cast<size_t>(page - 1)]; }
    QRadioButton* combineOrRadio() const { return combineOr_; }
    QRadioButton* combineAndRadio() const { return combineAnd_; }
    QWidget* combinePanel() const { return combinePanel_; }
    QRadioButton* actionRadio(int32_t choice) const {
        return actions_[static_cast<size_t>(choice)];
    }
    QLineEdit* phraseEdit() const { return phrase_; }
    QComboBox* nameCombo() const { return name_; }
    QLineEdit* countEdit(FilterCount count) const { return counts_[static_cast<size_t>(count)]; }
    QComboBox* unitCombo(FilterCount count) const { return units_[static_cast<size_t>(count)]; }
    QComboBox* impactAreaCombo() const { return impactArea_; }
    QLineEdit* descriptionEdit() const { return description_; }
    QTreeWidget* selectionsTree() const { return tree_; }
    QPushButton* collapseAllButton() const { return collapseAll_; }
    QPushButton* expandAllButton() const { return expandAll_; }
    QTableWidget* udfList() const { return udfList_; }
    QTableWidget* reportList() const { return reportList_; }
    QLabel* noteLabel() const { return pageNote_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    void okClick();
    void cancelClick();
    void resetClick();
    void openClick();
    void saveClick();
    void saveAsDefaultClick();
    void helpClick();
    void pageHelpClick();
    void clearAllPage1Click();
    void clearAllPage2Click();
    void clearAllPage3Click();
    void checkAllPage4Click();
    void checkNonePage4Click();
    void collapseAllClick();
    void expandAllClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildPage1(QWidget* page);
    void buildPage2(QWidget* page);
    void buildPage3(QWidget* page);
    void buildPage4(QWidget* page);
    QWidget* buildBottom();
    QCheckBox* addCheck(FilterCheck id, const std::string& caption, QWidget* parent);
    QWidget* buildShowHide(int32_t page, QWidget* parent);
    void rebuildLists();
    void fillNameList(bool fill);
    bool handleKey(QKeyEvent* event);
    void keyboardHelp();
    void pageChanged(int32_t index);
    void treeItemChanged(QTreeWidgetItem* item);
    void udfItemChanged(QTableWidgetItem* item);
    void reportItemChanged(QTableWidgetItem* item);
    int32_t activePage() const;

    FilterDialogState state_;
    TFilter edited_;
    FilterMode kind_ = fmPrimary;
    int32_t index_ = -1;
    std::string lastSaveName_; // the save dialog's name from one save to the next
    bool syncing_ = false;

    QTabWidget* pages_ = nullptr;
    std::array<QCheckBox*, kFilterCheckCount> checks_{};
    std::array<QRadioButton*, 3> showRadios_{};
    std::array<QRadioButton*, 3> hideRadios_{};
    std::array<QLabel*, 3> notes_{};
    std::array<QRadioButton*, 4> actions_{};
    std::array<QLineEdit*, kFilterCountCount> counts_{};
    std::array<QComboBox*, kFilterCountCount> units_{};
    QRadioButton* combineOr_ = nullptr;
    QRadioButton* combineAnd_ = nullptr;
    QWidget* combinePanel_ = nullptr;
    QWidget* activityGroup_ = nullptr;
    QWidget* textGroup_ = nullptr; // a click on it puts the focus into the phrase
    QLineEdit* phrase_ = nullptr;
    QComboBox* name_ = nullptr;
    QComboBox* impactArea_ = nullptr;
    QLineEdit* description_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton* collapseAll_ = nullptr;
    QPushButton* expandAll_ = nullptr;
    QTableWidget* udfList_ = nullptr;
    QTableWidget* reportList_ = nullptr;
    QLabel* pageNote_ = nullptr;
    QToolButton* pageHelp_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The one filter form, nullptr until the dialog is first shown (or FilterForm(true) creates it).
TFilterForm* FilterForm(bool create = false);
// Releases the form (program end, tests).
void releaseFilterForm();

// The filter dialog on `filter`, of kind 0, 1 or 3 (additional filter `index`, -1 for the other
// two), its lists made from `elements`. Ok stores the state string of the kind, copies the
// edited filter into `filter`, applies it to all open elements and returns true; Cancel returns
// false and changes nothing.
bool ShowFilterDialog(const OpenElements& elements, TFilter& filter, FilterMode kind,
                      int32_t index);

} // namespace korva
