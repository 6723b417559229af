#pragma once
// The Edit Action Item dialog: one action of a question, product risk or problem at a time,
// with its dates, notes and (for product risks and problems) the ratings expected once the
// action is done. Its rules are in assessment/ActionEditor.h; the dialog shows what the
// session decides and passes every change to it.
#include <QDialog>

#include <cstdint>
#include <memory>

#include "assessment/ActionEditor.h"

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace korva {

class TASDateTimePickerEx;
class TCustomSpellCheckEdit;
class TDrawPanel;
class TFormSaver;

class TEditActionForm : public QDialog {
    Q_OBJECT
public:
    TEditActionForm(TElement& element, ActionOwnerKind kind, TActionItemList& list, bool editable,
                    TModelRecord& owner, QWidget* parent = nullptr);
    ~TEditActionForm() override;

    ActionEditSession& session() { return *session_; }
    // Shows the item at `position` (outside the list: a new item).
    void start(int32_t position);

    // The controls, named as the window's parts are named.
    TDrawPanel* pnlTopBanner = nullptr;
    TDrawPanel* pnlBottomBanner = nullptr;
    TCustomSpellCheckEdit* ActionEdit = nullptr;
    QLabel* lblAction = nullptr;
    QLabel* lblBlankWarning = nullptr;
    QLabel* lblPosition = nullptr;
    TASDateTimePickerEx* dtpBegin = nullptr;
    TASDateTimePickerEx* dtpDue = nullptr;
    TASDateTimePickerEx* dtpStarted = nullptr;
    TASDateTimePickerEx* dtpCompleted = nullptr;
    QLabel* lblF5 = nullptr;
    QLabel* lblF6 = nullptr;
    QFrame* pnlRatings = nullptr;
    QComboBox* cbxLikelihood = nullptr;
    QComboBox* cbxImpact[4] = {nullptr, nullptr, nullptr, nullptr};
    QToolButton* btnLikelihoodInfo = nullptr;
    QToolButton* btnImpactInfo = nullptr;
    // The "F4" hints under the likelihood and the four impact combos, which follow them.
    QLabel* lblLikelihoodF4 = nullptr;
    QLabel* lblImpactF4[4] = {};
    QLabel* lblNewLevel = nullptr;
    QLabel* lblSettingsCaption = nullptr;
    QLabel* lblSettingsLikelihood = nullptr;
    QLabel* lblSettingsImpacts = nullptr;
    TCustomSpellCheckEdit* mmoActionDesc = nullptr;
    QFrame* pnlNavigator = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QLabel* lblPgUp = nullptr;
    QLabel* lblPgDn = nullptr;
    QLabel* lblPlus = nullptr;
    QPushButton* OkBtn = nullptr;
    QLabel* lblF10 = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    QFrame* buildRatingsPanel(QWidget* body);
    QHBoxLayout* buildBottomRow();
    void connectControls();
    void showSession();
    void controlChanged(bool fromRating);
    ActionEditControls readControls() const;
    void step(bool forward);
    void okPressed();
    void setDateToday(TASDateTimePickerEx* picker);
    bool clearDate(TASDateTimePickerEx* picker);
    void numberingAid();
    // An info button: the page explaining the ratings.
    void showRatingHelp(const char* fileName);
    void updateBanners();

    std::unique_ptr<ActionEditSession> session_;
    TElement& element_;
    TFormSaver* saver_ = nullptr;
    bool loading_ = false;
    bool firstShow_ = true;
};

// Edits the actions of one owner from `position` (-1 or any position outside the list starts
// with a new item). On OK `position` receives the item last shown. True when anything was
// stored.
bool EditActionItem(TElement& element, ActionOwnerKind kind, TActionItemList& list, bool editable,
                    TModelRecord& owner, int32_t& position, QWidget* parent = nullptr);

} // namespace korva
