#include "shell/qt/AnswerQuestionsWiring.h"

#include <QMenu>

#include <memory>

#include "assessment/qt/AnswerQuestionsForm.h"
#include "assessment/qt/EditTemplatesForm.h"
#include "filtering/qt/FilterForm.h"
#include "model/ModelState.h"
#include "registry/ServiceKeys.h"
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

// The Edit Process Risks window as the program's start and end see it.
class EditTemplatesEditor final : public LongLivedEditor {
public:
    explicit EditTemplatesEditor(Tmain& window) {
        TemplateEditorHost host;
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
        // Services are looked up when used: their providers may register later.
        host.answerQuestions = [w](TElement& element, int32_t category, int32_t templateNo,
                                   int32_t question, bool restrict) {
            const auto answer = w->workspace().services().find(service::kAnswerQuestions);
            return answer ? answer(element, category, templateNo, question, restrict) : false;
        };
        host.showHtml = [w](const std::string& html, std::string& target) {
            const auto show = w->workspace().services().find(service::kShowHtmlReport);
            return show ? show(html, target) : false;
        };
        host.updateClassifiedStatus = [w](const TElement& element, int32_t rank) {
            w->updateClassifiedStatus(element, rank);
        };
        form_ = std::make_unique<TfrmEditTemplates>(std::move(host));
    }
    EditorKind kind() const override { return EditorKind::EditTemplates; }
    void hideEditor() override { form_->hide(); }
    bool editorVisible() const override { return form_->isVisible(); }
    bool editItem(TElement& element, int32_t group, int32_t category, int32_t item) override {
        if (group != 0) return false;
        return form_->EditTemplate(element, category, item);
    }

private:
    std::unique_ptr<TfrmEditTemplates> form_;
};

} // namespace

EditorFactory AssessmentEditorFactory(Tmain& window) {
    Tmain* w = &window;
    return [w](EditorKind kind) -> std::unique_ptr<LongLivedEditor> {
        if (kind == EditorKind::AnswerQuestions) return std::make_unique<AnswerQuestionsEditor>(*w);
        if (kind == EditorKind::EditTemplates) return std::make_unique<EditTemplatesEditor>(*w);
        return nullptr;
    };
}

} // namespace korva
