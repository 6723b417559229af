// Where records live: the arena of the element they were read with, held until the last of its
// records is gone, or a heap block of their own.
#include "model/RecordArena.h"
#include "fixtures/ElementFixtures.h"
#include "model/DeepCopy.h"
#include "model/Element.h"
#include "model/ElementFile.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace korva;

namespace {

class RecordArenaTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 1);
        held_ = record_storage::ArenaChunksHeld();
    }
    void TearDown() override {
        gTestMode = false;
        // Every arena a test made is gone with its records.
        EXPECT_EQ(record_storage::ArenaChunksHeld(), held_);
    }

    size_t Held() const { return record_storage::ArenaChunksHeld() - held_; }

    static std::string Image() {
        auto element = MakeFixtureElement(DemoElementShape());
        std::string image;
        EXPECT_EQ(EncodeElementFile(*element, image).result, 0);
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
    ASSERT_EQ(ReadElementImage(*element, Image()).result, 0);
    EXPECT_GT(Held(), 0u);
    EXPECT_TRUE(Aligned(element->riskTypes[0].questions[0].get()));

    // A record taken out of the element outlives it, readable and then deletable alone.
    TRiskType& group = element->riskTypes[1];
    std::unique_ptr<TItem> kept = std::move(group.items[0]);
    std::unique_ptr<TActionItem> action;
    for (int32_t k = 1; k < group.itemCount && !action; ++k) {
        TProdRisk* risk = AsProdRisk(group.items[k].get());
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
    ASSERT_EQ(ReadElementImage(*element, Image()).result, 0);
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
    EXPECT_NE(ReadElementImage(element, image).result, 0);
    EXPECT_EQ(Held(), 0u);
}

TEST_F(RecordArenaTest, ScopesNestAndRecordsOutsideThemTakeHeapBlocks) {
    auto before = std::make_unique<TQuestion>();
    EXPECT_EQ(Held(), 0u);
    std::unique_ptr<TQuestion> outer;
    std::unique_ptr<TCategory> inner;
    std::unique_ptr<TElement> large;
    {
        RecordArenaScope outerScope(100);
        outer = std::make_unique<TQuestion>();
        const size_t one = Held();
        EXPECT_EQ(one, 1u);
        {
            RecordArenaScope innerScope(100);
            inner = std::make_unique<TCategory>();
            EXPECT_EQ(Held(), one + 1);
            // A record deleted while its scope is open does not end the arena early.
            std::make_unique<TActionItem>().reset();
            large = std::make_unique<TElement>(); // too large for a slot: a heap block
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
    EXPECT_EQ(Held(), 0u);
    EXPECT_TRUE(Aligned(after.get()) && Aligned(before.get()) && Aligned(large.get()));

#if defined(__SANITIZE_ADDRESS__)
    // A slot given back stays poisoned, so that a use after delete is still reported.
    {
        RecordArenaScope scope(100);
        auto kept = std::make_unique<TQuestion>();
        auto* gone = new TQuestion();
        delete gone;
        EXPECT_TRUE(__asan_address_is_poisoned(&gone->objectId));
        EXPECT_FALSE(__asan_address_is_poisoned(&kept->objectId));
    }
#endif

    // An empty scope leaves nothing behind.
    { RecordArenaScope unused(1 << 20); }
    EXPECT_EQ(Held(), 0u);
}

} // namespace
