// Copy and paste of knowledge-base nodes between elements, hostile clipboard texts, and one
// run of the structure editor (OK, Cancel, refusals).
#include <gtest/gtest.h>

#include <regex>

#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ObjectIds.h"
#include "setup/KBClipboard.h"
#include "setup/KBEditorSession.h"
#include "setup/KBItemRules.h"
#include "setup/KBMoves.h"
#include "setup/KBNaCommands.h"

namespace korva::kb {
namespace {

// Stands in for the paste dialogs: it records each text and gives the same answer to each
// confirmation until a test changes it.
struct RecordingUi : PasteUi {
    std::vector<std::string> warnings, confirms, messages;
    bool answer = true;
    void warning(const std::string& text) override { warnings.push_back(text); }
    bool confirm(const std::string& text) override {
        confirms.push_back(text);
        return answer;
    }
    void message(const std::string& text) override { messages.push_back(text); }
};

// The clipboard text without the lines that a paste renews (item numbers).
std::string withoutNumbers(const std::string& text) {
    // The pattern takes the whole line with its indentation and CRLF, so no blank lines are left
    // to disturb the comparison.
    return std::regex_replace(text, std::regex(" *<riskidnum>[^<]*</riskidnum>\r\n"), "");
}

// Collects the identities of the visited nodes and of the actions held in their question or risk
// records, which the walk does not hand out as nodes. The const_cast is needed because
// forEachBelow takes a mutable node; nothing is changed here.
std::vector<uint32_t> Ids(const KBNode& node) {
    std::vector<uint32_t> ids;
    KBTree::forEachBelow(const_cast<KBNode&>(node), [&](KBNode& n) {
        ids.push_back(n.record->objectId);
        if (TQuestion* q = n.question())
            for (uint16_t i = 0; i < q->actions.count; ++i)
                ids.push_back(q->actions.items[i]->objectId);
        if (TProdRisk* r = n.risk())
            for (uint16_t i = 0; i < r->actions.count; ++i)
                ids.push_back(r->actions.items[i]->objectId);
    });
    return ids;
}

// The trees are built on references to the elements, so the elements must be declared first:
// members are constructed in this order and destroyed in reverse.
struct TwoElements : ::testing::Test {
    std::unique_ptr<TElement> source = makeFixtureElement(demoElementShape());
    // The target has a different name and different counts, so a result that merely reflects the
    // source's layout would not match it.
    std::unique_ptr<TElement> target = [] {
        TElementShape shape = demoElementShape();
        shape.name = "Other";
        shape.categories = {2, 2, 1};
        shape.items = {3, 2, 1};
        return makeFixtureElement(shape);
    }();
    KBTree from{*source};
    KBTree to{*target};
    RecordingUi ui;
    void SetUp() override {
        from.Build();
        to.Build();
    }
};

TEST_F(TwoElements, CategoryRoundTripEqualsTheCopyApartFromIdentitiesAndNumbers) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        KBNode* copied = from.group(g)->firstChild();
        const std::string text = copyNodeToXml(from, copied);
        // rfind with position 0 tests whether the text starts with the tag.
        ASSERT_EQ(text.rfind("<xkorva clipboard>\r\n", 0), 0u);
        // The focused node decides where the paste goes; with a group focused, the category is
        // appended as its last child.
        to.focused = to.group(g);
        const PasteOutcome outcome = pasteClipboardText(to, text, ui);
        ASSERT_TRUE(outcome.pasted) << g;
        KBNode* pasted = to.group(g)->lastChild();
        EXPECT_EQ(withoutNumbers(copyNodeToXml(to, pasted)), withoutNumbers(text));
        EXPECT_EQ(pasted->children.size(), copied->children.size());
        for (uint32_t id : Ids(*pasted)) EXPECT_EQ(id, 0u); // new identities come on OK
    }
    EXPECT_TRUE(ui.warnings.empty());
    EXPECT_TRUE(ui.messages.empty());

    // Written back, every pasted record has an identity of the target element of its own.
    ASSERT_TRUE(to.Rebuild());
    const std::vector<uint32_t> sourceIds = Ids(*from.group(0)->firstChild());
    for (uint32_t id : Ids(*to.group(0)->lastChild())) {
        EXPECT_NE(id, 0u);
        EXPECT_NE(FindObject(*target, '*', id), nullptr);
    }
}

