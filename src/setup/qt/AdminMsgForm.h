#pragma once
// The administrator message editor of the item editors (attach a message for the risk
// administrator; in review mode read, mark and delete it) and the picker among an item's
// reference files, whose choice is opened only through the safe reference opener.
#include <QDialog>

#include <string>
#include <string_view>

#include "model/Element.h"

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace korva {

class TSpellCheckMemo;

class TfrmEditAdminMsg : public QDialog {
    Q_OBJECT
public:
    TfrmEditAdminMsg(const TAdminMessage& message, bool reviewMode, QWidget* parent = nullptr);

    // The memo text and the read choice, for storing after Ok.
    std::string memoText() const;
    bool readChosen() const;
    // True once the timer marked the message read.
    bool markedAutomatically() const { return autoRead_; }

    void okClick();
    void deleteClick();
    // The timer's work: marks the message read.
    void markReadAutomatically();

    TSpellCheckMemo* Memo1 = nullptr;
    QPushButton* btnDelete = nullptr;
    QLabel* lblF9 = nullptr;
    QWidget* pnlRead = nullptr;
    QRadioButton* rbRead = nullptr;
    QRadioButton* rbUnread = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* readTimer = nullptr;

private:
    bool autoRead_ = false;
};

// Edits a message; true when its text or read flag changed.
bool editAdminMessage(TAdminMessage& message, bool reviewMode);

class TselectFileDlg : public QDialog {
    Q_OBJECT
public:
    TselectFileDlg(const std::vector<std::string>& lines, QWidget* parent = nullptr);
    // The chosen line as it stands, empty when none.
    std::string chosen() const;

    QListWidget* list = nullptr;
    QPushButton* okBtn = nullptr;

private:
    std::vector<std::string> lines_;
};

// Picks one of the lines of a reference list: none gives an empty result and one is taken
// without a window; several are offered in the "Select desired file:" dialog.
void SelectFileFromList(std::string_view fileList, std::string& fileName);

// The launch buttons of the item editors: picks a reference and opens it with the safe
// reference opener (web addresses in the browser, documents with their program; never
// programs or scripts).
void launchReferenceFile(const TElement& element, std::string_view fileList);

} // namespace korva
