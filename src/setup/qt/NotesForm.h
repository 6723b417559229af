#pragma once
// "General Element Notes": the element's free-text notes and the flag that shows them when the
// file is opened. The rules are setup/ElementProps.h's NotesSession.
#include <QDialog>

#include <memory>

#include "setup/ElementProps.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace korva {

class TDrawPanel;
class TSpellCheckMemo;

class TfrmNotes : public QDialog {
    Q_OBJECT
public:
    TfrmNotes(TElement& element, bool editable, QWidget* parent = nullptr);

    NotesSession& session() { return session_; }
    void saveClick();
    void resetClick();

    TSpellCheckMemo* notesEditor;
    QCheckBox* cbxNotesNotify;
    QPushButton* btnReset;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QLabel* lblF10;
    TDrawPanel* pnlTopBanner;
    TDrawPanel* pnlBottomBanner;

protected:
    void done(int result) override;

private:
    void textEdited();

    TElement& element_;
    NotesSession session_;
    bool loading_ = false;
};

// The notes window's caption: "General Element Notes:  " and the name, cut to 88 characters.
std::string notesCaption(const std::string& elementName);

// Shows the notes of the element modally (fetching a server element's updates first); the
// editing rights come from `currentUserIsAdmin`.
void ShowElementNotes(TElement& element, bool currentUserIsAdmin, QWidget* parent = nullptr);

} // namespace korva
