/*
 * Checks that an element can be duplicated with nothing shared between the two, and that a backup
 * can be written back over a live element. DeepCopyElement takes a mode flag: true builds a new
 * element in an empty pointer, false overwrites the element the pointer already holds. The two
 * modes keep different things, so file names, index and filters are checked separately. Each test
 * gets a fresh sample from SetUp and may change it freely. The last two tests call the record
 * copiers directly on used scratch records. Equal values show what was copied, and unequal
 * addresses show that it was not merely referenced.
 */
#include "model/DeepCopy.h"

#include "fixtures/SampleElementBuilder.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

class DeepCopy : public ::testing::Test {
protected:
    void SetUp() override { source = sample::Make(); }

    std::unique_ptr<TElement> source;
};

} // namespace

TEST_F(DeepCopy, ANewCopyHoldsEveryRecordInItsOwnStorage) {
    std::unique_ptr<TElement> copy;
    ASSERT_TRUE(DeepCopyElement(true, *source, copy));
    ASSERT_TRUE(copy);

    EXPECT_EQ(copy->name, "Sample plan");
    EXPECT_EQ(copy->personnelCount, 2);
    EXPECT_EQ(copy->milestoneCount, 2);
    EXPECT_EQ(copy->milestones.size(), source->milestones.size());
    EXPECT_EQ(copy->milestones[1].caption, "CDR review");
    // The reference has to lead to the copy's own risk type. Copying the pointer value as it
    // stands would leave it aimed at the source, and dangling once the source is destroyed.
    EXPECT_EQ(copy->riskTypeRefs[1], &copy->riskTypes[1]);

    const TRiskType& process = copy->riskTypes[0];
    ASSERT_EQ(process.itemCount, 2);
    ASSERT_EQ(process.questionCount, 3);
    const TTemplate* second = asTemplate(process.items.Get(1));
    ASSERT_NE(second, nullptr);
    // The owner link is set to the new element, not taken over, so a record never leads back to
    // the element it was copied from.
    EXPECT_EQ(second->owner, copy.get());
    // The question link points into the copy's own block.
    ASSERT_EQ(second->questions, process.questions.Data() + 2);
    EXPECT_EQ((*second->questions)->currentForm, "Does it work 0?");
    // Equal text would also be found if both elements shared one question, so only the differing
    // address proves separate storage.
    EXPECT_NE(process.questions.Get(0), source->riskTypes[0].questions.Get(0));
    EXPECT_EQ(process.categories.Get(0)->owner, copy.get());

    const TProdRisk* risk = asProdRisk(copy->riskTypes[1].items.Get(0));
    ASSERT_NE(risk, nullptr);
    ASSERT_EQ(risk->actions.count, 2);
    EXPECT_EQ(risk->actions.items[1]->text, "Stock up");
    EXPECT_EQ(risk->actions.items[1]->bytes, (Abyte{9, 8}));
    EXPECT_NE(risk->actions.items[1].get(),
              asProdRisk(source->riskTypes[1].items.Get(0))->actions.items[1].get());
    // The item is held through its base type, so its real type has to survive the copy. The cast
    // gives null if a plain item or another kind was created instead.
    EXPECT_NE(dynamic_cast<const TProblem*>(copy->riskTypes[2].items.Get(0)), nullptr);

    // Changing the source afterwards leaves the copy alone.
    source->riskTypes[0].questions[0]->currentForm = "changed";
    // The edits reach three levels: a question, an action nested inside a risk, and a person.
    // Sharing at any of these levels would show up in the values checked next.
    asProdRisk(source->riskTypes[1].items.Get(0))->actions.items[0]->text = "changed";
    source->personnel[0]->name = "changed";
    EXPECT_EQ(process.questions.Get(0)->currentForm, "Does it work 0?");
    EXPECT_EQ(risk->actions.items[0]->text, "Second source");
    EXPECT_EQ(copy->personnel.Get(0)->name, "Ann Archer");
}

