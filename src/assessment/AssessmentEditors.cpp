#include "assessment/AssessmentEditors.h"

#include <string_view>

#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"

namespace korva {

namespace {

// The set created last; the item editors are program-wide, as the grid reaches them.
LongLivedEditors* gEditors = nullptr;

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
    gEditors = this;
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
    if (gEditors == this) gEditors = nullptr;
}

LongLivedEditor* LongLivedEditors::editor(EditorKind kind) const {
    return editors_[Slot(kind)].get();
}

bool LongLivedEditors::answerQuestionsShown() const {
    const auto* form = editor(EditorKind::AnswerQuestions);
    return form != nullptr && form->editorVisible();
}

bool AnswerQuestionsShown() {
    return gEditors != nullptr && gEditors->answerQuestionsShown();
}

namespace {

// Opening an item whose editor is still a stand-in says so, rather than doing nothing.
bool EditWith(EditorKind kind, std::string_view what, TElement& element, int32_t group,
              int32_t category, int32_t item) {
    LongLivedEditor* editor = gEditors ? gEditors->editor(kind) : nullptr;
    if (editor == nullptr) return false;
    if (dynamic_cast<StandInEditor*>(editor) != nullptr) {
        platform::ui().messageBox(platform::MessageKind::Information, NotAvailableYetText(what), "",
                                  platform::buttons::OK);
        return false;
    }
    return editor->editItem(element, group, category, item);
}

} // namespace

bool EditTemplate(TElement& element, int32_t group, int32_t category, int32_t templateNumber) {
    return EditWith(EditorKind::EditTemplates, "Editing process risks", element, group, category,
                    templateNumber);
}

bool EditProdRisk(TElement& element, int32_t group, int32_t category, int32_t itemNumber) {
    return EditWith(EditorKind::EditProdRisks,
                    group == 2 ? "Editing problems" : "Editing product risks", element, group,
                    category, itemNumber);
}

} // namespace korva
