#pragma once
// The product-risk and problem editor without its widgets: one object that runs the item
// editor cycle over a group of product risks or problems and holds the editor's own rules on
// top of it: the ratings and the level, the base ratings kept while no action is completed,
// the default performer, the next action typed into the editor (created, checked, moved,
// completed), the action list and the ratings it brings back, the reference files, the texts,
// the rights and the classification scan.
//
// How a view uses it: `start(...)` loads the item (the view's ProdRiskView::itemLoaded shows
// it); every control event calls one method with the new value and then the view shows the
// record again (ratings, texts and the next action are read from `item()` and
// `nextAction()`). Moves, Continue, the filter and closing go through `cycle()`.
#include <cstdint>
#include <string>
#include <string_view>

#include "assessment/ItemEditorCycle.h"
#include "assessment/ItemEditorRules.h"
#include "model/Element.h"
#include "platform/UiServices.h"

namespace korva {

// ---- The rating combos ----
// The likelihood combo: "(Unknown)", "5 - Very High" .. "1 - Very Low"; the impact combos:
// "(unk)", "5" .. "1", "n/a".
inline constexpr const char* kLikelihoodComboItems[6] = {
    "(Unknown)", "5 - Very High", "4 - High", "3 - Moderate", "2 - Low", "1 - Very Low"};
// Index = 6 - likelihood for 1 .. 5, else 0; back the same way (index 0 is unknown).
int32_t likelihoodComboIndex(int32_t likelihood);
int16_t likelihoodFromComboIndex(int32_t index);

// The length limits of the editor's fields.
inline constexpr size_t kRiskIdLength = 48;
inline constexpr size_t kRiskDescriptionLength = 2048;
inline constexpr size_t kNextActionLength = 180;

// The group's label ("product_risk" or "problem" of the [Labels] settings) and its second one
// (empty when equal to the first).
std::string prodRiskKindLabel(ItemEditorKind kind);
std::string prodRiskKindLabel2(ItemEditorKind kind);
// "Editing Product Risks" or "Editing Problems".
std::string prodRiskHelpTopic(ItemEditorKind kind);
// "Continue (Next " + kind label + ")".
std::string prodRiskContinueCaption(ItemEditorKind kind);
// The keyboard help (Ctrl+F1) with the kind label and its plural put in.
std::string prodRiskKeyboardHelp(ItemEditorKind kind);
// The title shown left of the identifier: FormatItemTitle with "&" doubled, cut after its
// first blank (after its second in a classified element, so that the portion mark stays).
std::string prodRiskTitlePrefix(const TItem& item, bool classified);

// ---- What the session asks of the window and the desktop ----
// Defaults do the Qt-free part (plain message boxes through platform::ui(), the model's own
// look-ups, the element-server client) or nothing.
class ProdRiskView {
public:
    virtual ~ProdRiskView() = default;

    virtual int32_t message(platform::MessageKind kind, const std::string& text,
                            platform::MessageButtons buttons);
    // The optional warning of slot `slot` of gWarningFlags; OK at once while it is silenced.
    virtual int32_t optionalWarning(const std::string& text, platform::MessageButtons buttons,
                                    int32_t slot);

    // The four person combos, performer first; false when one failed (it has the focus).
    virtual bool validatePersonFields() { return true; }
    // The open dialog "Attach Reference File" in `folder`; true with a full file name.
    virtual bool chooseReferenceFile(const std::string& folder, std::string& fileName);
    // One line of the reference list (asking when there are several); empty for none.
    virtual std::string selectFileFromList(std::string_view fileList);
    virtual void openReference(const TElement& element, std::string_view reference);
    virtual bool editAdminMessage(TAdminMessage& message, bool reviewMode);
    // The List of Actions of the item; true when anything in it changed.
    virtual bool showActionList(TElement& element, TProdRisk& item, bool editable);
    // Moving the next action's due date (may ask about the later actions); false when refused.
    virtual bool slipActionDueDate(TActionItemList& actions, int32_t index, int32_t newDueDate);

    // The cycle's calls that belong to the window (see ItemEditorHost).
    virtual void getUpdates(TElement& element);
    virtual bool showFilterDialog() { return false; }
    virtual void refreshDisplay(bool) {}
    virtual void itemLoaded() {}
    virtual void showFields() {}
    virtual void focusFirstRatingField() {}
    virtual bool classificationComboVisible() const { return false; }
    virtual void reportClassificationLevel() {}
    virtual void setCloseEnabled(bool) {}
    virtual void processPendingEvents() {}
    virtual void showInformation(std::string_view text);
    virtual void showSaveError(std::string_view text);
};

// Where the view should put the focus after a call.
enum class ProdRiskFocus { None, ActionEdit, DueDate };

class ProdRiskSession : public ItemEditorHost {
public:
    // `view` is not owned and must outlive the session; a saved change applies the primary
    // filter to `elements` again.
    ProdRiskSession(ProdRiskView& view, const OpenElements& elements);
    ~ProdRiskSession() override;
    ProdRiskSession(const ProdRiskSession&) = delete;
    ProdRiskSession& operator=(const ProdRiskSession&) = delete;