// Comparing text index by index checks content and order together. The later change to the
// source's first entry then shows that the new value is not shared either.
TEST_F(DeepCopy, PendingTransactionsAreIndependentEqualCopiesInOrder) {
    std::unique_ptr<TElement> copy;
    DeepCopyElement(true, *source, copy);
    ASSERT_EQ(copy->pending.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(copy->pending[i].AsText(), source->pending[i].AsText());
    source->pending[0].newValue.SetString("other");
    EXPECT_NE(copy->pending[0].AsText(), source->pending[0].AsText());
    EXPECT_EQ(copy->pendingCount, 3);
}

TEST_F(DeepCopy, ANewCopyHasNoFilesNoListingNoBaselineAndAnEmptyIndex) {
    // These are given nonzero values first, since otherwise a zero in the copy could simply have
    // been carried over.
    source->baselineCount = 5;
    source->listed = 1;
    std::unique_ptr<TElement> copy;
    DeepCopyElement(true, *source, copy);
    EXPECT_TRUE(copy->fileName.empty());
    EXPECT_TRUE(copy->tempFileName.empty());
    EXPECT_FALSE(copy->dataFile.IsOpen());
    EXPECT_EQ(copy->listed, 0);
    EXPECT_EQ(copy->baselineCount, 0);
    // A new copy starts with an empty index, unlike copying back, after which FindObject works
    // straight away.
    EXPECT_EQ(copy->objectRefCount, 0);
}

TEST_F(DeepCopy, EveryPersonFieldIsCopied) {
    std::unique_ptr<TElement> copy;
    DeepCopyElement(true, *source, copy);
    const TPersonnel* person = copy->personnel.Get(1);
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->name, "Ben Baker");
    EXPECT_EQ(person->email, "Ben@example.com");
    EXPECT_EQ(person->userid, "Ben");
    EXPECT_EQ(person->flags, kPersonFlagAdministrator);
    // The identity is carried over too, so a record and its copy answer to the same id, each in
    // its own element.
    EXPECT_EQ(person->objectId, source->personnel.Get(1)->objectId);
}

TEST_F(DeepCopy, CopiesExactlyTheFieldsEachRecordKindCarriesOver) {
    std::unique_ptr<TElement> copy;
    DeepCopyElement(true, *source, copy);

    // Templates leave their initial and previous ratings behind; product risks take their
    // initial ratings but not their previous impacts.
    const TTemplate* item = asTemplate(copy->riskTypes[0].items.Get(0));
    EXPECT_EQ(item->origProbability, 0);
    EXPECT_EQ(item->oldPerfImpact, 0);
    EXPECT_EQ(item->riskidnum, 1);
    EXPECT_EQ(item->history.entries.size(), 1u);
    const TProdRisk* risk = asProdRisk(copy->riskTypes[1].items.Get(0));
    EXPECT_EQ(risk->origProbability, 4);
    EXPECT_EQ(risk->origCostImpact, 2);
    EXPECT_EQ(risk->oldCostImpact, 0);
    EXPECT_EQ(risk->refFiles, "www.example.com");

    // Questions leave their status and the read flag of their administrator message.
    const TQuestion* question = copy->riskTypes[0].questions.Get(1);
    EXPECT_EQ(question->admin.text, "check");
    EXPECT_EQ(question->admin.read, 0u);
    // 255 is what remains when the status is not carried over, so an untouched status must not be
    // expected to read as zero.
    EXPECT_EQ(question->status, 255);
    EXPECT_EQ(question->objectId, source->riskTypes[0].questions.Get(1)->objectId);

    // Only the primary filter's question bits reach a new copy.
    EXPECT_EQ(copy->riskTypes[0].questionFilterBits[0][0], 0x80);
    EXPECT_EQ(copy->riskTypes[0].questionFilterBits[2][0], 0);
    // The item filter in slot 1 is kept, with its two top bits set (0xC0), although question bits
    // are kept for slot 0 alone.
    EXPECT_EQ(copy->riskTypes[0].filterBits[1][0], 0xC0);
    EXPECT_EQ(copy->riskTypes[0].kind, 0);

    EXPECT_EQ(copy->secClassInfo.sources.size(), 1u);
    EXPECT_EQ(copy->logInfo.size(), 2u);
    EXPECT_EQ(copy->trailingBytes, (Abyte{4, 5}));
}

