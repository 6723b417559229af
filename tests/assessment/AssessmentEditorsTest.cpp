/*
 * Runs LongLivedEditors against a fake editor that writes its construction, hiding, edits and
 * destruction into one shared log, so the order of calls can be compared as a whole. The log lives
 * at file level because entries are still written while the editors are being destroyed, and the
 * test that reads it clears it first. A second test covers the case where no factory is given.
 */
#include "assessment/AssessmentEditors.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/Element.h"
#include "platform/UiServices.h"

using namespace korva;

namespace {

std::vector<std::string> gLog;

class RecordingEditor : public LongLivedEditor {
public:
    explicit RecordingEditor(EditorKind kind) : kind_(kind) { gLog.push_back("create " + Name()); }
    ~RecordingEditor() override { gLog.push_back("release " + Name()); }
    EditorKind kind() const override { return kind_; }
    void hideEditor() override {
        visible_ = false;
        gLog.push_back("hide " + Name());
    }
    bool editorVisible() const override { return visible_; }
    bool editItem(TElement&, int32_t group, int32_t, int32_t) override {
        gLog.push_back("edit " + Name() + " " + std::to_string(group));
        return true;
    }

private:
    // The number of the kind, so the editor of kind 0 logs "create 0".
    std::string Name() const { return std::to_string(static_cast<int>(kind_)); }
    EditorKind kind_;
    bool visible_ = true;
};

} // namespace

TEST(AssessmentEditors, CreatedInOrderHiddenAndReleasedInReverse) {
    gLog.clear();
    {
        LongLivedEditors editors(
            [](EditorKind kind) { return std::make_unique<RecordingEditor>(kind); });
        editors.createAll();
        EXPECT_TRUE(editors.answerQuestionsShown());
        editors.hideAtStart();
        EXPECT_FALSE(editors.answerQuestionsShown());
        TElement element;
        EXPECT_TRUE(editors.editTemplate(element, 0, 1, 1));
        EXPECT_TRUE(editors.editProdRisk(element, 2, 1, 1));
        editors.releaseAll();
        // Refused after the release, and it leaves no entry: the expected log ends with the three
        // releases.
        EXPECT_FALSE(editors.editTemplate(element, 0, 1, 1));
    }
    // Kind 1 has no hide entry, because hideAtStart reaches only kinds 0 and 2. In "edit 2 2" the
    // second number is the group.
    EXPECT_EQ(gLog, (std::vector<std::string>{"create 0", "create 1", "create 2", "hide 0",
                                              "hide 2", "edit 1 0", "edit 2 2", "release 2",
                                              "release 1", "release 0"}));
}

TEST(AssessmentEditors, WithoutAFactoryNoEditorIsMadeAndNothingIsEdited) {
    LongLivedEditors editors;
    editors.createAll();
    editors.hideAtStart();
    EXPECT_EQ(editors.editor(EditorKind::EditTemplates), nullptr);
    EXPECT_FALSE(editors.answerQuestionsShown());
    TElement element;
    EXPECT_FALSE(editors.editTemplate(element, 0, 1, 1));
    EXPECT_FALSE(editors.editProdRisk(element, 2, 1, 1));
}
