#pragma once
// The main grid's two quick dialogs: TfrmNewProdRisk adds a product risk or a problem to a
// category, TfrmNewRiskCategory adds a category to a group or under a category. Each is
// created for one call and released before the call returns; their rules and the insertion are
// shell/QuickAdds.h.
#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace korva {

struct TElement;
struct TCategory;
class TSpellCheckEdit;
class TSpellCheckMemo;
class TUintEdit;
class MainWorkspace;
class PersonBoxWatch;

class TfrmNewProdRisk : public QDialog {
    Q_OBJECT
public:
    TfrmNewProdRisk(TElement& element, int32_t group, int32_t category, QWidget* parent = nullptr);

    // The item's 1-based position after OK, else -1.
    int32_t position() const { return position_; }

    TSpellCheckEdit* edtName = nullptr;
    QLabel* lblMaxLen = nullptr;
    TSpellCheckMemo* mmoDescription = nullptr;
    TUintEdit* edtWeight = nullptr;
    QLabel* totalLbl = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* cbxProbability = nullptr;
    QComboBox* impacts[4] = {};
    QComboBox* PerformCBX = nullptr;
    QToolButton* showPersonBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QLabel* lblF10 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void nameChanged();
    void weightChanged();
    void performerEdited();
    bool validatePerformer();
    void fillPerformers();
    void pickPerformer();
    void okClick();

    TElement& element_;
    int32_t group_;
    int32_t category_;
    uint32_t performer_ = 0;
    int32_t position_ = -1;
    PersonBoxWatch* performerBox_ = nullptr; // child of PerformCBX
};

class TfrmNewRiskCategory : public QDialog {
    Q_OBJECT
public:
    TfrmNewRiskCategory(TElement& element, int32_t group, int32_t parent,
                        QWidget* parent_ = nullptr);

    TCategory* category() const { return category_; }

    TSpellCheckEdit* edtName = nullptr;
    QLabel* lblMaxLen = nullptr;
    TUintEdit* edtCategoryWeight = nullptr;
    QLabel* totalLbl = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* OKBtn = nullptr;
    QLabel* lblF10 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void nameChanged();
    void weightChanged();
    void okClick();

    TElement& element_;
    int32_t group_;
    int32_t parent_;
    int32_t siblingWeight_ = 0;
    TCategory* category_ = nullptr;
};

// The dialogs as the grid commands call them, over the window that asks (`owner`): a full
// group is refused with a message before the dialog opens.
bool AddNewProdRisk(TElement& element, int32_t group, int32_t category, int32_t& position,
                    QWidget* owner = nullptr);
bool AddNewCategory(TElement& element, int32_t group, int32_t parent, TCategory*& category,
                    QWidget* owner = nullptr);

// Provides both dialogs as the workspace's quick-add services, opened over `owner` (the window
// of the grid).
void provideQuickAddDialogs(MainWorkspace& workspace, QWidget* owner);

} // namespace korva
