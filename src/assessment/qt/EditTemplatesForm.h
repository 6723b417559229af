#pragma once
// The Edit Process Risks window: one process risk (template) of an element at a time, its four
// impact ratings, level, matrix and rank, weight, begin-activity date, managers, user-defined
// fields, classification, notes and the list of its questions, from which the Answer
// Questions window opens. The window is the session's ItemEditorHost: the rules are in
// TemplateEditorSession and the navigation and save cycle in ItemEditorCycle.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assessment/ItemEditorCycle.h"
#include "assessment/TemplateEditorSession.h"
#include "model/ModelState.h"

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korva {

class TASDateTimePickerEx;
class TDrawPanel;
class TFormSaver;
class TItemWeightBox;
class TPersonCombos;
class TSpellCheckMemo;
class TUserFieldsPanel;
struct TElement;

// What the window asks of the rest of the program.
struct TemplateEditorHost {
    // Disables the main window's tool buttons and File menu (true) or gives them back.
    std::function<void(bool locked)> lockMainWindow;
    // RefreshDisplay(recompute).
    std::function<void(bool recompute)> refreshDisplay;
    // The filter dialog on the primary filter; true on OK.
    std::function<bool()> showFilterDialog;
    // The Answer Questions window on a question (category index, template number, question
    // number within the template), restricted to the template.
    std::function<bool(TElement& element, int32_t categoryIndex, int32_t templateNo,
                       int32_t questionNo, bool restrictToTemplate)>
        answerQuestions;
    // Tells the main window the element's classification level (a marking rank).
    std::function<void(const TElement& element, int32_t rank)> updateClassifiedStatus;
    QWidget* mainWindow = nullptr;
    // The open elements, which the primary filter is applied to again after a save.
    OpenElements elements = OpenElements::none();
};

class TfrmEditTemplates : public QDialog, private ItemEditorHost {
    Q_OBJECT
public:
    explicit TfrmEditTemplates(TemplateEditorHost host = {}, QWidget* parent = nullptr);
    ~TfrmEditTemplates() override;

    // Opens the window modally on the template with that category index and number and returns
    // the changed flag once it closed; false at once when the element has no process risks.
    // While the window already shows, it comes to the front and loads the template in place.
    bool EditTemplate(TElement& element, int32_t categoryIndex, int32_t templateNo);

    TemplateEditorSession& session() { return *session_; }

    // The handler of the current-item hook while the window shows: selects the row of the
    // question (when not 0), then calls the handler installed before.
    void updateTemplateIndex(int32_t group, int32_t itemIndex, int32_t questionIndex);

    // Saves, opens the Answer Questions window on the question of that list row, then reloads.
    void openQuestionRow(int row);
    // Shows or hides every key-hint label, as a double click on the button panel does.
    void toggleKeyHints();
    // Closes as Close (Accepted), Escape (27) or the [X] (Rejected) would.
    void closeWithResult(int result);
    void reject() override;
    bool previewKey(QObject* watched, QEvent* event);

    // ---- Controls ----
    TDrawPanel* pnlClassifiedTop = nullptr;
    QFrame* pnlTitle = nullptr;
    QToolButton* CatPrevBtn = nullptr;
    QLabel* lblAltPgUp = nullptr;
    QLabel* lblCategory = nullptr;
    QLabel* catNameLbl = nullptr; // "( 1 of 3 )"
    QToolButton* CatNextBtn = nullptr;
    QLabel* lblAltPgDn = nullptr;
    QToolButton* RiskPrevBtn = nullptr;
    QLabel* lblPgUp = nullptr;
    QLabel* templateLbl = nullptr;
    QLabel* numTemplateLbl = nullptr; // "( 2 of 5 )"
    QToolButton* RiskNextBtn = nullptr;
    QLabel* lblPgDn = nullptr;
    QLabel* pnlTemplateNiF = nullptr; // "Not in Filter"
    QPushButton* infoBtn = nullptr;
    QLabel* lblInfo = nullptr; // "F3:"

    QFrame* Panel3 = nullptr; // the ratings and fields
    std::array<QLabel*, 4> lblImpact{};
    QComboBox* cbxPerfImpact = nullptr;
    QComboBox* cbxSafeImpact = nullptr;
    QComboBox* cbxCostImpact = nullptr;
    QComboBox* cbxSchdImpact = nullptr;
    std::array<QLabel*, 4> lblImpactF4{};
    QPushButton* btnImpInfo = nullptr;
    TItemWeightBox* gbxWeight = nullptr;
    QLabel* lblBeginActivity = nullptr;
    QLabel* lblBeginActivityDate = nullptr;
    QFrame* pnlBeginActivityDate = nullptr;
    TASDateTimePickerEx* dtpBeginActivity = nullptr;
    QLabel* lblLastUpdate = nullptr;
    QLabel* LastUpdateLbl = nullptr;
    QLabel* lblInitiate = nullptr;
    QComboBox* initialCBX = nullptr;
    QToolButton* showiniBTN = nullptr;
    QLabel* lblMonitor = nullptr;
    QComboBox* MonitorCBX = nullptr;
    QToolButton* ShowMonBtn = nullptr;
    QLabel* lblApprove = nullptr;
    QComboBox* ApproveCBX = nullptr;
    QToolButton* ShowAppBtn = nullptr;
    std::array<QLabel*, 3> lblPersonF4F5{};
    TUserFieldsPanel* userFields = nullptr;
    QLabel* lblClassified = nullptr;
    QComboBox* cbxClassified = nullptr;
    QLabel* lblNotes = nullptr;
    TSpellCheckMemo* notesMemo = nullptr;
    QLabel* lblQuestions = nullptr;
    QListWidget* vlbQuesList = nullptr;
    QLabel* lblNoQuestions = nullptr; // "(none)"
    QPushButton* btnAdminMsg = nullptr;

    QFrame* Panel4 = nullptr; // status
    QLabel* lblRiskDisplay = nullptr;
    QLabel* lblLoO = nullptr;
    QLabel* RiskLbl = nullptr;
    QLabel* RankLbl = nullptr;
    QWidget* dpRiskGrid = nullptr;

    QFrame* pnlButtons = nullptr;
    QLabel* lblF9 = nullptr;
    QPushButton* btnNextRiskItem = nullptr;
    QLabel* lblF10 = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* Helpbtn = nullptr;
    TDrawPanel* pnlClassifiedBottom = nullptr;

    // The impact combos in the order performance, safety, cost, schedule.
    std::array<QComboBox*, 4> impactCombos() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    // ItemEditorHost
    bool ValidateItemFields() override;
    void ApplyRatings() override;
    void LoadCurrentItem() override;
    void ShowItemFields() override;
    void ApplyEditRights() override;
    void FocusFirstRatingField() override;
    bool ClassificationComboVisible() const override;
    void ReportClassificationLevel() override;
    bool ShowFilterDialog() override;
    void RefreshDisplay(bool recompute) override;
    void ShowInformation(std::string_view text) override;
    void ShowSaveError(std::string_view text) override;
    void SetCloseEnabled(bool enabled) override;
    void ProcessPendingEvents() override;

    // The window's controls, built a panel (or a group of rows) at a time.
    void buildLayout();
    QFrame* buildTitlePanel();
    QFrame* buildFieldsPanel();
    void addRatingsRow(QVBoxLayout& fields);
    void addManagersGrid(QVBoxLayout& fields);
    QFrame* buildStatusPanel();
    QFrame* buildButtonPanel();
    void connectControls();
    void prepareForElement(TElement& element);
    void fillQuestionList(bool keepPosition);
    void showFields();
    void fitTitle();
    void applyRights();
    void scanClassification();
    void edited();
    void applyRatingsFromFields();
    void paintMatrix(QPainter& painter);
    void showImpactHelp();
    void showTemplateInfo();
    bool handleKey(QKeyEvent* event, QWidget* receiver);
    bool closeAllowed(bool byXButton);

    TemplateEditorHost host_;
    std::unique_ptr<TemplateEditorSession> session_;
    TPersonCombos* persons_ = nullptr;
    TFormSaver* saver_ = nullptr;
    std::vector<int32_t> questions_; // element-wide indexes of the listed questions
    UpdateIndexHandler previousHook_;
    bool hookInstalled_ = false;
    bool filling_ = false;
    bool firstShow_ = true;
    bool closing_ = false;
    bool minimizing_ = false;
    bool destroying_ = false;
    int32_t rememberedRow_ = -1; // the list's row while the focus is elsewhere
    bool afterAnswer_ = false;   // the load follows the answer window
    int32_t bannerRank_ = 0;
    int32_t pickerMinimum_ = 0; // the picker's own lowest date, for elements without milestones
};

// The program's Edit Process Risks window (nullptr while none exists).
TfrmEditTemplates* editTemplatesForm();

} // namespace korva
