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
#include <string>
#include <thread>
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

// The records' texts lie in the file's body or in heap strings of their own, so that the
// sanitizers check them and a copy of a text outlives the arena freely. The vectors a record
// owns (status history, kept bytes, action list, category children) lie in the arena too, and
// travel with a record moved out of its element.
TEST_F(RecordArenaTest, VectorsRecordsOwnLieInTheArenaAndTravelWithTheirRecord) {
    // A text too long to sit inside the string itself.
    auto source = makeFixtureElement(demoElementShape());
    ASSERT_GE(source->riskTypes[0].questionCount, 1);
    source->riskTypes[0].questions[0]->futureForm = "Is the test plan agreed with every supplier?";
    std::string image;
    ASSERT_EQ(encodeElementFile(*source, image).result, 0);
    auto element = std::make_unique<TElement>();
    ASSERT_EQ(readElementImage(*element, image).result, 0);
    TQuestion* question = element->riskTypes[0].questions[0].get();
    EXPECT_TRUE(record_storage::inArena(question));
    EXPECT_FALSE(record_storage::inArena(question->futureForm.data()));

    // A product risk with a history, kept bytes and actions, and a category with children.
    TRiskType& group = element->riskTypes[1];
    int32_t slot = -1;
    for (int32_t i = 0; i < group.itemCount && slot < 0; ++i) {
        const TProdRisk* risk = asProdRisk(group.items.Get(i));
        if (risk && !risk->history.entries.empty() && !risk->bytes.empty() &&
            risk->actions.items.size() >= 2)
            slot = i;
    }
    ASSERT_GE(slot, 0);
    const TCategory* parent = nullptr;
    for (int32_t c = 0; c < group.categoryCount && !parent; ++c)
        if (!group.categories[c]->children.empty()) parent = group.categories[c].get();
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(record_storage::inArena(parent->children.data()));
    const TProdRisk& risk = *asProdRisk(group.items[slot].get());
    EXPECT_TRUE(record_storage::inArena(risk.history.entries.data()));
    EXPECT_TRUE(record_storage::inArena(risk.bytes.data()));
    EXPECT_TRUE(record_storage::inArena(risk.actions.items.data()));
    // Read at their exact sizes: no growth left slack behind.
    EXPECT_EQ(risk.actions.items.capacity(), risk.actions.items.size());
    EXPECT_EQ(risk.history.entries.capacity(), risk.history.entries.size());
    EXPECT_EQ(parent->children.capacity(), parent->children.size());
    const TProdRisk& written = *asProdRisk(source->riskTypes[1].items[slot].get());
    EXPECT_EQ(risk.bytes, Abyte(written.bytes.begin(), written.bytes.end()));

    // The record outlives its element with everything it owns.
    std::unique_ptr<TItem> kept = std::move(group.items[slot]);
    std::string taken = std::move(question->futureForm);
    element.reset();
    EXPECT_GT(Held(), 0u);
    const TProdRisk& moved = *asProdRisk(kept.get());
    ASSERT_EQ(moved.history.entries.size(), written.history.entries.size());
    for (size_t k = 0; k < written.history.entries.size(); ++k) {
        EXPECT_EQ(moved.history.entries[k].date, written.history.entries[k].date);
        EXPECT_EQ(moved.history.entries[k].state, written.history.entries[k].state);
    }
    EXPECT_EQ(moved.bytes, written.bytes);
    ASSERT_EQ(moved.actions.items.size(), written.actions.items.size());
    for (size_t k = 0; k < written.actions.items.size(); ++k) {
        EXPECT_EQ(moved.actions.items[k]->text, written.actions.items[k]->text);
        EXPECT_EQ(moved.actions.items[k]->bytes, written.actions.items[k]->bytes);
    }
    kept.reset();
    EXPECT_EQ(Held(), 0u);
    EXPECT_EQ(taken, "Is the test plan agreed with every supplier?");
}

