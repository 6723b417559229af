// Where records live: the arena of the element they were read with, held until the last of its
// records is gone, or a heap block of their own.
#include "model/RecordArena.h"
#include "fixtures/ElementFixtures.h"
#include "model/DeepCopy.h"
#include "model/Element.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"

#include <gtest/gtest.h>

#include "support/TestEnv.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KORVA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_TEST_ASAN 1
#endif
#endif
#if defined(KORVA_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

using namespace korva;

namespace {

class RecordArenaTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 1);
        held_ = record_storage::arenaChunksHeld();
    }
    void TearDown() override {
        gTestMode = false;
        // Every arena a test made is gone with its records.
        EXPECT_EQ(record_storage::arenaChunksHeld(), held_);
    }

    size_t Held() const { return record_storage::arenaChunksHeld() - held_; }

    static std::string Image() {
        auto element = makeFixtureElement(demoElementShape());
        std::string image;
        EXPECT_EQ(encodeElementFile(*element, image).result, 0);
        return image;
    }

private:
    size_t held_ = 0;
};

bool Aligned(const void* record) {
    return reinterpret_cast<uintptr_t>(record) % 16 == 0;
}

TEST_F(RecordArenaTest, ElementReadHoldsItsRecordsUntilTheLastIsGone) {
    auto element = std::make_unique<TElement>();
    ASSERT_EQ(readElementImage(*element, Image()).result, 0);
    EXPECT_GT(Held(), 0u);
    EXPECT_TRUE(Aligned(element->riskTypes[0].questions[0].get()));

    // A record taken out of the element outlives it, readable and then deletable alone.
    TRiskType& group = element->riskTypes[1];
    std::unique_ptr<TItem> kept = std::move(group.items[0]);
    std::unique_ptr<TActionItem> action;
    for (int32_t k = 1; k < group.itemCount && !action; ++k) {
        TProdRisk* risk = asProdRisk(group.items[k].get());
        if (risk && !risk->actions.items.empty()) action = std::move(risk->actions.items[0]);
    }
    ASSERT_NE(action, nullptr);
    const std::string name = kept->name;
    const std::string text = action->text;
    element.reset();
    EXPECT_GT(Held(), 0u);
    EXPECT_EQ(kept->name, name);
    EXPECT_EQ(action->kind, kKindAction);
    EXPECT_EQ(action->text, text);
    kept.reset();
    EXPECT_GT(Held(), 0u);
    action.reset();
    EXPECT_EQ(Held(), 0u);
}

TEST_F(RecordArenaTest, ACopyHoldsAnArenaOfItsOwn) {
    auto element = std::make_unique<TElement>();
    ASSERT_EQ(readElementImage(*element, Image()).result, 0);
    const size_t read = Held();
    std::unique_ptr<TElement> copy;
    ASSERT_TRUE(DeepCopyElement(true, *element, copy));
    EXPECT_GT(Held(), read);
    element.reset();
    EXPECT_GT(Held(), 0u);
    EXPECT_EQ(copy->riskTypes[0].questions[0]->kind, kKindQuestion);
    copy.reset();
    EXPECT_EQ(Held(), 0u);
}

TEST_F(RecordArenaTest, AFailedReadGivesItsRecordsBack) {
    std::string image = Image();
    image.resize(image.size() - image.size() / 3);
    TElement element;
    EXPECT_NE(readElementImage(element, image).result, 0);
    EXPECT_EQ(Held(), 0u);
}

