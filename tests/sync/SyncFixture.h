/*
 * Builds a complete element in memory and sets the global state that the tests run under.
 * makeSample creates the records through the small add helpers, which fill in a record, hand it to
 * the model's append function and return a pointer to the placed record. Categories, items and
 * questions refer to each other by numbers counted from 1, so the order of the calls matters.
 * Object ids come from one running counter and therefore depend on that order too. SyncTest fixes
 * the date and swaps in a scripted user interface for the length of a test.
 */
#pragma once
// A small element for the change-tracking tests, every record registered in the object index:
//   process risks: category 1 (top level) with child category 2 holding templates T1 (questions
//     Q1 with action QA1, and Q2) and T2 (question Q3);
//   product risks: category 1 with R1 (actions RA1, RA2) and R2;
//   problems: category 1 with P1;
//   three persons.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/DueDates.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"

namespace syncfix {

using namespace korva;

inline constexpr int32_t kToday = 2460500; // a fixed virtual date

// The raw pointers refer to records inside element and are good only while it lives. Moving a
// Sample keeps them valid, since the element itself stays where it is.
struct Sample {
    std::unique_ptr<TElement> element = std::make_unique<TElement>();
    TCategory* processTop = nullptr;
    TCategory* processChild = nullptr;
    TTemplate* t1 = nullptr;
    TTemplate* t2 = nullptr;
    TQuestion* q1 = nullptr;
    TQuestion* q2 = nullptr;
    TQuestion* q3 = nullptr;
    TActionItem* qa1 = nullptr;
    TCategory* riskCategory = nullptr;
    TProdRisk* r1 = nullptr;
    TProdRisk* r2 = nullptr;
    TActionItem* ra1 = nullptr;
    TActionItem* ra2 = nullptr;
    TCategory* problemCategory = nullptr;
    TProblem* p1 = nullptr;
    TPersonnel* persons[3] = {};

    TElement& el() { return *element; }
};

// Returns the value before the increment, so the first record gets the starting id itself.
inline uint32_t NextId(uint32_t& counter) {
    return counter++;
}

// parent is the number of the parent category counted from 1, or -1 at the top level. AddItem does
// not update firstItem and itemCount, so the caller must pass the values that will hold once the
// items are in.
inline TCategory* addCategory(TRiskType& group, uint32_t id, const std::string& name,
                              int16_t parent, int32_t idnum, uint16_t firstItem,
                              uint16_t itemCount) {
    auto category = std::make_unique<TCategory>();
    InitCategory(*category);
    category->objectId = id;
    category->name = name;
    category->parentIndex = parent;
    category->idnum = idnum;
    category->firstItem = firstItem;
    category->itemCount = itemCount;
    return appendCategory(group, category);
}

// T must derive from TItem, as the item is handed over through a base pointer. The cast back is
// valid because the object was created as a T. catIndex counts from 1 within the group.
template <class T>
T* AddItem(TRiskType& group, uint32_t id, const std::string& name, int32_t catIndex,
           int32_t idnum) {
    auto item = std::make_unique<T>();
    item->objectId = id;
    item->name = name;
    item->catIndex = catIndex;
    item->idnum = idnum;
    item->weight = 10;
    std::unique_ptr<TItem> base = std::move(item);
    return static_cast<T*>(appendItem(group, base));
}

inline TQuestion* addQuestion(TRiskType& group, TTemplate& item, uint32_t id, int32_t position) {
    auto question = std::make_unique<TQuestion>();
    InitQuestion(*question);
    question->objectId = id;
    question->position = position;
    question->maxWeight = 10;
    question->currentForm = "Is it done?";
    TQuestion* placed = appendQuestion(group, question);
    // Zero means that the item has no question yet. This relies on appendQuestion having raised
    // questionCount, which is then the new question's number: T1 starts at 1 and T2 at 3. An item
    // stores only a start and a count, so its questions must be added one after another.
    if (item.firstQuestion == 0) item.firstQuestion = group.questionCount;
    ++item.questionCount;
    return placed;
}

inline TActionItem* AddAction(TActionItemList& list, uint32_t id, const std::string& text,
                              int32_t due) {
    auto action = std::make_unique<TActionItem>();
    InitActionItem(*action);
    action->objectId = id;
    action->text = text;
    action->dueDate = due;
    return appendActionItem(list, action);
}

inline Sample makeSample() {
    Sample s;
    TElement& e = s.el();
    InitElement(e);
    e.name = "Sample";
    e.fileType = kFileTypeElement;
    e.openMode = kOpenModeWritable;
    // Adding a record in the middle shifts the ids of all records created after it.
    uint32_t id = 0x70000;

    TRiskType& process = e.riskTypes[0];
    s.processTop = addCategory(process, NextId(id), "Top", -1, 1, 1, 0);
    // This is category 2 with parent 1. Both templates carry catIndex 2, which matches the item
    // range of 1 and 2 given here; the top category holds no items of its own.
    s.processChild = addCategory(process, NextId(id), "Child", 1, 1, 1, 2);
    s.t1 = AddItem<TTemplate>(process, NextId(id), "Template one", 2, 1);
    s.t2 = AddItem<TTemplate>(process, NextId(id), "Template two", 2, 2);
    s.q1 = addQuestion(process, *s.t1, NextId(id), 1);
    s.q2 = addQuestion(process, *s.t1, NextId(id), 2);
    s.q3 = addQuestion(process, *s.t2, NextId(id), 1);
    s.qa1 = AddAction(s.q1->actions, NextId(id), "Question action", kToday + 10);

    TRiskType& risks = e.riskTypes[1];
    s.riskCategory = addCategory(risks, NextId(id), "Risks", -1, 1, 1, 2);
    s.r1 = AddItem<TProdRisk>(risks, NextId(id), "Risk one", 1, 1);
    s.r2 = AddItem<TProdRisk>(risks, NextId(id), "Risk two", 1, 2);
    s.ra1 = AddAction(s.r1->actions, NextId(id), "First step", kToday + 5);
    s.ra2 = AddAction(s.r1->actions, NextId(id), "Second step", kToday + 20);

    TRiskType& problems = e.riskTypes[2];
    s.problemCategory = addCategory(problems, NextId(id), "Problems", -1, 1, 1, 1);
    s.p1 = AddItem<TProblem>(problems, NextId(id), "Problem one", 1, 1);

    for (int32_t p = 0; p < 3; ++p) {
        auto person = std::make_unique<TPersonnel>();
        InitPersonnel(*person);
        person->objectId = NextId(id);
        person->name = "Person " + std::to_string(p + 1);
        s.persons[p] = appendPerson(e, person);
    }
    // Comes after the action lists are filled, since AddAction only appends.
    FindNextDueAction(s.q1->actions);
    FindNextDueAction(s.r1->actions);
    // Runs last so that the object index covers every record, the persons included.
    RebuildObjectRefs(e);
    return s;
}

// Common state of the change-tracking tests: a fixed today, no classification processing,
// scripted message boxes.
class SyncTest : public ::testing::Test {
protected:
    // A derived fixture with its own SetUp or TearDown must call these, or the date and the
    // scripted interface are not in place.
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = kToday;
        classifiedProcessing = false;
        previousUi_ = platform::setUi(&ui_);
    }
    void TearDown() override {
        platform::setUi(previousUi_);
        classifiedProcessing = false;
        gTestMode = false;
    }

    platform::ScriptedUi ui_;

private:
    // Put back by TearDown, because ui_ is destroyed with the fixture and must not stay installed.
    platform::UiServices* previousUi_ = nullptr;
};

} // namespace syncfix
