#pragma once
// The three tests that decide whether one item passes a filter, named after the pages of the
// filter dialog: Include/Exclude (page 1), Query Filter (page 2) and Condition Filter (page 3).
// The filter application runs them in that order for each item that still passes.
//
// For a process risk (template) the tests also decide which of its questions pass: they set
// and clear the element's question marks, one bit per running question number. A question
// passes when its mark is still set after the tests.
//
// Within a page each row of options is one criterion group: any marked option of a group may
// match, and every group with a marked option must match.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/Element.h"

namespace korva {

// Status of one page test.
constexpr int32_t kStatusNone = 0;      // no criterion of the page applied
constexpr int32_t kStatusQuestions = 1; // matched through some of the template's questions
constexpr int32_t kStatusMatched = 2;   // matched
constexpr int32_t kStatusFailed = 3;    // did not match

// The blank person name a filter uses to find items without a person in a role.
constexpr const char* kBlankPersonName = "(blank)";

// True when the date lies in the window of `count` units from today: a negative count looks
// back (today + count × unit .. today), a positive one ahead (today .. today + count × unit).
// Units: 0 days, 1 weeks (7), 2 months (30), 3 years (365); any other unit makes the bound the
// count itself. A count of 0 or a date below 1 never matches.
bool InDateWindow(int32_t date, int32_t count, uint8_t unit, int32_t today);
bool InDateWindow(int32_t date, int32_t count, uint8_t unit); // today from TodayJulian

// True when the group is shown in one of the main display's visible columns (the settings
// numDisplayColumns and ColumnContent).
bool groupDisplayedInSettings(int32_t group);

// Everything the tests read and the scratch they share while one filter is applied to one
// element. The caller sets the item fields before each item.
struct TFilterTestContext {
    TFilterTestContext(const TFilter& filter, FilterMode mode, TElement& element,
                       std::span<uint8_t> marks, int32_t today);

    const TFilter& filter;
    FilterMode mode;
    TElement& element;
    std::span<uint8_t> marks; // the element's question marks
    int32_t today;
    std::array<bool, kGroupCount> groupDisplayed{};

    // Which criteria the filter sets, worked out once from the filter rather than for every
    // item. The filter must not change while the context is in use.
    struct TCriteria {
        bool levels = false;      // page 1: any of the five level options
        bool groups = false;      // page 1: any of the three item groups
        bool page1 = false;       // page 1: any criterion at all
        bool search = false;      // page 2: a phrase and fields to search
        bool person = false;      // page 2: a person's name and roles
        bool nextDue = false;     // page 2: a next-action window
        bool beginWindow = false; // page 2: a begin-activity window
        bool page2 = false;       // page 2: any criterion at all
        bool page3 = false;       // page 3: any criterion at all
    } criteria;

    // Running numbers of the element's questions by their index in the process-risk group's
    // question block (kNoQuestionNumber for an empty slot), so that marking all questions of a
    // template need not visit the records. When empty, the tests read the records.
    std::span<const uint16_t> questionNumbers;

    // The item under test, also as its record type (tmpl in group 0, risk in groups 1 and 2).
    int32_t group = 0;
    TCategory* category = nullptr;
    int32_t categoryNumber = 0; // 0 when not known
    TItem* item = nullptr;
    TTemplate* tmpl = nullptr;
    TProdRisk* risk = nullptr;
    char level = 0;            // the item's risk level
    int32_t firstQuestion = 0; // a template's question range, as its record holds it
    int32_t questionCount = 0;

    // Scratch, filled on first use.
    struct Scratch;
    std::shared_ptr<Scratch> scratch;

    void SetItem(int32_t itemGroup, TCategory* itemCategory, TItem* testedItem);
    // What a caller has read from an item's record already.
    struct TKnownItem {
        TTemplate* tmpl = nullptr; // TemplateRecord in group 0, else nullptr
        TProdRisk* risk = nullptr; // RiskRecord in groups 1 and 2, else nullptr
        char level = 0;
        int32_t firstQuestion = 0; // of a template
        int32_t questionCount = 0;
    };
    // The same, for a caller that knows the category's number (1-based in the group) and what
    // the item's record holds.
    void SetItem(int32_t itemGroup, TCategory* itemCategory, int32_t itemCategoryNumber,
                 TItem* testedItem, const TKnownItem& known);
};

// The item as a template, or as a product risk or problem; nullptr for another record type.
// As AsTemplate and AsProdRisk, but quick for records of exactly these types, which is what
// the filter meets thousands of times per application.
TTemplate* templateRecord(TItem* item);
TProdRisk* riskRecord(TItem* item);

// Marks an empty slot in TFilterTestContext::questionNumbers.
constexpr uint16_t kNoQuestionNumber = 0xFFFF;

// Question `index` (0-based) of a template, or nullptr when the template's range reaches past
// the questions in use or the slot is empty.
TQuestion* questionOfTemplate(const TRiskType& group, const TTemplate& item, int32_t index);

// Page 1, Include/Exclude: item levels, item groups and user-defined selections.
bool testIncludeExclude(TFilterTestContext& context);
// Page 2, Query Filter: search phrase, person, next action due, last update, begin activity,
// overdue and completed actions.
bool testQueryFilter(TFilterTestContext& context);
// Page 3, Condition Filter: likelihood, impact, user-defined fields, administrator messages
// and question answers. A likelihood criterion stores the likelihood it computes into the
// process risks it examines.
bool testConditionFilter(TFilterTestContext& context);

// The likelihood of a template as the condition test computes it: 0 when every question is
// answered Unknown (or it has none), 6 while today is before its start date or when its
// maximum weights sum to 0 or less, otherwise 1 .. 5 from its compliance.
int16_t templateLikelihood(const TRiskType& group, const TTemplate& item, int32_t today);

} // namespace korva
