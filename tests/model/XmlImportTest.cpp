// Export and import of whole elements through the XML form.
#include "model/XmlImport.h"
#include "fixtures/ElementFixtures.h"
#include "model/DueDates.h"
#include "model/ElementFile.h"
#include "model/MilestoneDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/XmlFields.h"
#include "model/XmlWriter.h"
#include "platform/FileSystem.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

using namespace korva;

namespace {

// Routes message boxes into a scripted interface and keeps the result of the latest import, so a
// test can look at the element, the listed lines and the boxes together.
class XmlImport : public ::testing::Test {
protected:
    void SetUp() override { platform::setUi(&ui); }
    // The interface is reached through a global pointer and the object behind it is a member of
    // the fixture, so the pointer has to be taken back before the fixture is destroyed.
    void TearDown() override { platform::setUi(nullptr); }

    // Nothing is read from disk. The path only supplies the name from which the imported element
    // gets its own file name.
    bool Import(const std::string& text) {
        return importXmlText(text, platform::NativePath("/data/plan.xml"), result);
    }
    // Compares just the beginning of a message, because boxes often go on with details such as the
    // last valid tag.
    bool said(std::string_view start) const {
        for (const auto& call : ui.calls())
            if (call.text.rfind(start, 0) == 0) return true;
        return false;
    }
    // The whole line has to match, including leading blanks and the double blank that an empty
    // name leaves.
    bool Listed(std::string_view line) const {
        for (const auto& l : result.lines)
            if (l == line) return true;
        return false;
    }

    platform::ScriptedUi ui;
    XmlImportResult result;
};

// A small document: a header, one milestone, and `body` inside the process-risk section (or
// in the root with `inRoot`).
std::string Document(const std::string& body, const std::string& root = "") {
    // The milestone is needed: a document with a header but without milestones is refused. The
    // last object id, 200000, lies above the 131073 of the milestone and the 140000 used further
    // down, so ids given out by the import do not collide with those of a document.
    return "<?xml version=\"1.0\"?>\r\n<xkorva>\r\n<header><name>Plan</name><ms0>03/01/2018</ms0>"
           "<lastObjectId>200000</lastObjectId></header>\r\n"
           "<mileStoneInfo><name>Start</name><objectId>131073</objectId></mileStoneInfo>\r\n" +
           root + "<processrisks>\r\n" + body + "</processrisks>\r\n</xkorva>\r\n";
}

// Values the import derives rather than reads, made to agree with their sources so that an
// export of the fixture is what an import of it gives back.
void makeDerivedFieldsAgree(TElement& element) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t i = 0; i < group.itemCount; ++i) {
            TItem& item = *group.items[i];
            // An item tied to an existing milestone gets its date from it. An item without one
            // goes the other way: its date is the source, and the milestone position is worked out
            // from it. Both happen for the first group only.
            if (item.beginActivityMS < element.milestoneCount) {
                if (g == 0) MilestoneToActivityDate(element, item);
            } else if (g == 0) {
                const int32_t first = element.milestones[0].date;
                // The date is raised to the first milestone before the conversion, because a
                // position is measured from a milestone and none lies before the first.
                if (item.begActivityDate < first) item.begActivityDate = first;
                ActivityDateToMilestone(element, item);
            }
            if (TProdRisk* risk = asProdRisk(&item)) {
                // One completed action is enough to keep the current ratings of the risk. Without
                // any, likelihood and the four impacts go back to their values before actions, as
                // the import does.
                bool completed = false;
                for (size_t k = 0; k < risk->actions.count; ++k)
                    completed = completed || risk->actions.items[k]->completed > 0;
                if (!completed) {
                    // The reset functions report changes through this flag. The fixture has no use
                    // for it, but the parameter must be supplied.
                    bool modified = false;
                    ResetLikelihoodWithoutActions(risk->probability, risk->origProbability,
                                                  risk->actions, modified);
                    ResetImpactWithoutActions(risk->perfImpact, risk->origPerfImpact, risk->actions,
                                              modified);
                    ResetImpactWithoutActions(risk->safeImpact, risk->origSafeImpact, risk->actions,
                                              modified);
                    ResetImpactWithoutActions(risk->costImpact, risk->origCostImpact, risk->actions,
                                              modified);
                    ResetImpactWithoutActions(risk->schdImpact, risk->origSchdImpact, risk->actions,
                                              modified);
                }
            }
        }
        for (int32_t q = 0; q < group.questionCount; ++q) {
            TQuestion& question = *group.questions[q];
            // For questions with the inverting flag the score follows from the answer: Yes gets
            // the full maxWeight and No gets 0. Other answers keep the score they have.
            if ((question.flags & kQuestionFlagInvertYesNo) &&
                (question.answer == kAnswerYes || question.answer == kAnswerNo))
                question.compliant =
                    question.answer == kAnswerYes ? static_cast<int16_t>(question.maxWeight) : 0;
            // A degree of 0 is not kept by the import, so the fixture takes 5 in its place.
            if (question.partial == 0) question.partial = 5;
            if (question.answer == kAnswerNotApplicable) question.compliant = 0;
        }
    }
    // Marking codes are the codes of the classification definitions.
    const std::vector<int32_t>& codes = element.secClassInfo.definitionCodes;
    // Fixture codes may name no definition, so they are mapped onto the list, counting from 1 and
    // wrapping round. With three definitions, code 5 becomes entry (5 - 1) % 3 = 1, the second
    // code. Code 0 means no marking and stays; without definitions the others become 0 as well.
    auto marking = [&](int32_t& code) {
        if (code != 0)
            code = codes.empty() ? 0 : codes[static_cast<size_t>(code - 1) % codes.size()];
    };
    for (TRiskType& group : element.riskTypes) {
        for (int32_t i = 0; i < group.itemCount; ++i) marking(group.items[i]->classified);
        for (int32_t q = 0; q < group.questionCount; ++q) marking(group.questions[q]->classified);
    }
    // Categories are numbered from the nesting.
    for (TRiskType& group : element.riskTypes) {
        // Numbering of top-level categories starts again in the next group.
        int32_t top = 0;
        for (int32_t c = 0; c < group.categoryCount; ++c) {
            TCategory& category = *group.categories[c];
            category.owner = &element;
            if (category.parentIndex < 0) category.idnum = ++top;
            // The children list holds positions counted from 1, hence the - 1. With children {3,
            // 5}, the categories at indexes 2 and 4 get the numbers 1 and 2.
            for (size_t k = 0; k < category.children.size(); ++k)
                group.categories[category.children[k] - 1]->idnum = static_cast<int32_t>(k + 1);
        }
    }
    // Selections of inactive definitions are not exported.
    for (size_t d = 0; d < element.userVarDefs.size(); ++d) {
        // The index of the definition is also the index of the selection in an item, so clearing
        // slot d removes exactly the selections of that inactive definition.
        if (element.userVarDefs[d].active) continue;
        for (TRiskType& group : element.riskTypes)
            for (int32_t i = 0; i < group.itemCount; ++i) group.items[i]->udv[d] = 0;
    }
}

