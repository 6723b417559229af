#pragma once
// The Answer Questions window without its widgets: one object holding everything the window
// holds (the element, the current category, template, question and next action, the working
// copies the change log compares against, the flags, the navigation list, the person names),
// a plain-value mirror of the controls and the display state the window shows.
//
// How a view uses it:
// - Open: `AnswerQuestions(...)` of the view calls `open(element, categoryIndex, templateNo,
//   questionNo, restrictToTemplate)`; on true it shows itself modally (the session has already
//   locked the main window through `AnswerPrompts::lockMainWindow(true)`), calls `shown()`
//   once visible and `closed()` after the modal loop ends. `setShowing(bool)` tells the
//   session whether the window is on the screen.
// - Every control event calls one method, with the new value: Response combo `responseChanged`,
//   its keys `responseKey`; lamps `lampsPressed`/`lampsDragged`/`lampsReleased`; weight edit
//   `weightChanged`, focus `setWeightFocus`, leaving it `weightExit`; performer combo
//   `performerEntered`, `performerTextChanged`, `setPerformerDroppedDown`, `performerReturn`,
//   `performerExit`, button/F5 `performerButton`; role labels `roleLabelClicked(tag)`;
//   next-action edit `actionTextChanged`/`actionEditExit`; due-date picker `dueDateChanged`
//   (click, close-up, exit) and `dueDateKeyReleased`; F6 `actionCompleted`; F7/List
//   `openActionList`; reference memo `referenceChanged`; file list `refFilesChanged`,
//   `attachFile` (F4), `launchFile` (F5), `refFilesDoubleClicked(caret)`; notes
//   `notesChanged`; admin button `adminMessage`; classification `classificationChanged`;
//   moves `move(NavMove)` (PgUp/PgDn with `pageKey`), F9 `continueNext`, Ctrl+F
//   `filterCommand`, Ctrl+Alt+D `disconnectCommand`; a typed due-date text
//   `dueDateTextEntered`; close `closeQuery(reason)` (Escape: the view confirms with
//   ConfirmEscapeClose first; the [X] note is asked by the session).
// - After each call the view reads `controls()` (values the session may have changed: the
//   Response item, the weight, the meter, the texts, the due date, the classification index)
//   and `display()` (colours, enabled/read-only/visible flags, labels, counters, caption),
//   skipping its own change signals while it writes them back (`loading()` tells the session
//   side of it). `takeFocusRequest()` names the control that should get the focus, if any.
//   `revision()` grows whenever anything shown changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assessment/AnswerRules.h"
#include "assessment/EditorColors.h"
#include "model/Element.h"
#include "platform/UiServices.h"
#include "registry/OpenElements.h"

namespace korva {

// ---------------------------------------------------------------------------------------------
// What the session asks of the desktop. Defaults do the Qt-free part (plain message boxes
// through platform::ui(), the model's look-ups) or nothing; the window installs the dialogs.

class AnswerPrompts {
public:
    virtual ~AnswerPrompts() = default;

    // A message box; the answer code of the button chosen (platform::idOk ...).
    virtual int32_t message(platform::MessageKind kind, const std::string& text,
                            platform::MessageButtons buttons);
    // The optional warning with its "Do not show me this message again." slot (0 .. 18 of
    // gWarningFlags); answers OK at once while the slot is set.
    virtual int32_t optionalWarning(const std::string& text, platform::MessageButtons buttons,
                                    int32_t slot);

    // People (the performer field and the role labels).
    virtual uint32_t personIdByNameOrAdd(TElement& element, std::string_view name, bool& cancelled);
    // The person button: assigns or views the performer; true when anything was done;
    // `listChanged` when the personnel list changed, `assignmentChanged` when the id changed.
    virtual bool assignOrViewPerson(TElement& element, uint32_t& personId,
                                    const std::string& roleCaption, bool& listChanged,
                                    bool& assignmentChanged);
    virtual void viewPersonnelInfo(TElement& element, uint32_t personId,
                                   const std::string& roleCaption);

