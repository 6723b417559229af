#pragma once
// TfrmRestore, the results window of the XML import and patch: the chosen file's name, the
// list of what was read and what was passed over, and Ok (F10) to close it. Also the Qt side
// of the XML commands: the file dialogs, the progress window of the import and the hooks the
// commands are registered with.
#include <QDialog>

#include <string>
#include <string_view>
#include <vector>

#include "shell/XmlCommands.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korva {

class TfrmRestore : public QDialog {
    Q_OBJECT
public:
    TfrmRestore(std::string_view caption, const std::string& fileName,
                const std::vector<std::string>& lines, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;        // the chosen file's name
    QLabel* Label10 = nullptr;       // "Results..."
    QPlainTextEdit* Memo1 = nullptr; // the results list
    QPushButton* btnOk = nullptr;
};

// The hooks of the XML commands for a window: dialogs parented to `parent`.
XmlCommandHooks qtXmlCommandHooks(QWidget* parent);

} // namespace korva