void expectSameItem(const TItem& a, const TItem& b) {
    EXPECT_EQ(a.objectId, b.objectId);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.riskidnum, b.riskidnum);
    EXPECT_EQ(a.weight, b.weight);
    // Only the low eight bits, one for each of the letters A to H, are compared.
    EXPECT_EQ(a.udf & 0xFF, b.udf & 0xFF);
    EXPECT_EQ(a.udv, b.udv);
    if (a.kind != kKindTemplate) { // templates carry no likelihood
        EXPECT_EQ(a.probability, b.probability);
        EXPECT_EQ(a.origProbability, b.origProbability);
    }
    // Packing the four impacts compares them in one step. The same is done below for the ratings
    // before actions.
    EXPECT_EQ(packImpacts(a.perfImpact, a.safeImpact, a.costImpact, a.schdImpact),
              packImpacts(b.perfImpact, b.safeImpact, b.costImpact, b.schdImpact));
    EXPECT_EQ(packImpacts(a.oldPerfImpact, a.oldSafeImpact, a.oldCostImpact, a.oldSchdImpact),
              packImpacts(b.oldPerfImpact, b.oldSafeImpact, b.oldCostImpact, b.oldSchdImpact));
    // With flags of 0 or 1, the factors 1, 2 and 4 keep them apart in one number: a 5 in a failure
    // message means cost and performance, but not schedule.
    EXPECT_EQ(a.affectsCost + 2 * a.affectsSchd + 4 * a.affectsPerf,
              b.affectsCost + 2 * b.affectsSchd + 4 * b.affectsPerf);
    EXPECT_EQ(a.lastUpdate, b.lastUpdate);
    EXPECT_EQ(a.initialize, b.initialize);
    EXPECT_EQ(a.monitor, b.monitor);
    EXPECT_EQ(a.approve, b.approve);
    EXPECT_EQ(a.begActivityDate, b.begActivityDate);
    EXPECT_EQ(a.beginActivityMS, b.beginActivityMS);
    // Fractions are written with five decimals, so they come back up to half a unit of the fifth
    // decimal off. The dates themselves have to match exactly.
    EXPECT_NEAR(a.beginActivityPct, b.beginActivityPct, 1e-5);
    EXPECT_EQ(a.endActivityDate, b.endActivityDate);
    EXPECT_EQ(a.endActivityMS, b.endActivityMS);
    EXPECT_NEAR(a.endActivityPct, b.endActivityPct, 1e-5);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_EQ(a.admin.text, b.admin.text);
    EXPECT_EQ(a.classified, b.classified);
    EXPECT_EQ(a.history.count, b.history.count);
    EXPECT_EQ(a.position, b.position);
}

} // namespace