TEST_F(DeepCopy, CopyingBackRestoresTheBackupOverAGrownElement) {
    std::unique_ptr<TElement> backup;
    DeepCopyElement(true, *source, backup);
    const platform::NativePath fileName = source->fileName;
    const platform::NativePath autosave = source->tempFileName;
    TRiskType& risks = source->riskTypes[1];
    TProdRisk* risk = asProdRisk(risks.items.Get(0));
    const uint32_t riskId = risk->objectId;

    // The merge adds a category and an item and changes the risk.
    sample::addCategory(risks, "New", 1);
    auto added = sample::Record<TProdRisk>();
    const uint32_t addedId = added->objectId;
    // A unique_ptr cannot be copied, so appendItem works on this very variable, which has to have
    // the base type. The raw pointer it returns is kept to recognise the record later.
    std::unique_ptr<TItem> base = std::move(added);
    TItem* addedItem = appendItem(risks, base);
    risk->name = "merged";
    source->personnel[0]->userid = "someone";
    // The index must know the added item before the restore. Otherwise its absence afterwards
    // would prove nothing.
    RebuildObjectRefs(*source);
    ASSERT_NE(FindObject(*source, '*', addedId), nullptr);

    // Ownership moves but the element stays at its address, so risk and addedItem remain valid for
    // the checks below. The fixture's source is null from here on.
    std::unique_ptr<TElement> master(source.release());
    ASSERT_TRUE(DeepCopyElement(false, *backup, master));
    EXPECT_EQ(master->riskTypes[1].categoryCount, 1);
    EXPECT_EQ(master->riskTypes[1].itemCount, 1);
    // The records beyond the counts stay allocated; the ones inside are overwritten in place.
    EXPECT_EQ(master->riskTypes[1].items.Get(1), addedItem);
    EXPECT_EQ(master->riskTypes[1].items.Get(0), risk);
    EXPECT_EQ(risk->name, "Late parts");
    EXPECT_EQ(master->personnel.Get(0)->userid, "Ann");
    // The index finds the restored records and no longer the added one.
    EXPECT_EQ(FindObject(*master, '*', riskId), risk);
    EXPECT_EQ(FindObject(*master, '*', addedId), nullptr);
    // The master keeps its own files.
    EXPECT_EQ(master->fileName, fileName);
    EXPECT_EQ(master->tempFileName, autosave);
}

TEST_F(DeepCopy, CopyingBackNeedsADestination) {
    std::unique_ptr<TElement> none;
    // Only the mode that builds a new element may start from an empty pointer. Here the call
    // refuses and creates nothing.
    EXPECT_FALSE(DeepCopyElement(false, *source, none));
    EXPECT_FALSE(none);
}

TEST_F(DeepCopy, CopyProdRiskLeavesTheScratchRecordWithTheSourcesActions) {
    TProblem scratch;
    // Five old actions against the source's two make the copy shrink the list, which is where
    // stale entries could remain visible.
    for (int i = 0; i < 5; ++i) {
        auto action = sample::Action("old", 1);
        appendActionItem(scratch.actions, action);
    }
    const TProdRisk& risk = *asProdRisk(source->riskTypes[1].items.Get(0));
    CopyProdRisk(risk, scratch, source.get());
    EXPECT_EQ(scratch.actions.count, 2);
    // The vector may stay longer than the count, so readers have to go by the count and not by the
    // size.
    ASSERT_GE(scratch.actions.items.size(), 2u);
    EXPECT_EQ(scratch.actions.items[0]->text, "Second source");
    EXPECT_TRUE(scratch.actions.items[0]->bytes.empty());
    EXPECT_NE(scratch.actions.items[0].get(), risk.actions.items[0].get());
    // The kind follows the copied risk, even though the scratch object itself is a TProblem.
    EXPECT_EQ(scratch.kind, kKindProdRisk);
    EXPECT_EQ(scratch.riskidnum, 0);
    EXPECT_EQ(scratch.origProbability, 4);
    EXPECT_EQ(scratch.oldCostImpact, 0);
    EXPECT_EQ(scratch.owner, source.get());
}

TEST_F(DeepCopy, CopyTemplateTakesThePreviousImpactsButNotTheQuestionLink) {
    TTemplate scratch;
    // A nonzero start value shows that the number is actively reset to 0. DeepCopyElement, by
    // contrast, gives the copied template its number 1.
    scratch.riskidnum = 9;
    const TTemplate& item = *asTemplate(source->riskTypes[0].items.Get(0));
    CopyTemplate(item, scratch, source.get());
    EXPECT_EQ(scratch.name, "Template 1");
    // This also differs from a whole-element copy, where the previous impact ends up as 0.
    EXPECT_EQ(scratch.oldPerfImpact, 3);
    EXPECT_EQ(scratch.origProbability, 0);
    EXPECT_EQ(scratch.riskidnum, 0);
    EXPECT_EQ(scratch.firstQuestion, 1);
    // The link is an address inside a group's question block, and this call is given no group.
    // Only the position in firstQuestion is carried over.
    EXPECT_EQ(scratch.questions, nullptr);
    EXPECT_EQ(scratch.history.entries.size(), 1u);
}
