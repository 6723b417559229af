#pragma once
// The structure editor "Modify Knowledge Base": the element's knowledge base as one tree, with
// New, Modify, Delete, Copy, Paste, the N/A commands, Renumber Risks, Undo Move, the expansion
// buttons, drag and drop, OK and Cancel. The rules live in setup/KB*.h; this window shows the
// tree and routes the commands.
#include <QDialog>
#include <QTreeWidget>

#include <memory>

#include "setup/KBEditorSession.h"

class QLabel;
class QMenu;
class QPushButton;
class QFrame;

namespace korva {

struct TElement;
class TFormSaver;

// Runs the editor modally on the element (refusing server elements, extracts and users without
// the right, with a message).
void ModifyKnowledgeBase(TElement& element, bool userIsAdmin);

namespace kb {

class TfrmModiStructure;

// The tree control: its own drag and drop, checked by the editor's rules.
class KBTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit KBTreeWidget(TfrmModiStructure* editor);

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TfrmModiStructure* editor_;
};

class TfrmModiStructure : public QDialog {
    Q_OBJECT
public:
    explicit TfrmModiStructure(KBEditorSession& session, QWidget* parent = nullptr);
    ~TfrmModiStructure() override;

    KBTree& tree() { return session_.tree(); }
    KBNode* nodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemOf(const KBNode* node) const;

    // Commands (also the tests' way in).
    void addEditItem(int32_t type);
    void btnEditItemClick();
    void btnDeleteClick();
    void btnCopyClick();
    void btnPasteClick();
    void btnMakeNodeNAClick();
    void btnRestoreNANodeClick();
    void btnRenumberRisksClick();
    void btnUndoClick();
    void expandCollapse(int32_t mode);
    void indentCategory();
    void outdentCategory();
    bool dropAt(KBNode* target, int32_t dropMode); // DropMode as integer
    void okBtnClick();
    void focusNode(KBNode* node);

    // Rebuilds the tree control from the tree and runs the structure check.
    void syncTree();
    void validateStructure();
    void setNaButtonsForNode();

    QPushButton* okButton() const { return btnOk_; }
    QPushButton* undoButton() const { return btnUndo_; }
    QPushButton* editButton() const { return btnEditItem_; }
    QPushButton* makeNaButton() const { return btnMakeNodeNA_; }
    QPushButton* restoreNaButton() const { return btnRestoreNANode_; }
    QLabel* errorLabel() const { return lblErrorList_; }
    QTreeWidget* treeview() const { return treeview_; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenus();
    void popupMenu(const QPoint& pos);
    void newItemMenu();
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, KBNode& node);
    int32_t openDialogFor(KBNode* node);

    KBEditorSession& session_;
    TFormSaver* saver_ = nullptr; // the window's placement, kept per user
    KBTreeWidget* treeview_ = nullptr;
    QPushButton* btnEditItem_ = nullptr;
    QLabel* lblF2_ = nullptr;
    QPushButton* btnNewItem_ = nullptr;
    QPushButton* btnCopy_ = nullptr;
    QPushButton* btnPaste_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnMakeNodeNA_ = nullptr;
    QPushButton* btnRestoreNANode_ = nullptr;
    QPushButton* btnRenumberRisks_ = nullptr;
    QPushButton* btnUndo_ = nullptr;
    QPushButton* btnExpandBranch_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QLabel* lblF10_ = nullptr;
    QFrame* pnlErrors_ = nullptr;
    QLabel* lblErrorList_ = nullptr;
    QLabel* label1_ = nullptr;
    QMenu* pmNewItemType_ = nullptr;
    bool syncing_ = false;
};

} // namespace kb
} // namespace korva