TEST_F(XmlImport, AnElementWithEveryFieldComesBackFieldByFieldAndAsTheSameText) {
    // binary -> XML -> import -> XML
    std::unique_ptr<TElement> made = makeFixtureElement(demoElementShape());
    // The notes hold what the writer must escape or convert: quotes, an ampersand, angle brackets,
    // a line break and a byte from the 0x80 range.
    made->notes = "Notes with \"quotes\" & <angles>\r\nand a second line, 5 \x80";
    std::string image;
    // Going through the binary form first means that the XML is compared with an element as the
    // file reader delivers it, not with one as the fixture code assembled it.
    ASSERT_EQ(encodeElementFile(*made, image).result, 0);
    TElement original;
    ASSERT_EQ(readElementImage(original, image).result, kElementReadOk);
    makeDerivedFieldsAgree(original);
    // This switch is global. While it is off, an element with classification data is refused, so
    // it is set before the import.
    classifiedProcessing = true;

    const std::string first = elementToXmlText(original);
    ASSERT_TRUE(Import(first)) << (ui.calls().empty() ? "" : ui.calls()[0].text);
    TElement& copy = *result.element;
    const std::string second = elementToXmlText(copy);
    // The first line that differs, rather than two whole documents.
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    EXPECT_EQ(second.size(), first.size());
    // Shows up to 200 characters before the first difference and 300 in total, enough to see the
    // tag it belongs to. When the texts are equal this compares their tails.
    EXPECT_EQ(second.substr(at > 200 ? at - 200 : 0, 300),
              first.substr(at > 200 ? at - 200 : 0, 300));
    EXPECT_TRUE(ui.calls().empty());

    // The XML extension is replaced by that of element files, and the angle brackets are part of
    // the expected name.
    EXPECT_EQ(copy.fileName, "</data/plan.K4e>");
    // The import exists only in memory until it is saved, so the element counts as modified.
    EXPECT_EQ(copy.modified, 1);
    EXPECT_EQ(copy.name, original.name);
    EXPECT_EQ(copy.notes, original.notes);
    // Bit 0x02 of the flags does not come back from an import. In the same way the two lowest bits
    // of udfActive are masked out below.
    EXPECT_EQ(copy.flags, original.flags & 0xFD);
    EXPECT_EQ(copy.lastObjectId, original.lastObjectId);
    EXPECT_EQ(copy.udfActive, original.udfActive & 0xFC);
    EXPECT_EQ(copy.milestoneCount, original.milestoneCount);
    for (int32_t m = 0; m < original.milestoneCount; ++m) {
        EXPECT_EQ(copy.milestones[m].date, original.milestones[m].date);
        EXPECT_EQ(copy.milestones[m].caption, original.milestones[m].caption);
        EXPECT_EQ(copy.milestones[m].objectId, original.milestones[m].objectId);
    }
    EXPECT_EQ(copy.secClassInfo.definitionTexts, original.secClassInfo.definitionTexts);
    EXPECT_EQ(copy.secClassInfo.definitionCodes, original.secClassInfo.definitionCodes);
    EXPECT_EQ(copy.secClassInfo.reasons & 0x7F, original.secClassInfo.reasons & 0x7F);
    for (size_t d = 0; d < copy.userVarDefs.size(); ++d) {
        EXPECT_EQ(copy.userVarDefs[d].name, original.userVarDefs[d].name);
        EXPECT_EQ(copy.userVarDefs[d].optionCodes, original.userVarDefs[d].optionCodes);
        EXPECT_EQ(copy.userVarDefs[d].active, original.userVarDefs[d].active);
    }
    // Counts are asserted rather than expected, here and below, because the loops index both
    // elements and a shorter one would be read past its end.
    ASSERT_EQ(copy.personnelCount, original.personnelCount);
    for (int32_t p = 0; p < copy.personnelCount; ++p) {
        EXPECT_EQ(copy.personnel[p]->name, original.personnel[p]->name);
        EXPECT_EQ(copy.personnel[p]->email, original.personnel[p]->email);
        EXPECT_EQ(copy.personnel[p]->objectId, original.personnel[p]->objectId);
        EXPECT_EQ(copy.personnel[p]->flags, original.personnel[p]->flags);
    }
    ASSERT_EQ(copy.pendingCount, original.pendingCount);
    for (size_t t = 0; t < copy.pending.size(); ++t) {
        EXPECT_EQ(copy.pending[t].sequence, original.pending[t].sequence);
        // Pointer and 8-byte block values have no text form, so the XML cannot carry them and they
        // are exempt from the comparison.
        EXPECT_TRUE(copy.pending[t].newValue.Equals(original.pending[t].newValue) ||
                    original.pending[t].newValue.valueType == vtPointer ||
                    original.pending[t].newValue.valueType == vtBlock8)
            << t;
    }
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const TRiskType& a = copy.riskTypes[g];
        const TRiskType& b = original.riskTypes[g];
        EXPECT_EQ(a.weight, b.weight);
        EXPECT_EQ(a.maxLvlMed, b.maxLvlMed);
        EXPECT_EQ(a.maxLvlLow, b.maxLvlLow);
        ASSERT_EQ(a.categoryCount, b.categoryCount);
        for (int32_t c = 0; c < a.categoryCount; ++c) {
            EXPECT_EQ(a.categories[c]->name, b.categories[c]->name);
            EXPECT_EQ(a.categories[c]->objectId, b.categories[c]->objectId);
            // Children, first item, next and parent are positions within the group rather than
            // pointers. They match only if the import rebuilds categories and items in the same
            // order.
            EXPECT_EQ(a.categories[c]->children, b.categories[c]->children);
            EXPECT_EQ(a.categories[c]->firstItem, b.categories[c]->firstItem);
            EXPECT_EQ(a.categories[c]->nextIndex, b.categories[c]->nextIndex);
            EXPECT_EQ(a.categories[c]->parentIndex, b.categories[c]->parentIndex);
            EXPECT_EQ(a.categories[c]->depth, b.categories[c]->depth);
        }
        ASSERT_EQ(a.itemCount, b.itemCount);
        for (int32_t i = 0; i < a.itemCount; ++i) {
            SCOPED_TRACE(testing::Message() << "group " << g << " item " << i);
            expectSameItem(*a.items[i], *b.items[i]);
            // The cast gives null for other kinds of item, so the fields and actions of a risk are
            // compared only where there is a risk. Templates are treated the same way below.
            if (const TProdRisk* ra = asProdRisk(a.items.Get(i))) {
                const TProdRisk* rb = asProdRisk(b.items.Get(i));
                EXPECT_EQ(ra->desc, rb->desc);
                EXPECT_EQ(ra->refFiles, rb->refFiles);
                EXPECT_EQ(ra->perform, rb->perform);
                ASSERT_EQ(ra->actions.count, rb->actions.count);
                for (size_t k = 0; k < ra->actions.count; ++k) {
                    EXPECT_EQ(ra->actions.items[k]->text, rb->actions.items[k]->text);
                    EXPECT_EQ(ra->actions.items[k]->dueDate, rb->actions.items[k]->dueDate);
                    EXPECT_EQ(ra->actions.items[k]->completed, rb->actions.items[k]->completed);
                    EXPECT_EQ(ra->actions.items[k]->probability, rb->actions.items[k]->probability);
                    EXPECT_EQ(ra->actions.items[k]->objectId, rb->actions.items[k]->objectId);
                }
            }
            if (const TTemplate* ta = asTemplate(a.items.Get(i))) {
                EXPECT_EQ(ta->tempInfo, asTemplate(b.items.Get(i))->tempInfo);
                EXPECT_EQ(ta->questionCount, asTemplate(b.items.Get(i))->questionCount);
            }
        }
        ASSERT_EQ(a.questionCount, b.questionCount);
        for (int32_t q = 0; q < a.questionCount; ++q) {
            const TQuestion& qa = *a.questions[q];
            const TQuestion& qb = *b.questions[q];
            EXPECT_EQ(qa.objectId, qb.objectId);
            EXPECT_EQ(qa.currentForm, qb.currentForm);
            EXPECT_EQ(qa.futureForm, qb.futureForm);
            EXPECT_EQ(qa.answer, qb.answer);
            EXPECT_EQ(qa.compliant, qb.compliant);
            EXPECT_EQ(qa.partial, qb.partial);
            EXPECT_EQ(qa.maxWeight, qb.maxWeight);
            EXPECT_EQ(qa.notes, qb.notes);
            EXPECT_EQ(qa.admin.text, qb.admin.text);
            EXPECT_EQ(qa.flags, qb.flags);
            EXPECT_EQ(qa.number, qb.number);
            EXPECT_EQ(qa.actions.count, qb.actions.count);
        }
    }
}

