/*
 * Builds one TElement in memory, record by record, so that a test can run filters against known
 * data. ElementBuilder keeps the counts, positions and ranges that link categories, items and
 * questions, which is why the order of adding matters. Open then passes the finished element to
 * the global list of open elements, where OpenElement finds it by index. Passed and QuestionPassed
 * read the result bits a filter run left behind. FilterTest resets the shared program state around
 * a test, so its SetUp has to run before an element is opened.
 */
#pragma once
// Small hand-built elements for the filter tests: categories, items, questions, persons and
// actions linked the way the element reader links them, and a clean program state around each
// test (open elements, settings, the fixed "today").
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "filtering/SearchPhrase.h"
#include "model/Element.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"

namespace korva::testing_filters {

// 15 June 2024.
constexpr int32_t kToday = 2460477;

class ElementBuilder {
public:
    ElementBuilder() : element_(std::make_unique<TElement>()) {
        InitElement(*element_);
        element_->name = "Test element";
    }

    TElement& element() { return *element_; }

    // parent is the one-based number of the enclosing category, or -1 at top level. idnum counts
    // siblings under the same parent, so the second top-level category gets 2 while the first one
    // inside it gets 1 again.
    TCategory& AddCategory(int32_t group, const std::string& name, int16_t parent = -1) {
        TRiskType& type = Group(group);
        auto record = std::make_unique<TCategory>();
        record->name = name;
        record->parentIndex = parent;
        record->owner = element_.get();
        int32_t siblings = 0;
        for (int32_t c = 0; c < type.categoryCount; ++c)
            if (type.categories.Get(c)->parentIndex == parent) ++siblings;
        record->idnum = siblings + 1;
        TCategory* placed = AppendCategory(type, record);
        EXPECT_NE(placed, nullptr);
        return *placed;
    }

    // Items of one category must be added one after another.
    template <class T = TItem>
    T& AddItem(int32_t group, int32_t categoryNumber, const std::string& name, char level) {
        TRiskType& type = Group(group);
        std::unique_ptr<TItem> record;
        if (group == 0)
            record = std::make_unique<TTemplate>();
        else if (group == 1)
            record = std::make_unique<TProdRisk>();
        else
            record = std::make_unique<TProblem>();
        TCategory* category = type.categories.Get(categoryNumber - 1);
        EXPECT_NE(category, nullptr);
        record->name = name;
        record->level = level;
        record->owner = element_.get();
        record->catIndex = categoryNumber;
        record->catRef = static_cast<int16_t>(categoryNumber);
        // position is the zero-based place in the group and doubles as the bit number in
        // filterBits, so it is taken before the append.
        record->position = type.itemCount;
        // A category knows its items only as a one-based start and a count. With three items
        // already in the group, the first item here sets firstItem to 4; an item of another
        // category in between would fall into this range.
        if (category->itemCount == 0)
            category->firstItem = static_cast<uint16_t>(type.itemCount + 1);
        record->idnum = category->itemCount + 1;
        ++category->itemCount;
        TItem* placed = AppendItem(type, record);
        EXPECT_NE(placed, nullptr);
        SetBit(type.filterBits[fmExtractScope], placed->position); // in the extract scope
        // The cast gives null if the record made above is no T, so T has to fit the group; AddRisk
        // asks for TProdRisk in group 2 as well, where the record is a TProblem.
        return *dynamic_cast<T*>(placed);
    }

    TTemplate& AddTemplate(int32_t categoryNumber, const std::string& name, char level = 'M') {
        return AddItem<TTemplate>(0, categoryNumber, name, level);
    }
    TProdRisk& AddRisk(int32_t group, int32_t categoryNumber, const std::string& name,
                       char level = 'M') {
        return AddItem<TProdRisk>(group, categoryNumber, name, level);
    }

    // Questions of one template must be added one after another, right after the template.
    TQuestion& AddQuestion(TTemplate& owner, const std::string& text,
                           uint8_t answer = kAnswerUnknown) {
        // number counts through the whole group from 0, position through the template from 1.
        // After three earlier questions a template's first two get numbers 3 and 4, positions 1
        // and 2, and firstQuestion is 4.
        TRiskType& type = Group(0);
        auto record = std::make_unique<TQuestion>();
        record->currentForm = text;
        record->futureForm = text;
        record->answer = answer;
        record->number = static_cast<uint16_t>(type.questionCount);
        if (owner.questionCount == 0) owner.firstQuestion = type.questionCount + 1;
        ++owner.questionCount;
        record->position = owner.questionCount;
        TQuestion* placed = AppendQuestion(type, record);
        EXPECT_NE(placed, nullptr);
        return *placed;
    }

    TPersonnel& AddPerson(const std::string& name) {
        auto record = std::make_unique<TPersonnel>();
        record->name = name;
        TPersonnel* placed = AppendPerson(*element_, record);
        RegisterObject(*element_, *placed, true);
        return *placed;
    }

    static TActionItem& AddAction(TActionItemList& list, const std::string& text, int32_t due,
                                  int32_t completed = 0) {
        auto record = std::make_unique<TActionItem>();
        record->text = text;
        record->dueDate = due;
        record->completed = completed;
        TActionItem* placed = AppendActionItem(list, record);
        // Keeps the earliest due date among the open actions, with 0 for none; a completed action
        // leaves it alone.
        if (!completed && (list.nextDueDate == 0 || due < list.nextDueDate)) list.nextDueDate = due;
        return *placed;
    }

    // Hands the element to the list of open elements; returns its index.
    int32_t Open() {
        TElement* opened = AppendOpenElement(element_);
        EXPECT_NE(opened, nullptr);
        return gElementCount - 1;
    }

    TRiskType& Group(int32_t group) { return element_->riskTypes[static_cast<size_t>(group)]; }

private:
    std::unique_ptr<TElement> element_;
};

inline bool Passed(const TElement& element, int32_t group, const TItem& item,
                   FilterMode mode = fmPrimary) {
    return TestBit(element.riskTypes[static_cast<size_t>(group)].filterBits[mode], item.position);
}

inline bool QuestionPassed(const TElement& element, const TQuestion& question,
                           FilterMode mode = fmPrimary) {
    // Tests number, not position, because position restarts at 1 in the next template.
    return TestBit(element.riskTypes[0].questionFilterBits[mode], question.number);
}

inline TElement& OpenElement(int32_t index) {
    return *gElements[static_cast<size_t>(index)];
}

// A filter as the dialog gives it after Reset.
inline TFilter ResetFilter() {
    TFilter filter;
    SetResetFilterValues(filter);
    return filter;
}

// Clean program state for every filter test, with "today" fixed.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        gTestMode = false;
    }

    static void Reset() {
        ResetModelState();
        ResetSettingsToDefaults();
        ResetFilteringState();
        ResetItemCaptionState();
        sequentialProcessIds = false;
        sequentialRiskIds = false;
        // Set after the resets, so that these values hold whatever the resets write.
        gTestMode = true;
        gVirtualDate = kToday;
    }
};

} // namespace korva::testing_filters
