// Element files written by our writer: round trips of every record kind, the repairs the
// reader applies, extract placeholders, security keys and the writer's refusals.
#include "model/ElementFile.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementFileKey.h"
#include "model/ElementFileRecords.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Scramble.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "platform/Clock.h"
#include "platform/LoadableModule.h"
#include "platform/Sanitizers.h"
#include "platform/UiServices.h"
#include "platform/WorkOnThreads.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>

using namespace korva;

namespace {

// Tests the element file's writer and reader against each other: an element is encoded to an image
// in memory, read back into a second element and compared, or the image or element is damaged
// first and the refusal checked. The fixture fixes the date and the random seed so that results
// repeat, and its two static helpers record a failure when a write or read does not report 0.
class ElementFile : public ::testing::Test {
protected:
    // The fixed date is what later expectations rest on: the demo text becomes "<D> 20240501" when
    // an element is prepared for writing, and an update date in the future is read back as this
    // day. Seeding before each test keeps its random sequence independent of the tests run before
    // it.
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 1);
        platform::seedRandom(11);
    }
    // Only the mode is switched back. The virtual date keeps its value, which does no harm between
    // these tests because SetUp sets it again.
    void TearDown() override { gTestMode = false; }

    // Uses EXPECT rather than ASSERT because the function returns a value, and ASSERT works only
    // in functions returning void. After a failed write the test therefore goes on with whatever
    // the image holds.
    static std::string Encode(const TElement& element) {
        std::string image;
        const TElementFileReport report = encodeElementFile(element, image);
        EXPECT_EQ(report.result, 0) << report.error;
        return image;
    }

    // Writes the element, reads it back into `out` and returns the image.
    static std::string writeAndRead(const TElement& element, TElement& out,
                                    std::string_view key = {}) {
        std::string image = Encode(element);
        // The key is the clear text, since the image of a secured element holds only a verifier
        // for it. The empty default suits unsecured elements; a secured one read with it is
        // reported as a failure here.
        const TElementFileReport report = readElementImage(out, image, key);
        EXPECT_EQ(report.result, 0) << report.error;
        return image;
    }
};

// Expects variables named a, b and where in the scope that uses it. The field is printed as it is
// written, so a failure on an indexed field shows "pending[i].command" and not the value of i. It
// is undefined again after its last user.
#define SAME(field) EXPECT_EQ(a.field, b.field) << where << " " #field

// Compares two action lists position by position, so a change of order counts as a difference too.
// Questions and product risks share it, and the label passed in tells which record's actions
// differ.
void expectSameActions(const TActionItemList& a, const TActionItemList& b,
                       const std::string& where) {
    SAME(count);
    // Ends only this helper when the counts differ, which keeps the loop from reaching past the
    // end of the second list. The caller carries on with its next record.
    ASSERT_EQ(a.count, b.count) << where;
    for (uint16_t i = 0; i < a.count; ++i) {
        const TActionItem& x = *a.items[i];
        const TActionItem& y = *b.items[i];
        const std::string at = where + " action " + std::to_string(i);
        EXPECT_EQ(x.objectId, y.objectId) << at;
        EXPECT_EQ(x.text, y.text) << at;
        EXPECT_EQ(x.dueDate, y.dueDate) << at;
        EXPECT_EQ(x.completed, y.completed) << at;
        EXPECT_EQ(x.beginDate, y.beginDate) << at;
        EXPECT_EQ(x.started, y.started) << at;
        EXPECT_EQ(x.actionSpare, y.actionSpare) << at;
        EXPECT_EQ(x.probability, y.probability) << at;
        EXPECT_EQ(x.perfImpact, y.perfImpact) << at;
        EXPECT_EQ(x.safeImpact, y.safeImpact) << at;
        EXPECT_EQ(x.costImpact, y.costImpact) << at;
        EXPECT_EQ(x.schdImpact, y.schdImpact) << at;
        EXPECT_EQ(x.description, y.description) << at;
        EXPECT_EQ(x.bytes, y.bytes) << at;
    }
    SAME(nextDueIndex);
    SAME(nextDueDate);
}

void expectSameHistory(const THistory& a, const THistory& b, const std::string& where) {
    SAME(count);
    // Bounded by both counts: a difference in length is already reported by the line above, and
    // the entries both sides have are still compared without reading past the shorter one.
    for (int16_t i = 0; i < a.count && i < b.count; ++i) {
        EXPECT_EQ(a.entries[i].date, b.entries[i].date) << where;
        EXPECT_EQ(a.entries[i].state, b.entries[i].state) << where;
        EXPECT_EQ(a.entries[i].value, b.entries[i].value) << where;
    }
}

// Covers the part that templates and product risks have in common. What only one of the kinds has,
// such as a template's question range or a risk's actions, is compared by expectSameStoredFields,
// which knows the kind.
void expectSameItem(const TItem& a, const TItem& b, const std::string& where) {
    SAME(kind);
    SAME(objectId);
    SAME(name);
    SAME(weight);
    SAME(level);
    SAME(udf);
    SAME(probability);
    SAME(perfImpact);
    SAME(safeImpact);
    SAME(costImpact);
    SAME(schdImpact);
    SAME(affectsCost);
    SAME(affectsSchd);
    SAME(affectsPerf);
    SAME(lastUpdate);
    SAME(updateSpare);
    expectSameHistory(a.history, b.history, where);
    SAME(initialize);
    SAME(monitor);
    SAME(approve);
    SAME(perform);
    SAME(startDate);
    SAME(begActivityDate);
    SAME(beginActivityPct);
    SAME(beginActivityMS);
    SAME(endActivityDate);
    SAME(endActivityPct);
    SAME(endActivityMS);
    SAME(notes);
    SAME(oldPerfImpact);
    SAME(oldSafeImpact);
    SAME(oldCostImpact);
    SAME(oldSchdImpact);
    SAME(admin.text);
    SAME(origProbability);
    SAME(origPerfImpact);
    SAME(origSafeImpact);
    SAME(origCostImpact);
    SAME(origSchdImpact);
    SAME(udv);
    SAME(riskidnum);
    SAME(classified);
    SAME(position);
    SAME(bytes);
}

// The question's history and actions go through the shared helpers under the same label, so one
// call covers the whole question record.
void expectSameQuestion(const TQuestion& a, const TQuestion& b, const std::string& where) {
    SAME(objectId);
    SAME(futureForm);
    SAME(currentForm);
    SAME(compliant);
    SAME(partial);
    SAME(answer);
    SAME(maxWeight);
    SAME(baseWeight);
    SAME(reference);
    SAME(refFile);
    SAME(keywords);
    SAME(perform);
    SAME(notes);
    SAME(admin.text);
    SAME(lastUpdate);
    SAME(questionSpare);
    expectSameHistory(a.history, b.history, where);
    SAME(flags);
    SAME(classified);
    SAME(number);
    SAME(position);
    SAME(bytes);
    expectSameActions(a.actions, b.actions, where);
}