TEST(XmlMilestoneDates, EveryBeginDateSurvivesItsFractionWrittenToFiveDecimals) {
    // Intervals in days; every day of each (every 7th of the longest) goes out as the text of
    // its fraction and comes back.
    TElement element;
    element.milestones.resize(2);
    element.milestoneCount = 2;
    // Five decimals resolve 0.00001 of an interval. On 40000 days that is a step of 0.4 day, so
    // rounding moves a date by at most 0.2 day and the nearest whole day is still the right one.
    for (const int32_t interval : {10, 199, 200, 997, 5000, 40000}) {
        element.milestones[0].date = 2460000;
        element.milestones[1].date = 2460000 + interval;
        int32_t moved = 0;
        // The longest interval is sampled every seventh day, about 5,700 dates. The end date
        // itself is left out, since it belongs to the second milestone.
        for (int32_t day = 0; day<interval; day += interval> 5000 ? 7 : 1) {
            TItem item;
            item.begActivityDate = 2460000 + day;
            ActivityDateToMilestone(element, item);
            item.beginActivityPct =
                static_cast<float>(ParseXmlFraction(xmlFraction(item.beginActivityPct)));
            MilestoneToActivityDate(element, item, item.begActivityDate, kXmlFractionPrecision);
            // Counting the moved dates gives one failure for an interval instead of possibly
            // thousands.
            if (item.begActivityDate != 2460000 + day) ++moved;
        }
        EXPECT_EQ(moved, 0) << "interval of " << interval << " days";
    }
}