    // Opens the item with that category index and number within its category of group 1
    // (product risks) or 2 (problems). False when the group has no items or the item is
    // not there: nothing is loaded then.
    bool start(TElement& element, ItemEditorKind kind, int32_t categoryIndex, int32_t itemNumber);

    ItemEditorCycle& cycle() { return cycle_; }
    const ItemEditorCycle& cycle() const { return cycle_; }
    TElement* element() const { return cycle_.element(); }
    ItemEditorKind kind() const { return cycle_.kind(); }
    TProdRisk* item() const;
    TCategory* category() const { return cycle_.currentCategory(); }
    // The next action (the first open one in due-date order), nullptr when there is none.
    TActionItem* nextAction() const;

    // ---- Rights ----
    bool mayRate() const { return mayRate_; }
    bool manager() const { return manager_; }
    bool isAdmin() const { return isAdmin_; }
    bool restricted() const { return restricted_; }
    const ItemEditorRights& rights() const { return rights_; }
    // The next-action edit refuses typing (may-rate off, or no next action and the item
    // already holds the element's maximum number of actions).
    bool actionEditReadOnly() const;
    bool dueDateEnabled() const;
    bool actionCompletedEnabled() const;
    bool actionListEnabled() const;

    // ---- Ratings ----
    // A rating combo changed: area 0 the likelihood, 1 .. 4 the impacts (performance, safety,
    // cost, schedule), with the combo's new index.
    void ratingChanged(int32_t area, int32_t comboIndex);
    void weightChanged(int32_t weight);
    // The first-rating rule of a new item; true when the performer was taken over.
    bool applyDefaultPerformer();

    // ---- Texts and choices ----
    void nameChanged(const std::string& text);
    void descriptionChanged(const std::string& text);
    void notesChanged(const std::string& text);
    void refFilesChanged(const std::string& text);
    void classificationChanged(int32_t index);
    void userFieldToggled(int32_t field, bool checked);
    void selectionChanged(int32_t selection, int32_t index);
    void adminMessage();
    // A person combo assigned somebody else (PersonCombos did the storing).
    void assignmentChanged();

    // ---- Next action ----
    void actionTextChanged(const std::string& text);
    // Leaving the next-action edit; false when refused (the focus goes back to it).
    bool actionEditExit();
    bool validateNextAction();
    // The due-date picker (click, close-up, leaving, a key released with another date).
    void dueDateChanged(int32_t day);
    // F6.
    void actionCompleted();
    // F7, the List button, the label and the double clicks.
    void openActionList();
    bool nextActionEdited() const { return nextActionEdited_; }
    // 1 after a failed next-action check, else 0.
    int32_t actionEditTag() const { return actionEditTag_; }

    // ---- Reference files ----
    void attachFile();
    void launchFile();
    void refFilesDoubleClicked(int32_t caret);
    bool launchEnabled() const;

    // ---- What the view shows ----
    std::string caption() const;
    std::string rankText() const;
    std::string timeLeftText() const;
    // The highest classification rank in the item's texts (0 none) and its banner text.
    int32_t bannerRank() const { return bannerRank_; }
    const std::string& bannerText() const { return bannerText_; }
    void scanClassification();
    ProdRiskFocus takeFocusRequest();

    // ---- ItemEditorHost ----
    bool ValidateItemFields() override;
    // Base ratings follow while no action is completed; the level is computed again; a new
    // level sets changed.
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

private:
    TRiskType* group() const { return cycle_.group(); }
    bool editable() const { return !restricted_ || mayRate_; }
    void changed();
    void lockNextAction();
    void takeRatingsFromActionList();

    ProdRiskView& view_;
    ItemEditorCycle cycle_;
    ItemEditorRights rights_;
    bool mayRate_ = true;
    bool manager_ = true;
    bool isAdmin_ = true;
    bool restricted_ = false;
    bool nextActionEdited_ = false;
    int32_t actionEditTag_ = 0;
    int32_t bannerRank_ = 0;
    std::string bannerText_;
    ProdRiskFocus focus_ = ProdRiskFocus::None;
};

} // namespace korva