// Every field the element file stores, compared record by record.
void expectSameStoredFields(const TElement& a, const TElement& b) {
    // SAME needs a label of this name. The loops below that do not build one of their own report
    // "element" for each record they compare.
    const std::string where = "element";
    SAME(fileType);
    SAME(name);
    SAME(UpdateCounter);
    SAME(baselineCount);
    SAME(sourceId);
    SAME(personnelCount);
    SAME(milestoneCount);
    SAME(fileKey);
    SAME(reservedHeader);
    SAME(lastServerTx);
    SAME(lastObjectId);
    SAME(notes);
    SAME(securityKey);
    SAME(expanded);
    SAME(udfNames);
    SAME(udfActive);
    SAME(pendingCount);
    SAME(serverFileId);
    SAME(serverValue);
    SAME(maxActionCount);
    SAME(propertyBytes);
    SAME(trailingBytes);
    for (size_t i = 0; i < a.userVarDefs.size(); ++i) {
        SAME(userVarDefs[i].name);
        SAME(userVarDefs[i].active);
        SAME(userVarDefs[i].optionCount);
        SAME(userVarDefs[i].optionTexts);
        SAME(userVarDefs[i].optionCodes);
    }
    // Here an ASSERT ends the comparison of the whole element, because the loop below indexes both
    // lists by the size of the first.
    ASSERT_EQ(a.pending.size(), b.pending.size());
    for (size_t i = 0; i < a.pending.size(); ++i) {
        SAME(pending[i].sequence);
        SAME(pending[i].command);
        SAME(pending[i].secondId);
        SAME(pending[i].objectId);
        SAME(pending[i].fieldCode);
        SAME(pending[i].timeStamp);
        SAME(pending[i].userName);
        SAME(pending[i].oldValue.valueType);
        SAME(pending[i].oldValue.AsText());
        SAME(pending[i].newValue.valueType);
        SAME(pending[i].newValue.AsText());
        // Pointer and eight-byte block values are let off the exact comparison and held only to
        // the same type and text, checked just above. The old value is checked by type and text
        // for all types.
        EXPECT_TRUE(a.pending[i].newValue.Equals(b.pending[i].newValue) ||
                    a.pending[i].newValue.valueType == vtPointer ||
                    a.pending[i].newValue.valueType == vtBlock8)
            << "value type " << int(a.pending[i].newValue.valueType);
    }
    for (int32_t i = 0; i < a.milestoneCount; ++i) {
        SAME(milestones[i].objectId);
        SAME(milestones[i].name);
        SAME(milestones[i].caption);
        SAME(milestones[i].text);
        SAME(milestones[i].date);
        SAME(milestones[i].bytes);
    }
    for (int32_t i = 0; i < a.personnelCount; ++i) {
        const TPersonnel& x = *a.personnel[i];
        const TPersonnel& y = *b.personnel[i];
        EXPECT_EQ(x.objectId, y.objectId);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.phone, y.phone);
        EXPECT_EQ(x.fax, y.fax);
        EXPECT_EQ(x.email, y.email);
        EXPECT_EQ(x.address1, y.address1);
        EXPECT_EQ(x.address2, y.address2);
        EXPECT_EQ(x.address3, y.address3);
        EXPECT_EQ(x.notes, y.notes);
        EXPECT_EQ(x.nameType, y.nameType);
        EXPECT_EQ(x.userid, y.userid);
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(x.bytes, y.bytes);
    }
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const TRiskType& x = a.riskTypes[g];
        const TRiskType& y = b.riskTypes[g];
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.weight, y.weight);
        EXPECT_EQ(x.categoryCount, y.categoryCount);
        EXPECT_EQ(x.levelDepth, y.levelDepth);
        EXPECT_EQ(x.itemCount, y.itemCount);
        EXPECT_EQ(x.questionCount, y.questionCount);
        EXPECT_EQ(x.expanded, y.expanded);
        EXPECT_EQ(x.reservedInt, y.reservedInt);
        EXPECT_EQ(x.maxLvlMed, y.maxLvlMed);
        EXPECT_EQ(x.maxLvlLow, y.maxLvlLow);
        EXPECT_EQ(x.itemNumberCounter, y.itemNumberCounter);
        EXPECT_EQ(x.bytes, y.bytes);
        for (int32_t i = 0; i < x.categoryCount; ++i) {
            const TCategory& c = *x.categories[i];
            const TCategory& d = *y.categories[i];
            EXPECT_EQ(c.objectId, d.objectId);
            EXPECT_EQ(c.name, d.name);
            EXPECT_EQ(c.weight, d.weight);
            EXPECT_EQ(c.childCount, d.childCount);
            EXPECT_EQ(c.children, d.children);
            EXPECT_EQ(c.parentIndex, d.parentIndex);
            EXPECT_EQ(c.prevIndex, d.prevIndex);
            EXPECT_EQ(c.nextIndex, d.nextIndex);
            EXPECT_EQ(c.depth, d.depth);
            EXPECT_EQ(c.itemCount, d.itemCount);
            EXPECT_EQ(c.firstItem, d.firstItem);
            EXPECT_EQ(c.expanded, d.expanded);
            EXPECT_EQ(c.bytes, d.bytes);
        }
        for (int32_t k = 0; k < x.itemCount; ++k) {
            const std::string at = "group " + std::to_string(g) + " item " + std::to_string(k);
            expectSameItem(*x.items[k], *y.items[k], at);
            // The cast yields null for an item of another kind, so the else branch may take the
            // item for a product risk. The ASSERT after each cast on the second element checks
            // that the item was read back as the same kind before it is used.
            if (const TTemplate* t = asTemplate(x.items.Get(k))) {
                const TTemplate* u = asTemplate(y.items.Get(k));
                ASSERT_TRUE(u);
                EXPECT_EQ(t->questionCount, u->questionCount) << at;
                EXPECT_EQ(t->firstQuestion, u->firstQuestion) << at;
                EXPECT_EQ(t->tempInfo, u->tempInfo) << at;
                // Questions belong to the group and a template only names a range of them, so they
                // are fetched through the group and the template together. Comparing by template
                // also checks that the range still leads to the same questions.
                for (int32_t j = 0; j < t->questionCount; ++j) {
                    expectSameQuestion(*templateQuestion(x, *t, j), *templateQuestion(y, *u, j),
                                       at + " question " + std::to_string(j));
                }
            } else {
                const TProdRisk* r = asProdRisk(x.items.Get(k));
                const TProdRisk* s = asProdRisk(y.items.Get(k));
                ASSERT_TRUE(s);
                EXPECT_EQ(r->desc, s->desc) << at;
                EXPECT_EQ(r->refFiles, s->refFiles) << at;
                expectSameActions(r->actions, s->actions, at);
            }
        }
    }
    // The classification is compared only when the original carries the flag. The flag words
    // themselves are not compared in this function, as the writer sets bits in the image that the
    // element in memory need not have, such as the one for server information.
    if (a.flags & kElementFlagClassified) {
        const TSecClassInfo& x = a.secClassInfo;
        const TSecClassInfo& y = b.secClassInfo;
        EXPECT_EQ(x.classType, y.classType);
        EXPECT_EQ(x.reasons, y.reasons);
        EXPECT_EQ(x.classifiedBy, y.classifiedBy);
        EXPECT_EQ(x.declassify, y.declassify);
        EXPECT_EQ(x.sourceCount, y.sourceCount);
        // Goes over all the slots, not just the first sourceCount, so that leftovers in unused
        // slots are noticed as well.
        for (size_t i = 0; i < x.sources.size(); ++i) {
            EXPECT_EQ(x.sources[i].name, y.sources[i].name);
            EXPECT_EQ(x.sources[i].declassify, y.sources[i].declassify);
        }
        EXPECT_EQ(x.markerTexts, y.markerTexts);
        EXPECT_EQ(x.definitionTexts, y.definitionTexts);
        EXPECT_EQ(x.definitionCount, y.definitionCount);
        EXPECT_EQ(x.definitionCodes, y.definitionCodes);
    }
    // Both elements must have server information or both must lack it; otherwise the second
    // pointer could be null when it is followed below.
    ASSERT_EQ(a.svrInfo != nullptr, b.svrInfo != nullptr);
    if (a.svrInfo) {
        const TSvrInfo& x = *a.svrInfo;
        const TSvrInfo& y = *b.svrInfo;
        EXPECT_EQ(x.serverType, y.serverType);
        EXPECT_EQ(x.svrConnection, y.svrConnection);
        EXPECT_EQ(x.svrNumber, y.svrNumber);
        EXPECT_EQ(x.svrFlag1, y.svrFlag1);
        EXPECT_EQ(x.svrFlag2, y.svrFlag2);
        EXPECT_EQ(x.serverUser, y.serverUser);
        EXPECT_EQ(x.svrText1, y.svrText1);
        EXPECT_EQ(x.svrText2, y.svrText2);
        EXPECT_EQ(x.serverFileName, y.serverFileName);
        EXPECT_EQ(x.svrText3, y.svrText3);
        EXPECT_EQ(x.svrSpare, y.svrSpare);
        EXPECT_EQ(x.bytes, y.bytes);
    }
}

