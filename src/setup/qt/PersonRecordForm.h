#pragma once
// The modal "Edit Personnel Record" dialog over one person of an element. Its rules live in
// PersonRecordSession (setup/PersonRecord.h); the dialog shows the fields, keeps Ok enabled
// only with a name, refuses a duplicate name and hands Ok to the session.
#include <QDialog>

#include "setup/PersonRecord.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace korva {

class TSpellCheckEdit;
class TSpellCheckMemo;

class TEditPersonRecForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditPersonRecForm(PersonRecordSession& session, QWidget* parent = nullptr);

    // The fields as typed now.
    PersonFields fields() const;

    TSpellCheckEdit* NameEdit = nullptr;
    TSpellCheckEdit* PhoneEdit = nullptr;
    TSpellCheckEdit* FaxEdit = nullptr;
    TSpellCheckEdit* EmailEdit = nullptr;
    TSpellCheckEdit* Add1Edit = nullptr;
    TSpellCheckEdit* Add2Edit = nullptr;
    TSpellCheckEdit* Add3Edit = nullptr;
    TSpellCheckMemo* mmoNotes = nullptr;
    QWidget* pnlEditUserid = nullptr;
    QLineEdit* useridEdit = nullptr;
    QCheckBox* cbxAdmin = nullptr;
    QToolButton* btnEmail = nullptr;
    QLabel* lblF5 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* lblF10 = nullptr;

    // Ok: closes with Accepted unless another person has the typed name ("Duplicate Name !").
    void okClick();
    void sendEmail();

private:
    void updateState();
    void useridEdited(const QString& text);

    PersonRecordSession& session_;
};

// Runs the dialog for EditPersonnelRecord (the whole run: the session, "A user with this name
// already exists!" and another try, Cancel).
bool runPersonRecordEditor(TElement& element, TPersonnel& person, bool allowRightsEdit);

// Makes RunPersonRecordEditor the program's record editor (SetPersonRecordEditor).
void installPersonRecordEditor();

} // namespace korva