    // The open dialog "Attach Reference File" starting in `folder`; true with a full name.
    virtual bool chooseReferenceFile(const std::string& folder, std::string& fileName);
    // Picks one line of a reference list (asking when there are several); empty for none.
    virtual std::string selectFileFromList(std::string_view fileList);
    virtual void openReference(const TElement& element, std::string_view reference);
    // The administrator message editor; true when the message changed.
    virtual bool editAdminMessage(TAdminMessage& message, bool reviewMode);

    // The action list of a question; true when it changed anything. Without a list window
    // (`actionListAvailable` false, the default) the command stays disabled.
    virtual bool actionListAvailable() const { return false; }
    virtual bool showActionList(TElement& element, TQuestion& question, bool editable);

    // Moving a due date (asks about later actions); false when cancelled.
    virtual bool slipActionDueDate(TActionItemList& actions, int32_t index, int32_t newDueDate);

    // The filter dialog on the primary filter; true on OK (the filter is then applied).
    virtual bool showFilterDialog();
    // The main window.
    virtual void refreshDisplay(bool recompute);
    virtual void lockMainWindow(bool locked);

    // The element server: fetch the updates (and show the last error), whether the connection
    // is open, send the pending transactions.
    virtual void getUpdates(TElement& element);
    virtual bool serverConnected();
    virtual void sendPendingTransactions(TElement& element);

    // Ends the element-server session (Ctrl+Alt+D).
    virtual void logout();

    // Width in pixels of a text in the title font (for the title's ellipsis); 0 by default,
    // which never shortens.
    virtual int32_t titleTextWidth(std::string_view text);
};

// ---------------------------------------------------------------------------------------------
// The navigation list: one row per question.

struct AnswerNavRow {
    uint16_t categoryIndex = 0;   // 1-based in the process-risk group
    uint16_t templateIndex = 0;   // 1-based in the group's item table
    uint16_t questionIndex = 0;   // 1-based in the group's question table, 0 none
    uint16_t categoryOrdinal = 0; // 1 for the first category of the list
    uint16_t templateOrdinal = 0; // within its category
    uint16_t questionOrdinal = 0; // within its template
    uint16_t templatesInCategory = 0;
    uint16_t questionsInTemplate = 0;
};

enum class NavMove {
    NextQuestion,
    PreviousQuestion,
    NextTemplate,
    PreviousTemplate,
    NextCategory,
    PreviousCategory
};

// ---------------------------------------------------------------------------------------------
// The controls as plain values.

struct AnswerControls {
    int32_t responseIndex = kAnswerUnknown; // item shown by the Response combo (answer code)
    int32_t weight = 0;                     // the weight edit's value (0 .. 999)
    bool weightFocused = false;
    int32_t meter = 5; // lamps lit (partial tenths)
    std::string performerText;
    bool performerDroppedDown = false;
    std::vector<std::string> performerItems; // the drop-down list while entered
    std::string reference;
    std::string refFiles;
    std::string notes;
    std::string actionText;
    int32_t dueDate = 0;             // day number, 0 blank
    int32_t classificationIndex = 0; // 0 "(Unknown)", else the marking's position
};

// Where the view should put the focus.
enum class AnswerFocus { None, Response, Weight, Performer, ActionEdit, DueDate, Classification };

// Editor colours (the shared ones are in assessment/EditorColors.h).
inline constexpr int32_t kAnswerPanelColor = kEditPanelColor;
inline constexpr int32_t kLampOnColor = 0xFF0000;
inline constexpr int32_t kLampOffColor = 0x800000;
inline constexpr int32_t kRoleAssignedColor = 0xFF0000;
inline constexpr int32_t kRoleUnassignedColor = 0x800000;

struct AnswerNavPanelState {
    bool previousEnabled = false;
    bool nextEnabled = false;
    bool visible = true;
    std::string counter; // "( 1 of 3 )"
};

struct RoleLabelState {
    std::string caption; // term + ":"
    std::string name;    // the holder's name
    uint32_t personId = 0;
    int32_t color = kRoleUnassignedColor;
    bool handCursor = false;
    std::string hint; // "Click to view <term> info" while somebody is assigned
    // The upper-cased letter after "&" in the term (Alt + it shows the holder), 0 for none.
    char shortcut = 0;
};

// What the window shows besides the control values.
struct AnswerDisplay {
    std::string caption;           // "Answer Questions  ( element:  category )"
    std::string title;             // the template's title ("&" doubled, maybe ellipsized)
    std::string titleHint;         // the full title when it was shortened
    bool whyEnabled = false;       // "Why is this important?" and F3
    std::string beginActivityText; // date or "--/--/----"
    std::string numberLabel;       // "A-1.1.2" and a leading portion mark
    std::string questionText;
    int32_t questionLeft = 0; // left edge of the question memo
    int32_t questionWidth = 0;
    std::string lastUpdated;  // "Last Updated:" date text
    std::string totalLabel;   // " out of  %d  ( %.1f%% )"
    std::string partialLabel; // "Partial 50%"
    bool lampsVisible = false;
    std::vector<std::string> responseItems; // the five texts, YES/NO swapped for negative polarity

