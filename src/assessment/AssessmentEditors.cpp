/*
 * Holds one owned editor per kind in an array and forwards item editing to the right one.
 * createAll fills the slots, hideAtStart hides two of them, and releaseAll empties them again,
 * which the destructor also does. The workspace services lead back to the same object, so they
 * have to be withdrawn before it goes away. An empty slot is a normal state: the forwarding calls
 * then answer false.
 */
#include "assessment/AssessmentEditors.h"

#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"

namespace korva {

namespace {

// The enum value is the array index, so kinds must stay without gaps from 0 and below
// kEditorKindCount.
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
        // Calling an empty std::function would throw, hence the test. On a repeated call the new
        // editor is made before the old one in the slot is destroyed.
        editors_[Slot(kind)] = factory_ ? factory_(kind) : nullptr;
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
        // Resetting an empty slot does nothing, so the destructor may follow an explicit release.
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

bool LongLivedEditors::editTemplate(TElement& element, int32_t group, int32_t category,
                                    int32_t templateNumber) {
    LongLivedEditor* editor = this->editor(EditorKind::EditTemplates);
    return editor != nullptr && editor->editItem(element, group, category, templateNumber);
}

bool LongLivedEditors::editProdRisk(TElement& element, int32_t group, int32_t category,
                                    int32_t itemNumber) {
    LongLivedEditor* editor = this->editor(EditorKind::EditProdRisks);
    return editor != nullptr && editor->editItem(element, group, category, itemNumber);
}

void provideLongLivedEditors(Workspace& workspace, LongLivedEditors& editors) {
    ServiceRegistry& services = workspace.services();
    // The lambdas hold a reference, not ownership: after releaseAll they return false, but they
    // must not outlive the object.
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