#undef SAME

// Write, read, write: the same bytes, and every stored field read back as it was.
TEST_F(ElementFile, RoundTripKeepsEveryRecordAndByte) {
    // Each case starts from the demo shape and changes only what it names, so a failure points to
    // that one difference.
    struct Case {
        const char* name;
        std::function<void(TElementShape&)> change;
    };
    // The long text has 70000 bytes, past the 65535 that a 16-bit length can hold. The one-letter
    // key and the groups with no items, persons or milestones cover the other end.
    const Case cases[] = {
        {"demo", [](TElementShape&) {}},
        {"held by a server", [](TElementShape& s) { s.server = true; }},
        {"master without classification or transactions",
         [](TElementShape& s) {
             s.fileType = kFileTypeMaster;
             s.classified = false;
             s.transactions = false;
         }},
        {"fields of 64 KB and more", [](TElementShape& s) { s.longTextBytes = 70000; }},
        {"secured", [](TElementShape& s) { s.securityKey = "correct horse"; }},
        {"secured and held by a server",
         [](TElementShape& s) {
             s.securityKey = "k";
             s.server = true;
         }},
        {"empty groups",
         [](TElementShape& s) {
             s.items = {0, 0, 0};
             s.persons = 0;
             s.milestones = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TElementShape shape = demoElementShape();
        c.change(shape);
        auto original = makeFixtureElement(shape);
        TElement read;
        // The shape's key is empty for the unsecured cases, which equals reading without a key.
        const std::string first = writeAndRead(*original, read, shape.securityKey);
        expectSameStoredFields(*original, read);
        // Byte equality needs a write that changes nothing in the element, which is why raising
        // the update counter is left to prepareElementForWrite. For the secured cases it also
        // rests on the verifier being reused within a run: a fresh one has a new salt, and the
        // bytes would differ.
        EXPECT_EQ(Encode(read), first);
    }
}

TEST_F(ElementFile, MaximumElementRoundTrip) {
    auto original = makeFixtureElement(maximumElementShape());
    // Checks the fixture before the file: if the shape stopped reaching the limit, the round trip
    // would still pass but no longer test the maximum.
    EXPECT_EQ(original->riskTypes[0].questionCount, kMaxQuestions);
    TElement read;
    const std::string first = writeAndRead(*original, read);
    EXPECT_EQ(read.personnelCount, kMaxPersonnel);
    EXPECT_EQ(read.riskTypes[2].itemCount, kMaxItems);
    // The reader builds its index of objects anew, so an equal count shows that no record was left
    // out of it or entered twice.
    EXPECT_EQ(read.objectRefCount, original->objectRefCount);
    EXPECT_EQ(Encode(read), first);
}

// The reader unscrambles a body a piece at a time as its reads reach it. Keys tried one after
// the other on one reader each give back what the one before unscrambled, and a file cut
// anywhere, inside a piece or at its edge, is damaged, never misread.
TEST_F(ElementFile, ALargeBodyIsReadPieceByPiece) {
    TElementShape shape = demoElementShape();
    shape.items = {400, 300, 300};
    shape.longTextBytes = 70000; // a text across the edge of a piece
    shape.securityKey = "Tr0ub4dor&3";
    auto element = makeFixtureElement(shape);
    const std::string image = Encode(*element);
    // Five pieces of 65536 bytes are 327680, so the cut at the edge of the third piece, used
    // further down, lies well inside the file.
    ASSERT_GT(image.size(), 5u * 65536);
    // Read in one call with the right key, this element is the reference for the one read step by
    // step below.
    TElement direct;
    ASSERT_EQ(readElementImage(direct, image, shape.securityKey).result, 0);

    TElementFileReader reader(image);
    TElement target;
    ASSERT_EQ(reader.ReadHeader(target), 0);
    // The steps have a fixed order: header, scramble key, properties, then the body. The header
    // supplies the file key, which is tried first; a secured body is scrambled under a value made
    // from its security key instead, so the properties come back as WrongKey and the reader waits
    // for keys.
    reader.useScrambleKey(target, target.fileKey);
    EXPECT_EQ(reader.readProperties(target), TPropertiesRead::WrongKey);
    EXPECT_FALSE(reader.tryKey(target, "wrong"));
    // Differs from the right key in its last character only. Two failures in a row check that a
    // failed try puts back what it unscrambled, for otherwise the right key would meet bytes
    // already altered.
    EXPECT_FALSE(reader.tryKey(target, "Tr0ub4dor&4"));
    EXPECT_TRUE(reader.tryKey(target, shape.securityKey));
    ASSERT_EQ(reader.readBody(target), 0) << reader.LastError();
    // Comparing the two encodings covers everything that is stored without listing fields. Both
    // elements hold the same key, so the same verifier of this run is written into both.
    EXPECT_EQ(Encode(target), Encode(direct));

    // Unsecured, so that a cut inside the properties is not taken for a wrong key.
    element->securityKey.clear();
    const std::string open = Encode(*element);
    const size_t body = 217;
    // With the header's 217 bytes, the first three cuts fall at 65752, 65753 and 65754: one byte
    // short of a full piece, exactly at its edge and one byte into the next. The fourth, at
    // 196825, ends after three whole pieces.
    std::vector<size_t> cuts = {body + 65536 - 1, body + 65536, body + 65536 + 1, body + 3 * 65536};
    // Steps through the 24ths of the body from 1 to 23, so neither an empty body nor the whole
    // file is among the cuts.
    for (size_t k = 1; k < 24; ++k) cuts.push_back(body + (open.size() - body) * k / 24);
    for (const size_t cut : cuts) {
        SCOPED_TRACE(cut);
        TElement read;
        const TElementFileReport report = readElementImage(read, open.substr(0, cut));
        EXPECT_EQ(report.result, kElementReadFailed);
        // The text is checked besides the result because a failed read can have other causes, such
        // as a secured file opened without a key.
        EXPECT_NE(report.error.find("damaged"), std::string::npos) << report.error;
    }
}

// A large body is unscrambled by a second thread ahead of the reads, and scrambled in pieces
// shared with it when written, when there is a second processor. What is read and written, and
// the damage a cut file reports, are the same as on one processor, wherever the cut falls:
// before, inside or at the edge of a piece the other thread has done, or has not reached yet.
TEST_F(ElementFile, ALargeBodyReadsAndWritesTheSameOnASecondThread) {
    auto element = makeFixtureElement(maximumElementShape());
    const std::string image = Encode(*element);
    ASSERT_GT(image.size(), size_t{2} << 20);
    const size_t body = 217;
    // The first cut leaves a single byte of the second piece, the next falls on the edge after
    // five pieces, and the last takes 4096 bytes off the end. The eighths added below bring the
    // number of cuts to ten.
    std::vector<size_t> cuts = {body + 65536 + 1, body + 5 * 65536, image.size() - 4096};
    for (size_t k = 1; k < 8; ++k) cuts.push_back(body + (image.size() - body) * k / 8);

    // Gives one text for each read: entry 0 is the whole file encoded again, or the error, and
    // entry k belongs to cuts[k - 1]. Encoding again inside the function means that writing, too,
    // is done under the processors in force at the call.
    const auto readAll = [&] {
        std::vector<std::string> results;
        TElement read;
        const TElementFileReport whole = readElementImage(read, image);
        results.push_back(whole.result == 0 ? Encode(read) : whole.error);
        for (const size_t cut : cuts) {
            TElement part;
            const TElementFileReport report = readElementImage(part, image.substr(0, cut));
            results.push_back(std::to_string(report.result) + " " + report.error);
        }
        return results;
    };
    std::vector<std::string> alone;
    ASSERT_TRUE(testenv::onOneProcessor([&] {
        // A failure here leaves only the lambda. The list then stays empty, and the comparison of
        // sizes below stops the test before it is indexed.
        ASSERT_EQ(usableProcessors(), 1);
        alone = readAll();
    }));
    // Runs with the processors the test program normally has. On a machine with only one, the two
    // runs are alike and the test still holds, but it then says nothing about the second thread.
    const std::vector<std::string> ahead = readAll();
    EXPECT_EQ(ahead.front(), image);
    ASSERT_EQ(ahead.size(), alone.size());
    for (size_t k = 0; k < ahead.size(); ++k) {
        SCOPED_TRACE(k == 0 ? "the whole file" : "cut at " + std::to_string(cuts[k - 1]));
        EXPECT_EQ(ahead[k], alone[k]);
        if (k > 0) {
            EXPECT_NE(ahead[k].find("damaged"), std::string::npos) << ahead[k];
        }
    }
}

// The largest element with notes of megabytes on a few items: a body far larger than any other
// these tests write, so that the writer's buffer moves while a second thread scrambles behind
// it, and records that span many of its pieces.
std::unique_ptr<TElement> elementOfManyMegabytes(size_t notesMiB) {
    // Changes the first, middle and last item of each group from group 1 on, so the large records
    // are spread over the body. With notesMiB 3 every such group gains 9 MiB. Each of these groups
    // must have at least one item, as the last index would otherwise be -1.
    auto element = makeFixtureElement(maximumElementShape());
    for (int32_t g = 1; g < kGroupCount; ++g) {
        TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
        for (const int32_t k : {0, group.itemCount / 2, group.itemCount - 1}) {
            std::string notes(notesMiB << 20, '\0');
            for (size_t i = 0; i < notes.size(); ++i)
                notes[i] = static_cast<char>('a' + (i * 7 + static_cast<size_t>(k)) % 26);
            // The letters step by 7, which has no factor in common with 26, so all letters occur
            // before the pattern repeats: a, h, o, v, c and so on for item 0. The item's index
            // shifts the start, which makes most misplaced stretches of text visible.
            group.items[k]->notes = std::move(notes);
        }
    }
    return element;
}

// A body scrambled behind the writer on a second thread is byte for byte the one written on a
// single processor, which scrambles after the writer: also when the buffer moves meanwhile.
TEST_F(ElementFile, ABodyScrambledBehindTheWriterIsTheBodyScrambledAfterIt) {
    const auto element = elementOfManyMegabytes(3);
    // First, before any write here has made the writer reserve as much.
    const std::string behind = Encode(*element);
    // Makes sure the element is still large enough to put the writer's buffer under strain; a
    // small body would pass without testing much.
    ASSERT_GT(behind.size(), size_t{20} << 20);
    std::string alone;
    ASSERT_TRUE(testenv::onOneProcessor([&] { alone = Encode(*element); }));
    // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both images, over 20 MiB
    // each, when they differ.
    EXPECT_TRUE(behind == alone) << "the images differ";
    std::string clear;
    // A third way to the same bytes: the clear body is encoded on its own and scrambled afterwards
    // in one call. This catches a fault that the two full writes might share.
    ASSERT_EQ(encodeElementBody(*element, clear).result, 0);
    ScrambleBytes(element->fileKey, 217, clear.data(), clear.size());
    EXPECT_TRUE(behind.substr(217) == clear) << "the body is not the scrambled body";
}

// Running out of memory anywhere in such a write, while the second thread scrambles behind the
// writer or waits for it, refuses the write with an empty image and leaves the program going.
TEST_F(ElementFile, RunningOutOfMemoryWhileScramblingBehindTheWriterRefusesTheWrite) {
#if defined(KORVA_ASAN) || defined(KORVA_TSAN)
    GTEST_SKIP() << "the sanitizer reserves address space of its own";
#endif
    // Larger than the element above, so that the writer grows its buffer here too.
    const auto element = elementOfManyMegabytes(4);
    std::vector<std::string> written;
    int refused = 0;
    // Tries 22 limits, 12 to 96 MiB in steps of 4, so that memory runs out at different points of
    // the write and the highest ones leave room for it to succeed.
    for (uint64_t room = 12; room <= 96; room += 4) {
        SCOPED_TRACE("room " + std::to_string(room) + " MiB");
        // The limit applies to a whole process, so each try gets a child of its own and the test
        // program stays unrestricted.
        const testenv::ChildReport child = testenv::runInChild([&]() -> std::string {
            // The space in use is measured inside the child, so the room counts on top of what is
            // already mapped there. Only the soft limit is lowered; an allocation beyond it then
            // fails instead of ending the process.
            const rlimit limit{testenv::addressSpaceInUse() + (room << 20), RLIM_INFINITY};
            ::setrlimit(RLIMIT_AS, &limit);
            std::string image;
            const TElementFileReport report = encodeElementFile(*element, image);
            // The child answers with a short text: refused, refused with bytes left in the image,
            // or a hash standing for an image too large to hand back.
            if (report.result != 0) return image.empty() ? "refused" : "refused, bytes kept";
            return std::to_string(std::hash<std::string>{}(image));
        });
        ASSERT_TRUE(child.exited) << child.text;
        ASSERT_NE(child.text, "refused, bytes kept");
        if (child.text == "refused") {
            ++refused;
        } else {
            written.push_back(child.text);
        }
    }
    // The image each child wrote is the one written without a limit.
    const std::string whole = std::to_string(std::hash<std::string>{}(Encode(*element)));
    for (const std::string& image : written) EXPECT_EQ(image, whole);
    // Both outcomes must occur. If all tries were refused or all succeeded, the limits would have
    // missed the point where memory runs short, and the loop would have shown nothing.
    EXPECT_GT(refused, 0);
    EXPECT_FALSE(written.empty());
}

// The scrambling behind the writer takes the bytes before a record's end as final, so records
// never nest: a record begun inside an open one, or an end that is not the open record's, stops
// a Debug build where it happens. (Every encode the tests run checks the rule as it goes.)
TEST(ElementFileWriter, ARecordBegunInsideAnOpenRecordStopsTheDebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the rule is checked in the Debug build";
#else
    // In this style the child starts the test program afresh and runs only this test up to the
    // death statement, which is more dependable than a plain fork when the process may have other
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::ByteWriter out;
    TElement element;
    TElementFileReport report;
    element_file::BodyWriter writer{out, element, report, false};
    const size_t first = writer.beginRecord();
    writer.endRecord(first);
    const size_t open = writer.beginRecord(); // one after the other: sound
    // Both statements run in child processes, so the record opened above is still open in this one
    // and can be ended properly afterwards.
    EXPECT_DEATH(writer.beginRecord(), "a record is begun inside an open record");
    EXPECT_DEATH(writer.endRecord(first), "the record ended is not the one open");
    writer.endRecord(open);
    // Two empty records leave only their two length fields of four bytes each.
    EXPECT_EQ(out.position(), 8u);
#endif
}

TEST_F(ElementFile, HeaderLayout) {
    auto element = makeFixtureElement(demoElementShape());
    element->name = "Plan";
    const std::string image = Encode(*element);
    ASSERT_GT(image.size(), 217u);
    // The program identifier is stored with a length byte in front: 7 for "KORVA 4", eight bytes
    // together. The explicit size here and below lets the expected text contain zero bytes, at
    // which a plain literal would end.
    EXPECT_EQ(image.substr(0, 8), std::string("\x07KORVA 4", 8));
    EXPECT_EQ(image[31], 13);
    EXPECT_EQ(image[32], 2);
    // The name has its length byte at 46 and its text from 47. The sixth byte expected is the zero
    // after "Plan", which shows that the rest of the field is filled and holds no leftovers.
    EXPECT_EQ(image.substr(46, 6), std::string("\x04Plan\0", 6));
    // The cast is needed where char is signed, since 217 is above 127 and would not equal the
    // negative value read from the string. This checks the lowest byte of the length.
    EXPECT_EQ(image[149], static_cast<char>(217));
    // The 64 bytes from 153 run exactly to the end of the header at 217.
    EXPECT_EQ(image.substr(153, 64), std::string(64, '\0'));
    // The body is scrambled under the file key.
    std::string body = image.substr(217);
    // The same call scrambles and unscrambles, so applying it to the written body gives the clear
    // one. The 217 is the header's length, where the body starts; with another value the bytes
    // would not match.
    ScrambleBytes(element->fileKey, 217, body.data(), body.size());
    std::string clear;
    ASSERT_EQ(encodeElementBody(*element, clear).result, 0);
    EXPECT_EQ(body, clear);
}

TEST_F(ElementFile, PrepareForWrite) {
    auto element = makeFixtureElement(demoElementShape());
    element->name = "  Spaced name ";
    // Text in this form gets its date replaced by the current one, here the virtual date 20240501.
    // The second half of the test shows that any other text, such as "other", is emptied.
    element->demo = "<D> 20180301";
    const int32_t counter = element->UpdateCounter;
    prepareElementForWrite(*element);
    EXPECT_EQ(element->programID, "KORVA 4");
    EXPECT_EQ(element->versionID, 13);
    EXPECT_EQ(element->headerLength, 217);
    EXPECT_EQ(element->demo, "<D> 20240501");
    EXPECT_EQ(element->name, "Spaced name");
    EXPECT_EQ(element->UpdateCounter, counter + 1);
    // A file key of 0 would leave the body clear, so preparing the element must produce another
    // value. Without a security key it also serves as the scramble key.
    EXPECT_NE(element->fileKey, 0u);
    EXPECT_EQ(element->scrambleKey, element->fileKey);
    EXPECT_FALSE(element->flags & kElementFlagSecurityKey);

    element->demo = "other";
    element->securityKey = "key";
    prepareElementForWrite(*element);
    EXPECT_EQ(element->demo, "");
    // With a security key set, the scramble key comes from the key's text and no longer from the
    // file key, and the flag tells a reader to expect that.
    EXPECT_EQ(element->scrambleKey, crc32Register("key"));
    EXPECT_TRUE(element->flags & kElementFlagSecurityKey);
}

// What the reader repairs when it reads a record.
TEST_F(ElementFile, RepairsOnReading) {
    auto element = makeFixtureElement(demoElementShape());
    TRiskType& processes = element->riskTypes[0];
    TTemplate& templ = *asTemplate(processes.items.Get(1));
    // Values out of range are replaced by a default and not moved to the nearest limit: weight
    // 1001 reads back as 10, and the probability and impacts as 0.
    templ.weight = 1001;
    templ.probability = 6;
    templ.costImpact = 7;
    templ.origSchdImpact = 9;
    templ.startDate = 2439202;       // before 18 March 1966
    templ.endActivityDate = 2488070; // 1 January 2100
    // An update date this old is cleared to 0, while one in the future, such as that of the second
    // template below, becomes the current day.
    templ.lastUpdate = EncodeJulian(1990, 12, 31);
    templ.riskidnum = 0;
    // Text between the double angle brackets moves to the administrator's notes. The line break
    // before it goes too, leaving "Keep this and this", and the moved text is added to "Earlier"
    // after an empty line.
    templ.notes = "Keep this\r\n<<Please review>> and this";
    templ.admin.text = "Earlier";
    templ.history.entries[0].date = 0;
    templ.name = "Name \t\r\n ";
    TTemplate& other = *asTemplate(processes.items.Get(2));
    other.begActivityDate = EncodeJulian(2020, 5, 1);
    // The end lies a month before the beginning. Only the end date is cleared on reading.
    other.endActivityDate = EncodeJulian(2020, 4, 1);
    other.lastUpdate = EncodeJulian(2030, 1, 1);

    TQuestion& partialLow = *processes.questions[0];
    partialLow.answer = kAnswerPartial;
    // A partial answer with nothing achieved is read as No. The next question is the opposite: 8
    // out of 8 achieved is read as Yes.
    partialLow.compliant = 0;
    TQuestion& partialHigh = *processes.questions[1];
    partialHigh.answer = kAnswerPartial;
    partialHigh.maxWeight = 8;
    partialHigh.compliant = 8;
    TQuestion& derived = *processes.questions[3];
    derived.answer = kAnswerPartial;
    derived.maxWeight = 40;
    // 10 out of 40 is 2.5 tenths, rounded to 3. The achieved weight is then worked out again from
    // the tenths, 40 * 3 / 10, so 12 comes back and not the 10 that was stored.
    derived.compliant = 10;
    derived.partial = 0;
    TQuestion& heavy = *processes.questions[4];
    heavy.answer = kAnswerYes;
    // The stored 2000 survives as the base weight, while the working weight falls to 10. As the
    // answer is Yes, the achieved weight follows the working weight and becomes 10 as well.
    heavy.maxWeight = 2000;
    heavy.futureForm = std::string(400, 'x');

    TProdRisk& risk = *asProdRisk(element->riskTypes[1].items.Get(1)); // no completed action
    // For a risk with no completed action the original probability follows the current one, so 1
    // is expected to become 4.
    risk.origProbability = 1;
    risk.probability = 4;
    // Due five days after the action behind it, this one must change places with it when the list
    // is sorted on reading. Its identity is kept below to recognise it at position 1.
    risk.actions.items[0]->dueDate = risk.actions.items[1]->dueDate + 5; // out of order
    const uint32_t laterId = risk.actions.items[0]->objectId;
    element->personnel[0]->othere = "Other";
    element->maxActionCount = 0;
    // Slot 5 counts from 0, so its default name carries the sixth letter, F. The list of field
    // names is completed in the same way: "One" stays and the names for B to F are added, each
    // ended by a line break.
    element->userVarDefs[5].name = "";
    element->udfNames = "One";

    TElement read;
    writeAndRead(*element, read);
    const TRiskType& p = read.riskTypes[0];
    const TTemplate& t = *asTemplate(p.items.Get(1));
    EXPECT_EQ(t.weight, 10);
    EXPECT_EQ(t.probability, 0);
    EXPECT_EQ(t.costImpact, 0);
    EXPECT_EQ(t.origSchdImpact, 0);
    EXPECT_EQ(t.startDate, 0);
    EXPECT_EQ(t.endActivityDate, 0);
    EXPECT_EQ(t.lastUpdate, 0);
    EXPECT_EQ(t.riskidnum, p.itemNumberCounter);
    // The item with number 0 receives the next number from the group's counter, which therefore
    // ends one higher than in the element that was written.
    EXPECT_EQ(p.itemNumberCounter, element->riskTypes[0].itemNumberCounter + 1);
    EXPECT_EQ(t.notes, "Keep this and this");
    EXPECT_EQ(t.admin.text, "Earlier\r\n\r\nPlease review");
    EXPECT_EQ(t.history.count, 0);
    EXPECT_EQ(t.name, "Name");
    const TTemplate& o = *asTemplate(p.items.Get(2));
    EXPECT_EQ(o.endActivityDate, 0);
    EXPECT_EQ(o.lastUpdate, gVirtualDate);

    EXPECT_EQ(p.questions[0]->answer, kAnswerNo);
    EXPECT_EQ(p.questions[1]->answer, kAnswerYes);
    EXPECT_EQ(p.questions[1]->compliant, 8);
    EXPECT_EQ(p.questions[3]->partial, 3); // 10 of 40, in tenths, rounded
    EXPECT_EQ(p.questions[3]->compliant, 12);
    EXPECT_EQ(p.questions[4]->maxWeight, 10);
    EXPECT_EQ(p.questions[4]->baseWeight, 2000);
    EXPECT_EQ(p.questions[4]->compliant, 10);
    EXPECT_EQ(p.questions[4]->futureForm.size(), 300u);

    const TProdRisk& r = *asProdRisk(read.riskTypes[1].items.Get(1));
    EXPECT_EQ(r.origProbability, 4);
    EXPECT_EQ(r.actions.items[1]->objectId, laterId);
    EXPECT_EQ(r.actions.nextDueIndex, 0);
    EXPECT_EQ(read.personnel[0]->othere, "");
    EXPECT_EQ(read.maxActionCount, 100);
    EXPECT_EQ(read.userVarDefs[5].name, "User Select (F)");
    EXPECT_EQ(read.udfNames, "One\r\nUDF (B)\r\nUDF (C)\r\nUDF (D)\r\nUDF (E)\r\nUDF (F)\r\n");
    EXPECT_EQ(read.notesViewed, 0); // notify-notes flag set
    EXPECT_FALSE(read.flags & kElementFlagPropertiesRead);
}

// Actions due the same day read back in identity order, a provisional identity after every
// real one, however large the real identity is.
TEST_F(ElementFile, ProvisionalActionsSortAfterRealOnesDueTheSameDay) {
    auto element = makeFixtureElement(demoElementShape());
    TProdRisk& risk = *asProdRisk(element->riskTypes[1].items.Get(1));
    ASSERT_GE(risk.actions.count, 2);
    TActionItem& provisional = *risk.actions.items[0];
    TActionItem& real = *risk.actions.items[1];
    // The largest identity that still counts as provisional. It is smaller than the real one, so
    // sorting by the bare number would put it first, the reverse of what is expected.
    provisional.objectId = kFirstRealObjectId - 1;
    real.objectId = 0x90000000u;
    // Equal due dates leave the order to the identities; otherwise the date would decide.
    real.dueDate = provisional.dueDate;

    TElement read;
    writeAndRead(*element, read);
    const TProdRisk& r = *asProdRisk(read.riskTypes[1].items.Get(1));
    EXPECT_EQ(r.actions.items[0]->objectId, 0x90000000u);
    EXPECT_EQ(r.actions.items[1]->objectId, kFirstRealObjectId - 1);
}

// The object index comes out sorted by identity; records sharing an identity stay in the order
// they were read.
TEST_F(ElementFile, ObjectIndexSortedWithSharedIdentitiesInReadingOrder) {
    auto element = makeFixtureElement(demoElementShape());
    ASSERT_GE(element->personnelCount, 2);
    constexpr uint32_t kShared = 0xABCDE123u; // differs from the others in every digit
    element->personnel[0]->objectId = kShared;
    element->personnel[1]->objectId = kShared;
    element->riskTypes[0].categories[0]->objectId = 1; // read early, sorts first

    TElement read;
    writeAndRead(*element, read);
    // Only the first objectRefCount entries are taken as the index, whatever the size of the
    // container behind it.
    const auto first = read.objectRefs.begin();
    const auto last = first + read.objectRefCount;
    EXPECT_TRUE(std::is_sorted(
        first, last, [](const TObjectRef& a, const TObjectRef& b) { return a.id < b.id; }));
    EXPECT_EQ(first->target, read.riskTypes[0].categories[0].get());
    const auto shared =
        std::find_if(first, last, [](const TObjectRef& r) { return r.id == kShared; });
    // Ensures that a second entry exists before it is looked at. As the index is sorted, entries
    // with the same identity stand next to each other.
    ASSERT_GE(std::distance(shared, last), 2);
    EXPECT_EQ(shared[0].target, read.personnel[0].get());
    EXPECT_EQ(shared[1].target, read.personnel[1].get());
}

// An extract keeps the items and questions of its selection; the rest are placeholders.
TEST_F(ElementFile, ExtractPlaceholders) {
    TElementShape shape = demoElementShape();
    shape.fileType = kFileTypeExtract;
    auto element = makeFixtureElement(shape);
    const TRiskType& source = element->riskTypes[0];
    TElement read;
    writeAndRead(*element, read);
    const TRiskType& processes = read.riskTypes[0];
    for (int32_t k = 0; k < processes.itemCount; ++k) {
        SCOPED_TRACE(k);
        const TTemplate& t = *asTemplate(processes.items.Get(k));
        // The fixture selects the items with an even index, and its questions likewise, so item 1
        // of the product risks further down is a placeholder.
        const bool selected = k % 2 == 0;
        EXPECT_EQ(TestBit(processes.filterBits[fmExtractScope], k), selected);
        EXPECT_EQ(t.name, selected ? source.items[k]->name : "*");
        EXPECT_EQ(t.level, selected ? source.items[k]->level : '*');
        EXPECT_EQ(t.notes, selected ? source.items[k]->notes : "");
        EXPECT_EQ(t.riskidnum, selected ? source.items[k]->riskidnum : 0);
        // A placeholder template keeps its questions.
        EXPECT_EQ(t.questionCount, shape.questionsPerTemplate);
    }
    for (int32_t q = 0; q < processes.questionCount; ++q) {
        SCOPED_TRACE(q);
        const bool selected = q % 2 == 0;
        const TQuestion& question = *processes.questions[q];
        EXPECT_EQ(TestBit(processes.questionFilterBits[fmExtractScope], q), selected);
        EXPECT_EQ(question.currentForm, selected ? source.questions[q]->currentForm : "*");
        EXPECT_EQ(question.notes, selected ? source.questions[q]->notes : "");
        EXPECT_EQ(question.actions.count, selected ? source.questions[q]->actions.count : 0);
    }
    const TProdRisk& hidden = *asProdRisk(read.riskTypes[1].items.Get(1));
    EXPECT_EQ(hidden.desc, "*");
    EXPECT_EQ(hidden.actions.count, 0);
    // Placeholders read back with number 0, yet they must not draw new numbers as a full item with
    // number 0 does, or the counter would rise with each reading.
    EXPECT_EQ(read.riskTypes[1].itemNumberCounter, element->riskTypes[1].itemNumberCounter);
    // Written again, an extract keeps its shape.
    TElement again;
    // Encodes the element that was read, with its placeholders in place of the hidden records, and
    // not the original. From here on, writing and reading must change nothing more.
    const std::string second = writeAndRead(read, again);
    EXPECT_EQ(Encode(again), second);
}

TEST_F(ElementFile, SecuredElementStoresAVerifierNotTheKey) {
    TElementShape shape = demoElementShape();
    shape.securityKey = "Tr0ub4dor&3";
    auto element = makeFixtureElement(shape);
    const std::string image = Encode(*element);
    EXPECT_TRUE(image[135] & kElementFlagSecurityKey);
    std::string body = image.substr(217);
    // Unscrambles the body with the value made from the security key, to look at the clear bytes.
    // Searching the scrambled body would find no key in any case and prove nothing.
    ScrambleBytes(crc32Register(shape.securityKey), 217, body.data(), body.size());
    EXPECT_EQ(body.find(shape.securityKey), std::string::npos);
    EXPECT_NE(body.find("$pbkdf2-sha256$100000$"), std::string::npos);
    // The first four bytes of the body are the record's length. The properties then begin with the
    // marker "K4sk" and its own four-byte length, lowest byte first.
    EXPECT_EQ(body.substr(4, 8), std::string("\x04\0\0\0K4sk", 8));

    TElement read;
    EXPECT_EQ(readElementImage(read, image, "Tr0ub4dor&3").result, 0);
    EXPECT_EQ(read.securityKey, "Tr0ub4dor&3");
    // Differs from the right key only in the case of one letter. The same element was filled by
    // the read before, so the next line also shows that a refused key leaves none of the old items
    // behind.
    EXPECT_EQ(readElementImage(read, image, "tr0ub4dor&3").result, kElementReadWrongKey);
    EXPECT_EQ(read.riskTypes[0].itemCount, 0);
    // A missing key is reported as a failed read and not as a wrong key, so the two cases can be
    // told apart.
    EXPECT_EQ(readElementImage(read, image).result, kElementReadFailed);

    // The dialogue tries keys one after the other on the same reader.
    TElementFileReader reader(image);
    TElement target;
    ASSERT_EQ(reader.ReadHeader(target), 0);
    reader.useScrambleKey(target, target.fileKey);
    EXPECT_EQ(reader.readProperties(target), TPropertiesRead::WrongKey);
    EXPECT_FALSE(reader.tryKey(target, "wrong"));
    EXPECT_FALSE(reader.tryKey(target, ""));
    EXPECT_TRUE(reader.tryKey(target, "Tr0ub4dor&3"));
    EXPECT_EQ(reader.readBody(target), 0);
    EXPECT_EQ(target.riskTypes[0].itemCount, shape.items[0]);
}

TEST_F(ElementFile, SecurityKeyVerifier) {
    const std::string verifier = makeSecurityKeyVerifier("secret");
    EXPECT_TRUE(isSecurityKeyVerifier(verifier));
    // The verifier is stored in the file's key field and must fit its capacity.
    EXPECT_LE(verifier.size(), kSecurityKeyCapacity);
    EXPECT_NE(makeSecurityKeyVerifier("secret"), verifier); // salted
    EXPECT_TRUE(securityKeyMatches(verifier, "secret"));
    EXPECT_FALSE(securityKeyMatches(verifier, "Secret"));
    EXPECT_FALSE(securityKeyMatches(verifier, ""));
    // An empty stored value matches nothing, not even an empty key.
    EXPECT_FALSE(securityKeyMatches("", ""));
    EXPECT_TRUE(securityKeyMatches("plain key", "plain key")); // older files
    EXPECT_FALSE(securityKeyMatches("plain key", "plain"));
    // A verifier that asks for too much work is refused; a broken one is only a text.
    std::string costly = verifier;
    // Exchanges the six digits of the work count after the prefix, 100000, for 9999999. Apart from
    // the count the verifier stays well formed, so it is the amount of work that gets it refused.
    costly.replace(kKeyVerifierPrefix.size(), 6, "9999999");
    EXPECT_FALSE(securityKeyMatches(costly, "secret"));
    const std::string broken = "$pbkdf2-sha256$zz";
    EXPECT_FALSE(isSecurityKeyVerifier(broken));
    EXPECT_TRUE(securityKeyMatches(broken, broken));
    // A write reuses the verifier of the run, so saving twice costs one derivation.
    EXPECT_EQ(securityKeyVerifierFor("k1"), securityKeyVerifierFor("k1"));
    EXPECT_NE(securityKeyVerifierFor("k1"), securityKeyVerifierFor("k2"));
}

// Without the crypto module a secured element is neither written nor opened (a plain write
// would store the key unprotected, a guess would let anyone in); the user is told which part is
// missing.
TEST_F(ElementFile, WithoutTheCryptoModuleSecuredElementsAreRefusedWithAMessage) {
    TElementShape shape = demoElementShape();
    shape.securityKey = "Tr0ub4dor&3";
    auto element = makeFixtureElement(shape);
    const std::string image = Encode(*element);
    // The write above left its verifier for reuse. Unless it is dropped, the next write could take
    // it from there without the module, and the refusal would not be reached.
    forgetSecurityKeyVerifiers();

    platform::ScriptedUi ui;
    platform::UiServices* previous = platform::setUi(&ui);
    platform::setModuleUnavailableForTests("crypto");
    std::string refused;
    EXPECT_EQ(encodeElementFile(*element, refused).error, "the security key could not be stored");
    TElement read;
    EXPECT_NE(readElementImage(read, image, "Tr0ub4dor&3").result, 0);
    // Without a message the loop below would pass without checking anything.
    ASSERT_FALSE(ui.calls().empty());
    for (const auto& call : ui.calls()) {
        // Searching backwards from position 0 finds the text only at the very start, so this is a
        // test of how the message begins.
        EXPECT_EQ(call.text.rfind("Opening and saving secured elements is not available: a part "
                                  "of the program could not be loaded (libkorva_crypto.so",
                                  0),
                  0u)
            << call.text;
    }

    platform::setModuleUnavailableForTests({});
    platform::setUi(previous);
    // The same image opens once the module is back, so the refusal above came from the missing
    // module and is not remembered.
    EXPECT_EQ(readElementImage(read, image, "Tr0ub4dor&3").result, 0);
}

TEST_F(ElementFile, ServerFlagAndServerFields) {
    TElementShape shape = demoElementShape();
    shape.server = true;
    auto element = makeFixtureElement(shape);
    const std::string image = Encode(*element);
    EXPECT_TRUE(image[135] & kElementFlagServerInfo);
    EXPECT_FALSE(element->flags & kElementFlagServerInfo); // the element's flags stay

    // Not held by a server: the server values are written as 0.
    auto plain = makeFixtureElement(demoElementShape());
    plain->serverFileId = 5;
    plain->serverValue = 6;
    plain->lastServerTx = 7;
    TElement read;
    const std::string plainImage = writeAndRead(*plain, read);
    EXPECT_FALSE(plainImage[135] & kElementFlagServerInfo);
    EXPECT_EQ(read.serverFileId, 0);
    EXPECT_EQ(read.serverValue, 0);
    EXPECT_EQ(read.lastServerTx, 0);
    // A master keeps its server file and value without being held by a server, but the last server
    // transaction is still written as 0.
    plain->fileType = kFileTypeMaster;
    writeAndRead(*plain, read);
    EXPECT_EQ(read.serverFileId, 5);
    EXPECT_EQ(read.serverValue, 6);
    EXPECT_EQ(read.lastServerTx, 0);

    // An unknown server type does not stop the write: the result is 0 and the report carries a
    // message.
    element->svrInfo->serverType = '?';
    std::string out;
    const TElementFileReport report = encodeElementFile(*element, out);
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(report.messages, (std::vector<std::string>{"Invalid serverType!  [?]"}));
}

// The writer refuses an element whose links the reader would refuse: better no file than one
// that cannot be opened again.
TEST_F(ElementFile, WriterRefusesElementsThatWouldNotReadBack) {
    struct Case {
        const char* name;
        std::function<void(TElement&)> change;
        const char* message;
    };
    // Each change breaks one kind of link or limit in an otherwise sound demo element, and the
    // message must name that fault. The key has 129 characters, one more than allowed.
    const Case cases[] = {
        {"overlapping questions",
         [](TElement& e) { asTemplate(e.riskTypes[0].items.Get(1))->firstQuestion = 2; },
         "belongs to two templates"},
        {"category cycle",
         [](TElement& e) {
             // Category links count from 1 and -1 means none, so these two categories become each
             // other's parent. The first one's list of children is emptied to leave the parent
             // links as the way round.
             e.riskTypes[1].categories[0]->parentIndex = 2;
             e.riskTypes[1].categories[1]->parentIndex = 1;
             e.riskTypes[1].categories[0]->childCount = 0;
             e.riskTypes[1].categories[0]->children.clear();
         },
         "form a cycle"},
        // The first category's chain runs into a cycle it is not part of.
        {"sibling chain into a cycle",
         [](TElement& e) {
             TRiskType& group = e.riskTypes[1];
             for (int32_t c = 0; c < 3; ++c) group.categories[c]->prevIndex = -1;
             // The chain runs from category 1 to 2, 3 and back to 2. A check that only waits to
             // meet its starting point again would circle for ever from category 1, since the
             // chain does not return there.
             group.categories[0]->nextIndex = 2;
             group.categories[1]->nextIndex = 3;
             group.categories[2]->nextIndex = 2;
         },
         "sibling links of group 1 form a cycle"},
        {"missing item", [](TElement& e) { e.riskTypes[2].items[0].reset(); }, "is missing"},
        {"key too long", [](TElement& e) { e.securityKey = std::string(129, 'k'); },
         "longer than 128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto element = makeFixtureElement(demoElementShape());
        c.change(*element);
        // A refused write must leave the caller's image as it was, which an empty string could not
        // show.
        std::string image = "untouched";
        const TElementFileReport report = encodeElementFile(*element, image);
        EXPECT_EQ(report.result, 1);
        EXPECT_NE(report.error.find(c.message), std::string::npos) << report.error;
        EXPECT_EQ(image, "untouched");
    }
}

} // namespace
