/*
 * Builds a filled korva::TElement in memory for tests to work on. Make allocates and initialises
 * the element, then Fill adds people, milestones, three risk groups and the loose tables, and ends
 * by rebuilding the object index. Records draw their ids from one running counter, so ids depend
 * on the order of creation. Counts and one-based start indexes are partly written by hand here, so
 * a change to the number of records must be carried through to them.
 */
#pragma once
// A small but complete element for the copy, open and save tests: two persons, two milestones,
// a process-risk group with one category, two templates and three questions (with actions),
// a product risk with two actions, a problem, three pending transactions, a classification
// set-up and a change log. Every record has its own identity, registered in the object index.
#include "model/Element.h"
#include "model/ObjectIds.h"

#include <memory>
#include <string>

namespace sample {

// Being inline, the counter is one variable for the whole program. Nothing here resets it, so a
// second element built in the same process gets ids that follow on from the first one's.
inline uint32_t gNextId = 0x30000;

// Takes the next id and steps the counter, so two records made here never share an id until the
// counter wraps.
template <class T> std::unique_ptr<T> Record() {
    auto record = std::make_unique<T>();
    record->objectId = gNextId++;
    return record;
}

inline std::unique_ptr<korva::TActionItem> Action(const std::string& text, int32_t due) {
    auto action = Record<korva::TActionItem>();
    action->text = text;
    action->dueDate = due;
    action->description = text + " in detail";
    action->probability = 2;
    action->bytes = {9, 8};
    return action;
}

// Call this before appending the category's items: firstItem is one-based and taken from the
// current item count, so an empty group gives 1 and a group holding two items gives 3. itemCount
// is stored as passed, so the caller must then append exactly that many items.
inline korva::TCategory* AddCategory(korva::TRiskType& group, const std::string& name,
                                     uint16_t itemCount) {
    auto category = Record<korva::TCategory>();
    category->name = name;
    category->itemCount = itemCount;
    category->firstItem = static_cast<uint16_t>(group.itemCount + 1);
    category->children = {};
    return korva::AppendCategory(group, category);
}

// Fills `element` (freshly initialised) with the sample records.
inline void Fill(korva::TElement& element) {
    using namespace korva;
    element.programID = "KORVA 4";
    element.versionID = 13;
    element.fileType = kFileTypeElement;
    element.name = "Sample plan";
    element.notes = "Notes of the plan";
    element.flags = kElementFlagNotifyNotes;
    element.headerLength = kElementFileHeaderLength;
    element.modified = 1;
    element.maxActionCount = 100;
    AllocateMilestoneSlots(element);

    for (const char* name : {"Ann Archer", "Ben Baker"}) {
        auto person = Record<TPersonnel>();
        person->name = name;
        person->email = std::string(name).substr(0, 3) + "@example.com";
        person->userid = std::string(name).substr(0, 3);
        person->flags = kPersonFlagAdministrator;
        person->othere = "x";
        AppendPerson(element, person);
    }
    for (const char* name : {"PDR", "CDR"}) {
        TMilestone* milestone = AddMilestone(element);
        // AddMilestone makes the record itself, so Record is not involved and the id has to be
        // drawn from the counter by hand.
        milestone->objectId = gNextId++;
        milestone->name = name;
        milestone->caption = std::string(name) + " review";
        milestone->date = 2460400 + static_cast<int32_t>(element.milestoneCount) * 30;
    }

    // Process risks: one category, two templates, questions 2 + 1.
    TRiskType& process = element.riskTypes[0];
    process.kind = 'a';
    process.weight = 10;
    AddCategory(process, "Design", 2);
    // One-based index into the group's question list, running on across templates: the first
    // template starts at 1 with two questions, the second at 3 with one.
    int32_t firstQuestion = 1;
    for (int32_t t = 0; t < 2; ++t) {
        auto item = Record<TTemplate>();
        item->name = "Template " + std::to_string(t + 1);
        item->weight = 10;
        item->level = 'M';
        item->origProbability = 4;
        item->oldPerfImpact = 3;
        item->lastUpdate = 2460300;
        item->startDate = 2460310;
        item->begActivityDate = 2460320;
        item->endActivityDate = 2460500;
        item->riskidnum = t + 1;
        item->questionCount = static_cast<uint16_t>(t == 0 ? 2 : 1);
        item->firstQuestion = firstQuestion;
        item->history.count = 1;
        item->history.entries = {{1, 2, 3}};
        item->position = static_cast<uint16_t>(t);
        // A plain back pointer, so the element must stay at this address for as long as its items
        // are used.
        item->owner = &element;
        // Questions go into the group's shared list, not into the template. Appending them
        // template by template keeps each template's questions in one unbroken run, which
        // firstQuestion and questionCount describe.
        for (int32_t q = 0; q < item->questionCount; ++q) {
            auto question = Record<TQuestion>();
            question->futureForm = "Will it work " + std::to_string(q) + "?";
            question->currentForm = "Does it work " + std::to_string(q) + "?";
            question->answer = kAnswerYes;
            question->maxWeight = 10;
            question->compliant = 10;
            // The number is zero-based over the whole group (0, 1, 2), while position is one-based
            // within its template (1, 2, then 1 again).
            question->number = static_cast<uint16_t>(firstQuestion - 1 + q);
            question->position = q + 1;
            question->lastUpdate = 2460301;
            question->admin.text = "check";
            question->admin.read = 1;
            question->status = 7;
            auto action = Action("Test it", 2460600);
            AppendActionItem(question->actions, action);
            AppendQuestion(process, question);
        }
        // Has to come before the move below, which leaves item null.
        firstQuestion += item->questionCount;
        // AppendItem is handed a named pointer to the base type, so the template is converted to
        // TItem first.
        std::unique_ptr<TItem> base = std::move(item);
        AppendItem(process, base);
    }
    // The question pointers are set in a second pass, once the list has its final length, so an
    // append that moves its storage cannot leave them stale. For the second template,
    // firstQuestion 3 becomes offset 2 from the start of the list.
    for (int32_t t = 0; t < 2; ++t) {
        auto* item = AsTemplate(process.items[t].get());
        item->questions = process.questions.Data() + (item->firstQuestion - 1);
    }
    process.questionFilterBits[0][0] = 0x80;
    process.questionFilterBits[2][0] = 0x40;
    process.filterBits[1][0] = 0xC0;

    // Product risks: one category with one risk and two actions.
    TRiskType& risks = element.riskTypes[1];
    risks.kind = 'b';
    AddCategory(risks, "Supply", 1);
    {
        auto risk = Record<TProdRisk>();
        risk->name = "Late parts";
        risk->desc = "Parts may arrive late";
        risk->refFiles = "www.example.com";
        risk->probability = 3;
        risk->origProbability = 4;
        risk->origCostImpact = 2;
        risk->oldCostImpact = 5;
        risk->riskidnum = 1;
        risk->owner = &element;
        auto first = Action("Second source", 2460450);
        auto second = Action("Stock up", 2460460);
        AppendActionItem(risk->actions, first);
        AppendActionItem(risk->actions, second);
        std::unique_ptr<TItem> base = std::move(risk);
        AppendItem(risks, base);
    }

    // Problems: one category with one problem.
    TRiskType& problems = element.riskTypes[2];
    problems.kind = 'c';
    AddCategory(problems, "Field", 1);
    {
        auto problem = Record<TProblem>();
        problem->name = "Cracked housing";
        problem->owner = &element;
        std::unique_ptr<TItem> base = std::move(problem);
        AppendItem(problems, base);
    }

    for (uint32_t i = 0; i < 3; ++i) {
        TTransaction tx;
        tx.Clear();
        tx.sequence = 10 + i;
        tx.command = 'U';
        // On the first fill in a process these ids belong to the two persons and the first
        // milestone, which are created first.
        tx.objectId = 0x30000 + i;
        tx.fieldCode = "NAME";
        tx.userName = "ann";
        tx.newValue.SetString("value " + std::to_string(i));
        element.pending.push_back(tx);
    }
    // The entries were pushed straight into the vector, so the separate count must be set to
    // match; logCount and sourceCount below are kept by hand in the same way.
    element.pendingCount = 3;

    element.secClassInfo.classType = 'O';
    element.secClassInfo.classifiedBy = "Ann";
    element.secClassInfo.sourceCount = 1;
    element.secClassInfo.sources = {{"Source A", "2030"}};
    element.logInfo.resize(2);
    element.logInfo[0].fieldCode = {'N', 'A', 'M', 'E'};
    element.logCount = 2;
    element.propertyBytes = {1, 2, 3};
    element.trailingBytes = {4, 5};
    element.fileName = platform::NativePath("/nowhere/Sample plan.K4e");
    element.tempFileName = platform::NativePath("/nowhere/KORVA_AutoSave_1.KSV4");

    // Comes last so that the index is built when all records are in place and have their ids.
    RebuildObjectRefs(element);
}

// The element lives on the heap, so handing the returned pointer on does not move it and the owner
// pointers set by Fill stay valid.
inline std::unique_ptr<korva::TElement> Make() {
    auto element = std::make_unique<korva::TElement>();
    korva::InitElement(*element);
    Fill(*element);
    return element;
}

} // namespace sample
