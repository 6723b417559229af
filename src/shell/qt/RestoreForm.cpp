/*
 * Builds the results window of the XML commands and the set of callbacks through which those
 * commands reach the user. The callbacks open file dialogs, show progress, list results and hold
 * the main timer while work runs. Each file dialog is made for a single call and hands back the
 * picked path as bytes, or an empty string when nothing was picked. The results window is fed
 * through the same set, from a finished list of lines.
 */
#include "shell/qt/RestoreForm.h"

#include "controls/qt/FileIconsByName.h"
#include "controls/qt/ProgressDialogs.h"
#include "model/Settings.h"
#include "model/XmlPatch.h"
#include "platform/qt/QtText.h"
#include "reporting/qt/RtfReportViewer.h"
#include "shell/qt/PickedFiles.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace korva {

// The widgets are laid out in one column: the file name, the results panel and the button row.
// Caption and lines arrive as CP1252 bytes and are converted here, while the file name goes
// through the platform's own path conversion.
TfrmRestore::TfrmRestore(std::string_view caption, const std::string& fileName,
                         const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmRestore"));
    setWindowTitle(platform::fromCp1252(caption));
    setFont(QFont(QStringLiteral("Segoe UI")));
    resize(724, 662);
    setMinimumSize(500, 280);

    auto* column = new QVBoxLayout(this);
    Label1 = new QLabel(platform::displayPath(platform::NativePath(fileName)), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    column->addWidget(Label1);

    auto* panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* results = new QVBoxLayout(panel1);
    results->setContentsMargins(0, 0, 0, 0);
    Label10 = new QLabel(QStringLiteral("Results..."), panel1);
    Label10->setObjectName(QStringLiteral("Label10"));
    results->addWidget(Label10);
    Memo1 = new QPlainTextEdit(panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShadow(QFrame::Sunken);
    Memo1->setFont(QFont(QStringLiteral("Calibri")));
    // Each result stays on one row, and a long one is reached by scrolling sideways.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QString text;
    // Every line gets a newline, the last one too, so two results show as two rows followed by an
    // empty one. An empty list leaves the box empty.
    for (const std::string& line : lines) {
        text += platform::fromCp1252(line);
        text += QLatin1Char('\n');
    }
    Memo1->setPlainText(text);
    results->addWidget(Memo1);
    // The stretch factor gives the results panel the extra height when the window grows, while the
    // label and the button row keep theirs.
    column->addWidget(panel1, 1);

    auto* panel2 = new QHBoxLayout;
    panel2->addStretch(1);
    panel2->addWidget(new QLabel(QStringLiteral("F10:"), this));
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    panel2->addWidget(btnOk);
    panel2->addSpacing(10);
    column->addLayout(panel2);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* actOk = new QAction(this);
    actOk->setObjectName(QStringLiteral("actOk"));
    actOk->setShortcut(QKeySequence(Qt::Key_F10));
    // F10 closes the window directly instead of clicking the button, so it has to check for itself
    // that the button is enabled.
    connect(actOk, &QAction::triggered, this, [this] {
        if (btnOk->isEnabled()) accept();
    });
    // The shortcut works only once the action belongs to a widget. Adding it to the dialog makes
    // F10 work wherever the focus is inside it.
    addAction(actOk);
}

// The callbacks keep the bare parent pointer, so the window must outlive the returned hooks.
XmlCommandHooks qtXmlCommandHooks(QWidget* parent) {
    XmlCommandHooks hooks;
    hooks.chooseExportPath = [parent](const std::string& proposed) {
        QFileDialog dialog(parent, QStringLiteral("Export Element to XML file"),
                           platform::displayPath(platform::NativePath(proposed)),
                           QStringLiteral("XML Files (*.xml)"));
        korva::useFileIconsByName(dialog);
        dialog.setObjectName(QStringLiteral("dlgExportToXML"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets one: "plan" comes back as "plan.xml".
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        // The export asks before it overwrites.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Cancelling and accepting with no selection look the same to the caller: both give an
        // empty path.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return pickedFile(dialog.selectedFiles().first()).bytes();
    };
    hooks.chooseXmlFile = [parent](std::string_view caption) {
        QFileDialog dialog(parent, platform::fromCp1252(caption), QString(),
                           QStringLiteral("XML Files (*.xml)"));
        korva::useFileIconsByName(dialog);
        dialog.setObjectName(QStringLiteral("openDlg"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Here the option concerns the dialog itself: it offers no renaming, deleting or creating
        // of folders while the user browses.
        dialog.setOption(QFileDialog::ReadOnly);
        // The name box starts with the pattern of the files it looks for.
        dialog.selectFile(QStringLiteral("*.xml"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return pickedFile(dialog.selectedFiles().first()).bytes();
    };
    hooks.showResults = [parent](std::string_view caption, const std::string& fileName,
                                 const std::vector<std::string>& lines) {
        // The window is modal and lives on the stack, so the command goes on only after the user
        // has closed it.
        TfrmRestore form(caption, fileName, lines, parent);
        form.exec();
    };
    // The progress window lives for one import or patch.
    hooks.progress =
        percentProgressWindow(parent, QStringLiteral("Reading Element data from XML..."),
                              QStringLiteral("xmlImportProcessor"));
    // The patch's second half changes the element and goes to its end.
    hooks.patchProgress =
        percentProgressWindow(parent, QStringLiteral("Reading Element data from XML..."),
                              QStringLiteral("xmlPatchProcessor"), kXmlPatchLastCancellable + 1);
    // The hold is bound to this scope, so it ends when the work returns and also when it throws.
    hooks.withMainTimerHeld = [](const std::function<void()>& work) {
        const MainTimerHold hold;
        work();
    };
    hooks.saveElementAs = [](int32_t) { return 1; }; // Save As arrives with the saving commands
    hooks.showMarkupReport = [](const std::string& markup) {
        std::string target = "PREVIEW:";
        ShowRtfReport(programSettingsKey(), markup, target, nullptr, nullptr, nullptr);
    };
    return hooks;
}

} // namespace korva