// An export to a name a link holds (another user's file in a shared folder) is refused with
// what is there, before the overwrite question, and the file the link leads to stays.
TEST_F(XmlImport, AnExportDoesNotWriteThroughALinkAtItsName) {
    std::unique_ptr<TElement> made = makeFixtureElement(demoElementShape());
    const std::string folder = testenv::makeScratchFolder();
    const std::string victim = folder + "/victim.xml", link = folder + "/plan.xml";
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(victim), "theirs"));
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    // A Yes is waiting for the overwrite question. If that question came before the link check,
    // the export would go ahead and the content check at the end would fail.
    ui.queueAnswer(platform::idYes);
    EXPECT_FALSE(ExportElementToXml(*made, platform::NativePath(link)));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("is a link to \"" + victim + "\""), std::string::npos)
        << ui.calls()[0].text;
    // The lower-level writer refuses the link by itself and reports through the error text instead
    // of a box, so callers that skip the dialog get the same refusal.
    std::string error;
    EXPECT_FALSE(writeElementXmlFile(*made, platform::NativePath(link), error));
    EXPECT_NE(error.find("is a link to"), std::string::npos) << error;
    std::string bytes;
    // Reads the target of the link directly; its old content proves that neither call wrote
    // through the link.
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(victim), 100, bytes));
    EXPECT_EQ(bytes, "theirs");
}

TEST_F(XmlImport, ABeginDateOnALongMilestoneIntervalComesBackTheSame) {
    std::unique_ptr<TElement> made = makeFixtureElement(demoElementShape());
    std::string image;
    ASSERT_EQ(encodeElementFile(*made, image).result, 0);
    TElement original;
    ASSERT_EQ(readElementImage(original, image).result, kElementReadOk);
    ASSERT_GE(original.milestoneCount, 2);
    original.milestones[0].date = ParseXmlDate("02/20/2026");
    // An interval of 997 days makes rounding visible. One day is 1/997 = 0.001003, written as
    // 0.00100, and 0.00100 * 997 = 0.997. Cutting that off would put the item back on the day of
    // the milestone, so the import has to arrive at day 1.
    original.milestones[1].date = original.milestones[0].date + 997;
    for (int32_t m = 2; m < original.milestoneCount; ++m)
        original.milestones[m].date = original.milestones[1].date + m;
    TItem& item = *original.riskTypes[0].items[0];
    item.begActivityDate = ParseXmlDate("02/21/2026");
    ASSERT_GT(item.begActivityDate, original.milestones[0].date);
    ASSERT_LT(item.begActivityDate, original.milestones[1].date);
    // The date was changed by hand, so the milestone position, which is what depends on the
    // interval, has to be worked out again before the export.
    ActivityDateToMilestone(original, item);
    classifiedProcessing = true;
    ASSERT_TRUE(Import(elementToXmlText(original)));
    EXPECT_EQ(result.element->riskTypes[0].items[0]->begActivityDate, item.begActivityDate);
    EXPECT_EQ(result.element->riskTypes[0].items[0]->startDate, item.startDate);
}

TEST_F(XmlImport, ControlCharactersAreDroppedWithALineAndNeverExported) {
    using namespace std::string_literals;
    // The s suffix builds the string with its full length. As a plain literal it would end at the
    // embedded zero byte, and the rest of the block would be lost.
    const std::string root = "<personnel><name>A\x01nn\0</name><email>a\tb@x</email>"
                             "</personnel>"s;
    ASSERT_TRUE(Import(Document("", root)));
    TElement& e = *result.element;
    ASSERT_EQ(e.personnelCount, 1);
    EXPECT_EQ(e.personnel[0]->name, "Ann");
    EXPECT_EQ(e.personnel[0]->email, "a\tb@x"); // a tab is allowed
    EXPECT_TRUE(Listed("  Control characters dropped: name"));

    // Whatever an element holds, its export is well-formed: no control character but tab and
    // the line ends.
    e.notes = "bell\x07 nul\0 escape\x1b tab\t"s;
    const std::string text = elementToXmlText(e);
    for (const char c : text) {
        // The cast matters where char is signed: a byte such as 0xE9 would be negative there and
        // would wrongly count as below 0x20.
        const auto u = static_cast<unsigned char>(c);
        ASSERT_FALSE(u < 0x20 && u != '\t' && u != '\n' && u != '\r') << int(u);
    }
    EXPECT_NE(text.find("bell nul escape tab\t"), std::string::npos);
}

TEST_F(XmlImport, AControlCharacterInATagIsShownEscapedInTheErrorAndTheResults) {
    using namespace std::string_literals;
    // The first header tag holds a zero byte but is closed, so it is only ignored with a line. The
    // last tag has no end and makes the import fail, which brings up the message with the last
    // valid tag.
    EXPECT_FALSE(Import("<xkorva><header><na\0me>x</na\0me></header><bro\x01ken>"s));
    EXPECT_TRUE(Listed("  Tag ignored: header.na\\x00me"));
    ASSERT_FALSE(ui.calls().empty());
    // Looks at the last box because others, such as one for a closing tag not found, can come
    // before it.
    EXPECT_NE(ui.calls().back().text.find("last valid tag: bro\\x01ken)"), std::string::npos)
        << ui.calls().back().text;
}

