/*
 * Delivers a finished HTML report to a file, to the printer or to a preview window.
 * ShowHtmlReport() prepares the HTML once, and the kind of target picks the path; a file target is
 * written without going through the browser. The cover picture stays outside the HTML: the page
 * holds a private image address, which is answered from memory on screen, given a finer picture on
 * paper and replaced by the picture's own data in a file. The preview only records a choice. It
 * ends with idYes and leaves fileName empty after printing or set to the chosen name, and
 * ShowHtmlReport() then writes the file.
 */
#include "reporting/qt/HtmlReportViewer.h"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "controls/qt/AdvFileDialogs.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "model/References.h"
#include "platform/FileSystem.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reporting/LaunchFile.h"
#include "reporting/ReportMarkup.h"
#include "reporting/qt/QtReportHost.h"
#include "reporting/qt/ReportPrintJob.h"
#include "reporting/qt/ViewerControls.h"

namespace korva {

namespace {

// load() puts this address into the page, and loadResource() and sizeTitlePageForPaper() find the
// picture by comparing with it, so all three must use the same text.
const QString kTitlePageSource = QStringLiteral("korva-titlepage:cover");

// The title page as a PNG in a data address, so that a saved report carries its picture.
std::string titlePageDataAddress(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return "data:image/png;base64," + png.toBase64().toStdString();
}

// A file has no window to fit, so its title page gets a fixed height of 900 pixels. Without a
// cover, or without a title page in the HTML, the text is written as it came. The result is false
// on a write error, and telling the user is left to the caller.
bool writeHtmlFile(const platform::NativePath& path, const std::string& html, const QImage* cover) {
    std::string bytes = html;
    if (cover != nullptr && !cover->isNull() && hasTitlePage(html))
        bytes = replaceTitlePage(html, titlePageDataAddress(framedTitlePage(*cover, 900)));
    return platform::fileSystem().writeFile(path, bytes, platform::userFileWrite()).error ==
           platform::FsError::None;
}

// The title page on paper: nine tenths of the printable height, in the cover's proportions,
// drawn from a picture of the printer's resolution. The browser's picture is sized for the
// screen, and the printed page would take its pixels for the printer's dots.
void sizeTitlePageForPaper(QTextDocument& doc, const QImage& cover, QPagedPaintDevice& device) {
    // The width is a divisor below, so a cover without an extent leaves the document as it is.
    if (cover.isNull() || cover.width() <= 0 || cover.height() <= 0) return;
    // The document's units on paper are the screen's pixels, scaled to the printer's dots.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double unitsPerInch = screen != nullptr ? qRound(screen->logicalDotsPerInchY()) : 96;
    const QRectF paper = device.pageLayout().paintRect(QPageLayout::Inch);
    double high = paper.height() * 0.9;
    // The width can be the tighter limit. On A4 with 20 mm margins the printable area is about
    // 6.69 by 10.12 inches: nine tenths of the height is 9.11 inches, but a 750 by 1000 cover may
    // be only 6.69 * 0.95 * 1000 / 750 = 8.48 inches high to fit across.
    high = std::min(high, paper.width() * 0.95 * cover.height() / cover.width());
    // At 300 dots per inch, 8.48 inches ask for 2544 pixels; at 600 they would ask for 5088, and
    // the limit of 3000 keeps the picture's memory bounded.
    const QImage picture =
        framedTitlePage(cover, std::clamp(qRound(high * device.logicalDpiY()), 100, 3000));
    const QUrl name(kTitlePageSource);
    // Stored under the name the page already uses, so the image formats found below need new sizes
    // but no new address.
    doc.addResource(QTextDocument::ImageResource, name, picture);
    // The places are collected first because changing a format alters the fragments being walked.
    // The positions stay valid through the second loop, since a new format moves no text.
    QList<std::pair<int, int>> places;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat() &&
                fragment.charFormat().toImageFormat().name() == kTitlePageSource)
                places.append({fragment.position(), fragment.length()});
        }
    }
    for (const auto& [position, length] : places) {
        QTextCursor cursor(&doc);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        // A cursor reports the format of the character before its position, so the selection has
        // to end just after the image for its format to be read here.
        QTextImageFormat image = cursor.charFormat().toImageFormat();
        // In document units: 8.48 inches at 96 units per inch make a height of 814. The width
        // follows the framed picture, so the frame keeps its proportions too.
        image.setHeight(high * unitsPerInch);
        image.setWidth(high * unitsPerInch * picture.width() / picture.height());
        cursor.setCharFormat(image);
    }
}

} // namespace

// Fetches nothing: the title page comes from memory, every other resource stays empty.
class ReportBrowser : public QTextBrowser {
public:
    explicit ReportBrowser(QWidget* parent) : QTextBrowser(parent) {
        // With link opening off, a click still raises anchorClicked but does not replace the
        // report in the window. Without a desktop starter the click does nothing.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
            if (TDesktopStarter* starter = currentDesktopStarter())
                starter->openAddress(platform::toCp1252(url.toString()));
        });
    }
    // Set by load() before the page; while it is null, the title page's address gets no picture.
    QImage cover;

    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::ImageResource && name.toString() == kTitlePageSource &&
            !cover.isNull())
            return framedTitlePage(cover, std::max(100, height() * 9 / 10));
        // The base class is deliberately not called, since it would look for the resource on the
        // disk.
        return {};
    }
};