TEST_F(RecordArenaTest, ScopesNestAndRecordsOutsideThemTakeHeapBlocks) {
    auto before = std::make_unique<TQuestion>();
    EXPECT_FALSE(record_storage::inArena(before.get()));
    EXPECT_EQ(Held(), 0u);
    std::unique_ptr<TQuestion> outer;
    std::unique_ptr<TCategory> inner;
    {
        RecordArenaScope outerScope;
        outer = std::make_unique<TQuestion>();
        EXPECT_TRUE(record_storage::inArena(outer.get()));
        const size_t one = Held();
        EXPECT_EQ(one, 1u);
        {
            RecordArenaScope innerScope;
            inner = std::make_unique<TCategory>();
            EXPECT_EQ(Held(), one + 1);
            // A record deleted while its scope is open does not end the arena early.
            std::make_unique<TActionItem>().reset();
            EXPECT_EQ(Held(), one + 1);
        }
        auto second = std::make_unique<TQuestion>(); // the outer scope's arena again
        EXPECT_EQ(Held(), one + 1);
        EXPECT_TRUE(Aligned(second.get()));
    }
    EXPECT_EQ(Held(), 2u);
    inner.reset();
    EXPECT_EQ(Held(), 1u);
    outer.reset();
    EXPECT_EQ(Held(), 0u);
    auto after = std::make_unique<TActionItem>();
    EXPECT_FALSE(record_storage::inArena(after.get()));
    EXPECT_EQ(Held(), 0u);
    EXPECT_TRUE(Aligned(after.get()) && Aligned(before.get()));

    // A record too large for a slot is a heap block even inside a scope.
    std::unique_ptr<TElement> large;
    {
        RecordArenaScope scope;
        large = std::make_unique<TElement>();
        EXPECT_FALSE(record_storage::inArena(large.get()));
    }
    large.reset();
    EXPECT_EQ(Held(), 0u);

#if defined(KORVA_TEST_ASAN)
    // A slot given back stays poisoned, so that a use after delete is still reported.
    {
        RecordArenaScope scope;
        auto kept = std::make_unique<TQuestion>();
        auto* gone = new TQuestion();
        delete gone;
        EXPECT_TRUE(__asan_address_is_poisoned(&gone->objectId));
        EXPECT_FALSE(__asan_address_is_poisoned(&kept->objectId));
    }
#endif

    // An empty scope leaves nothing behind.
    { RecordArenaScope unused; }
    EXPECT_EQ(Held(), 0u);
}

// Only the records come from the arena: their texts lie in the file's body and their vectors in
// blocks of their own, all ordinary heap blocks, so that the sanitizers check them; a copy of a
// record's text outlives the arena freely.
TEST_F(RecordArenaTest, TextsAndVectorsOfAReadElementAreHeapBlocks) {
    // A text too long to sit inside the string itself.
    auto source = makeFixtureElement(demoElementShape());
    ASSERT_GE(source->riskTypes[0].questionCount, 1);
    source->riskTypes[0].questions[0]->futureForm = "Is the test plan agreed with every supplier?";
    std::string image;
    ASSERT_EQ(encodeElementFile(*source, image).result, 0);
    auto element = std::make_unique<TElement>();
    ASSERT_EQ(readElementImage(*element, image).result, 0);
    const TRiskType& group = element->riskTypes[0];
    TQuestion* question = group.questions[0].get();
    EXPECT_TRUE(record_storage::inArena(question));
    EXPECT_FALSE(record_storage::inArena(question->futureForm.data()));
    const TItem* withHistory = nullptr;
    for (int32_t i = 0; i < group.itemCount && !withHistory; ++i) {
        if (group.items[i] && !group.items[i]->history.entries.empty())
            withHistory = group.items[i].get();
    }
    ASSERT_NE(withHistory, nullptr);
    EXPECT_FALSE(record_storage::inArena(withHistory->history.entries.data()));

    // A text taken out of the element holds no chunk once the element is gone.
    std::string taken = std::move(question->futureForm);
    element.reset();
    EXPECT_EQ(Held(), 0u);
    EXPECT_EQ(taken, "Is the test plan agreed with every supplier?");
}

// Opening an element file and closing it again leaves no chunk held: nothing made while the
// file is read outlives the element.
TEST_F(RecordArenaTest, OpeningAndClosingAFileGivesEveryChunkBack) {
    const std::string path = testenv::makeScratchFolder() + "/held.K4e";
    std::ofstream(path, std::ios::binary) << Image();
    const bool classified = classifiedProcessing;
    classifiedProcessing = true; // the fixture element carries classification
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(OpenElementFile(platform::NativePath(path)), kLoadOk);
        EXPECT_GT(Held(), 0u);
        std::unique_ptr<TElement> element = removeOpenElement(gElementCount - 1);
        CloseElement(element);
        EXPECT_EQ(Held(), 0u) << "round " << round;
    }
    classifiedProcessing = classified;
}

} // namespace
