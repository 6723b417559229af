/*
 * Decides, filter page by filter page, whether one item of an element passes, and which questions
 * of a template stay marked. A TFilterTestContext first works out which criteria the filter sets;
 * SetItem then points it at an item, and testIncludeExclude, testQueryFilter and
 * testConditionFilter judge that item. Within a page a status carries the result: each criterion
 * is skipped once the status is failed, otherwise it sets it to failed and raises it again on a
 * match, so criteria combine as AND. The question marks are bits shared by the pages through the
 * context; testConditionFilter clears bits and sets none, so they must have been set before it
 * runs.
 */
#include "filtering/FilterItemTests.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <typeinfo>

#include "filtering/FilterBits.h"
#include "filtering/FilterDefinition.h"
#include "filtering/SearchPhrase.h"
#include "model/ItemCaptions.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UserFlags.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"

namespace korva {

// Scratch kept while one filter is applied to one element.
struct TFilterTestContext::Scratch {
    // Selections (page 1): CR + the marked options upper-cased, and per definition its key
    // (CR, name upper-cased, chr(4)) and its option texts upper-cased, the no-value text first.
    bool selectionsLoaded = false;
    std::string udsMarked;
    std::array<std::string, kUserVarDefCount> selectionKeys;
    std::array<std::vector<std::string>, kUserVarDefCount> optionTexts;

    // Person (page 2): the filter's name trimmed and upper-cased.
    bool personLoaded = false;
    std::string personName;

    // User-defined fields (page 3): the element's captions as keys (upper-cased, chr(172)).
    bool udfLoaded = false;
    std::array<std::string, kUdfCount> udfKeys;

    // Search (page 2): per group and category number, whether the caption matched (-1 not
    // tried yet).
    std::array<std::vector<int8_t>, kGroupCount> captionMatches;

    // Search (page 2): whether the filter's phrase has any term, made ready once per item, and
    // the question texts being matched.
    bool searchTerms = false;
    // Whether no term of the phrase can start in an item's or a question's identifier (-1 not
    // worked out yet): the phrase stays the same while the filter is applied.
    int8_t plainHeads = -1;
    // The same for an item's title, whose head may hold the element's portion marks.
    bool plainTitleHeads = false;
    // Whether no key term of the phrase can start in an identifier, or in a title's head: a
    // listing or a title whose text after the head holds no key term then does not match.
    bool keyPlainHeads = false;
    bool keyPlainTitleHeads = false;
    TUpperText upper;
    // Item titles and identifiers, each category's path worked out once per application.
    TItemTitleWriter titles;

