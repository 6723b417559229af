// Texts of records read from an element file point into the block the reader kept them in until
// they are changed; the block lives as long as the last record read with it, and every copy of a
// text is its own.
// Under the address sanitizer a text read after its body was given back is reported, so these
// tests also check lifetimes.
#include "model/KeptText.h"
#include "fixtures/ElementFixtures.h"
#include "model/DeepCopy.h"
#include "model/Element.h"
#include "model/ElementFile.h"
#include "model/ModelState.h"
#include "model/RecordArena.h"
#include "model/Settings.h"
#include "model/UteqDates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace korva;

namespace {

class KeptTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 1);
    }
    void TearDown() override { gTestMode = false; }

    // The demo element with long texts on its first product risk and question, written out.
    static std::string Image() {
        auto element = makeFixtureElement(demoElementShape());
        TProdRisk* risk = asProdRisk(element->riskTypes[1].items[0].get());
        EXPECT_NE(risk, nullptr);
        if (risk) {
            risk->desc = kDescription;
            risk->notes = kNotes;
        }
        element->riskTypes[0].questions[0]->notes = kNotes;
        std::string image;
        EXPECT_EQ(encodeElementFile(*element, image).result, 0);
        return image;
    }

    static std::unique_ptr<TElement> Read(const std::string& image) {
        auto element = std::make_unique<TElement>();
        EXPECT_EQ(readElementImage(*element, image).result, 0);
        return element;
    }

    static TProdRisk& FirstRisk(TElement& element) {
        return *asProdRisk(element.riskTypes[1].items[0].get());
    }

    static constexpr const char* kDescription =
        "The supplier's test rig is shared with two other programmes this quarter.";
    static constexpr const char* kNotes = "Agreed at the design review; see the minutes\r\n"
                                          "of 12 March for the fallback plan.";
};

TEST_F(KeptTextTest, ReadTextsAreKeptAndCopiesOwnTheirText) {
    auto element = Read(Image());
    TProdRisk& risk = FirstRisk(*element);
    EXPECT_TRUE(risk.desc.kept());
    EXPECT_TRUE(risk.notes.kept());
    EXPECT_TRUE(element->riskTypes[0].questions[0]->notes.kept());
    EXPECT_EQ(risk.desc, kDescription);

    // A copy, a moved text and an edited text are strings of their own.
    TText copy = risk.desc;
    EXPECT_FALSE(copy.kept());
    TText moved = std::move(element->riskTypes[0].questions[0]->notes);
    EXPECT_FALSE(moved.kept());
    TProdRisk recordCopy;
    recordCopy.desc = risk.desc;
    EXPECT_FALSE(recordCopy.desc.kept());
    risk.notes.edit() += " Closed.";
    EXPECT_FALSE(risk.notes.kept());
    EXPECT_EQ(risk.notes, std::string(kNotes) + " Closed.");
    // Swapping texts of two records leaves neither pointing into the body from elsewhere.
    TText other = "x";
    swap(other, risk.desc);
    EXPECT_FALSE(other.kept());
    EXPECT_EQ(other, kDescription);
    EXPECT_EQ(risk.desc, "x");

    element.reset();
    EXPECT_EQ(copy, kDescription);
    EXPECT_EQ(moved, kNotes);
    EXPECT_EQ(recordCopy.desc, kDescription);
    EXPECT_EQ(other, kDescription);
}

// A record kept after its element is released still reads its texts from the block its arena
// keeps; the block goes when the last such record does.
TEST_F(KeptTextTest, ARecordOutlivingItsElementKeepsItsTexts) {
    const size_t held = record_storage::arenaChunksHeld();
    auto element = Read(Image());
    std::unique_ptr<TItem> item = std::move(element->riskTypes[1].items[0]);
    std::unique_ptr<TQuestion> question = std::move(element->riskTypes[0].questions[0]);
    element.reset();
    const TProdRisk* risk = asProdRisk(item.get());
    ASSERT_NE(risk, nullptr);
    EXPECT_TRUE(risk->desc.kept());
    EXPECT_EQ(risk->desc, kDescription);
    EXPECT_EQ(risk->notes, kNotes);
    EXPECT_EQ(question->notes, kNotes);
    item.reset();
    EXPECT_EQ(question->notes, kNotes);
    question.reset();
    EXPECT_EQ(record_storage::arenaChunksHeld(), held);
}

TEST_F(KeptTextTest, AnEditedTextOfAReadRecordIsWrittenWithTheRestKept) {
    auto element = Read(Image());
    TProdRisk& risk = FirstRisk(*element);
    risk.desc = "Rig booked for May.";
    risk.notes.edit().append(" Fallback agreed.");
    element->riskTypes[0].questions[0]->notes.clear();
    std::string image;
    ASSERT_EQ(encodeElementFile(*element, image).result, 0);
    element.reset();

    auto again = Read(image);
    EXPECT_EQ(FirstRisk(*again).desc, "Rig booked for May.");
    EXPECT_EQ(FirstRisk(*again).notes, std::string(kNotes) + " Fallback agreed.");
    EXPECT_TRUE(again->riskTypes[0].questions[0]->notes.empty());
    // Everything else reads as it was written.
    std::string rewritten;
    ASSERT_EQ(encodeElementFile(*again, rewritten).result, 0);
    EXPECT_EQ(rewritten, image);
}

