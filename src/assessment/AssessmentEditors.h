#pragma once
// The three long-lived editors of the assessment work (question answering, process-risk
// editor, product-risk and problem editor), as the program's start and end see them: created
// once after the main window, in that order; the question-answering form and the product-risk
// editor hidden; released after the message loop in the reverse order.
//
// The editors themselves belong to the assessment subsystem, which supplies them through a
// factory.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace korva {

struct TElement;
class Workspace;

enum class EditorKind : int32_t {
    AnswerQuestions = 0, // TfrmAnswerQues
    EditTemplates = 1,   // TfrmEditTemplates
    EditProdRisks = 2,   // TfrmEditProdRisks
};
inline constexpr int32_t kEditorKindCount = 3;

class LongLivedEditor {
public:
    virtual ~LongLivedEditor() = default;
    virtual EditorKind kind() const = 0;
    virtual void hideEditor() = 0;
    virtual bool editorVisible() const = 0;
    // Modal editing of one item: group 0 with a template of the process-risk editor, groups 1
    // and 2 with a product risk or problem of the product-risk editor; `category` and `item`
    // are 1-based. True when the item was changed.
    virtual bool editItem(TElement& element, int32_t group, int32_t category, int32_t item) = 0;
};

// Makes the editor of one kind; nullptr leaves that kind without an editor.
using EditorFactory = std::function<std::unique_ptr<LongLivedEditor>(EditorKind)>;

// The program's set of long-lived editors.
class LongLivedEditors {
public:
    // Without a factory no editor is made (a test that needs none).
    explicit LongLivedEditors(EditorFactory factory = {});
    ~LongLivedEditors();
    LongLivedEditors(const LongLivedEditors&) = delete;
    LongLivedEditors& operator=(const LongLivedEditors&) = delete;

    // Creates the three in the order question answering, process-risk editor, product-risk
    // editor.
    void createAll();
    // Hides the question-answering form and the product-risk editor.
    void hideAtStart();
    // Releases the product-risk editor, the process-risk editor and the question-answering
    // form, in that order.
    void releaseAll();

    // The editor of a kind; nullptr before createAll and after releaseAll.
    LongLivedEditor* editor(EditorKind kind) const;
    // True while the question-answering form exists and is visible (the print and export
    // commands wait for it to close).
    bool answerQuestionsShown() const;

    // Modal editing of a process risk (group 0) in the process-risk editor.
    bool editTemplate(TElement& element, int32_t group, int32_t category, int32_t templateNumber);
    // Modal editing of a product risk (group 1) or problem (group 2) in the product-risk editor.
    bool editProdRisk(TElement& element, int32_t group, int32_t category, int32_t itemNumber);

private:
    EditorFactory factory_;
    std::array<std::unique_ptr<LongLivedEditor>, kEditorKindCount> editors_;
};

// The program's editors as services of the workspace: the item editors the grid opens and
// whether the question-answering form shows. Withdrawn before the editors are released.
void provideLongLivedEditors(Workspace& workspace, LongLivedEditors& editors);
void withdrawLongLivedEditors(Workspace& workspace);

} // namespace korva