    // Navigation.
    AnswerNavPanelState categoryPanel;
    AnswerNavPanelState templatePanel;
    AnswerNavPanelState questionPanel;
    bool continueEnabled = false;

    // Edit rights.
    bool notInFilterVisible = false;
    int32_t answerPanelColor = kAnswerPanelColor;
    int32_t fieldColor = kEditableFieldColor;
    int32_t performerColor = kEditableFieldColor;
    int32_t classificationColor = kEditableFieldColor;
    int32_t lampColor = kLampOnColor;
    int32_t textColor = 0; // EnabledTextColor(editable)
    bool textReadOnly = false;
    bool responseEnabled = true;
    bool partialLabelEnabled = true;
    bool weightEnabled = true;
    int32_t weightColor = kEditFieldColor;
    bool performerEnabled = true;
    bool personButtonEnabled = true;
    bool classificationEnabled = true;
    bool classificationPanelVisible = false; // classified element
    bool attachEnabled = true;
    bool launchEnabled = false;
    bool dueDateEnabled = false;
    bool actionEditReadOnly = false;
    bool actionCompletedEnabled = false;
    bool actionListEnabled = false;
    bool adminMessageVisible = false;
    std::string timeLeftText; // "No Next Action", "(Over Due)", ...
    bool closeEnabled = true;

    RoleLabelState initiator;
    RoleLabelState monitor;
    RoleLabelState approver;
    std::string performerCaption;

    // Classification banners.
    int32_t bannerRank = 0;
    std::string bannerText;                       // "UNCLASSIFIED" when no marking was found
    std::vector<std::string> classificationItems; // "(Unknown)" and the marking names
};

enum class CloseReason { Button, XButton, Escape };

// The caption of the window's Close button (the [X] and Escape notes name it).
inline constexpr const char* kAnswerCloseCaption = "Close/E&xit";
// The window's own part of the keyboard help (Ctrl+F1), after the common keys.
inline constexpr const char* kAnswerKeyboardHelp =
    "Page-up/Page-down  : Previous/Next Question\rCtrl-PgUp/Ctrl-PgDn: Previous/Next "
    "Template\rAlt-PgUp/Alt-PgDn  : Previous/Next Category\r\rF3: Additional Info on why "
    "current Template is Important\r\rF4: Pull-down/Expanded options (editing fields)\rF5: "
    "Detailed Editing/Additional Options\r\rF6: Mark \"Next Action\" as \"Completed\"\rF7: View "
    "Action Item List (Edit Actions)\rF9: Advance to Next Question, Reset to First Field";

// ---------------------------------------------------------------------------------------------

class AnswerSession {
public:
    // `prompts` is not owned and must outlive the session; a saved change applies the primary
    // filter to `elements` again.
    AnswerSession(AnswerPrompts& prompts, const OpenElements& elements);
    ~AnswerSession();
    AnswerSession(const AnswerSession&) = delete;
    AnswerSession& operator=(const AnswerSession&) = delete;