    // Reassigned to the question count of each template tested, and kept here so that its storage
    // is reused from one template to the next.
    std::vector<bool> localMarks; // page 3, by question position in the template
};

namespace {

// ---------------------------------------------------------------------------------------------
// Small helpers

std::string normalizedName(std::string_view name) {
    // Both sides of a name comparison go through this, so case and surrounding blanks do not
    // count.
    return ToUpper(platform::trimmedView(name));
}

// Bits count from the high end: bit 0 is mask 0x80, bit 2 is 0x20.
bool hasBit(uint8_t set, int32_t bit) {
    return (set & filterBit(bit)) != 0;
}

// Makes the scratch at its first use. SetItem does not reset it, so its loaded flags and cached
// matches hold from item to item; the filter and the element must therefore stay the same as long
// as one context is used.
TFilterTestContext::Scratch& scratchOf(TFilterTestContext& context) {
    if (!context.scratch) context.scratch = std::make_shared<TFilterTestContext::Scratch>();
    return *context.scratch;
}

// Null for an item of another group, which is how the tests below choose between the question
// rules and the risk rules.
TTemplate* templateOf(TFilterTestContext& context) {
    return context.tmpl;
}

// Templates are taken from group 0 alone (see SetItem), so their questions are looked up in that
// group whatever item is under test.
TRiskType& processGroup(TFilterTestContext& context) {
    return context.element.riskTypes[0];
}

// Calls `visit(question, index)` for every question of the template (index 0-based).
template <class Visit>
void forEachQuestion(TFilterTestContext& context, TTemplate& item, Visit visit) {
    // A position for which questionOfTemplate finds no record is skipped without closing the gap:
    // the index passed on stays the position in the template.
    const TRiskType& group = processGroup(context);
    for (int32_t i = 0; i < item.questionCount; ++i) {
        if (TQuestion* question = questionOfTemplate(group, item, i)) visit(*question, i);
    }
}

// Calls `visit(number, index)` with the running number of every question of the template,
// from the context's table when it has one.
template <class Visit>
void forEachQuestionNumber(TFilterTestContext& context, TTemplate& item, Visit visit) {
    const std::span<const uint16_t> numbers = context.questionNumbers;
    // Without a table the numbers come from the question records themselves, which means reading
    // every record; the table spares that.
    if (numbers.empty()) {
        forEachQuestion(context, item,
                        [&](TQuestion& question, int32_t index) { visit(question.number, index); });
        return;
    }
    // The range as the caller read it from the template's record (the template under test).
    const int32_t first = &item == context.tmpl ? context.firstQuestion : item.firstQuestion;
    const int32_t count = &item == context.tmpl ? context.questionCount : item.questionCount;
    // The first question counts from 1, and 0 or less means the template has none. With first 5
    // and count 3 the loop reads slots 4, 5 and 6.
    if (first <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
        const size_t slot = static_cast<size_t>(first) - 1 + static_cast<size_t>(i);
        // A range that runs past the table ends here instead of reading beyond it.
        if (slot >= numbers.size()) break;
        // A slot without a question is passed over, but `i` still counts it, so the index agrees
        // with the one forEachQuestion gives; testConditionFilter relies on that for its flags by
        // position.
        if (numbers[slot] != kNoQuestionNumber) visit(numbers[slot], i);
    }
}

// Touches the bits of this template's questions alone; the marks of other templates in the same
// set stay as they are.
void markAllQuestions(TFilterTestContext& context, TTemplate& item) {
    forEachQuestionNumber(
        context, item, [&](uint16_t number, int32_t) { filterbits::Set(context.marks, number); });
}

void unmarkAllQuestions(TFilterTestContext& context, TTemplate& item) {
    forEachQuestionNumber(
        context, item, [&](uint16_t number, int32_t) { filterbits::Clear(context.marks, number); });
}

// Tells whether a question survived all the criteria that cleared marks, which the status alone
// cannot show.
bool anyQuestionMarked(TFilterTestContext& context, TTemplate& item) {
    bool any = false;
    forEachQuestionNumber(context, item, [&](uint16_t number, int32_t) {
        if (filterbits::Test(context.marks, number)) any = true;
    });
    return any;
}

// Tests each question of the template; a matching question sets the flag and the status 2,
// any other question loses its mark.
template <class Test>
void testQuestions(TFilterTestContext& context, TTemplate& item, bool& questionMatched,
                   int32_t& status, Test test) {
    // Marks are cleared here and not set, so a question keeps its mark through several criteria
    // only by matching each of them. A miss leaves the status alone: the caller sets it to failed
    // beforehand, and one matching question is enough to raise it.
    forEachQuestion(context, item, [&](TQuestion& question, int32_t index) {
        if (test(question, index)) {
            questionMatched = true;
            status = kStatusMatched;
        } else {
            filterbits::Clear(context.marks, question.number);
        }
    });
}

template <class Test> bool anyAction(const TActionItemList& list, Test test) {
    // The smaller of the stated count and the real size bounds the loop, so a count larger than
    // the list does no harm; empty entries are skipped.
    const size_t count = std::min<size_t>(list.count, list.items.size());
    for (size_t i = 0; i < count; ++i) {
        if (list.items[i] && test(*list.items[i])) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Page 1 helpers

void loadSelections(TFilterTestContext& context) {
    auto& scratch = scratchOf(context);
    if (scratch.selectionsLoaded) return;
    scratch.selectionsLoaded = true;
    // The leading CR gives the first entry the same start as the others, so a key that begins with
    // CR can be found at the start of an entry but not in the middle of a longer name.
    scratch.udsMarked.assign(1, kUdsEntryEnd);
    scratch.udsMarked += ToUpper(context.filter.udsMarked);
    for (int32_t d = 0; d < kUserVarDefCount; ++d) {
        const TUserVarDef& definition = context.element.userVarDefs[static_cast<size_t>(d)];
        std::string& key = scratch.selectionKeys[static_cast<size_t>(d)];
        key.assign(1, kUdsEntryEnd);
        key += ToUpper(definition.name);
        key += kUdsFieldSeparator;
        std::vector<std::string>& options = scratch.optionTexts[static_cast<size_t>(d)];
        // Index 0 is the no-value option and the definition's lines follow from index 1, the
        // numbering testSelections uses for the result of FindUdsOptionIndex.
        options.assign(1, std::string(1, kUdsNoValueOption));
        for (const std::string& line : splitTextLines(definition.optionTexts))
            options.push_back(ToUpper(line));
    }
}

// Each selection with a marked option is a criterion of its own: the options of one selection
// combine as OR, different selections as AND. With EAST and WEST marked for REGION, an item whose
// value is West finds the REGION key, is set to failed, then finds the WEST entry and is matched
// again; a value of North stays failed.
void testSelections(TFilterTestContext& context, int32_t& status) {
    loadSelections(context);
    auto& scratch = scratchOf(context);
    for (int32_t d = 0; d < kUserVarDefCount; ++d) {
        const std::string& key = scratch.selectionKeys[static_cast<size_t>(d)];
        // Also ends the loop at once when the level or group test has already failed the item.
        if (status == kStatusFailed) break;
        // A selection with no marked option sets no condition and leaves the status as it was.
        if (scratch.udsMarked.find(key) == std::string::npos) continue;
        status = kStatusFailed;
        const int32_t code = context.item->udv[static_cast<size_t>(d)];
        const auto& options = scratch.optionTexts[static_cast<size_t>(d)];
        // The cast to an unsigned type turns a negative index into a huge one, so the range check
        // below catches both ends.
        size_t index = static_cast<size_t>(FindUdsOptionIndex(context.element, d, code));
        // A value whose code has no option text reads as the no-value option.
        if (index >= options.size()) index = 0;
        // The entry is compared up to its closing separator and CR, so the option EAST is not
        // found in a marked EAST COAST.
        std::string entry = key + options[index];
        entry += kUdsFieldSeparator;
        entry += kUdsEntryEnd;
        if (scratch.udsMarked.find(entry) != std::string::npos) status = kStatusMatched;
    }
}

// ---------------------------------------------------------------------------------------------
// Page 2 helpers

// Whether the text matches the filter's phrase (MatchSearchPhrase), once TestSearch has made the
// phrase ready: the text is read in place, once for all the terms.
bool Matches(TFilterTestContext& context, std::string_view text) {
    // The matcher is given no phrase: it works with the terms useSearchPhrase made ready last.
    // While the phrase has no term, nothing matches.
    return scratchOf(context).searchTerms && matchSearchTermsIgnoringCase(text);
}

bool actionsMatch(TFilterTestContext& context, const TActionItemList& actions) {
    return anyAction(actions, [&](const TActionItem& action) {
        return Matches(context, action.text) || Matches(context, action.description);
    });
}

// Whether the caption of a category (1-based number in the item's group, 0 unknown) matches
// the phrase. A category's caption does not change while a filter is applied, so each is
// matched once per element and group.
bool categoryCaptionMatches(TFilterTestContext& context, const TCategory& category,
                            int32_t number) {
    // Such a number has no slot in the cache, so the caption is matched afresh each time. The
    // SetItem overload that takes no category number leads here, as it sets 0.
    if (number <= 0 || number > kMaxCategories)
        return Matches(context, CategoryCaption(context.group, category));
    auto& cache = scratchOf(context).captionMatches[static_cast<size_t>(context.group)];
    // The table of a group is made when its first caption is tried, so groups that are not
    // searched cost nothing.
    if (cache.empty()) cache.assign(kMaxCategories, -1);
    int8_t& known = cache[static_cast<size_t>(number - 1)];
    if (known < 0) known = Matches(context, CategoryCaption(context.group, category)) ? 1 : 0;
    return known == 1;
}

// Tries the item's own texts first: notes, then title, then the captions of its category and the
// categories above. If one matches, the questions are not looked at and keep the marks
// testQueryFilter gave them. Otherwise a template is searched question by question, while a risk
// is searched in its description, reference files and actions.
void testSearch(TFilterTestContext& context, int32_t& status, bool& questionMatched) {
    const TFilter& filter = context.filter;
    const uint8_t fields = filter.searchFields;
    TItem& item = *context.item;
    status = kStatusFailed;
    auto& scratch = scratchOf(context);
    // Called for every item because the matcher's terms live outside the context; the results
    // about identifier heads below depend on the phrase alone and are worked out once.
    scratch.searchTerms = useSearchPhrase(filter.searchPhrase);
    // The item's title and each question's listing start with an identifier: when no term can
    // start in one, the texts after it are matched where they stand.
    if (scratch.plainHeads < 0) {
        // Two degrees of shortcut. If no term can start in a head, the text after the head decides
        // alone. If merely no key term can, a text without a key term is ruled out, but one that
        // holds a key term still has to be matched together with its head.
        scratch.plainHeads = scratch.searchTerms && !termMayStartIn(kTitleHeadBytes) ? 1 : 0;
        const std::string titleHeadBytes = TItemTitleWriter::TitleHeadBytes(&context.element);
        scratch.plainTitleHeads = scratch.searchTerms && !termMayStartIn(titleHeadBytes);
        scratch.keyPlainHeads = scratch.searchTerms && !keyMayStartIn(kTitleHeadBytes);
        scratch.keyPlainTitleHeads = scratch.searchTerms && !keyMayStartIn(titleHeadBytes);
    }
    const bool plainHeads = scratch.plainHeads == 1;

    if (hasBit(fields, kSearchNotes) && Matches(context, item.notes)) status = kStatusMatched;

    if (status != kStatusMatched && hasBit(fields, kSearchNames)) {
        std::string_view name;
        bool titleMatches = false;
        // PlainTitleName yields the name without its head. When it cannot, or when a key term may
        // start in the head, the full title is put together and matched.
        if ((scratch.plainTitleHeads || scratch.keyPlainTitleHeads) &&
            TItemTitleWriter::PlainTitleName(item, name)) {
            // The name alone decides, or rules the title out when it holds no key term.
            if (scratch.plainTitleHeads)
                titleMatches = Matches(context, name);
            else if (keysMayOccur(name))
                titleMatches = Matches(context, scratch.titles.Title(item));
        } else {
            titleMatches = Matches(context, scratch.titles.Title(item));
        }
        if (titleMatches) {
            status = kStatusMatched;
        } else if (context.category) {
            // The category is tried when the title did not match, so an item is also found by the
            // caption of its category or of any category reached through the parents.
            const TRiskType& group = context.element.riskTypes[static_cast<size_t>(context.group)];
            if (categoryCaptionMatches(context, *context.category, context.categoryNumber)) {
                status = kStatusMatched;
            } else {
                // The ancestors in turn; the walk is bounded so that a damaged parent chain
                // cannot loop.
                int32_t parent = context.category->parentIndex;
                // Parent numbers count from 1 and 0 ends the chain, hence the `parent - 1` for the
                // list. The number itself is passed on as the cache key, so items under the same
                // ancestor share one match.
                for (int32_t steps = 0;
                     parent > 0 && steps < kMaxCategories && status != kStatusMatched; ++steps) {
                    const TCategory* ancestor = group.categories.Get(parent - 1);
                    if (!ancestor) break;
                    if (categoryCaptionMatches(context, *ancestor, parent)) status = kStatusMatched;
                    parent = ancestor->parentIndex;
                }
            }
        }
    }

    const uint8_t questionFields = filterBit(kSearchNotes) | filterBit(kSearchText) |
                                   filterBit(kSearchReference) | filterBit(kSearchActions);
    if (TTemplate* tmpl = templateOf(context)) {
        // Stops when the item itself matched, or when none of the question fields is chosen: with
        // a search in names alone, a template whose title and categories miss has failed.
        if (status != kStatusFailed || (fields & questionFields) == 0) return;
        const std::string_view riskId =
            plainHeads ? std::string_view() : scratch.titles.RiskId(*tmpl);
        testQuestions(
            context, *tmpl, questionMatched, status, [&](TQuestion& question, int32_t index) {
                if (hasBit(fields, kSearchNotes) && Matches(context, question.notes)) return true;
                // No term can start in the identifier, so both wordings are matched in place and
                // the listing text need not be built.
                if (hasBit(fields, kSearchText) && plainHeads) {
                    if (Matches(context, question.currentForm) ||
                        Matches(context, question.futureForm))
                        return true;
                } else if (hasBit(fields, kSearchText) && scratch.searchTerms &&
                           (!scratch.keyPlainHeads || keysMayOccur(question.currentForm.view()) ||
                            keysMayOccur(question.futureForm.view()))) {
                    // The question's identifier and its wording, as listed: each form is
                    // matched where it stands unless a term starts in the identifier, and only
                    // then put together with it in one kept buffer. Forms without a key term
                    // are ruled out here already when no key term can start in an identifier.
                    TUpperText& text = scratch.upper;
                    text.Clear();
                    text.appendPlain(riskId);
                    // Writes the question's number after the template's identifier: index 2 gives
                    // ".3 ". The limit passed to to_chars keeps one byte back for the blank, and
                    // the ten digits of the largest int32_t fit easily in the sixteen bytes.
                    char number[16] = {'.'};
                    const auto end =
                        std::to_chars(number + 1, number + sizeof number - 1, index + 1);
                    *end.ptr = ' ';
                    text.appendPlain(
                        std::string_view(number, static_cast<size_t>(end.ptr + 1 - number)));
                    // The length of identifier and number, to which the buffer is cut back so that
                    // the second wording follows the same beginning as the first.
                    const size_t prefix = text.Size();
                    for (const TText* form : {&question.currentForm, &question.futureForm}) {
                        const std::string_view wording = form->view();
                        if (scratch.keyPlainHeads && !keysMayOccur(wording)) continue;
                        // When no term starts in the identifier part, matching the wording by
                        // itself gives the answer and saves the copy into the buffer.
                        if (!termStartsInPrefix(text.View(), wording)) {
                            if (matchSearchTermsIgnoringCase(wording)) return true;
                            continue;
                        }
                        text.appendPlain(wording);
                        if (matchSearchTermsIgnoringCase(text.View())) return true;
                        text.Truncate(prefix);
                    }
                }
                if (hasBit(fields, kSearchReference) &&
                    (Matches(context, question.reference) || Matches(context, question.refFile)))
                    return true;
                return hasBit(fields, kSearchActions) && actionsMatch(context, question.actions);
            });
    } else if (TProdRisk* risk = context.risk) {
        // A risk has no questions, so the same search boxes apply to its own texts, and one match
        // in any chosen field is enough.
        if ((hasBit(fields, kSearchText) && Matches(context, risk->desc)) ||
            (hasBit(fields, kSearchReference) && Matches(context, risk->refFiles)) ||
            (hasBit(fields, kSearchActions) && actionsMatch(context, risk->actions)))
            status = kStatusMatched;
    }
}

// The name of the person in a role: the person's name when the identity finds one, else the
// blank name (empty for the perform role of a process risk, which has none of its own).
std::string roleName(TFilterTestContext& context, int32_t role) {
    const TItem& item = *context.item;
    uint32_t id = 0;
    switch (role) {
    case kRoleInitiate:
        id = item.initialize;
        break;
    case kRoleMonitor:
        id = item.monitor;
        break;
    case kRoleApprove:
        id = item.approve;
        break;
    default:
        id = item.perform;
        break;
    }
    // An identity that finds no person, such as one whose record is gone, is treated like an
    // unfilled role and reads as blank.
    if (id != 0) {
        if (auto* person = findObjectAs<TPersonnel>(context.element, kKindPerson, id))
            return person->name;
    }
    // The performers of a template stand on its questions. The empty name keeps a search for the
    // blank name from matching every template here; testPerson looks at the questions instead.
    if (role == kRolePerform && context.group == 0) return {};
    return kBlankPersonName;
}

void testPerson(TFilterTestContext& context, int32_t& status, bool& questionMatched) {
    auto& scratch = scratchOf(context);
    if (!scratch.personLoaded) {
        // Normalized once per context, since the filter's name is compared with each role of each
        // item.
        scratch.personName = normalizedName(context.filter.personName);
        scratch.personLoaded = true;
    }
    const std::string& wanted = scratch.personName;
    status = kStatusFailed;
    // The checked roles combine as OR: one role held by the wanted person matches the item.
    for (int32_t role = kRoleInitiate; role <= kRolePerform; ++role) {
        if (!hasBit(context.filter.personRoles, role)) continue;
        if (normalizedName(roleName(context, role)) == wanted) status = kStatusMatched;
    }
    TTemplate* tmpl = templateOf(context);
    // Questions are searched for the perform role alone, and only when no role of the template
    // itself matched; a template matched by a role keeps all its questions.
    if (!tmpl || !hasBit(context.filter.personRoles, kRolePerform) || status == kStatusMatched)
        return;
    const bool wantsBlank = wanted == normalizedName(kBlankPersonName);
    testQuestions(context, *tmpl, questionMatched, status, [&](TQuestion& question, int32_t) {
        const TPersonnel* performer =
            question.perform != 0
                ? findObjectAs<TPersonnel>(context.element, kKindPerson, question.perform)
                : nullptr;
        // A question without a performer, or with one that cannot be found, matches when the
        // filter asks for the blank name.
        if (performer) return normalizedName(performer->name) == wanted;
        return wantsBlank;
    });
}

// The "last" count is negated to reach into the past and the "next" count reaches forward; a date
// in either window is enough. With today 1000, last 2 weeks and next 3 days accept 986 to 1003. A
// count of 0 opens no window.
bool dueInWindows(const TFilter& filter, int32_t date, int32_t today) {
    return InDateWindow(date, -filter.nextActionDueLastCount, filter.nextActionDueLastUnit,
                        today) ||
           InDateWindow(date, filter.nextActionDueNextCount, filter.nextActionDueNextUnit, today);
}

// An action due today is not overdue, and with both boxes checked either side is enough. Questions
// and risks differ on a negative due date: for a question with actions it counts as overdue, for a
// risk it matches neither box. A due date of 0, meaning none, is "not overdue" for both.
bool isOverdueMatch(const TFilter& filter, const TActionItemList& actions, int32_t today,
                    bool questionRule) {
    const int32_t due = actions.nextDueDate;
    if (questionRule) {
        if (filter.overdue && actions.count > 0 && due != 0 && due < today) return true;
        return filter.notOverdue && (actions.count == 0 || due == 0 || due >= today);
    }
    if (filter.overdue && due > 0 && due < today) return true;
    return filter.notOverdue && (due == 0 || due >= today);
}

// Completed means that there are actions but no next due date is left. An item without any actions
// counts as not completed, so the two boxes together cover every case.
bool isCompletedMatch(const TFilter& filter, const TActionItemList& actions) {
    const int32_t due = actions.nextDueDate;
    if (filter.completed && actions.count > 0 && due <= 0) return true;
    return filter.notCompleted && (actions.count == 0 || due > 0);
}

// Page 2 criteria on dates and actions: next action due, last update, begin activity,
// overdue and completed actions.
void testQueryDates(TFilterTestContext& context, int32_t& status, bool& questionMatched) {
    // Each block below follows one pattern: skip if an earlier criterion failed, set failed, then
    // match a risk on its own actions or a template through its questions. The order of the blocks
    // does not change which items pass, since every criterion set has to match.
    const TFilter& filter = context.filter;
    TItem& item = *context.item;
    TTemplate* tmpl = templateOf(context);
    TProdRisk* risk = context.risk;
    const int32_t today = context.today;

    if (context.criteria.nextDue && status != kStatusFailed) {
        status = kStatusFailed;
        if (risk) {
            if (dueInWindows(filter, risk->actions.nextDueDate, today)) status = kStatusMatched;
        } else if (tmpl) {
            testQuestions(context, *tmpl, questionMatched, status, [&](TQuestion& q, int32_t) {
                return dueInWindows(filter, q.actions.nextDueDate, today);
            });
        }
    }

    if (filter.lastUpdatedLastCount != 0 && status != kStatusFailed) {
        status = kStatusFailed;
        // A template updated within the window matches as a whole and its questions keep their
        // marks; only otherwise are the questions judged by their own dates.
        if (InDateWindow(item.lastUpdate, -filter.lastUpdatedLastCount, filter.lastUpdatedLastUnit,
                         today))
            status = kStatusMatched;
        else if (tmpl)
            testQuestions(context, *tmpl, questionMatched, status, [&](TQuestion& q, int32_t) {
                return InDateWindow(q.lastUpdate, -filter.lastUpdatedLastCount,
                                    filter.lastUpdatedLastUnit, today);
            });
    }

    if (context.criteria.beginWindow && status != kStatusFailed) {
        status = kStatusFailed;
        // Begin activity is a matter of templates: with this criterion set, a risk stays failed.
        if (tmpl && (InDateWindow(item.begActivityDate, -filter.beginActivityLastCount,
                                  filter.beginActivityLastUnit, today) ||
                     InDateWindow(item.begActivityDate, filter.beginActivityNextCount,
                                  filter.beginActivityNextUnit, today)))
            status = kStatusMatched;
    }

    if ((filter.overdue || filter.notOverdue) && status != kStatusFailed) {
        status = kStatusFailed;
        if (risk) {
            if (isOverdueMatch(filter, risk->actions, today, false)) status = kStatusMatched;
        } else if (tmpl) {
            testQuestions(context, *tmpl, questionMatched, status, [&](TQuestion& q, int32_t) {
                return isOverdueMatch(filter, q.actions, today, true);
            });
        }
    }

    if ((filter.completed || filter.notCompleted) && status != kStatusFailed) {
        status = kStatusFailed;
        if (risk) {
            if (isCompletedMatch(filter, risk->actions)) status = kStatusMatched;
        } else if (tmpl) {
            testQuestions(context, *tmpl, questionMatched, status, [&](TQuestion& q, int32_t) {
                return isCompletedMatch(filter, q.actions);
            });
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Page 3 helpers

void loadUdfKeys(TFilterTestContext& context) {
    auto& scratch = scratchOf(context);
    if (scratch.udfLoaded) return;
    scratch.udfLoaded = true;
    // Fills the global gUdfNames from this element before it is read below; without this call the
    // captions of another element could still stand there.
    SetUdfNames(context.element.udfNames);
    for (int32_t i = 0; i < kUdfCount; ++i) {
        // There may be fewer captions than kUdfCount; a missing one is taken as empty instead of
        // being read past the end.
        const std::string caption =
            static_cast<size_t>(i) < gUdfNames.size() ? gUdfNames[static_cast<size_t>(i)] : "";
        scratch.udfKeys[static_cast<size_t>(i)] = udfListEntry(caption);
    }
}

// True when the list names the field: its key stands at the start of the list or right after
// the terminator of another name, so that "COST" is not found inside "LOW COST".
bool listNamesField(std::string_view list, std::string_view key) {
    // The search distinguishes case, so the list must hold the names in the form udfListEntry
    // gives them.
    size_t from = 0;
    while ((from = list.find(key, from)) != std::string_view::npos) {
        if (from == 0 || list[from - 1] == kUdfNameTerminator) return true;
        // The hit lay inside another name; the search goes on one character later, because the
        // field may still stand further on in the list.
        ++from;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool InDateWindow(int32_t date, int32_t count, uint8_t unit, int32_t today) {
    // A count of 0 means that no window is set, and a date of 0 or less that there is no date;
    // neither matches.
    if (count == 0 || date <= 0) return false;
    // Computed in 64 bits because a large count in years, times 365, may not fit in 32.
    int64_t bound = 0;
    switch (unit) {
    case kUnitDays:
        bound = static_cast<int64_t>(today) + count;
        break;
    case kUnitWeeks:
        bound = static_cast<int64_t>(today) + int64_t{count} * 7;
        break;
    case kUnitMonths:
        // Months are taken as 30 days and years as 365, so windows are approximate: one month
        // before day 1000 starts at day 970, whatever the calendar says.
        bound = static_cast<int64_t>(today) + int64_t{count} * 30;
        break;
    case kUnitYears:
        bound = static_cast<int64_t>(today) + int64_t{count} * 365;
        break;
    default:
        // Any other unit takes the count as the far end itself, a day number and not a distance:
        // with today 1000 and count 1200 the window is 1000 to 1200.
        bound = count;
        break;
    }
    // Both ends belong to the window, and today is in the past window as well as in the future
    // one.
    if (bound < today) return bound <= date && date <= today;
    if (bound > today) return today <= date && date <= bound;
    // Reached when the far end is today itself, which only the case of another unit can give,
    // since the count is not 0.
    return false;
}

bool InDateWindow(int32_t date, int32_t count, uint8_t unit) {
    return InDateWindow(date, count, unit, TodayJulian());
}

bool groupDisplayedInSettings(int32_t group) {
    if (group < 0 || group >= kGroupCount) return false;
    // The setting is held to 0 to 3 columns so that the index into ColumnContent stays within 0 to
    // 2 whatever value is stored.
    const int32_t columns = std::clamp<int32_t>(numDisplayColumns, 0, 3);
    for (int32_t c = 0; c < columns; ++c) {
        if (ColumnContent[static_cast<size_t>(c)] & filterBit(group)) return true;
    }
    return false;
}

// Works out once what stays the same for every item tested: the groups on display and the criteria
// the filter sets. Later changes to the filter or the display settings do not reach these flags,
// so a changed filter needs a new context.
TFilterTestContext::TFilterTestContext(const TFilter& testFilter, FilterMode testMode,
                                       TElement& testElement, std::span<uint8_t> questionMarks,
                                       int32_t todayJulian)
    : filter(testFilter), mode(testMode), element(testElement), marks(questionMarks),
      today(todayJulian) {
    for (int32_t g = 0; g < kGroupCount; ++g)
        groupDisplayed[static_cast<size_t>(g)] = groupDisplayedInSettings(g);
    const TFilter& f = filter;
    criteria.levels = f.levelLow || f.levelMedium || f.levelHigh || f.levelTbd || f.levelNa;
    criteria.groups = f.groupProcess || f.groupProduct || f.groupProblem;
    criteria.page1 = criteria.levels || criteria.groups || f.levelBlank || f.levelExtraBlank ||
                     !f.udsMarked.empty();
    // A phrase with no field chosen is no criterion, and neither is a field without a phrase; the
    // same goes for the person's name and roles below.
    criteria.search = !f.searchPhrase.empty() && f.searchFields != 0;
    criteria.person = f.personRoles != 0 && !f.personName.empty();
    criteria.nextDue = f.nextActionDueLastCount != 0 || f.nextActionDueNextCount != 0;
    criteria.beginWindow = f.beginActivityLastCount != 0 || f.beginActivityNextCount != 0;
    criteria.page2 = criteria.search || criteria.person || criteria.nextDue ||
                     f.lastUpdatedLastCount != 0 || criteria.beginWindow || f.overdue ||
                     f.notOverdue || f.completed || f.notCompleted;
    criteria.page3 = f.likelihoods != 0 || f.compliance != 0 || f.impacts != 0 ||
                     !f.udfMarked.empty() || !f.udfNotMarked.empty() || f.adminMsg;
}

// Finds the record types and the question range itself. An item is needed before any page test:
// null is accepted here, but the tests read the item without checking it. The category number is
// unknown and set to 0, so the caption of the item's own category is matched without the cache.
void TFilterTestContext::SetItem(int32_t itemGroup, TCategory* itemCategory, TItem* testedItem) {
    group = itemGroup;
    category = itemCategory;
    categoryNumber = 0;
    item = testedItem;
    tmpl = itemGroup == 0 ? templateRecord(testedItem) : nullptr;
    risk = itemGroup == 0 ? nullptr : riskRecord(testedItem);
    level = testedItem ? testedItem->level : 0;
    firstQuestion = tmpl ? tmpl->firstQuestion : 0;
    questionCount = tmpl ? tmpl->questionCount : 0;
}

// Takes what the caller already knows and does not read the item at all, which saves the type
// checks. `known` must describe this very item, since the tests use its level, records and
// question range without comparing them.
void TFilterTestContext::SetItem(int32_t itemGroup, TCategory* itemCategory,
                                 int32_t itemCategoryNumber, TItem* testedItem,
                                 const TKnownItem& known) {
    group = itemGroup;
    category = itemCategory;
    categoryNumber = itemCategoryNumber;
    item = testedItem;
    tmpl = itemGroup == 0 ? known.tmpl : nullptr;
    risk = itemGroup == 0 ? nullptr : known.risk;
    level = known.level;
    firstQuestion = tmpl ? known.firstQuestion : 0;
    questionCount = tmpl ? known.questionCount : 0;
}

TTemplate* templateRecord(TItem* item) {
    // Needed first: typeid applied to a null pointer's target throws std::bad_typeid.
    if (!item) return nullptr;
    // The identity of the type information decides at once for the usual record type; any
    // other type goes through the full check.
    if (&typeid(*item) == &typeid(TTemplate)) return static_cast<TTemplate*>(item);
    // One type may have type information at more than one address, for instance across shared
    // libraries, so a difference above does not prove another type.
    return asTemplate(item);
}

TProdRisk* riskRecord(TItem* item) {
    if (!item) return nullptr;
    const std::type_info& type = typeid(*item);
    if (&type == &typeid(TProdRisk)) return static_cast<TProdRisk*>(item);
    // A problem is a kind of product risk, so its pointer converts to the return type without a
    // further check.
    if (&type == &typeid(TProblem)) return static_cast<TProblem*>(item);
    return asProdRisk(item);
}

TQuestion* questionOfTemplate(const TRiskType& group, const TTemplate& item, int32_t index) {
    if (item.firstQuestion <= 0 || index < 0 || index >= item.questionCount) return nullptr;
    // The first question counts from 1 and the list from 0: first 5 and index 2 give slot 6. The
    // 64-bit sum cannot overflow, and the next line drops a range that runs past the group's
    // questions.
    const int64_t slot = int64_t{item.firstQuestion} - 1 + index;
    if (slot >= group.questionCount) return nullptr;
    return group.questions.Get(static_cast<int32_t>(slot));
}

// Gives 1 to 5 for a score between 0 and the weight total, 1 being the best score; 0 when no
// answer is known; and 6 when no rating applies.
int16_t templateLikelihood(const TRiskType& group, const TTemplate& item, int32_t today) {
    bool allUnknown = true;
    for (int32_t i = 0; i < item.questionCount; ++i) {
        const TQuestion* question = questionOfTemplate(group, item, i);
        if (question && question->answer != kAnswerUnknown) {
            allUnknown = false;
            break;
        }
    }
    // Stays 6 when something has been answered but the weights add up to nothing, which also
    // avoids dividing by 0 below.
    int64_t likelihood = 6;
    // A template without questions ends up here too, since no known answer was found.
    if (allUnknown) {
        likelihood = 0;
    } else if (item.weightTotal > 0) {
        // Scales the score to 0 to 18 and cuts that into steps of 4 from the top. For a weight
        // total of 100, score 100 gives rank 18 and likelihood 1, score 50 gives rank 9 and (18 -
        // 9) / 4 + 1 = 3, score 0 gives 18 / 4 + 1 = 5.
        const int64_t rank = (int64_t{18} * item.scoreTotal) / item.weightTotal;
        likelihood = (18 - rank) / 4 + 1;
    }
    // Comes last on purpose: a template that has not started yet is 6 even when none of its
    // answers is known.
    if (today < item.startDate) likelihood = 6;
    // A score outside 0 to the weight total can give a value far off the scale; the clamp keeps
    // the narrowing to 16 bits from wrapping it into a valid likelihood.
    return static_cast<int16_t>(std::clamp<int64_t>(likelihood, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

bool testIncludeExclude(TFilterTestContext& context) {
    const TFilter& filter = context.filter;
    // Checked before the page's Hide choice, so hiding results cannot bring back an item of a
    // group that is not on display. Extracting a scope does not depend on the display.
    if (context.mode != fmExtractScope &&
        !context.groupDisplayed[static_cast<size_t>(std::clamp(context.group, 0, 2))])
        return false;

    const bool levels = context.criteria.levels;
    const bool groups = context.criteria.groups;
    // Passes without touching the question marks; a caller that needs them set must not count on
    // this page.
    if (!context.criteria.page1) return true;

    int32_t status = kStatusNone;
    if (levels) {
        status = kStatusFailed;
        const char level = context.level;
        // Level 'X' has no box of its own and goes with High.
        if ((level == 'L' && filter.levelLow) || (level == 'M' && filter.levelMedium) ||
            ((level == 'H' || level == 'X') && filter.levelHigh) ||
            (level == 'T' && filter.levelTbd) || (level == 'N' && filter.levelNa))
            status = kStatusMatched;
    }
    if (groups && status != kStatusFailed) {
        status = kStatusFailed;
        if ((context.group == 0 && filter.groupProcess) ||
            (context.group == 1 && filter.groupProduct) ||
            (context.group == 2 && filter.groupProblem))
            status = kStatusMatched;
    }
    if (!filter.udsMarked.empty()) testSelections(context, status);

    // An item can reach this line with no status at all, for example when only selections are
    // marked and this element defines none of them. Such an item is dropped by Show and kept by
    // Hide.
    const bool passes = filter.page1Hide ? status != kStatusMatched : status == kStatusMatched;
    if (TTemplate* tmpl = templateOf(context);
        tmpl && !filter.page1Hide && status == kStatusMatched)
        markAllQuestions(context, *tmpl);
    return passes;
}

// Judges the item and leaves in the marks exactly the questions to show. Marks set earlier for
// this template are overwritten.
bool testQueryFilter(TFilterTestContext& context) {
    const TFilter& filter = context.filter;
    TTemplate* tmpl = templateOf(context);

    // The criteria below can only take marks away, so all questions must start marked.
    if (tmpl) markAllQuestions(context, *tmpl);
    int32_t status = kStatusNone;
    bool questionMatched = false;
    const TFilterTestContext::TCriteria& criteria = context.criteria;

    // Without any criterion the status stays 0: everything passes, and only the marks of a
    // template's questions may change (below).
    if (criteria.page2) {
        if (criteria.search && status != kStatusFailed)
            testSearch(context, status, questionMatched);

        if (criteria.person && status != kStatusFailed)
            testPerson(context, status, questionMatched);

        testQueryDates(context, status, questionMatched);
    }

    if (tmpl) {
        // Each criterion may have been met by a different question. If the phrase matches question
        // 1 and the due date question 2, both criteria raised the status, yet each question lost
        // its mark to the other test, so the template fails. If some marks are left,
        // kStatusQuestions keeps them from being overwritten by the full marking below.
        if (status != kStatusFailed && questionMatched)
            status = anyQuestionMarked(context, *tmpl) ? kStatusQuestions : kStatusFailed;
        if (status == kStatusFailed)
            unmarkAllQuestions(context, *tmpl);
        else if (status == kStatusMatched)
            markAllQuestions(context, *tmpl);
    }

    // With Hide, an item matched as a whole is dropped, but a template with some matching
    // questions goes on so that its other questions can be shown.
    bool passes = filter.page2Show ? status != kStatusFailed : status != kStatusMatched;
    if (tmpl) {
        if (!filter.page2Show) {
            // Hiding the results: the questions that did not match are the ones shown.
            forEachQuestionNumber(context, *tmpl, [&](uint16_t number, int32_t) {
                if (filterbits::Test(context.marks, number)) {
                    filterbits::Clear(context.marks, number);
                } else {
                    // For a failed template all marks were cleared above, so all are set here and
                    // it passes with every question. For a fully matched one all are cleared and
                    // it stays dropped.
                    filterbits::Set(context.marks, number);
                    passes = true;
                }
            });
        }
        // A rejected template must leave no marks behind, since the marks are shared with later
        // tests.
        if (!passes) unmarkAllQuestions(context, *tmpl);
    }
    return passes;
}

// Collects this page's verdict on the questions in flags of its own and joins them with the shared
// marks at the end, because Hide has to invert this page's result without inverting what earlier
// tests decided.
bool testConditionFilter(TFilterTestContext& context) {
    const TFilter& filter = context.filter;
    if (!context.criteria.page3) return true;

    TItem& item = *context.item;
    TTemplate* tmpl = templateOf(context);
    auto& scratch = scratchOf(context);
    std::vector<bool>& local = scratch.localMarks;
    if (tmpl) local.assign(tmpl->questionCount, false);
    int32_t status = kStatusNone;

    if (filter.likelihoods != 0 && status != kStatusFailed) {
        status = kStatusFailed;
        // Stores the computed likelihood in the template's record, so testing with this criterion
        // changes the element; the check below reads that fresh value through `item`.
        if (tmpl)
            tmpl->probability = templateLikelihood(processGroup(context), *tmpl, context.today);
        // Likelihoods are 0 (not rated) to 5; 6 has no option and never matches.
        if (item.probability >= 0 && item.probability <= 5 &&
            hasBit(filter.likelihoods, item.probability))
            status = kStatusMatched;
    }

    if (filter.impacts != 0 && status != kStatusFailed) {
        status = kStatusFailed;
        // The filter counts impact areas from 0, whereas ItemImpact is given the number one
        // higher: the first entry, 0, asks for area 1.
        if (hasBit(filter.impacts, ItemImpact(item, filter.impactArea + 1)))
            status = kStatusMatched;
    }

    if ((!filter.udfMarked.empty() || !filter.udfNotMarked.empty()) && status != kStatusFailed) {
        loadUdfKeys(context);
        status = kStatusFailed;
        // One field is enough: a field set on the item must be in the marked list, a field not set
        // in the not-marked list. Fields that are not active in the element are skipped even if
        // the filter names them.
        for (int32_t i = 0; i < kUdfCount; ++i) {
            if (!hasUdf(context.element.udfActive, i)) continue;
            const std::string& key = scratch.udfKeys[static_cast<size_t>(i)];
            const bool flagged = hasUdf(item.udf, i);
            if ((flagged && listNamesField(filter.udfMarked, key)) ||
                (!flagged && listNamesField(filter.udfNotMarked, key)))
                status = kStatusMatched;
        }
    }

    if (filter.adminMsg && status != kStatusFailed) {
        status = kStatusFailed;
        if (!item.admin.text.empty()) status = kStatusMatched;
    }

    if (tmpl) {
        // The criteria above judge the template as a whole, so all its questions share the match;
        // otherwise the flags stay false.
        if (status == kStatusMatched) local.assign(tmpl->questionCount, true);
        // Reached when the template itself has a message, as the test above fails it otherwise.
        // The flags are then replaced, leaving the questions that have a message of their own.
        if (filter.adminMsg && status != kStatusFailed) {
            forEachQuestion(context, *tmpl, [&](TQuestion& question, int32_t index) {
                const bool hasMessage = !question.admin.text.empty();
                local[static_cast<size_t>(index)] = hasMessage;
                if (hasMessage) status = kStatusQuestions;
            });
        }
    }

    // Compliance is the answer to a question, so a risk fails whenever it is asked for. For a
    // template this test writes every flag anew, replacing what the tests above put there.
    if (filter.compliance != 0 && status != kStatusFailed) {
        status = kStatusFailed;
        if (tmpl) {
            forEachQuestion(context, *tmpl, [&](TQuestion& question, int32_t index) {
                const bool wanted = hasBit(filter.compliance, question.answer);
                local[static_cast<size_t>(index)] = wanted;
                if (wanted) status = kStatusQuestions;
            });
        }
    }

    bool passes = filter.page3Show ? status != kStatusFailed : status != kStatusMatched;
    if (tmpl) {
        // Inverted before the check on `passes`, so that a dropped template ends with no flags in
        // either mode.
        if (!filter.page3Show) local.flip();
        if (!passes) local.assign(tmpl->questionCount, false);
        bool anyMarked = false;
        forEachQuestionNumber(context, *tmpl, [&](uint16_t number, int32_t index) {
            // Clears and does not set, so a question has to be wanted here and marked already.
            // With questions 1 and 2 marked and compliance wanting 2 and 3, question 1 loses its
            // mark, 3 gains none, and 2 alone remains.
            if (!local[static_cast<size_t>(index)]) filterbits::Clear(context.marks, number);
            if (filterbits::Test(context.marks, number)) anyMarked = true;
        });
        // For a template the marks outweigh the status: without a marked question it is dropped
        // even if it matched, except that with the message criterion a status other than failed is
        // enough.
        passes = anyMarked || (filter.adminMsg && status != kStatusFailed);
    }
    return passes;
}

} // namespace korva