TEST_F(TwoElements, GroupCopyAndKindsFollowTheTarget) {
    // Copying a group gives its categories directly under the root tag, with no tag for the group,
    // so they can be pasted into another group one after the other.
    const std::string all = copyNodeToXml(from, from.group(0));
    EXPECT_EQ(all.find("<xkorva clipboard>\r\n  <category>"), 0u);
    to.focused = to.group(0);
    const size_t before = to.group(0)->children.size();
    ASSERT_TRUE(pasteClipboardText(to, all, ui).pasted);
    EXPECT_EQ(to.group(0)->children.size(), before + from.group(0)->children.size());

    // A product risk pasted among problems becomes a problem with a new problem number.
    KBNode* risk = from.group(1)->firstChild()->firstChild();
    // Read before the paste, because the pasted item takes the next number and is expected at
    // counter + 1.
    const int32_t counter = target->riskTypes[2].itemNumberCounter;
    to.focused = to.group(2)->firstChild();
    ASSERT_TRUE(pasteClipboardText(to, copyNodeToXml(from, risk), ui).pasted);
    KBNode* pasted = to.focused->children.front().get();
    // The pasted item is looked up by name, so the test does not depend on where among the
    // children it was inserted.
    for (auto& child : to.focused->children)
        if (child->item() && child->item()->name == risk->item()->name) pasted = child.get();
    EXPECT_EQ(pasted->kind(), kKindProblem);
    EXPECT_EQ(pasted->item()->riskidnum, counter + 1);

    // A question pasted on a question lands at the end of that question's template.
    KBNode* question = from.group(0)->firstChild()->firstChild()->firstChild();
    KBNode* onto = to.group(0)->firstChild()->firstChild()->firstChild();
    to.focused = onto;
    ASSERT_TRUE(pasteClipboardText(to, copyNodeToXml(from, question), ui).pasted);
    EXPECT_EQ(onto->parent->lastChild()->question()->currentForm,
              question->question()->currentForm);
}

TEST_F(TwoElements, ProcessCategoryAmongProductRisksArrivesEmptyAfterTheWarning) {
    const std::string text = copyNodeToXml(from, from.group(0)->firstChild());
    to.focused = to.group(1);
    // Declining the confirmation leaves the paste undone. Accepting it lets the categories through
    // but drops the items and questions below them, without a further warning for each.
    ui.answer = false;
    EXPECT_FALSE(pasteClipboardText(to, text, ui).pasted);
    EXPECT_EQ(ui.confirms.size(), 1u);
    ui.answer = true;
    ASSERT_TRUE(pasteClipboardText(to, text, ui).pasted);
    KBTree::forEachBelow(*to.group(1)->lastChild(),
                         [](KBNode& n) { EXPECT_FALSE(n.isItem() || n.isQuestion()); });
    EXPECT_TRUE(ui.warnings.empty()); // the refusals stay silent after the warning
}

TEST_F(TwoElements, RefusalsAndChecksComeBeforeAnyChange) {
    // The rows cut this text by length: the closing tag has 9 characters and the opening tag has
    // 18, so just the first or last tag is exchanged.
    const std::string good = copyNodeToXml(from, from.group(0)->firstChild());
    // 700 nested categories are well formed but must be refused as invalid content for their
    // depth.
    const std::string deep = [] {
        std::string text = "<xkorva clipboard>";
        for (int i = 0; i < 700; ++i) text += "<category>";
        for (int i = 0; i < 700; ++i) text += "</category>";
        return text + "</xkorva>";
    }();
    std::string tooMany = "<xkorva clipboard>\r\n";
    // 300 categories are valid one by one and fail on capacity, so this row gives no fixed message
    // to compare and checks the refusal alone.
    for (int i = 0; i < 300; ++i) tooMany += "<category><name>c</name></category>\r\n";
    tooMany += "</xkorva>";
    struct Row {
        const char* what;
        std::string text;
        const char* message;
        // A null node means that nothing is focused, so there is no place to paste.
        KBNode* at;
    } rows[] = {
        {"empty", "", kNothingToPaste, to.group(0)},
        {"no location", good, kNoPasteLocation, nullptr},
        {"other last tag", good.substr(0, good.size() - 9) + "</xkorvax>", kInvalidContent,
         to.group(0)},
        {"other first tag", "<xkorva>" + good.substr(18), kInvalidContent, to.group(0)},
        {"unbalanced", "<xkorva clipboard><category><name>a</name></template></xkorva>",
         kInvalidContent, to.group(0)},
        {"text between", "<xkorva clipboard><category>x<name>a</name></category></xkorva>",
         kInvalidContent, to.group(0)},
        {"unclosed", "<xkorva clipboard><category><name>a</category></xkorva>", kInvalidContent,
         to.group(0)},
        {"nesting", deep, kInvalidContent, to.group(0)},
        {"out of range",
         "<xkorva "
         "clipboard><category><name>a</name><template><name>t</name><historydata>zzzzzzzzzzzz"
         "</historydata></template></category></xkorva>",
         kInvalidContent, to.group(0)},
        {"capacity", tooMany, nullptr, to.group(0)},
    };
    for (const Row& row : rows) {
        ui.warnings.clear();
        to.focused = row.at;
        // The count is taken before each attempt. A refused paste must add no category and leave
        // itemsChanged false, so checking has to be finished before the first node is inserted.
        const StructureReport before = checkStructure(to);
        const PasteOutcome outcome = pasteClipboardText(to, row.text, ui);
        EXPECT_FALSE(outcome.pasted) << row.what;
        ASSERT_EQ(ui.warnings.size(), 1u) << row.what;
        if (row.message) {
            EXPECT_EQ(ui.warnings[0], row.message) << row.what;
        }
        EXPECT_EQ(checkStructure(to).categories, before.categories) << row.what;
        EXPECT_FALSE(to.itemsChanged) << row.what;
    }
}