TEST_F(XmlImport, RefusedFilesLeaveNoElementAndSayWhy) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // The rows reach a refusal in different ways: no root element, text cut after 150 characters
    // in the middle of the milestone name, a tag of 254 letters, an attribute on a field, values
    // for which the field readers throw, and a document without milestones. The last one reads
    // properly but gets its own message.
    const Case cases[] = {
        {"no root", "<header></header>", "XML file contains no usable data!"},
        {"empty", "", "XML file contains no usable data!"},
        {"truncated", Document("<category><name>A</name>").substr(0, 150),
         "Unable to import XML file!"},
        {"tag too long", "<xkorva><" + std::string(254, 'a') + "></xkorva>",
         "Unable to import XML file!"},
        {"field with attributes", Document("<category><name x='1'>A</name></category>"),
         "Unable to import XML file!"},
        {"range error", Document("<category><weight>-5</weight></category>"),
         "Unable to import XML file!"},
        {"bad history",
         Document("<category><template><historydata>ZZZZZZZZZZZZ</historydata>"
                  "</template></category>"),
         "Unable to import XML file!"},
        {"no milestones",
         "<xkorva><header><name>P</name></header><processrisks></processrisks></xkorva>",
         "Malformed XML file!"},
    };
    for (const Case& c : cases) {
        ui.clear();
        EXPECT_FALSE(Import(c.text)) << c.name;
        // The result object is reused from row to row, so a refused import must also leave no
        // element in it.
        EXPECT_FALSE(result.element) << c.name;
        EXPECT_TRUE(said(c.message)) << c.name;
    }
    // The last valid tag is named.
    ui.clear();
    Import(Document("<category><name x='1'>A</name></category>"));
    EXPECT_NE(ui.calls().back().text.find("last valid tag: name x='1')"), std::string::npos);
}

TEST_F(XmlImport, TooManyPersonsIsARangeError) {
    std::string persons;
    // The loop includes the limit itself and so writes one person more than allowed, 2049 when the
    // limit is 2048.
    for (int i = 0; i <= kMaxPersonnel; ++i)
        persons += "<personnel><name>P" + std::to_string(i) + "</name></personnel>";
    EXPECT_FALSE(Import(Document("", persons)));
    EXPECT_TRUE(said("Unable to import XML file!\r\r(More than 2048 persons)"));
}

TEST_F(XmlImport, BlankAndRepeatedRecordsAreDroppedWithALine) {
    const std::string root = "<personnel><name>Ann</name><email>a@x</email></personnel>"
                             "<personnel><name>ANN</name><email>dup@x</email></personnel>"
                             "<personnel><name> </name></personnel>"
                             "<userVarDef><name></name><active>TRUE</active></userVarDef>"
                             "<userVarDef><name>Colour</name><active>TRUE</active>"
                             "<option><text>Red</text><code>RED</code></option>"
                             "<option><text>Again</text><code>red</code></option>"
                             "<option><text> </text><code>BLU</code></option>"
                             "<option><text>No code</text></option></userVarDef>"
                             "<userVarDef><name>colour</name></userVarDef>";
    // Bad records do not fail the import. They are left out, and a line in the results says which
    // and why.
    ASSERT_TRUE(Import(Document("", root)));
    TElement& e = *result.element;
    EXPECT_EQ(e.personnelCount, 1);
    // Names are compared without regard to case, and the first record wins, so the address of the
    // later "ANN" is not taken over.
    EXPECT_EQ(e.personnel[0]->email, "a@x");
    EXPECT_TRUE(Listed("personnel: ANN  *** Data ignored - name is not unique! ***"));
    EXPECT_TRUE(Listed("personnel:   *** Data ignored - name is blank! ***"));
    EXPECT_TRUE(Listed("userVarDef:   *** Data ignored - name is blank! ***"));
    EXPECT_TRUE(Listed("userVarDef: colour  *** Data ignored - name is not unique! ***"));
    EXPECT_TRUE(Listed("userVarDef-option: RED  *** Data ignored - code is not unique! ***"));
    EXPECT_TRUE(Listed("userVarDef-option:   *** Data ignored - text is blank! ***"));
    // Definitions keep the slot of their block.
    EXPECT_EQ(e.userVarDefs[0].name, "");
    EXPECT_EQ(e.userVarDefs[1].name, "Colour");
    // Of the four options only Red remains: "red" repeats its code apart from case, one has a
    // blank text and one has no code.
    EXPECT_EQ(e.userVarDefs[1].optionCount, 1);
    // The refused repeat of "colour" leaves its own slot empty, just as the blank first definition
    // did. The positions matter because items store their selections by slot.
    EXPECT_EQ(e.userVarDefs[2].name, "");
}

