#pragma once
// What the filter dialog shows and how its controls behave, without the widgets: every check
// box, radio choice, text and list mark of the four pages, loaded from a filter and read back
// into one; the lists built from the open elements (user-defined fields and selections, the
// selections tree, the person names); the Clear All, Check All, Check None and Reset buttons;
// the mutually exclusive pairs; the digits-only count edits; the keys of the pages; and what
// Ok and Save as Default Filter do to the program's filters and settings.
//
// The dialog's widgets (filtering/qt/FilterForm.h) show this state and hand every change to
// it, so the tests drive the rules here directly.
//
// Texts are Windows-1252 bytes.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "registry/OpenElements.h"

namespace korva {

// ---------------------------------------------------------------------------------------------
// The check boxes of the four pages

enum class FilterCheck : int32_t {
    // (1) Include/Exclude
    GroupProcess,
    GroupProduct,
    GroupProblem,
    LevelLow,
    LevelMedium,
    LevelHigh,
    LevelTbd,
    LevelNa,
    ActiveTemplates,   // in a hidden group
    UpcomingTemplates, // in a hidden group
    // (2) Query Filter
    SearchNotes,
    SearchText,
    SearchReference,
    SearchActions,
    SearchNames,
    RoleInitiate,
    RoleMonitor,
    RoleApprove,
    RolePerform,
    Overdue,
    NotOverdue,
    Completed,
    NotCompleted,
    // (3) Condition Filter
    CompliantYes,
    CompliantNo,
    CompliantPartial,
    CompliantUnknown,
    CompliantNa,
    LikelihoodUnknown,
    Likelihood1,
    Likelihood2,
    Likelihood3,
    Likelihood4,
    Likelihood5,
    ImpactUnknown,
    Impact1,
    Impact2,
    Impact3,
    Impact4,
    Impact5,
    ImpactNa,
    AdminMsg, // hidden
    // (4) Report Options
    RptInitiate,
    RptMonitor,
    RptApprove,
    RptBeginActivity,
    RptLastUpdated,
    RptRiskNotes,
    RptLikelihood,
    RptRiskDesc,
    RptCompliant,
    RptWeight,
    RptReference,
    RptPerformer,
    RptQuestionUpdated,
    RptQuestionNotes,
    RptNaQuestions,
    RptImpactPerformance,
    RptImpactSafety,
    RptImpactCost,
    RptImpactSchedule,
    RptActionDesc,
};
inline constexpr int32_t kFilterCheckCount = static_cast<int32_t>(FilterCheck::RptActionDesc) + 1;

// Where a check box keeps its value: a one-byte flag of the filter, or one bit of a one-byte
// set (bit n is mask 0x80 >> n).
struct FilterCheckInfo {
    FilterCheck id;
    int32_t page; // 1 .. 4
    uint8_t TFilter::*field;
    int32_t bit; // -1 for a flag
};
const std::array<FilterCheckInfo, kFilterCheckCount>& filterChecks();
const FilterCheckInfo& filterCheckOf(FilterCheck id);

// The five date-window counts of page 2, in the order of their fields.
enum class FilterCount : int32_t {
    NextActionDueLast,
    NextActionDueNext,
    LastUpdatedLast,
    BeginActivityLast,
    BeginActivityNext,
};
inline constexpr int32_t kFilterCountCount = 5;
// Characters a count edit takes.
inline constexpr size_t kFilterCountDigits = 4;
// Characters the description edit takes (the filter keeps 128).
inline constexpr size_t kFilterDescriptionEditLength = 255;

// What a count edit keeps of a text typed or pasted into it: its decimal digits, at most
// kFilterCountDigits of them ("12ab3" keeps "123").
std::string countEditText(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Lists built from the open elements

inline constexpr const char* kBlankPersonName = "(blank)";
inline constexpr char kSelectionNodeMark = '\x01'; // ends the entry of a selection's node

struct FilterDialogLists {
    // Captions of the active user-defined fields, sorted without regard to case, each once.
    std::vector<std::string> udfNames;
    // Names of the active selection definitions, sorted likewise.
    std::vector<std::string> udsNames;
    // The selections tree: for each selection its node (name + chr(1)), its no-value option
    // (name + chr(4) + chr(191) + chr(4)) and its options (name + chr(4) + text + chr(4)),
    // each once, sorted without regard to case, so a node comes right before its options.
    std::vector<std::string> treeEntries;
    // The persons' names, sorted likewise, each once, and "(blank)".
    std::vector<std::string> personNames;
};

// The lists of the elements given.
FilterDialogLists buildFilterDialogLists(std::span<const TElement* const> elements);
// The lists of the open elements.
FilterDialogLists buildFilterDialogListsOfOpenElements(const OpenElements& elements);

// A tree entry of a selection's node (false: of one of its options).
bool isSelectionNodeEntry(std::string_view entry);
// What the tree shows for an entry: the selection's name and ":" for a node, the option's
// text for an option, "(Unknown)" for the no-value option.
std::string selectionTreeCaption(std::string_view entry);

// "(a)" for row 0 up to "(z)" for row 25; empty beyond.
std::string filterListRowLetter(int32_t row);

// ---------------------------------------------------------------------------------------------
// Keys

inline constexpr int32_t kFilterKeyF1 = 0x1001;
inline constexpr int32_t kFilterKeyF5 = 0x1005;
inline constexpr int32_t kFilterKeyF6 = 0x1006;
inline constexpr int32_t kFilterKeyF8 = 0x1008;
inline constexpr int32_t kFilterKeyF10 = 0x100A;
inline constexpr int32_t kFilterKeyOther = 0x1FFF;

// One key press: `key` is an upper-case letter 'A' .. 'Z', a digit '0' .. '9', one of the
// function keys above, or kFilterKeyOther. Presses of a modifier key alone are not keys.
struct FilterKeyStroke {
    int32_t key = kFilterKeyOther;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

enum class FilterKeyAction {
    Pass,         // not the dialog's key: the focused control gets it
    Consumed,     // the dialog's key, with nothing to do
    Changed,      // the state changed: show it again
    Accept,       // read the controls back and close with Ok
    Help,         // help on the kind of filter
    PageHelp,     // help on the active page
    KeyboardHelp, // the keyboard help of the active page
    ShowPage,     // show page `page` (when its tab is visible); page 2 focuses the phrase
    SelectAll,    // select all text of the focused edit or combo
};

struct FilterKeyResult {
    FilterKeyAction action = FilterKeyAction::Pass;
    int32_t page = 0; // ShowPage
};

// The pending two-key command of pages 3 and 4 (Ctrl+Y or Ctrl+N, then a row's letter).
enum class FilterPendingKey { None, UdfMarked, UdfNotMarked, ReportChoice };

// ---------------------------------------------------------------------------------------------
// The state

class FilterDialogState {
public:
    FilterDialogState();

    // The lists the next load() fills in; the marks of their rows start clear.
    void setLists(FilterDialogLists lists);
    const FilterDialogLists& lists() const { return lists_; }

    // Sets every control from the filter (the list marks from its string fields) and clears
    // the pending two-key command.
    void load(const TFilter& filter);
    // The filter the controls show: the phrase trimmed and cut to 128 characters, the name and
    // the description cut to 32 and 128, the counts as numbers (empty 0), the string fields
    // from the list marks. Fields without a control keep what load() gave them.
    TFilter readBack() const;

    // ---- Check boxes ----
    bool check(FilterCheck id) const;
    // Checking "Overdue " clears "Not Overdue " and the other way round; likewise "Completed"
    // and "Not Completed".
    void setCheck(FilterCheck id, bool on);
    void toggle(FilterCheck id) { setCheck(id, !check(id)); }

    // ---- Radio choices and combos ----
    bool page1Hide() const { return filter_.page1Hide != 0; }
    void setPage1Hide(bool hide) { filter_.page1Hide = hide ? 1 : 0; }
    bool page2Show() const { return filter_.page2Show != 0; }
    void setPage2Show(bool show) { filter_.page2Show = show ? 1 : 0; }
    bool page3Show() const { return filter_.page3Show != 0; }
    void setPage3Show(bool show) { filter_.page3Show = show ? 1 : 0; }
    // "Hide Results" (hide = true) or "Show Results" of page 1 .. 3.
    void setPageHide(int32_t page, bool hide);
    // The note beside the radio pair of page 1 .. 3.
    std::string pageNote(int32_t page) const;
    // 0 OR, 1 AND; any other value chooses neither button.
    uint8_t combineOp() const { return filter_.combineOp; }
    void setCombineOp(uint8_t op) { filter_.combineOp = op; }
    // 0 None .. 3 All; any other value chooses no button.
    uint8_t reportActions() const { return filter_.rptActions; }
    void setReportActions(uint8_t choice) { filter_.rptActions = choice; }
    // The impact-area combo's entry (0 .. 4), or -1 when it has no selection.
    int32_t impactArea() const;
    void setImpactArea(int32_t area);
    uint8_t unit(FilterCount count) const;
    void setUnit(FilterCount count, uint8_t unit);

    // ---- Texts ----
    const std::string& searchPhrase() const { return searchPhrase_; }
    void setSearchPhrase(std::string_view text);
    const std::string& personName() const { return personName_; }
    void setPersonName(std::string_view text) { personName_ = std::string(text); }
    const std::string& description() const { return description_; }
    void setDescription(std::string_view text);
    const std::string& countText(FilterCount count) const;
    // Keeps what CountEditText keeps of the text.
    void setCountText(FilterCount count, std::string_view text);

    // ---- The user-defined field list of page 3: per row ' ', 'M' or 'N' ----
    char udfMark(int32_t row) const;
    // A row holds at most one of the two marks: setting one replaces the other.
    void setUdfMark(int32_t row, char mark);
    // Toggles the row's 'M' or 'N' box.
    void toggleUdfMark(int32_t row, char mark);

    // ---- The Additional Fields list of page 4: the fields' rows, then the selections' ----
    int32_t reportRowCount() const { return static_cast<int32_t>(reportChoices_.size()); }
    std::string reportRowName(int32_t row) const;
    bool reportChoice(int32_t row) const;
    void setReportChoice(int32_t row, bool on);

    // ---- The selections tree: one check per entry (nodes have none) ----
    bool treeCheck(int32_t entry) const;
    void setTreeCheck(int32_t entry, bool on);

    // ---- Buttons ----
    // Page 1: every box of the page (the hidden ones and the page-1 options without a box
    // too), "Include N/A Questions?" of page 4 and every check of the tree.
    void clearAllPage1();
    // F6 on page 1: every box of the page, the hidden ones and "Include N/A Questions?".
    void checkAllPage1();
    // Page 2: phrase, name and counts emptied, the boxes clear, the units days, the perform
    // role checked.
    void clearAllPage2();
    // Page 3: every box and every row mark.
    void clearAllPage3();
    // Page 4: every box and row, with "Current" (Check All) or "None" (Check None).
    void checkAllPage4();
    void checkNonePage4();
    // No description; "Hide Results" on page 1 and "Show Results" on pages 2 and 3; Clear All
    // of pages 1 .. 3; Check All of page 4; then "Include N/A Questions?" and every check of
    // the tree cleared.
    void reset();

    // ---- Keys ----
    // A key pressed while `page` (1 .. 4) is active, before any control sees it.
    FilterKeyResult handleKey(int32_t page, const FilterKeyStroke& stroke);
    FilterPendingKey pendingKey() const { return pending_; }
    void cancelPendingKey() { pending_ = FilterPendingKey::None; }

private:
    void setPageChecks(int32_t page, bool on);
    void stepReportActions();

    FilterDialogLists lists_;
    TFilter filter_; // the check boxes and radio choices, and the fields without a control
    std::string searchPhrase_;
    std::string personName_;
    std::string description_;
    std::array<std::string, kFilterCountCount> countTexts_;
    std::vector<char> udfMarks_;
    std::vector<bool> reportChoices_;
    std::vector<bool> treeChecks_;
    FilterPendingKey pending_ = FilterPendingKey::None;
};

// ---------------------------------------------------------------------------------------------
// Captions, help and the dialog's effect on the program

// "Filtering Options (Templates/Questions/Risks)" (primary), "Highlighting Options
// (Templates/Risks)" (highlight), "2nd Filter (Templates/Questions/Risks)" for additional filter
// 0 and so on.
std::string filterDialogCaption(FilterMode kind, int32_t index);
// The combine panel shows for additional filters (index >= 0), page 4 for the primary filter.
bool filterDialogShowsCombinePanel(int32_t index);
bool filterDialogShowsReportPage(FilterMode kind);

// Help topics: of the kind of filter (F1), of the active page (Alt+F1; empty for none), and
// the keyboard help text of the page (Ctrl+F1).
std::string filterHelpTopic(FilterMode kind);
std::string filterPageHelpTopic(FilterMode kind, int32_t page);
std::string filterPageKeyboardHelp(int32_t page);
// The note below the pages.
std::string filterPageNote(int32_t page);

// Sizes the additional filters and their state strings to addlFilterCount; a new one takes its
// stored default (defAddlFilterStr) or, without one, the reset state.
void ensureAdditionalFilters();

// The program's filter of a kind (additional filter `index` for kind 3), nullptr when there is
// no such filter.
TFilter* programFilter(FilterMode kind, int32_t index);

// The command Clear (Reset) Filters: the highlight filter takes the reset state cut before its
// Report Options section, the primary filter and every additional filter the whole reset
// state (kResetFilterState); then the primary filter is applied to all open elements.
void resetProgramFilters(const OpenElements& elements);

// Ok: stores the state string of `edited` as the state of the filter of that kind, copies it
// into `target` and applies it to all open elements in the mode of its kind, from the filter
// tables the last refresh kept where they still hold (FilterTables::Reuse).
void commitFilterDialog(const OpenElements& elements, const TFilter& edited, FilterMode kind,
                        int32_t index, TFilter& target);

inline constexpr const char* kOverwriteFilterFileQuestion =
    "File already exists!  Do you want to overwrite it?";

// Save: when the chosen file exists, asks before overwriting it (its name shown after two line
// breaks); then writes the file form of the filter. True when the file was written.
bool saveFilterFileAsked(const std::string& path, const TFilter& filter);

inline constexpr const char* kSaveAsDefaultQuestion =
    "This option will set the current filter settings\ras the new defaults; they will be "
    "applied\rautomatically every time that you start KORVA.";
inline constexpr const char* kSavedAsDefaultMessage = "Filter saved as default.";
// The optional-warning slot of that question.
inline constexpr int32_t kSaveAsDefaultWarningSlot = 9;

// Save as Default Filter: after the user confirms (or silenced the question), the state string
// of `filter` becomes the stored default of that kind only, and the user is told. True when
// it was stored.
bool saveFilterAsDefault(const TFilter& filter, FilterMode kind, int32_t index);

} // namespace korva
