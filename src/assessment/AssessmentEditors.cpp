#include "assessment/AssessmentEditors.h"

#include <string_view>

#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/Workspace.h"

namespace korva {

namespace {

size_t Slot(EditorKind kind) {
    return static_cast<size_t>(kind);
}

} // namespace

LongLivedEditors::LongLivedEditors(EditorFactory factory) : factory_(std::move(factory)) {}

LongLivedEditors::~LongLivedEditors() {
    releaseAll();
}

void LongLivedEditors::createAll() {
    for (EditorKind kind :
         {EditorKind::AnswerQuestions, EditorKind::EditTemplates, EditorKind::EditProdRisks}) {
        std::unique_ptr<LongLivedEditor> editor = factory_ ? factory_(kind) : nullptr;
        if (!editor) editor = std::make_unique<StandInEditor>(kind);
        editors_[Slot(kind)] = std::move(editor);
    }
}

void LongLivedEditors::hideAtStart() {
    for (EditorKind kind : {EditorKind::AnswerQuestions, EditorKind::EditProdRisks}) {
        if (auto* editor = this->editor(kind)) editor->hideEditor();
    }
}

void LongLivedEditors::releaseAll() {
    for (EditorKind kind :
         {EditorKind::EditProdRisks, EditorKind::EditTemplates, EditorKind::AnswerQuestions}) {
        editors_[Slot(kind)].reset();
    }
}

LongLivedEditor* LongLivedEditors::editor(EditorKind kind) const {
    return editors_[Slot(kind)].get();
}

bool LongLivedEditors::answerQuestionsShown() const {
    const auto* form = editor(EditorKind::AnswerQuestions);
    return form != nullptr && form->editorVisible();
}

namespace {

// Opening an item whose editor is still a stand-in says so, rather than doing nothing.
bool editWith(LongLivedEditor* editor, std::string_view what, TElement& element, int32_t group,
              int32_t category, int32_t item) {
    if (editor == nullptr) return false;
    if (dynamic_cast<StandInEditor*>(editor) != nullptr) {
        platform::ui().messageBox(platform::MessageKind::Information, notAvailableYetText(what), "",
                                  platform::buttons::OK);
        return false;
    }
    return editor->editItem(element, group, category, item);
}

} // namespace

bool LongLivedEditors::editTemplate(TElement& element, int32_t group, int32_t category,
                                    int32_t templateNumber) {
    return editWith(editor(EditorKind::EditTemplates), "Editing process risks", element, group,
                    category, templateNumber);
}

bool LongLivedEditors::editProdRisk(TElement& element, int32_t group, int32_t category,
                                    int32_t itemNumber) {
    return editWith(editor(EditorKind::EditProdRisks),
                    group == 2 ? "Editing problems" : "Editing product risks", element, group,
                    category, itemNumber);
}

void provideLongLivedEditors(Workspace& workspace, LongLivedEditors& editors) {
    ServiceRegistry& services = workspace.services();
    services.provide(service::kEditTemplate,
                     [&editors](TElement& element, int32_t group, int32_t category, int32_t item) {
                         return editors.editTemplate(element, group, category, item);
                     });
    services.provide(service::kEditProdRisk,
                     [&editors](TElement& element, int32_t group, int32_t category, int32_t item) {
                         return editors.editProdRisk(element, group, category, item);
                     });
    services.provide(service::kAnswerFormVisible,
                     [&editors] { return editors.answerQuestionsShown(); });
}

void withdrawLongLivedEditors(Workspace& workspace) {
    workspace.services().withdraw(service::kEditTemplate);
    workspace.services().withdraw(service::kEditProdRisk);
    workspace.services().withdraw(service::kAnswerFormVisible);
}

} // namespace korva