TEST_F(XmlImport, PersonsWithoutIdentityKeepEveryReferenceToThem) {
    // Hand-written files give persons no identity; the items still name them.
    const std::string root = "<personnel><name>Ann</name></personnel>"
                             "<personnel><name>Bob</name></personnel>";
    const std::string body = "<category><name>Area</name>"
                             "<template><name>T</name><initialize>Ann</initialize>"
                             "<monitor>bob</monitor><approve>ANN</approve>"
                             "<question><currentForm>Q</currentForm><perform>Bob</perform>"
                             "</question></template></category>";
    // An item stores the id of a person, not the name. The persons therefore need their ids before
    // the names in the items are looked up; otherwise the references would be stored as 0, which
    // means nobody.
    ASSERT_TRUE(Import(Document(body, root)));
    TElement& e = *result.element;
    ASSERT_EQ(e.personnelCount, 2);
    const uint32_t ann = e.personnel[0]->objectId;
    const uint32_t bob = e.personnel[1]->objectId;
    EXPECT_NE(ann, 0u);
    EXPECT_NE(bob, 0u);
    EXPECT_NE(ann, bob);
    const TItem& item = *e.riskTypes[0].items[0];
    EXPECT_EQ(item.initialize, ann);
    EXPECT_EQ(item.monitor, bob);
    EXPECT_EQ(item.approve, ann);
    ASSERT_EQ(e.riskTypes[0].questionCount, 1);
    EXPECT_EQ(e.riskTypes[0].questions[0]->perform, bob);
    EXPECT_EQ(FindObject(e, '*', ann), e.personnel[0].get());
    // The highest id given out is recorded in the element, so the next new object does not receive
    // the id of a person.
    EXPECT_GE(e.lastObjectId, std::max(ann, bob));
}

TEST_F(XmlImport, ItemsQuestionsAndTheirFixUps) {
    const std::string body =
        "<category><name>Area</name><objectId>140000</objectId>"
        "<template><name>First</name><riskidnum>7</riskidnum>"
        "<question><currentForm>Q1</currentForm><response>Yes</response><flags>128</flags>"
        "<maxWeight>20</maxWeight></question>"
        "<question><currentForm>Q2</currentForm><response>Partial</response>"
        "<compliant>6</compliant><partial>0</partial>"
        // a missing </question> and </template>
        "<template><name>Second</name><riskidnum>7</riskidnum></template>"
        "<category><name>Child</name><template><name>Deep</name></template></category>"
        "<template><name>Late</name></template>"
        "</category>";
    // The second template starts while the first and its last question are still open. The import
    // closes them at that point, so "Second" becomes a sibling and not a part of the question.
    ASSERT_TRUE(Import(Document(body)));
    TElement& e = *result.element;
    const TRiskType& g = e.riskTypes[0];
    ASSERT_EQ(g.categoryCount, 2);
    ASSERT_EQ(g.itemCount, 4);
    // Items of a category form one run, even when the file interleaves a child category.
    EXPECT_EQ(g.items[0]->name, "First");
    EXPECT_EQ(g.items[1]->name, "Second");
    EXPECT_EQ(g.items[2]->name, "Late");
    EXPECT_EQ(g.items[3]->name, "Deep");
    // Positions count from 1. Area owns items 1 to 3 and Child starts at 4, although the file
    // lists "Late" after the child category. Depth counts from 0, so two levels give a greatest
    // depth of 1 and a levelDepth of 2.
    EXPECT_EQ(g.categories[0]->firstItem, 1);
    EXPECT_EQ(g.categories[0]->itemCount, 3);
    EXPECT_EQ(g.categories[1]->firstItem, 4);
    EXPECT_EQ(g.categories[1]->depth, 1);
    EXPECT_EQ(g.categories[1]->parentIndex, 1);
    EXPECT_EQ(g.levelDepth, 2);
    // The first template keeps its number; the second gets the next free one.
    EXPECT_EQ(g.items[0]->riskidnum, 7);
    EXPECT_EQ(g.items[1]->riskidnum, 8);
    // Questions: the inverted Yes becomes No with no score; the Partial gets a degree.
    const TTemplate* first = asTemplate(g.items.Get(0));
    ASSERT_EQ(first->questionCount, 2);
    EXPECT_EQ(first->firstQuestion, 1);
    const TQuestion& q1 = *g.questions[0];
    EXPECT_EQ(q1.answer, kAnswerNo);
    // Without the inversion a Yes could score up to the maxWeight of 20; as a No it scores
    // nothing.
    EXPECT_EQ(q1.compliant, 0);
    const TQuestion& q2 = *g.questions[1];
    EXPECT_EQ(q2.answer, kAnswerPartial);
    EXPECT_EQ(q2.partial, 6);
    EXPECT_EQ(g.questionCount, 2);
    // Every record has a distinct identity above the highest one of the file.
    std::set<uint32_t> ids;
    for (int32_t c = 0; c < g.categoryCount; ++c) ids.insert(g.categories[c]->objectId);
    for (int32_t i = 0; i < g.itemCount; ++i) ids.insert(g.items[i]->objectId);
    for (int32_t q = 0; q < g.questionCount; ++q) ids.insert(g.questions[q]->objectId);
    // Two categories, four items and two questions make eight ids. The set drops repeats, so any
    // shared id would make it smaller.
    EXPECT_EQ(ids.size(), 8u);
    // An id given in the file is kept; only records without one receive a new id.
    EXPECT_TRUE(ids.count(140000));
    EXPECT_EQ(FindObject(e, kKindCategory, 140000), g.categories[0].get());
}

