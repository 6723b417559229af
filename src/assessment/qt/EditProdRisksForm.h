#pragma once
// The Edit Product Risks window, which edits product risks and problems alike: one item at a
// time with its identifier and description, likelihood and four impacts, level, rank and
// matrix, performer and managers, user-defined fields, next action with its due date and the
// strip of action squares, reference files, notes and classification, and the navigators over
// the group. The window is a view: its rules and the save cycle are ProdRiskSession's.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "assessment/ProdRiskSession.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace korva {

class TASDateTimePickerEx;
class TCustomSpellCheckEdit;
class TDrawPanel;
class TFormSaver;
class TItemWeightBox;
class TPersonCombos;
class TUserFieldsPanel;
struct TElement;

// What the window asks of the main window while it is open.
struct ProdRiskFormHost {
    // Disables the main window's tool buttons and File menu (true) or gives them back (false).
    std::function<void(bool locked)> lockMainWindow;
    // RefreshDisplay(recompute).
    std::function<void(bool recompute)> refreshDisplay;
    // The filter dialog on the primary filter; true on OK (the filter was applied).
    std::function<bool()> showFilterDialog;
    // The element's new classification level (the position of the item's marking) for the
    // main window (updateClassifiedStatus).
    std::function<void(const TElement& element, int32_t levelIndex)> classificationChanged;
    QWidget* mainWindow = nullptr;
    // The open elements, which the primary filter is applied to again after a save.
    OpenElements elements = OpenElements::none();
};

class TfrmEditProdRisks : public QDialog, private ProdRiskView {
    Q_OBJECT
public:
    explicit TfrmEditProdRisks(ProdRiskFormHost host = {}, QWidget* parent = nullptr);
    ~TfrmEditProdRisks() override;

    // Edits the item with that category index and number within its category of group 1
    // (product risks) or 2 (problems), modally. False at once when the group has no items.
    // While the window already shows, it comes to the front and loads the item in place
    // (after the current one passed its checks and was saved).
    bool EditProdRisk(TElement& element, int32_t kind, int32_t category, int32_t itemNo);

    ProdRiskSession& session() { return *session_; }

    // ---- Controls ----
    TDrawPanel* pnlClassifiedTop = nullptr;
    QFrame* pnlHeader = nullptr;
    QFrame* pnlNavCat = nullptr;
    QToolButton* CatPrevBtn = nullptr;
    QLabel* lblAltPgUp = nullptr;
    QLabel* catNameLbl = nullptr;
    QToolButton* CatNextBtn = nullptr;
    QLabel* lblAltPgDn = nullptr;
    QFrame* pnlNavRisk = nullptr;
    QToolButton* RiskPrevBtn = nullptr;
    QLabel* lblPgUp = nullptr;
    QLabel* numTemplateLbl = nullptr;
    QToolButton* RiskNextBtn = nullptr;
    QLabel* lblPgDn = nullptr;
    QLabel* pnlTemplateNiF = nullptr; // "Not in Filter"
    QLabel* templateLbl = nullptr;
    QLineEdit* edtRiskId = nullptr;
    QFrame* pnlDescription = nullptr;
    TCustomSpellCheckEdit* mmoRiskDescription = nullptr;

    QFrame* pnlRatings = nullptr;
    QLabel* lblProbability = nullptr;
    QComboBox* cbxProbability = nullptr;
    QLabel* lblProbF4 = nullptr;
    QToolButton* btnLikInfo = nullptr;
    QLabel* lblImpact[4] = {nullptr, nullptr, nullptr, nullptr};
    QComboBox* cbxImpact[4] = {nullptr, nullptr, nullptr, nullptr}; // perf, safe, cost, schd
    QLabel* lblImpactF4[4] = {nullptr, nullptr, nullptr, nullptr};
    QToolButton* btnImpInfo = nullptr;

    QFrame* Panel4 = nullptr; // the status panel with the matrix
    QLabel* lblRiskDisplay = nullptr;
    QLabel* lblLoO = nullptr;
    QLabel* RiskLbl = nullptr;
    QLabel* lblRiskLevel = nullptr;
    QWidget* dpRiskGrid = nullptr;