    // ---- Opening and closing ----
    // Opens on a question. False at once when the element has no questions, or when the
    // window was showing and the question on display failed its checks.
    bool open(TElement& element, uint16_t categoryIndex, uint16_t templateNo, uint16_t questionNo,
              bool restrictToTemplate);
    void setShowing(bool showing) { showing_ = showing; }
    // The title panel's width in pixels less 12 (0: the title is never shortened); the title is
    // measured with AnswerPrompts::titleTextWidth.
    void setTitleWidth(int32_t width) { titleWidth_ = width; }
    // Left edge of the question memo for a number label of that width: width + 20 rounded up
    // to a multiple of 5; the memo's width is 702 less that.
    static int32_t questionMemoLeft(int32_t numberLabelWidth);
    bool showing() const { return showing_; }
    // The window became visible: the saving flag is cleared and the Response combo asked for.
    void shown();
    // The close query; true lets the window close (the question has been saved). The [X]
    // button's note (optional warning 14) is asked here; Escape's note (ConfirmEscapeClose)
    // is the view's to ask before it closes with reason Escape, which skips the [X] note.
    bool closeQuery(CloseReason reason);
    // After the modal loop: refresh the main window with recomputation and unlock it.
    void closed();

    // ---- Loading and saving ----
    void loadTemplate();
    void loadQuestion();
    void setEditRights();
    // Saves the current question (before every move and before closing). False when saving
    // failed: the failure has been reported, the question stays modified and the caller keeps
    // the user on it.
    bool saveQuestion();
    // The current question changed: modified, "Last Updated:" today, level recomputed for 'T'.
    void doDataChanged();
    void applyAnswer();
    // The checks before leaving a question; false keeps the user on it.
    bool validateQuestion();
    void SetDefaultPerformer();
    // Resolves the performer field; true when it stays unresolved (failed).
    bool checkPersonField();
    // The question's display (counters, fields, next action) again.
    void showQuestion();

    // ---- Response, weight and partial credit ----
    void responseChanged(int32_t index);
    // "+", "=", "-" and "1" .. "9" while the lamps show; true when consumed.
    bool responseKey(char key);
    void lampsPressed(int32_t lamp);
    void lampsDragged(int32_t lamp); // -1 outside the lamps
    void lampsReleased();
    void weightChanged(int32_t value);
    void setWeightFocus(bool focused);
    // Leaving the weight edit; false when the check failed (focus back to it).
    bool weightExit();

    // ---- Performer and roles ----
    void performerEntered();
    void performerTextChanged(const std::string& text);
    void setPerformerDroppedDown(bool dropped);
    void performerReturn();
    // Leaving the field; false when the name stays unresolved.
    bool performerExit();
    void performerButton();
    // Role label tags: 1 initiator, 2 performer, 3 monitor, 4 approver.
    void roleLabelClicked(int32_t tag);

    // ---- Next action ----
    void actionTextChanged(const std::string& text);
    // Leaving the next-action edit; false when refused (focus back to it).
    bool actionEditExit();
    bool checkNextAction();
    void dueDateChanged(int32_t day);
    void dueDateKeyReleased(int32_t day);
    // A typed date text ("MM/dd/yyyy"; a blank text empties the picker); false for a text that
    // is no date or lies outside the date range: nothing changes then.
    bool dueDateTextEntered(const std::string& text);
    void actionCompleted();
    void openActionList();

    // ---- References, notes, classification ----
    void referenceChanged(const std::string& text);
    void refFilesChanged(const std::string& text);
    void attachFile();
    void launchFile();
    void refFilesDoubleClicked(int32_t caret);
    void notesChanged(const std::string& text);
    void adminMessage();
    void classificationChanged(int32_t index);

    // ---- Navigation ----
    void setNavIndexes(bool restrictToTemplate, bool filtered);
    int32_t findQuestionIndex(bool restrictToTemplate, int32_t categoryIndex, int32_t questionNo,
                              int32_t templateNo);
    // A move (does nothing while saving); true when the position changed.
    bool move(NavMove move);
    // PgUp/PgDn with modifiers; true when the key was a move key (it is consumed).
    bool pageKey(bool pageDown, bool shift, bool ctrl, bool alt);
    void continueNext();
    void filterCommand();
    // Ctrl+Alt+D: while the server connection is open, log out and say "Disconnected.".
    void disconnectCommand();