// The frame is added outside the requested height: a 600 by 800 cover at height 720 is drawn 540
// by 720 in an image of 542 by 722. A cover without height gives a square instead of a division by
// zero, and both sides are at least one pixel.
QImage framedTitlePage(const QImage& cover, int32_t height) {
    const int32_t h = std::max(1, height);
    const int32_t w = std::max(1, cover.height() > 0 ? h * cover.width() / cover.height() : h);
    QImage framed(w + 2, h + 2, QImage::Format_RGB32);
    // The frame is the one-pixel edge of this fill that the cover, drawn from (1, 1), leaves
    // uncovered.
    framed.fill(Qt::black);
    QPainter painter(&framed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(1, 1, w, h), cover);
    return framed;
}

TfrmHtmlRpt::TfrmHtmlRpt(const std::string& registryRoot, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("View Report"));
    setObjectName(QStringLiteral("HTMLview"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* Panel1 = new QWidget(this);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(4, 2, 4, 2);
    btnPrint = addToolButton(Panel1, row, QStringLiteral("Print"), QStringLiteral("Print report"),
                             "btnPrint");
    btnExport = addToolButton(Panel1, row, QStringLiteral("HTML"),
                              QStringLiteral("Export to HTML file"), "btnExport");
    row->addStretch(1);
    btnClose = addToolButton(Panel1, row, QStringLiteral("Close         E&xit"),
                             QStringLiteral("Close report window"), "btnClose");
    column->addWidget(Panel1);
    HTMLViewer = new ReportBrowser(this);
    HTMLViewer->setObjectName(QStringLiteral("HTMLViewer"));
    column->addWidget(HTMLViewer, 1);

    connect(btnPrint, &QToolButton::clicked, this, &TfrmHtmlRpt::printReport);
    connect(btnExport, &QToolButton::clicked, this, &TfrmHtmlRpt::saveReport);
    // Ending with idCancel makes ShowHtmlReport() leave the target untouched and return false.
    connect(btnClose, &QToolButton::clicked, this, [this] { done(platform::idCancel); });

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // An available area of 1920 by 1040 gives a window of 1860 by 960; small screens stop at
        // 400 by 300.
        setGeometry(area.left() + 45, area.top() + 15, std::max(400, area.width() - 60),
                    std::max(300, area.height() - 80));
    }
    auto* saver = new TFormSaver(this);
    saver->setKey(registryRoot.empty() ? std::string("\\Software\\NORVEX\\unknown") : registryRoot);
    saver->setDefaultMargins(15, 45, 65, 15);
    saver->Loaded();

    chooseSaveFile = [this](const std::string& proposed) {
        TAdvSaveDialog dialog(this);
        dialog.setTitle("Save report as:");
        dialog.setFilter("HTML Files (*.html)|*.html");
        dialog.DefaultExt = "html";
        dialog.Options = sfOverwritePrompt | sfPathMustExist | sfNoReadOnlyReturn;
        dialog.FileName = platform::NativePath(proposed);
        return dialog.Execute() ? dialog.FileName.bytes() : std::string();
    };
    askPrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        // Offers the page range that printReport() reads back from the printer.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dialog.exec() != QDialog::Accepted) return false;
        ReportPrintJob::printDialogAccepted(printer);
        return true;
    };
}

QTextBrowser* TfrmHtmlRpt::viewer() const {
    return HTMLViewer;
}

// Hiding the button also turns off Ctrl+P, because keyPressEvent() checks its visibility.
void TfrmHtmlRpt::setPrintAllowed(bool allowed) {
    btnPrint->setVisible(allowed);
}

// The cover and the font go in before setHtml(), so that they are in place when the page is built
// and its picture is asked for. A null cover keeps the one already set, and an empty fontText
// keeps the document's font.
void TfrmHtmlRpt::load(const std::string& html, const std::string& fontText, const QImage* cover) {
    if (cover != nullptr) HTMLViewer->cover = *cover;
    if (!fontText.empty()) HTMLViewer->document()->setDefaultFont(ReportFont(fontText));
    HTMLViewer->setHtml(
        platform::fromCp1252(replaceTitlePage(html, kTitlePageSource.toStdString())));
}

bool TfrmHtmlRpt::printPages(QPrinter& printer, int32_t from, int32_t to) {
    // Orientation, margins and range are set before the job begins, because a printer does not
    // take such changes while it is printing. The title page is then measured against these
    // margins.
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    printer.setFromTo(from, std::min(to, 9999));
    ReportPrintJob job(printer, reportName);
    if (!job.begin()) return false;
    // The title page is resized in a copy, so the page in the preview keeps its screen size if
    // printing fails and the window stays open.
    std::unique_ptr<QTextDocument> copy(HTMLViewer->document()->clone());
    sizeTitlePageForPaper(*copy, HTMLViewer->cover, job.device());
    copy->print(&job.device());
    return job.finish();
}

