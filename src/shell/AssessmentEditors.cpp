/*
 * Keeps a set of long-lived editors, one per kind, and lets the rest of the program reach them
 * through free functions. createAll fills the set and publishes it in gEditors; the functions at
 * the end look there and return false when no set is published or the editor's slot is empty.
 * releaseAll, which the destructor also runs, empties the slots and withdraws the set.
 */
#include "shell/AssessmentEditors.h"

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
        // With no factory, or one that returns null, the kind gets a StandInEditor, so no slot of
        // the three kinds is empty after createAll.
        if (!editor) editor = std::make_unique<StandInEditor>(kind);
        editors_[Slot(kind)] = std::move(editor);
    }
    gEditors = this;
}

void LongLivedEditors::hideAtStart() {
    for (EditorKind kind : {EditorKind::AnswerQuestions, EditorKind::EditProdRisks}) {
        // this-> is required: the new variable editor already hides the method in its own
        // initializer.
        if (auto* editor = this->editor(kind)) editor->hideEditor();
    }
}

void LongLivedEditors::releaseAll() {
    for (EditorKind kind :
         {EditorKind::EditProdRisks, EditorKind::EditTemplates, EditorKind::AnswerQuestions}) {
        editors_[Slot(kind)].reset();
    }
    // If set A is created and then set B, releasing A leaves gEditors at B.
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

bool EditTemplate(TElement& element, int32_t group, int32_t category, int32_t templateNumber) {
    LongLivedEditor* editor = gEditors ? gEditors->editor(EditorKind::EditTemplates) : nullptr;
    return editor != nullptr && editor->editItem(element, group, category, templateNumber);
}

bool EditProdRisk(TElement& element, int32_t group, int32_t category, int32_t itemNumber) {
    LongLivedEditor* editor = gEditors ? gEditors->editor(EditorKind::EditProdRisks) : nullptr;
    return editor != nullptr && editor->editItem(element, group, category, itemNumber);
}

} // namespace korva
