#pragma once
// The Answer Questions window: one question of a process risk at a time, its response,
// weight and partial credit, performer, next action, references, notes and classification,
// with the navigators over categories, templates and questions. The window is a view: the
// answering rules, the navigation list and the save cycle are AnswerSession's; every control
// hands its event to the session and shows what the session computed.
#include <QComboBox>
#include <QDialog>
#include <QFrame>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "assessment/AnswerSession.h"
#include "assessment/KnowledgeLookup.h"
#include "assessment/qt/AnswerFormPrompts.h"

class QAbstractButton;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace korva {

class TASDateTimePickerEx;
class TDrawPanel;
class TFormSaver;
class TLEDBlock;
class TLookupButtons;
class TSpellCheckEdit;
class TSpellCheckMemo;
class TUintEdit;
struct TElement;

// The Response combo: every item 23 pixels high, the text 2 pixels from the left and the yes
// and no pictures beside the two first items; a negative-polarity question swaps the texts of
// the first two items so that the first is always the good answer.
class TResponseCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TResponseCombo(QWidget* parent = nullptr);
    // Shows "NO" as item 0 and "YES" as item 1.
    void setNegativePolarity(bool negative);
    bool negativePolarity() const { return negative_; }
    // The text item `index` shows now.
    QString itemCaption(int index) const;
    // Draws item `index` into `rect` (the list's rows and the closed combo share it).
    void drawItem(QPainter& painter, const QRect& rect, int index, bool selected) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool negative_ = false;
};

// The picture of the good answer (a tick) and of the bad one (a cross), drawn by the program.
QPixmap answerPicture(bool yes);

