#include "shell/qt/AnswerQuestionsWiring.h"

#include <QMenu>

#include <memory>

#include "assessment/qt/AnswerQuestionsForm.h"
#include "filtering/qt/FilterForm.h"
#include "model/ModelState.h"
#include "shell/CommandMap.h"
#include "shell/Workspace.h"
#include "shell/qt/MainWindow.h"

namespace korva {

namespace {

// The question-answering form as the program's start and end see it.
class AnswerQuestionsEditor final : public LongLivedEditor {
public:
    explicit AnswerQuestionsEditor(Tmain& window) {
        AnswerFormHost host;
        host.mainWindow = &window;
        Tmain* w = &window;
        host.lockMainWindow = [w](bool locked) {
            if (locked) {
                w->disableButtonPanel();
            } else {
                w->enableButtonPanel();
            }
            if (QMenu* file = w->fileMenu()) file->setEnabled(!locked);
        };
        host.refreshDisplay = [w](bool recompute) { w->workspace().refresh(recompute); };
        host.showFilterDialog = [] { return ShowFilterDialog(gPrimaryFilter, fmPrimary, -1); };
        form_ = std::make_unique<TfrmAnswerQues>(std::move(host));
    }
    EditorKind kind() const override { return EditorKind::AnswerQuestions; }
    void hideEditor() override { form_->hide(); }
    bool editorVisible() const override { return form_->isVisible(); }
    // The form is opened on a question (the answer service), never on an item.
    bool editItem(TElement&, int32_t, int32_t, int32_t) override { return false; }

private:
    std::unique_ptr<TfrmAnswerQues> form_;
};

} // namespace

EditorFactory AssessmentEditorFactory(Tmain& window) {
    Tmain* w = &window;
    return [w](EditorKind kind) -> std::unique_ptr<LongLivedEditor> {
        if (kind == EditorKind::AnswerQuestions) return std::make_unique<AnswerQuestionsEditor>(*w);
        return nullptr;
    };
}

} // namespace korva