TEST_F(XmlImport, HeaderFlagsFromAFileCannotMakeAnElementThatWillNotOpen) {
    const std::string text = Document("");
    std::string flagged = text;
    // Replacing zero characters inserts the flags in front of the first name tag, which is inside
    // the header.
    flagged.replace(flagged.find("<name>"), 0, "<flags>255</flags>");
    classifiedProcessing = true;
    ASSERT_TRUE(Import(flagged));
    // The four masked bits add up to 0x1B, so 0xE4 remains of the 255 in the file.
    EXPECT_EQ(result.element->flags, 0xFF & ~(0x02 | 0x10 | 0x08 | 0x01));
}

TEST_F(XmlImport, ClassifiedElementsAreRefusedWhileClassifiedProcessingIsOff) {
    // Set here explicitly, because other tests switch this global on and the order of the tests
    // must not matter.
    classifiedProcessing = false;
    EXPECT_FALSE(Import(Document("", "<secClassInfo><classType>O</classType></secClassInfo>")));
    EXPECT_FALSE(result.element);
    EXPECT_FALSE(ui.calls().empty());
}

TEST_F(XmlImport, AProductRiskWithoutCompletedActionsStartsFromItsRatingsBeforeActions) {
    std::string text = Document("");
    text.replace(text.find("</xkorva>"), 0,
                 "<productrisks><category><name>A</name><risk><name>R</name>"
                 "<probability>5</probability><origProbability>2</origProbability>"
                 "<perfImpact>4</perfImpact><origPerfImpact>1</origPerfImpact>"
                 "<action><text>Do</text><dueDate>03/05/2018</dueDate><completed></completed>"
                 "<probability>1</probability></action>"
                 "</risk></category></productrisks>");
    // The completion date of the action is blank, so no action counts as completed. The current
    // ratings 5 and 4 of the file therefore give way to the earlier 2 and 1.
    ASSERT_TRUE(Import(text));
    const TProdRisk* risk = asProdRisk(result.element->riskTypes[1].items.Get(0));
    ASSERT_NE(risk, nullptr);
    EXPECT_EQ(risk->probability, 2);
    EXPECT_EQ(risk->perfImpact, 1);
    ASSERT_EQ(risk->actions.count, 1);
    // The rating planned for the action stays with the action and is not applied to the risk.
    EXPECT_EQ(risk->actions.items[0]->probability, 1);
    // March 1, 2018 is day 2458179, and four days later makes 2458183.
    EXPECT_EQ(risk->actions.items[0]->dueDate, 2458183);
}

TEST_F(XmlImport, ImportsFromAFileAndSaysWhenItIsMissing) {
    EXPECT_FALSE(importXmlFile(platform::NativePath("/nonexistent/plan.xml"), result));
    EXPECT_TRUE(said("File Not Found!"));
}

// Found by the fuzzer: a file whose blocks are all unreadable still gives an element, and that
// element is one the program can open again (an element file, not type 0).
TEST_F(XmlImport, AFileWithoutHeaderGivesAnElementFileAndItsExportIsRefusedCleanly) {
    // The literal is split behind \xff because a hexadecimal escape takes in every hexadecimal
    // digit that follows, and the 6 would become part of it.
    const std::string text = std::string("<xkorva><h<ms0>01/01/2020</ms0></header><mileStonnIfeo>"
                                         "</mileStoneInf\xff"
                                         "6<processrisks><name>c</name>"
                                         "</category%></processriszks></xkorva>");
    ASSERT_TRUE(Import(text));
    EXPECT_EQ(result.element->fileType, kFileTypeElement);
    EXPECT_EQ(result.element->milestoneCount, 0);
    const std::string exported = elementToXmlText(*result.element);
    // A second result object keeps the first element alive and untouched while its export is read
    // again. That export has no milestones, so it is refused.
    XmlImportResult again;
    EXPECT_FALSE(importXmlText(exported, platform::NativePath("/d/x.xml"), again));
    EXPECT_TRUE(said("Malformed XML file!"));

    std::string typed = Document("");
    typed.replace(typed.find("<name>"), 0, "<fileType>9</fileType>");
    ASSERT_TRUE(Import(typed));
    // A file type given in the header is not taken over: the 9 is replaced by the type of element
    // files.
    EXPECT_EQ(result.element->fileType, kFileTypeElement);
}
