#include "reporting/qt/ReportPrintJob.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QStandardPaths>

#include <algorithm>

#include "controls/qt/FileIconsByName.h"
#include "platform/FileSystem.h"
#include "platform/UiServices.h"
#include "platform/qt/PendingFileDevice.h"
#include "platform/qt/QtText.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/QtReportHost.h"

namespace korva {

namespace {

// The reason in a file system message ("Cannot write \"/a/b.pdf\": No space left on device").
std::string reasonOf(const std::string& message) {
    const size_t at = message.rfind("\": ");
    return at == std::string::npos ? message : message.substr(at + 3);
}

// Makes `folder` when it is the desktop's documents folder and nothing is there; the reason
// when it cannot be made, else empty.
std::string makeDocumentsFolder(const QString& name) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const platform::NativePath folder = platform::nativePath(QDir::cleanPath(name));
    platform::FileSystem& fs = platform::fileSystem();
    if (documents.isEmpty() || fs.exists(folder) ||
        folder != platform::nativePath(QDir::cleanPath(documents)))
        return {};
    const platform::FsResult made = fs.createDirectory(folder, 0755);
    return made ? std::string() : reasonOf(made.message);
}

} // namespace

std::function<QString(const QString& refused)>& ReportPrintJob::chooseOtherPdfFile() {
    static std::function<QString(const QString&)> choose = [](const QString& refused) {
        QFileDialog dialog(nullptr, QStringLiteral("Save the PDF File As"), refused,
                           QStringLiteral("PDF files (*.pdf)"));
        useFileIconsByName(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    return choose;
}

void ReportPrintJob::printDialogAccepted(const QPrinter& printer) {
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    rememberConfirmedPdfFile(
        pdf && QFileInfo::exists(printer.outputFileName()) ? printer.outputFileName() : QString());
}

ReportPrintJob::ReportPrintJob(QPrinter& printer, std::string reportName)
    : printer_(printer), reportName_(std::move(reportName)),
      pdf_(std::make_unique<platform::PendingPdfFile>()) {}

ReportPrintJob::~ReportPrintJob() = default;

void ReportPrintJob::proposeFile(QPrinter& printer, const std::string& reportName) {
    if (printer.outputFormat() != QPrinter::PdfFormat) return;
    const QString file = reportPdfFile(printer, reportName);
    if (file != printer.outputFileName()) setProposedPdfFile(printer, file);
    // The print dialog refuses a file in a folder that does not exist.
    if (!file.isEmpty()) makeDocumentsFolder(QFileInfo(file).absolutePath());
}

void ReportPrintJob::fail(const std::string& why) {
    const std::string file =
        platform::toCp1252(platform::displayPath(platform::nativePath(target_)));
    platform::ui().messageBox(platform::MessageKind::Error,
                              "The PDF file could not be written:\r\r" + file + "\r\r" + why, "",
                              platform::buttons::OK);
}

bool ReportPrintJob::begin() {
    pdf_->drop();
    target_.clear();
    begun_ = false;
    if (printer_.outputFormat() != QPrinter::PdfFormat) {
        begun_ = true;
        return true;
    }
    proposeFile(printer_, reportName_);
    target_ = printer_.outputFileName();
    platform::FileSystem& fs = platform::fileSystem();
    const platform::NativePath path = platform::nativePath(target_);
    if (target_.isEmpty()) {
        fail("No file name was given.");
        return false;
    }

    // The documents folder of a new user may not exist yet: it is made. Any other folder is
    // the user's choice, and its absence is said.
    const QString folderName = QFileInfo(target_).absolutePath();
    const platform::NativePath folder = platform::nativePath(folderName);
    if (!fs.isDirectory(folder)) {
        const std::string reason = makeDocumentsFolder(folderName);
        if (!fs.isDirectory(folder)) {
            std::string why = "The folder \"" + platform::toCp1252(platform::displayPath(folder)) +
                              "\" does not exist";
            why += reason.empty() ? "." : " and cannot be created: " + reason;
            fail(why);
            return false;
        }
    }

    const QString confirmedFile = takeConfirmedPdfFile();
    const bool confirmed = !confirmedFile.isEmpty() && confirmedFile == target_;
    // A link at the report's name (planted in a folder others may write) is never followed,
    // not even after a Yes to replacing the file: what is there is said, and the user chooses
    // another name.
    if (const platform::FsResult r = fs.checkSaveTarget(path); !r) {
        fail(r.message);
        const QString other = chooseOtherPdfFile() ? chooseOtherPdfFile()(target_) : QString();
        if (other.isEmpty()) return false;
        printer_.setOutputFileName(other);
        rememberConfirmedPdfFile(other);
        return begin();
    }
    if (fs.exists(path) && !confirmed) {
        const std::string question = "The file \"" +
                                     platform::toCp1252(platform::displayPath(path)) +
                                     "\" already exists.\r\rDo you want to replace it?";
        if (platform::ui().messageBox(platform::MessageKind::Confirmation, question, "",
                                      platform::buttons::YesNo) != platform::idYes)
            return false;
    }
    // The PDF writer takes the printer's settings as the report set them: the page layout (with
    // its full-page mode), the resolution the pages were laid out for, the page range and the
    // title.
    if (const platform::FsResult r = pdf_->begin(path, printer_); !r) {
        fail(reasonOf(r.message));
        return false;
    }
    begun_ = true;
    return true;
}

QPagedPaintDevice& ReportPrintJob::device() {
    if (pdf_->started()) return pdf_->writer();
    return printer_;
}

bool ReportPrintJob::newPage() {
    return pdf_->started() ? pdf_->writer().newPage() : printer_.newPage();
}

bool ReportPrintJob::finish(bool abort) {
    if (!begun_) return false;
    begun_ = false;
    if (!pdf_->started()) {
        if (abort) return false;
        if (printer_.printerState() != QPrinter::Error) return true;
        platform::ui().messageBox(platform::MessageKind::Error, "Error!  Unable to print report!",
                                  "", platform::buttons::OK);
        return false;
    }
    if (abort) {
        pdf_->drop();
        return false;
    }
    // The file system's messages are said by their reason alone: the file's name stands above.
    const std::string why = reasonOf(pdf_->commit("The file was not completed."));
    if (why.empty()) {
        if (gReportFileWritten)
            gReportFileWritten(
                platform::toCp1252(platform::displayPath(platform::nativePath(target_))));
        return true;
    }
    fail(why);
    return false;
}

} // namespace korva