void TfrmHtmlRpt::printReport() {
    QPrinter& printer = reportPrinter();
    ReportPrintJob::proposeFile(printer, reportName);
    if (!askPrinter(printer)) return;
    int32_t from = 1, to = 9999;
    // Any choice other than a page range keeps 1 to 9999, which stands for the whole report.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    // A failure was said by the print itself.
    if (!printPages(printer, from, to)) return;
    // An empty name with idYes tells ShowHtmlReport() that the report was printed and no file is
    // to be written.
    fileName.clear();
    done(platform::idYes);
}

// Only settles the name; ShowHtmlReport() writes the file once the window has closed. Cancelling
// the dialog keeps both the window and the earlier fileName.
void TfrmHtmlRpt::saveReport() {
    std::string proposed = fileName;
    if (!proposed.empty()) {
        const size_t dot = proposed.rfind('.');
        const size_t slash = proposed.rfind('/');
        // A dot counts as an extension only after the last slash: "/jobs/report.rtf" becomes
        // "/jobs/report.html", while "/jobs/v1.2/report" keeps its folder and becomes
        // "/jobs/v1.2/report.html".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            proposed.erase(dot);
        proposed += ".html";
    }
    std::string chosen;
    for (;;) {
        chosen = chooseSaveFile(proposed);
        if (chosen.empty()) return;
        // The extension is settled before the check, so the name checked is the name later
        // written.
        chosen = withReportExtension(chosen, ".html");
        // A link or a folder at the name: said, and the user chooses another name.
        if (platform::saveTargetAllowed(platform::NativePath(chosen))) break;
        proposed = chosen;
    }
    fileName = chosen;
    done(platform::idYes);
}

void TfrmHtmlRpt::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_F10 || event->key() == Qt::Key_Escape) {
        done(platform::idCancel);
        return;
    }
    if (ctrl && event->key() == Qt::Key_P && btnPrint->isVisible()) {
        printReport();
        return;
    }
    if (ctrl && event->key() == Qt::Key_S) {
        saveReport();
        return;
    }
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp(kViewReportHelpTopic);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmHtmlRpt::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // This event also comes when the window is restored or maximized, hence the test of the state
    // itself.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        MinimizeAllWindows();
}

bool ShowHtmlReport(const std::string& registryRoot, const std::string& source, std::string& target,
                    const QImage* cover, GenerationStatus* status, QWidget* progressForm,
                    const std::string& reportName) {
    auto form = std::make_unique<TfrmHtmlRpt>(registryRoot);
    form->reportName = reportName;
    RegisterChildWindow(form.get());
    // The flag is global, so one left from an earlier run must be cleared here. It is read after
    // formatting, before anything is printed or previewed.
    gHtmlCancelled = false;
    std::string fontText;
    const std::string html = prepareReportHtml(source, fontText);
    const ReportTargetKind kind = classifyReportTarget(target);
    const auto progress = [status](const QString& text) {
        if (status != nullptr && status->show) status->show(text);
    };
    bool result = false;
    if (kind == ReportTargetKind::File) {
        // A link or a folder at the name is said for what it is.
        const bool allowed = platform::saveTargetAllowed(platform::NativePath(target));
        const bool written = allowed && writeHtmlFile(platform::NativePath(target), html, cover);
        // Closed before the messages below, so that the progress window does not linger behind
        // them.
        if (progressForm != nullptr) progressForm->close();
        if (written) {
            result = true;
            OfferToViewFile(platform::NativePath(target), "HTML", "your browser");
        } else if (allowed) {
            showViewerError(createFailedText(target));
        }
    } else {
        progress(QStringLiteral("Formatting Report . . .   0%"));
        form->load(html, fontText, cover);
        progress(QString::fromUtf8("Formatting Report  \u2013  Done!"));
        if (kind == ReportTargetKind::Printer) {
            // A printer target goes straight to the printer with all pages, without the window or
            // the print dialog.
            if (!gHtmlCancelled) result = form->printPages(reportPrinter(), 1, 9999);
        } else if (!gHtmlCancelled) {
            form->setPrintAllowed(kind == ReportTargetKind::Preview);
            // The name saveReport() will propose; printing clears it and saving replaces it.
            form->fileName = previewFileName(target);
            if (progressForm != nullptr) progressForm->close();
            if (form->exec() == platform::idYes) {
                target = form->fileName;
                result = true;
                if (!target.empty()) {
                    if (writeHtmlFile(platform::NativePath(target), html, cover)) {
                        OfferToViewFile(platform::NativePath(target), "HTML", "your browser");
                    } else {
                        showViewerError(createFailedText(target));
                    }
                }
            }
        }
    }
    // The form was registered by its plain pointer, so it has to be taken out before it is
    // destroyed on return.
    UnregisterChildWindow(form.get());
    return result;
}

} // namespace korva