    QFrame* pnlManagers = nullptr;
    QLabel* lblPerform = nullptr;
    QComboBox* PerformCBX = nullptr;
    QToolButton* showPerBTN = nullptr;
    QLabel* lblInitiate = nullptr;
    QComboBox* initialCBX = nullptr;
    QToolButton* showIniBtn = nullptr;
    QLabel* lblMonitor = nullptr;
    QComboBox* MonitorCBX = nullptr;
    QToolButton* showMonBTN = nullptr;
    QLabel* lblApprove = nullptr;
    QComboBox* ApproveCBX = nullptr;
    QToolButton* showAppBTN = nullptr;
    QLabel* lblPersF4F5 = nullptr;

    TItemWeightBox* gbxWeight = nullptr;
    TUserFieldsPanel* pnlUserFields = nullptr;

    QLabel* lblNextAction = nullptr;
    TCustomSpellCheckEdit* actionEdit = nullptr;
    QLabel* lblDueDate = nullptr;
    TASDateTimePickerEx* dtpDueDate = nullptr;
    QLabel* TimeLeftLbl = nullptr;
    QPushButton* btnActionCompleted = nullptr;
    QLabel* lblActionCompleted = nullptr; // "F6: Action Completed"
    QLabel* lblActionList = nullptr;      // "Action &List:"
    QWidget* pbxActions = nullptr;
    QPushButton* btnViewEditActions = nullptr;
    QLabel* lblF7 = nullptr;

    QLabel* lblRefFiles = nullptr;
    TCustomSpellCheckEdit* RefNameEdit = nullptr;
    QPushButton* AttachBtn = nullptr;
    QLabel* lblF4 = nullptr;
    QPushButton* LaunchBtn = nullptr;
    QLabel* lblF5 = nullptr;
    QLabel* lblNotes = nullptr;
    TCustomSpellCheckEdit* riskNotesMemo = nullptr;
    QLabel* lblClassified = nullptr;
    QComboBox* cbxClassified = nullptr;
    QLabel* LastUpdateLbl = nullptr;
    QPushButton* btnAdminMsg = nullptr;

    QFrame* pnlButtons = nullptr;
    QPushButton* btnNextRiskItem = nullptr;
    QLabel* lblF9 = nullptr;
    QLabel* lblF10 = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* Helpbtn = nullptr;
    TDrawPanel* pnlClassifiedBottom = nullptr;

    // Shows the record, the rights and the display state again.
    void showAll();
    // Shows or hides every key hint (tag 100 or more), as a double click on the button panel.
    void toggleKeyHints();
    // The window's keys, seen before the focused control gets them; true when consumed.
    bool previewKey(QObject* watched, QEvent* event);
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- ProdRiskView ----
    bool validatePersonFields() override;
    bool chooseReferenceFile(const std::string& folder, std::string& fileName) override;
    std::string selectFileFromList(std::string_view fileList) override;
    bool editAdminMessage(TAdminMessage& message, bool reviewMode) override;
    bool showActionList(TElement& element, TProdRisk& item, bool editable) override;
    bool showFilterDialog() override;
    void refreshDisplay(bool recompute) override;
    void itemLoaded() override;
    void showFields() override;
    void focusFirstRatingField() override;
    bool classificationComboVisible() const override;
    void reportClassificationLevel() override;
    void setCloseEnabled(bool enabled) override;
    void processPendingEvents() override;

    void buildLayout();
    QFrame* buildHeader();
    void buildStatusColumn(QWidget* body, QVBoxLayout& right);
    QWidget* buildLowerBox();
    QFrame* buildButtonPanel();
    void buildRatings(QWidget* parent);
    void buildManagers(QWidget* parent);
    void buildActionPart(QWidget* parent);
    void connectControls();
    void prepareForElement();
    void showNavigation();
    void showRatings();
    void showStatus();
    void showTexts();
    void showNextAction();
    void showRights();
    void showBanners();
    void paintMatrix(QPainter& painter);
    void paintActions(QPainter& painter);
    void after(); // runs after every control event: focus request, then showAll
    void closeWithResult(int result);
    bool runKey(int key, Qt::KeyboardModifiers modifiers, bool release, QWidget* focus);
    void showRatingHelp(const std::string& fileName);

    ProdRiskFormHost host_;
    std::unique_ptr<ProdRiskSession> session_;
    TPersonCombos* persons_ = nullptr;
    TFormSaver* saver_ = nullptr;
    bool filling_ = false;
    bool firstShow_ = true;
    bool closingByButton_ = false;
    bool checkingAction_ = false;
    bool minimizing_ = false; // the next action is being checked on leaving its field
    const TItem* shownItem_ = nullptr;
};

// The single product-risk and problem editor of the program (nullptr while none exists).
TfrmEditProdRisks* editProdRisksForm();

} // namespace korva