TEST_F(TwoElements, ReferencesAreDecodedOnceAndIdentitiesInTheTextAreIgnored) {
    // References are decoded in one pass: "&amp;lt;" becomes "&lt;" and stays so, while
    // "&lt;x&gt;" becomes "<x>". A second pass would turn the name into different text.
    const std::string text = "<xkorva clipboard>\r\n<category>\r\n<name>R&amp;lt;D &lt;x&gt;</name>"
                             "<objectId>12345</objectId><bogus>1</bogus>\r\n</category>\r\n"
                             "</xkorva>";
    to.focused = to.group(0);
    ASSERT_TRUE(pasteClipboardText(to, text, ui).pasted);
    const TCategory& category = *to.group(0)->lastChild()->category();
    EXPECT_EQ(category.name, "R&lt;D <x>");
    // The 12345 in the text is not taken over; the identity stays 0 until the tree is written
    // back. The unknown tag is reported in a message and does not stop the paste.
    EXPECT_EQ(category.objectId, 0u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("Tag ignored: Category.bogus"), std::string::npos);
}

TEST_F(TwoElements, MoreActionsThanTheElementAllowsAreRefused) {
    KBNode* risk = from.group(1)->firstChild()->firstChild();
    // The test needs a risk with at least two actions, so that a limit of one in the target is
    // exceeded.
    ASSERT_GE(risk->risk()->actions.count, 2);
    target->maxActionCount = 1;
    to.focused = to.group(1)->firstChild();
    const size_t before = to.focused->children.size();
    EXPECT_FALSE(pasteClipboardText(to, copyNodeToXml(from, risk), ui).pasted);
    EXPECT_EQ(ui.warnings.size(), 1u);
    EXPECT_EQ(to.focused->children.size(), before);
}

// ---------------------------------------------------------------------------------------------
// One run of the editor

TEST(EditorSession, CancelGivesBackTheElementExactly) {
    TElementShape shape = demoElementShape();
    shape.securityKey = "Secret";
    auto element = makeFixtureElement(shape);
    element->fileName = platform::NativePath("/tmp/some.K4e");
    element->openMode = kOpenModeWritable;
    element->logCount = 0;
    std::string before;
    // The encoded file serves as the full picture of the element before the session, to be
    // compared byte for byte afterwards.
    ASSERT_EQ(encodeElementFile(*element, before).result, 0);
    {
        KBEditorSession session(*element);
        ASSERT_TRUE(session.ok());
        // The session takes the key off the element while it is open, so cancel() has to put it
        // back.
        EXPECT_TRUE(element->securityKey.empty());
        KBTree& tree = session.tree();
        // A removal, a new category, a change to not applicable and a renumbering: cancel() has to
        // undo each kind of edit, whether it touched the structure or the records.
        tree.remove(tree.group(0)->firstChild());
        NewCategoryNode(tree, tree.group(1));
        makeNodeNA(tree, tree.group(0)->firstChild());
        renumberRisks(tree, 5, 5, 5);
        session.cancel();
    }
    std::string after;
    ASSERT_EQ(encodeElementFile(*element, after).result, 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole encoded files.
    EXPECT_TRUE(after == before);
    EXPECT_EQ(element->securityKey, "Secret");
    EXPECT_EQ(element->fileName.bytes(), "/tmp/some.K4e");
    EXPECT_EQ(element->openMode, kOpenModeWritable);
    // The items must point back to this very element and not to a copy used while restoring.
    for (const TRiskType& group : element->riskTypes)
        for (int32_t i = 0; i < group.itemCount; ++i)
            EXPECT_EQ(group.items[i]->owner, element.get());
}

TEST(EditorSession, OkWithoutStructureChangesKeepsTheArrays) {
    auto element = makeFixtureElement(demoElementShape());
    // The address is kept to prove that the same object is still in place after accept(), not an
    // equal copy.
    TItem* first = element->riskTypes[0].items[0].get();
    {
        KBEditorSession session(*element);
        // Renumbering changes records but not the structure, so accept() has no reason to rebuild
        // the arrays. Starting from 0, the first item has number 1.
        renumberRisks(session.tree(), 0, 0, 0);
        ASSERT_TRUE(session.accept());
    }
    EXPECT_EQ(element->riskTypes[0].items[0].get(), first);
    EXPECT_EQ(first->riskidnum, 1);
}

TEST(EditorSession, ServerElementsAndExtractsAreNotRestructured) {
    TElementShape shape = demoElementShape();
    shape.server = true;
    auto server = makeFixtureElement(shape);
    // The returned text is the reason for refusing; an empty text means that restructuring is
    // allowed.
    EXPECT_FALSE(restructureRefusal(*server, true).empty());
    auto extract = makeFixtureElement(demoElementShape());
    extract->fileType = kFileTypeExtract;
    EXPECT_FALSE(restructureRefusal(*extract, true).empty());
    auto local = makeFixtureElement(demoElementShape());
    EXPECT_TRUE(restructureRefusal(*local, false).empty());
}

} // namespace
} // namespace korva::kb
