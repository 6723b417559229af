#pragma once
// The four item dialogs of the knowledge-base tree (category, template, question, product risk
// or problem), each working on the record of one node, stepping to the previous or next record
// of its kind and asking the editor for a new item with an add code; the base-number dialog of
// Renumber Risks; and the read-only "why is this important" window.
#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "setup/KBTree.h"

class QLabel;
class QPushButton;
class QFrame;

namespace korva::kb {

// Opens the dialog that fits the node's kind; returns 1 OK, 2 Cancel or an add code (101 ..
// 105). `node` follows Previous and Next.
int32_t editNodeDialog(QWidget* parent, KBTree& tree, KBNode*& node);

// The base-number dialog; true with the three bases on OK.
bool SetRiskIdBaseNumbers(QWidget* parent, int32_t bases[3]);

// The modal window "Why is this Process Risk (Template) important?".
void ShowTemplateInfo(QWidget* parent, const std::string& text);

// The common frame of the four dialogs: the bottom panel with Previous, Next, the add buttons,
// OK, Cancel and Help, their keys, and the load / validate / save cycle.
class KBItemDialog : public QDialog {
    Q_OBJECT
public:
    KBItemDialog(QWidget* parent, KBTree& tree, KBNode* node, const char* noun);

    KBNode* node() const { return node_; }
    // Runs the checks of the fields; enables the buttons that need a valid record.
    void validateData();
    // Saves when changed; false keeps the dialog on the record.
    bool save();
    void stepTo(bool forward);
    void addAndClose(int32_t code);
    void okClick();

    QPushButton* okButton() const { return okBtn_; }
    QPushButton* nextButton() const { return btnEditNext_; }
    bool changed() const { return changed_; }

protected:
    virtual void load() = 0;
    virtual bool valid() const = 0;
    virtual bool store() = 0; // the checks and the writing of a changed record
    virtual int32_t addCode(int32_t key) const = 0; // F5, F6, F7 -> code, 0 none
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The field the focus starts in: the record's first field, or for a record just created
    // the one its text is typed into first.
    virtual QWidget* startField(bool newRecord) const = 0;
    void markChanged();
    void setBody(QWidget* body);
    void loadNode();
    // A duplicate name: asks, with the dialog's own session flag; true to go on.
    bool duplicateAllowed(const std::string& name, const char* question, bool& sessionFlag);

    KBTree& tree_;
    KBNode* node_;
    std::string noun_;
    bool changed_ = false;
    bool loading_ = false;
    bool shown_ = false;
    QLabel* blankNote_ = nullptr;
    QPushButton* btnEditPrev_ = nullptr;
    QPushButton* btnEditNext_ = nullptr;
    QPushButton* btnAddCat_ = nullptr;
    QPushButton* btnAddTemp_ = nullptr;
    QPushButton* btnAddQues_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QLabel* lblF10_ = nullptr;
    QLabel* lblPgUp_ = nullptr;
    QLabel* lblPgDn_ = nullptr;
    QLabel* lblF5_ = nullptr;
    QLabel* lblF6_ = nullptr;
    QLabel* lblF7_ = nullptr;
};

// The dialogs, created by EditNodeDialog (and the tests).
std::unique_ptr<KBItemDialog> makeItemDialog(QWidget* parent, KBTree& tree, KBNode* node);

// Forget the "this session" answers of the duplicate-name questions (tests).
void resetItemDialogState();

} // namespace korva::kb
