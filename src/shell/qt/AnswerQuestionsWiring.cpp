#include "shell/qt/AnswerQuestionsWiring.h"

#include <QMenu>

#include <memory>

#include "assessment/qt/AnswerQuestionsForm.h"
#include "assessment/qt/EditProdRisksForm.h"
#include "assessment/qt/EditTemplatesForm.h"
#include "filtering/qt/FilterForm.h"
#include "model/ModelState.h"
#include "registry/ServiceKeys.h"
#include "shell/CommandMap.h"
#include "shell/Workspace.h"
#include "shell/qt/MainWindow.h"

namespace korva {

namespace {

// What every long-lived editor's host gets from the main window: locking it while the editor is
// open, refreshing the display and the primary filter dialog.
template <typename Host> void setCommonHost(Host& host, Tmain& window) {
    host.mainWindow = &window;
    host.elements = window.workspace().openElements();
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
    host.showFilterDialog = [w] {
        return ShowFilterDialog(w->workspace().openElements(), gPrimaryFilter, fmPrimary, -1);
    };
}

// The question-answering form as the program's start and end see it.
class AnswerQuestionsEditor final : public LongLivedEditor {
public:
    explicit AnswerQuestionsEditor(Tmain& window) {
        AnswerFormHost host;
        setCommonHost(host, window);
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
        Tmain* w = &window;
        setCommonHost(host, window);
        // Services are looked up when used: their providers may register later.
        host.answerQuestions = [w](TElement& element, int32_t category, int32_t templateNo,
                                   int32_t question, bool restrict) {
            const auto answer = w->workspace().services().find(service::kAnswerQuestions);
            return answer ? answer(element, category, templateNo, question, restrict) : false;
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

// The product-risk and problem editor, opened on a product risk (group 1) or problem (group 2).
class ProdRiskEditor final : public LongLivedEditor {
public:
    explicit ProdRiskEditor(Tmain& window) {
        ProdRiskFormHost host;
        setCommonHost(host, window);
        Tmain* w = &window;
        host.classificationChanged = [w](const TElement& element, int32_t levelIndex) {
            w->updateClassifiedStatus(element, levelIndex);
        };
        form_ = std::make_unique<TfrmEditProdRisks>(std::move(host));
    }
    EditorKind kind() const override { return EditorKind::EditProdRisks; }
    void hideEditor() override { form_->hide(); }
    bool editorVisible() const override { return form_->isVisible(); }
    bool editItem(TElement& element, int32_t group, int32_t category, int32_t item) override {
        return form_->EditProdRisk(element, group, category, item);
    }

private:
    std::unique_ptr<TfrmEditProdRisks> form_;
};

} // namespace

EditorFactory assessmentEditorFactory(Tmain& window) {
    Tmain* w = &window;
    return [w](EditorKind kind) -> std::unique_ptr<LongLivedEditor> {
        if (kind == EditorKind::AnswerQuestions) return std::make_unique<AnswerQuestionsEditor>(*w);
        if (kind == EditorKind::EditTemplates) return std::make_unique<EditTemplatesEditor>(*w);
        if (kind == EditorKind::EditProdRisks) return std::make_unique<ProdRiskEditor>(*w);
        return nullptr;
    };
}

} // namespace korva
