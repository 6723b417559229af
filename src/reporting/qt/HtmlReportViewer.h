#pragma once
// The HTML reports' preview ("View Report"), and their delivery to the printer or a file. The
// page is shown by a browser that fetches nothing from the network or the disk and runs no
// script: its only picture is the report's title page, served from memory; links open
// through the desktop's address opener (web and mail addresses only).
#include <QDialog>
#include <QImage>

#include <functional>
#include <string>

#include "reporting/qt/RichReport.h"

class QPrinter;
class QTextBrowser;
class QToolButton;

namespace korva {

class ReportBrowser;

// The title page as the browser shows it: the cover picture `height` pixels high in a black
// frame one pixel wide.
QImage framedTitlePage(const QImage& cover, int32_t height);

class TfrmHtmlRpt : public QDialog {
    Q_OBJECT
public:
    TfrmHtmlRpt(const std::string& registryRoot, QWidget* parent = nullptr);

    void load(const std::string& html, const std::string& fontText, const QImage* cover);
    void setPrintAllowed(bool allowed);
    QTextBrowser* viewer() const;
    bool printPages(QPrinter& printer, int32_t from, int32_t to);
    std::string fileName;
    // The report's name ("Detailed Report"): the PDF file its Print writes is named after it.
    std::string reportName;

    void printReport();
    void saveReport();

    // The save dialog (tests replace it): the proposed name in, the chosen one or "" out.
    std::function<std::string(const std::string& proposed)> chooseSaveFile;
    // The print dialog (tests replace it): false when the user cancelled.
    std::function<bool(QPrinter& printer)> askPrinter;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ReportBrowser* HTMLViewer = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnExport = nullptr;
    QToolButton* btnClose = nullptr;
};

// Delivers an HTML report (code-page text) to `target`: a preview ("<SCREEN>" shows no Print
// button), the printer, or a file. The cover picture may be absent; the status shows the
// formatting. On return `target` holds the file saved to (empty after printing). True when the
// file was written, the pages were printed, or the preview ended with Print or Save.
// `reportName` names the report for the PDF file it prints to.
bool ShowHtmlReport(const std::string& registryRoot, const std::string& html, std::string& target,
                    const QImage* cover, GenerationStatus* status, QWidget* progressForm,
                    const std::string& reportName = {});

} // namespace korva