// Every text of the records of an element, in record order.
std::vector<std::string> recordTexts(const TElement& element) {
    std::vector<std::string> texts;
    for (const TRiskType& group : element.riskTypes) {
        for (int32_t i = 0; i < group.itemCount; ++i) {
            const TItem* item = group.items.Get(i);
            if (!item) continue;
            texts.insert(texts.end(), {item->name.str(), item->notes.str(), item->admin.text});
            if (const TProdRisk* risk = asProdRisk(item)) {
                texts.insert(texts.end(), {risk->desc.str(), risk->refFiles.str()});
                for (const auto& action : risk->actions.items)
                    if (action) texts.insert(texts.end(), {action->text, action->description});
            }
        }
        for (int32_t q = 0; q < group.questionCount; ++q) {
            if (const TQuestion* question = group.questions.Get(q))
                texts.insert(texts.end(), {question->futureForm.str(), question->currentForm,
                                           question->notes, question->keywords});
        }
    }
    return texts;
}

TEST_F(KeptTextTest, ADeepCopySurvivesItsSourceBeingReleased) {
    auto source = Read(Image());
    const std::vector<std::string> texts = recordTexts(*source);
    std::unique_ptr<TElement> copy;
    ASSERT_TRUE(DeepCopyElement(true, *source, copy));
    source.reset();
    EXPECT_FALSE(FirstRisk(*copy).desc.kept());
    EXPECT_EQ(FirstRisk(*copy).desc, kDescription);
    EXPECT_EQ(recordTexts(*copy), texts);
}

// Texts are only read by const members: many threads may read the same kept texts at once (the
// filter scan does); the thread sanitizer or the address sanitizer would report a write.
TEST_F(KeptTextTest, ThreadsReadKeptTextsTogether) {
    auto element = Read(Image());
    const TProdRisk& risk = FirstRisk(*element);
    std::vector<std::thread> threads;
    std::vector<size_t> found(4, 0);
    for (size_t t = 0; t < found.size(); ++t) {
        threads.emplace_back([&risk, &found, t] {
            for (int k = 0; k < 1000; ++k) {
                found[t] += risk.desc.find("rig") != TText::npos ? 1 : 0;
                found[t] += risk.notes.view().size() > 0 ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t count : found) EXPECT_EQ(count, 2000u);
    EXPECT_TRUE(risk.desc.kept());
}

// The operations callers use behave as std::string's do.
TEST(KeptText, BehavesAsAStringForItsCallers) {
    const std::string body = "alpha beta  ";
    TText kept;
    kept.keep(body.data(), 10);
    TText owned = "alpha beta";
    for (const TText* text : {&kept, &owned}) {
        EXPECT_EQ(*text, "alpha beta");
        EXPECT_EQ(*text, std::string("alpha beta"));
        EXPECT_TRUE(std::string("alpha beta") == *text);
        EXPECT_EQ(text->size(), 10u);
        EXPECT_EQ(text->find("beta"), 6u);
        EXPECT_EQ(text->find('z'), TText::npos);
        EXPECT_EQ(text->substr(6), "beta");
        EXPECT_TRUE(*text < TText("b"));
        EXPECT_EQ("<" + *text + ">", "<alpha beta>");
        std::string converted = *text;
        EXPECT_EQ(converted, "alpha beta");
        EXPECT_EQ(std::string(text->begin(), text->end()), "alpha beta");
    }
    EXPECT_TRUE(kept.kept());
    EXPECT_FALSE(owned.kept());
    TText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, "");
    EXPECT_NE(empty.data(), nullptr);
    kept.clear();
    EXPECT_TRUE(kept.empty());
    EXPECT_FALSE(kept.kept());
    kept += "x";
    kept += 'y';
    EXPECT_EQ(kept, "xy");
    kept = kept.view().substr(1); // assignment from its own bytes
    EXPECT_EQ(kept, "y");
    kept = static_cast<const char*>(nullptr);
    EXPECT_TRUE(kept.empty());
}

// A text's handle is one word: a text too long for it is copied, and reads the same either way;
// moving either kind hands over or copies as for any text.
TEST(KeptText, TextsBeyondTheHandlesLengthAreCopiesThatReadTheSame) {
    static_assert(sizeof(TText) == sizeof(void*));
    std::string body(70000, 'k');
    body[0] = 'a';
    body[65535] = 'z'; // the last byte a handle holds
    body.back() = 'e';
    for (const size_t length : {size_t{1}, size_t{65535}, size_t{65536}, body.size()}) {
        for (const size_t offset : {size_t{0}, size_t{1}}) { // odd addresses too
            if (offset + length > body.size()) continue;
            SCOPED_TRACE(testing::Message() << length << " bytes at " << offset);
            TText text;
            text.keep(body.data() + offset, length);
            EXPECT_EQ(text.kept(), length <= 65535);
            EXPECT_EQ(text.size(), length);
            EXPECT_EQ(text.view(), std::string_view(body).substr(offset, length));
            TText moved(std::move(text));
            EXPECT_EQ(moved.view(), std::string_view(body).substr(offset, length));
            EXPECT_FALSE(moved.kept());
        }
    }
}

} // namespace