    // ---- What the view reads ----
    const AnswerControls& controls() const { return controls_; }
    const AnswerDisplay& display() const { return display_; }
    AnswerFocus takeFocusRequest();
    uint64_t revision() const { return revision_; }

    TElement* element() const { return element_; }
    TCategory* category() const { return category_; }
    TTemplate* currentTemplate() const { return template_; }
    TQuestion* question() const { return question_; }
    // The next action of the question, or nullptr.
    TActionItem* nextAction() const;
    const TQuestion* questionCopy() const { return questionCopy_.get(); }
    const TTemplate* templateCopy() const { return templateCopy_.get(); }
    int32_t categoryIndex() const { return categoryIndex_; }
    int32_t templateNo() const { return templateNo_; }
    int32_t questionNo() const { return questionNo_; }
    const std::vector<std::string>& personNames() const { return personNames_; }

    const std::vector<AnswerNavRow>& navRows() const { return navRows_; }
    int32_t navPosition() const { return navPos_; }
    bool filteredList() const { return filtered_; }

    bool modified() const { return modified_; }
    bool templateChanged() const { return templateChanged_; }
    bool notInFilter() const { return notInFilter_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool manager() const { return manager_; }
    bool administrator() const { return administrator_; }
    bool editable() const { return editable_; }
    bool negativePolarity() const { return negativePolarity_; }
    bool nextActionEdited() const { return nextActionEdited_; }
    bool weightCheckFailed() const { return weightCheckFailed_; }

private:
    struct Impl;
    friend struct Impl;

    void touch() { ++revision_; }
    void requestFocus(AnswerFocus focus) { focus_ = focus; }
    TRiskType& group() const;
    void rebuildPersonNames();
    void showTemplateHeader();
    void showNavigator();
    void showNextAction();
    void showTotalWeight();
    void showRoles();
    void scanClassifiedStatus();
    void markModified();
    void reApplyWhenTbd();
    // Takes the category, template and question records again from their places in the group:
    // an exchange with the server may bring a new baseline whose records replace the old ones.
    void relinkRecords();
    bool editableForControls() const;
    void loadRow(int32_t position, bool withTemplate);
    bool leaveQuestion(bool checks);
    void takeBackPartial();
    void storePerformer(uint32_t personId);
    void nextQuestion();
    void previousQuestion();
    void nextTemplate();
    void previousTemplate();
    void nextCategory();
    void previousCategory();

    AnswerPrompts& prompts_;
    OpenElements elements_;
    AnswerControls controls_;
    AnswerDisplay display_;
    AnswerFocus focus_ = AnswerFocus::None;
    uint64_t revision_ = 0;

    TElement* element_ = nullptr;
    TCategory* category_ = nullptr;
    TTemplate* template_ = nullptr;
    TQuestion* question_ = nullptr;
    int32_t categoryIndex_ = 0;
    int32_t templateNo_ = 0;
    int32_t questionNo_ = 0;
    int32_t templateIndex_ = 0; // 1-based in the item table
    int32_t questionIndex_ = 0; // 1-based in the question table, 0 none

    std::unique_ptr<TQuestion> questionCopy_;
    std::unique_ptr<TTemplate> templateCopy_;
    std::vector<std::string> personNames_;

    std::vector<AnswerNavRow> navRows_;
    int32_t navPos_ = -1;
    bool filtered_ = false;
    bool restricted_ = false;
    int32_t firstTemplate_ = 0;
    int32_t lastTemplate_ = 0;
    int32_t firstCategory_ = 0;
    int32_t lastCategory_ = 0;

    bool showing_ = false;
    bool modified_ = false;
    bool templateChanged_ = false;
    bool notInFilter_ = false;
    bool loading_ = false;
    bool saving_ = false;
    bool manager_ = false;
    bool administrator_ = false;
    bool editable_ = true;
    bool negativePolarity_ = false;
    bool nextActionEdited_ = false;
    bool weightCheckFailed_ = false;
    bool actionCheckRefused_ = false;
    bool lampsDragging_ = false;
    int32_t titleWidth_ = 0;
};

} // namespace korva
