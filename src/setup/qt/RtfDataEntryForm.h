#pragma once
// The "Automated Data-Entry from RTF" window: picks an RTF document for the current element,
// processes it once when shown (setup/RtfDataEntry.h), then shows the log followed by the
// document's text, the text grey and every unused part of it red, and prints both.
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Element.h"
#include "platform/NativePath.h"
#include "setup/RtfDataEntry.h"

class QLabel;
class QPrinter;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolButton;

namespace korva {

class TFormSaver;

class TfrmRtfAde : public QDialog {
    Q_OBJECT
public:
    TfrmRtfAde(TElement& element, AdeActionListEdits edits, QWidget* parent = nullptr);
    ~TfrmRtfAde() override;

    // The document processed when the window is shown.
    void setDocument(const platform::NativePath& path);

    // Processing, run once: by the first show, else by the timer armed with the document.
    void btnOpenFileClick();
    // Printing after the printer set-up dialog.
    void btnPrintClick();
    void btnCloseClick();

    QTextEdit* memo() const { return memo1; }
    const RtfDataEntry& entry() const { return entry_; }
    bool processed() const { return processed_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showResult();

    TElement& element_;
    RtfDataEntry entry_;
    platform::NativePath document_;
    bool processed_ = false;
    QTextEdit* memo1 = nullptr;
    QLabel* lblCurrentElement = nullptr;
    QToolButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* Timer1 = nullptr;
    TFormSaver* FormSaver = nullptr;
};

// Asks for the document: starts in the element file's folder and proposes the ".rtf" of the
// element file's name when it exists there. Replaceable for tests; nullopt when cancelled.
using RtfDocumentChooser = std::function<std::optional<platform::NativePath>(
    const platform::NativePath& folder, const platform::NativePath& proposed)>;
void setRtfDocumentChooser(RtfDocumentChooser chooser);

// Data entry into `element`: refuses elements kept on a server and extract files with a
// message, asks for the document and shows the window on it.
void ShowRtfDataEntry(TElement& element, const AdeActionListEdits& edits);

// Prints the document's name, the log and the text (used runs grey, unused red and bold),
// one copy, breaking lines at the character that would pass the right margin.
void printRtfDataEntry(QPrinter& printer, const QString& fileName, const std::string& log,
                       const std::string& text, const std::vector<AdeTextRun>& runs);

} // namespace korva