// The blocks records own come from chunks of their own: records allocated between them still
// lie one slot after another, for the walks over them.
TEST_F(RecordArenaTest, BlocksRecordsOwnLieApartFromTheRecords) {
    std::vector<std::unique_ptr<TActionItem>> actions;
    {
        RecordArenaScope scope;
        for (int k = 0; k < 8; ++k) {
            auto action = std::make_unique<TActionItem>();
            action->bytes.assign(24, static_cast<uint8_t>(k));
            actions.push_back(std::move(action));
        }
    }
    const uintptr_t slot = (sizeof(TActionItem) + 15) / 16 * 16;
    for (size_t k = 1; k < actions.size(); ++k) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(actions[k].get()),
                  reinterpret_cast<uintptr_t>(actions[k - 1].get()) + slot)
            << "action " << k;
        EXPECT_TRUE(record_storage::inArena(actions[k]->bytes.data()));
    }
    // A block larger than a slot is a heap block, given back the same way.
    {
        RecordArenaScope scope;
        actions[0]->bytes.assign(5000, 1);
    }
    EXPECT_FALSE(record_storage::inArena(actions[0]->bytes.data()));
    actions.clear();
    EXPECT_EQ(Held(), 0u);
}

// Edits after the read grow a record's vectors on the heap, and the element writes them back
// byte for byte with the rest it kept.
TEST_F(RecordArenaTest, EditedHistoriesAndKeptBytesAreWrittenBack) {
    auto element = std::make_unique<TElement>();
    ASSERT_EQ(readElementImage(*element, Image()).result, 0);
    TQuestion& question = *element->riskTypes[0].questions[0];
    question.history.entries.push_back({0x1234, 0x0102, 7});
    question.history.count = static_cast<int16_t>(question.history.entries.size());
    question.bytes.insert(question.bytes.end(), {0xAB, 0xCD});
    EXPECT_FALSE(record_storage::inArena(question.history.entries.data()));
    EXPECT_FALSE(record_storage::inArena(question.bytes.data()));
    const HistoryEntries history = question.history.entries;
    const RecordBytes bytes = question.bytes;
    std::string image;
    ASSERT_EQ(encodeElementFile(*element, image).result, 0);
    element.reset();

    auto again = std::make_unique<TElement>();
    ASSERT_EQ(readElementImage(*again, image).result, 0);
    const TQuestion& read = *again->riskTypes[0].questions[0];
    ASSERT_EQ(read.history.entries.size(), history.size());
    EXPECT_EQ(read.history.entries.back().date, 0x1234);
    EXPECT_EQ(read.history.entries.back().state, 0x0102);
    EXPECT_EQ(read.history.entries.back().value, 7);
    EXPECT_EQ(read.bytes, bytes);
    std::string rewritten;
    ASSERT_EQ(encodeElementFile(*again, rewritten).result, 0);
    EXPECT_EQ(rewritten, image);
}

// Blocks given back under a release batch are settled with their arena when the batch ends; a
// block of the same arena given back meanwhile on another thread does not end the arena early.
TEST_F(RecordArenaTest, ABatchSettlesItsReleasesWhenItEnds) {
    auto first = std::make_unique<TElement>();
    auto second = std::make_unique<TElement>();
    ASSERT_EQ(readElementImage(*first, Image()).result, 0);
    ASSERT_EQ(readElementImage(*second, Image()).result, 0);
    std::vector<std::unique_ptr<TQuestion>> questions;
    for (int32_t q = 0; q < 2; ++q) {
        questions.push_back(std::move(first->riskTypes[0].questions[q]));
        questions.push_back(std::move(second->riskTypes[0].questions[q]));
    }
    first.reset();
    second.reset();
    EXPECT_GT(Held(), 0u);
    // questions[0] and [2] lie in the first arena, [1] and [3] in the second.
    {
        RecordReleaseBatch batch;
        questions[1].reset();
        questions[0].reset(); // the second arena settled, the first pending
        std::thread([&] {
            questions[2].reset();
            questions[3].reset(); // the last of the second arena
        }).join();
        EXPECT_GT(Held(), 0u);
        { RecordReleaseBatch inner; }
        EXPECT_GT(Held(), 0u); // an inner batch leaves the settling to the outer one
    }
    EXPECT_EQ(Held(), 0u);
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