class TfrmAnswerQues : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAnswerQues(AnswerFormHost host = {}, QWidget* parent = nullptr);
    ~TfrmAnswerQues() override;

    // Opens the window on a question and returns when it closed (false at once when the
    // element has no questions, or when the question on display refused to be left).
    bool AnswerQuestions(TElement& element, int32_t categoryIndex, int32_t templateNo,
                         int32_t questionNo, bool restrictToTemplate);

    AnswerSession& session() { return *session_; }

    // ---- Title panel ----
    TDrawPanel* pnlClassifiedTop = nullptr;
    QFrame* pnlTitle = nullptr;
    QFrame* pnlCategoryNav = nullptr;
    QToolButton* btnPrevCategory = nullptr;
    QLabel* lblPrevCategoryKey = nullptr; // "Alt-PgUp", tag 100
    QLabel* lblCategory = nullptr;
    QLabel* lblCategoryCount = nullptr;
    QToolButton* btnNextCategory = nullptr;
    QLabel* lblNextCategoryKey = nullptr;
    QFrame* pnlTemplateNav = nullptr;
    QToolButton* btnPrevTemplate = nullptr;
    QLabel* lblPrevTemplateKey = nullptr;
    QLabel* lblTemplateTitle = nullptr;
    QLabel* lblTemplateCount = nullptr;
    QToolButton* btnNextTemplate = nullptr;
    QLabel* lblNextTemplateKey = nullptr;
    QPushButton* btnWhyImportant = nullptr;
    QLabel* lblF3 = nullptr;
    QLabel* lblBeginActivityCaption = nullptr;
    QLabel* lblBeginActivity = nullptr;
    QFrame* pnlRoles = nullptr;
    QLabel* lblInitiateCaption = nullptr; // tag 1
    QLabel* lblInitiateName = nullptr;
    QLabel* lblMonitorCaption = nullptr; // tag 3
    QLabel* lblMonitorName = nullptr;
    QLabel* lblApproveCaption = nullptr; // tag 4
    QLabel* lblApproveName = nullptr;

    // ---- Answer panel ----
    QFrame* pnlAnswer = nullptr;
    QFrame* pnlQuestionNav = nullptr;
    QToolButton* btnPrevQuestion = nullptr;
    QLabel* lblPgUp = nullptr;
    QLabel* lblQuestionCount = nullptr;
    QToolButton* btnNextQuestion = nullptr;
    QLabel* lblPgDn = nullptr;
    QLabel* lblNumber = nullptr;
    QPlainTextEdit* memoQuestion = nullptr;
    QLabel* lblLastUpdatedCaption = nullptr;
    QLabel* lblLastUpdated = nullptr;
    QLabel* lblResponse = nullptr;
    TResponseCombo* cbxResponse = nullptr;
    QLabel* lblWeight = nullptr;
    TUintEdit* edtWeight = nullptr;
    QLabel* lblTotal = nullptr;
    TLEDBlock* ledPartial = nullptr;
    QLabel* lblPartial = nullptr;
    QLabel* lblPerformCaption = nullptr; // tag 2
    QComboBox* cbxPerformer = nullptr;   // tag 2
    QToolButton* btnPerformer = nullptr;
    QLabel* lblPerformerKeys = nullptr; // "F4/F5", tag 100
    QLabel* lblNextAction = nullptr;
    TSpellCheckEdit* actionEdit = nullptr;
    QLabel* lblDueDate = nullptr;
    TASDateTimePickerEx* dtpDueDate = nullptr;
    QLabel* TimeLeftLbl = nullptr;
    QPushButton* btnActionCompleted = nullptr;
    QLabel* lblF6 = nullptr; // "F6: Action Completed"
    QLabel* lblActionList = nullptr;
    QWidget* pbxActions = nullptr;
    QPushButton* btnViewEditActions = nullptr;
    QLabel* lblF7 = nullptr;
    QLabel* lblReference = nullptr;
    TSpellCheckMemo* referenceMemo = nullptr;
    QLabel* lblRefFiles = nullptr;
    TSpellCheckMemo* RefNameEdit = nullptr;
    QPushButton* AttachBtn = nullptr;
    QLabel* lblF4 = nullptr;
    QPushButton* LaunchBtn = nullptr;
    QLabel* lblF5 = nullptr;
    QLabel* lblNotes = nullptr;
    TSpellCheckMemo* QuesNotesMemo = nullptr;
    QPushButton* btnAdminMsg = nullptr;
    QFrame* pnlClassified = nullptr;
    QLabel* lblClassified = nullptr;
    QComboBox* cbxClassified = nullptr;
    TLookupButtons* lookupButtons = nullptr;
    QPushButton* VQbtn = nullptr;
    QPushButton* NDbtn = nullptr;
    QLabel* pnlNotInFilter = nullptr;

    // ---- Button panel ----
    QFrame* pnlButtons = nullptr;
    QLabel* lblF9 = nullptr;
    QPushButton* btnContinue = nullptr;
    QLabel* lblF10 = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    TDrawPanel* pnlClassifiedBottom = nullptr;

    // Shows what the session holds now (every field, the header, the rights and colours).
    void showAll();
    // Shows or hides every key-hint label (tag 100 or more), as a double click on the button
    // panel does.
    void toggleKeyHints();
    // The keyboard help text of the window's own keys.
    static const char* keyboardHelpText();

    // Closes as Close (QDialog::Accepted), Escape (27) or the [X] button (QDialog::Rejected)
    // would, when the session lets the window close.
    void closeWithResult(int result);
    void reject() override;

    // The window's keys, seen before the control with the focus gets them (the key preview
    // installed while the window shows calls it); true when the event was the window's.
    bool previewKey(QObject* watched, QEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    // The window's controls, built a panel (or a group of grid rows) at a time.
    void buildLayout();
    QFrame* buildTitlePanel();
    QFrame* buildRolesPanel();
    QFrame* buildAnswerPanel();
    void addQuestionRows(QGridLayout& answer, int& line);
    void addResponseRows(QGridLayout& answer, int& line);
    void addActionRows(QGridLayout& answer, int& line);
    void addReferenceRows(QGridLayout& answer, int& line);
    void addNotesRow(QGridLayout& answer, int& line);
    void addClassificationRows(QGridLayout& answer, int& line);
    QFrame* buildButtonPanel();
    void connectControls();
    void setRoleCaptions();
    void showHeader();
    void showQuestion();
    void showRights();
    void showNextAction();
    void showPartial();
    void showBanners();
    void focusRequested();
    void fitTitle();
    void selectFocusedField();
    void paintActions(QPainter& painter);
    // `receiver`: the control the key was sent to (stands for the focus while the window is
    // not the active one).
    bool handleKey(QKeyEvent* event, QWidget* receiver);
    bool roleShortcut(QKeyEvent* event);
    int32_t roleOfAltKey(const QKeyEvent& event) const;
    void showRole(int32_t tag);
    bool closeAllowed(CloseReason reason);
    std::optional<LookupRequest> lookupRequest() const;

    AnswerFormHost host_;
    std::unique_ptr<AnswerFormPrompts> prompts_;
    std::unique_ptr<AnswerSession> session_;
    TFormSaver* saver_ = nullptr;
    int heightWithoutClassified_ = 0;
    bool filling_ = false; // fields are being filled from the session
    bool draggingLamps_ = false;
    bool firstShow_ = true;
    bool closing_ = false;
    bool minimizing_ = false;
    bool destroying_ = false;
    std::string fullTitle_;
    const TQuestion* shownQuestion_ = nullptr;
};

// The single Answer Questions window of the program (nullptr while none exists).
TfrmAnswerQues* answerQuestionsForm();

} // namespace korva
