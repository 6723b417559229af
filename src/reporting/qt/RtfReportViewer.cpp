/*
 * Shows report markup as formatted pages in a preview window, and prints it or writes it as RTF,
 * with the preview or straight from the caller. ShowRtfReport converts the markup and picks the
 * route by the kind of target. The preview keeps two reports: the view copy that RichPaper draws
 * and selects in, and a print copy, converted later from the same markup, which Print and Save
 * use. Page turns go through showPage and on to applyZoom, which sizes the paper. The global
 * gReportCancelled ties Close to a conversion still running, so it is cleared before a new one
 * starts.
 */
#include "reporting/qt/RtfReportViewer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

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
#include "reporting/qt/ReportViewer.h"
#include "reporting/qt/RtfWriter.h"
#include "reporting/qt/ViewerControls.h"

namespace korva {

namespace {

// Who opens a written RTF file, in the same words as the HTML and presentation files' boxes:
// whichever word processor the desktop gives the file.
constexpr const char* kRtfViewerName = "your word processor";

// Grey desk around the white pages, and the gap between pages.
const QColor kDeskColor(0xCC, 0xCC, 0xCC);

} // namespace

// The page on its paper, drawn at the viewer's zoom. Dragging the mouse over the text selects
// it; the pop-up menu copies the selection.
class RichPaper : public QWidget {
public:
    explicit RichPaper(QWidget* parent) : QWidget(parent) {
        setCursor(Qt::IBeamCursor);
        mnuCopyText = new QAction(QStringLiteral("Copy"), this);
        mnuCopyText->setObjectName(QStringLiteral("mnuCopyText"));
    }
    // Borrowed from the window, which owns the report: the object it points to must outlive the
    // paper or be replaced here too. While it is null the paper paints blank and ignores presses.
    const RichReport* report = nullptr;
    // Counted from 0 as drawPage and cursorAt expect, while the window counts its pages from 1.
    int32_t page = 0;
    double pixelsPerTwip = 96.0 / 1440.0;
    // A cursor in the body of one section, not a place on the page, so it survives page turns and
    // zooming. It holds a position in the report's document and must be dropped if that document
    // is replaced.
    QTextCursor selection;
    QAction* mnuCopyText = nullptr;
    std::function<void()> selectionChanged;

    void clearSelection() {
        selection = QTextCursor();
        changed();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // The border is drawn before the scaling below, so its pen is one screen pixel wide. The
        // rectangle is taken in by one pixel because drawRect draws its right and bottom edges
        // just outside the given size.
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (report == nullptr) return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // From here on the painter works in twips with the paper's corner at the origin, as
        // drawPage requires.
        p.scale(pixelsPerTwip, pixelsPerTwip);
        report->drawPage(p, page, &selection);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || report == nullptr) {
            QWidget::mousePressEvent(event);
            return;
        }
        // Dividing by the scale turns widget pixels into twips: at 96 dpi and 100 percent, pixel
        // (96, 96) becomes (1440, 1440), the corner of the text area with default margins. The new
        // cursor replaces the old selection, so a plain click clears it.
        selection = report->cursorAt(page, event->position() / pixelsPerTwip);
        selecting_ = !selection.isNull();
        changed();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!selecting_ || selection.isNull()) return;
        const QTextCursor at = report->cursorAt(page, event->position() / pixelsPerTwip);
        // A selection stays within the section it started in.
        if (at.isNull() || at.document() != selection.document()) return;
        // The anchor stays where the button went down and just the other end moves, so dragging
        // backwards past the start selects too.
        selection.setPosition(at.position(), QTextCursor::KeepAnchor);
        changed();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing another button during a drag leaves the selection growing.
        if (event->button() == Qt::LeftButton) selecting_ = false;
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        // Set each time the menu opens, since nothing else keeps this action in step with the
        // selection. The action is owned by the paper and outlives the menu, which is gone after
        // this call.
        mnuCopyText->setEnabled(selection.hasSelection());
        menu.addAction(mnuCopyText);
        menu.exec(event->globalPos());
    }

private:
    // Every change of the selection made in this class ends here, so that the highlight is
    // repainted and the window's Copy button follows.
    void changed() {
        update();
        if (selectionChanged) selectionChanged();
    }
    bool selecting_ = false;
};

// Builds the clipboard data in two forms, plain text and RTF. The RTF comes from a temporary
// report whose body receives the selected fragment, so it is written by the same writer as a saved
// report. The caller takes over the returned object; copySelection hands it to the clipboard,
// which then owns it.
QMimeData* selectionMimeData(const QTextCursor& selection) {
    auto* mime = new QMimeData;
    const QTextDocumentFragment fragment = selection.selection();
    mime->setText(fragment.toPlainText());
    // Word processors take the formatted text as RTF.
    RichReport piece;
    QTextCursor(piece.lastSection().body.get()).insertFragment(fragment);
    piece.paginate();
    mime->setData(QStringLiteral("text/rtf"), writeRtf(piece));
    return mime;
}

// Prints the report by drawing its pages with the same drawPage as the preview, without a
// selection. Letter portrait is 8.5 by 11 inches, which is the report's default of 12240 by 15840
// twips.
bool printRichReport(const RichReport& report, QPrinter& printer, const std::string& reportName) {
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Puts the painter's origin at the corner of the paper instead of the printable area. The
    // report adds its own margins, so without this they would be shifted by the printer's.
    printer.setFullPage(true);
    ReportPrintJob job(printer, reportName);
    if (!job.begin()) return false;
    QPainter painter;
    if (!painter.begin(&job.device())) {
        showViewerError("Error!  Unable to print report!");
        return false;
    }
    // Device dots per twip: a 600 dpi printer gives 600 / 1440, so a margin of 1440 twips comes
    // out as 600 dots, one inch.
    const double scale = job.device().logicalDpiX() / 1440.0;
    bool paged = true;
    for (int32_t page = 0; page < report.pageCount() && paged; ++page) {
        // A new page is asked for between pages and not after the last, so three pages make two
        // calls and no blank sheet follows.
        if (page > 0 && !job.newPage()) paged = false;
        if (!paged) break;
        // Saving and restoring around each page keeps the scale from multiplying up; without it
        // the second page would be drawn at the square of the scale.
        painter.save();
        painter.scale(scale, scale);
        report.drawPage(painter, page);
        painter.restore();
    }
    const bool ended = painter.end();
    // The painter has to end before the job is finished. The call to finish stands first in the
    // condition so that it runs even when ending the painter failed.
    return job.finish(!paged) && ended;
}

// Writes the whole RTF text in one call; the view passed to it borrows from the byte array, which
// lives until the write returns. False means the file system reported an error, and telling the
// user is left to the caller.
bool saveRichReport(const RichReport& report, const platform::NativePath& path) {
    const QByteArray rtf = writeRtf(report);
    return platform::fileSystem()
               .writeFile(path, std::string_view(rtf.constData(), rtf.size()),
                          platform::userFileWrite())
               .error == platform::FsError::None;
}

TfrmRtfPreview::TfrmRtfPreview(const std::string& registryRoot, QWidget* parent)
    : QDialog(parent), view_(std::make_unique<RichReport>()),
      print_(std::make_unique<RichReport>()) {
    setWindowTitle(QStringLiteral("View Report"));
    setObjectName(QStringLiteral("RTFview"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    keepPageKeysForWindow(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* Panel1 = new QWidget(this);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(4, 2, 4, 2);
    btnPrev =
        addToolButton(Panel1, row, QStringLiteral("<"), QStringLiteral("Previous page"), "btnPrev");
    btnNext =
        addToolButton(Panel1, row, QStringLiteral(">"), QStringLiteral("Next page"), "btnNext");
    btnCopyToClpbrd = addToolButton(Panel1, row, QStringLiteral("Copy"),
                                    QStringLiteral("Copy image to clipboard"), "btnCopyToClpbrd");
    // Enabled while text is selected in the preview.
    btnCopyToClpbrd->setEnabled(false);
    // The names of the two zoom buttons run opposite to their effect: ZoomOutBtn shows "+" and is
    // connected to zoomIn, ZoomInBtn shows "-" and is connected to zoomOut. applyZoom enables them
    // by effect, not by name.
    ZoomOutBtn =
        addToolButton(Panel1, row, QStringLiteral("+"), QStringLiteral("Zoom in"), "ZoomOutBtn");
    ZoomInBtn =
        addToolButton(Panel1, row, QStringLiteral("-"), QStringLiteral("Zoom out"), "ZoomInBtn");
    zoomFitBtn = addToolButton(Panel1, row, QStringLiteral("Fit"), QStringLiteral("Zoom to fit"),
                               "zoomFitBtn");
    btnPrint = addToolButton(Panel1, row, QStringLiteral("Print"), QStringLiteral("Print report"),
                             "btnPrint");
    btnExport = addToolButton(Panel1, row, QStringLiteral("RTF"),
                              QStringLiteral("Export to RTF file"), "btnExport");
    lblPageNum = new QLabel(Panel1);
    lblPageNum->setObjectName(QStringLiteral("lblPageNum"));
    lblPageNum->setAlignment(Qt::AlignCenter);
    row->addWidget(lblPageNum, 1);
    btnClose = addToolButton(Panel1, row, QStringLiteral("Close        E&xit"),
                             QStringLiteral("Close report window"), "btnClose");
    column->addWidget(Panel1);

    box_ = makePageDesk(this, kDeskColor, "WPRtfViewCopy");
    paper_ = new RichPaper(box_);
    // The paper keeps this pointer for good, so the view report may be refilled but not replaced
    // by a new object. The print report is under no such rule, and buildPrintCopy does replace it.
    paper_->report = view_.get();
    paper_->selectionChanged = [this] {
        btnCopyToClpbrd->setEnabled(paper_->selection.hasSelection());
    };
    box_->setWidget(paper_);
    column->addWidget(box_, 1);

    auto* pnlPageIndex = new QWidget(this);
    auto* brow = new QHBoxLayout(pnlPageIndex);
    brow->setContentsMargins(4, 2, 4, 2);
    brow->addWidget(new QLabel(QStringLiteral("Page Index:"), pnlPageIndex));
    lblFirstPage = new QLabel(QStringLiteral("1"), pnlPageIndex);
    lblFirstPage->setObjectName(QStringLiteral("lblFirstPage"));
    lblFirstPage->setToolTip(QStringLiteral("Click to go to page 1"));
    lblFirstPage->setCursor(Qt::PointingHandCursor);
    brow->addWidget(lblFirstPage);
    ledPages = new PageLedBar(pnlPageIndex);
    ledPages->setObjectName(QStringLiteral("ledPages"));
    brow->addWidget(ledPages);
    lblLastPage = new QLabel(pnlPageIndex);
    lblLastPage->setObjectName(QStringLiteral("lblLastPage"));
    lblLastPage->setCursor(Qt::PointingHandCursor);
    brow->addWidget(lblLastPage);
    // The bar is as wide as its LEDs: the last page's label stands right beside it.
    brow->addStretch(1);
    column->addWidget(pnlPageIndex);

    connect(btnCopyToClpbrd, &QToolButton::clicked, this, &TfrmRtfPreview::copySelection);
    connect(paper_->mnuCopyText, &QAction::triggered, this, &TfrmRtfPreview::copySelection);
    connect(btnPrev, &QToolButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(ZoomOutBtn, &QToolButton::clicked, this, &TfrmRtfPreview::zoomIn);
    connect(ZoomInBtn, &QToolButton::clicked, this, &TfrmRtfPreview::zoomOut);
    connect(zoomFitBtn, &QToolButton::clicked, this, &TfrmRtfPreview::zoomFit);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmRtfPreview::printReport);
    connect(btnExport, &QToolButton::clicked, this, &TfrmRtfPreview::saveReport);
    connect(btnClose, &QToolButton::clicked, this, &TfrmRtfPreview::closeReport);
    connect(ledPages, &PageLedBar::pageClicked, this, &TfrmRtfPreview::showPage);
    // The first and last page labels go to their pages.
    for (QLabel* label : {lblFirstPage, lblLastPage}) {
        // The labels' texts are set as links in startView; a label reports linkActivated just for
        // links it lets the mouse reach. The link's address is not used, since the label itself
        // tells which page is meant.
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(label, &QLabel::linkActivated, this,
                [this, label] { showPage(label == lblFirstPage ? 1 : count_); });
    }

    // The window starts a little smaller than the free screen area: 1920 by 1040 pixels give 1860
    // by 960, and small screens still get at least 400 by 300. The saver is loaded after this.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area.left() + 45, area.top() + 15, std::max(400, area.width() - 60),
                    std::max(300, area.height() - 80));
    }
    auto* saver = new TFormSaver(this);
    saver->setKey(registryRoot.empty() ? std::string("\\Software\\NORVEX\\unknown") : registryRoot);
    saver->setDefaultMargins(15, 45, 65, 15);
    saver->Loaded();

    // Asks for the file to save to and answers with an empty string when the dialog is cancelled,
    // which saveReport takes as the end of the attempt.
    chooseSaveFile = [this](const std::string& proposed) {
        TAdvSaveDialog dialog(this);
        dialog.setTitle("Save report as:");
        dialog.setFilter("Rich Text Format|*.rtf");
        dialog.DefaultExt = "rtf";
        dialog.Options = sfOverwritePrompt | sfPathMustExist | sfNoReadOnlyReturn;
        dialog.FileName = platform::NativePath(proposed);
        return dialog.Execute() ? dialog.FileName.bytes() : std::string();
    };
    // The report name is read through the window when printing starts, not when this is set up,
    // because ShowRtfReport fills it in after the constructor has run.
    printPages = [this](const RichReport& report) {
        QPrinter& printer = reportPrinter();
        ReportPrintJob::proposeFile(printer, reportName);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return true;
        ReportPrintJob::printDialogAccepted(printer);
        return printRichReport(report, printer, reportName);
    };
}

TfrmRtfPreview::~TfrmRtfPreview() = default;

// Keeps its own copies of the markup and the cover, because the conversion runs later from the
// event loop. The half second lets the preview come up first. The timer is tied to the window, so
// it does not fire once the window is destroyed.
void TfrmRtfPreview::schedulePrintCopy(const std::string& markup, const QImage* cover) {
    markup_ = markup;
    if (cover != nullptr) cover_ = *cover;
    QTimer::singleShot(500, this, &TfrmRtfPreview::buildPrintCopy);
}

// Converts the kept markup into the print copy, at most once with success. The building flag turns
// away a second call that arrives through events handled during the conversion. After a failure
// printReady_ stays false, so a later Print or Save converts again.
void TfrmRtfPreview::buildPrintCopy() {
    if (printReady_ || printBuilding_) return;
    printBuilding_ = true;
    // A fresh report for each attempt, as MarkupToRichText demands; a failed attempt may have left
    // part of the text in the old one.
    print_ = std::make_unique<RichReport>();
    // A Close during the conversion sets the cancel flag: the copy stays unready.
    const bool ok =
        MarkupToRichText(*print_, markup_, nullptr, cover_.isNull() ? nullptr : &cover_);
    printBuilding_ = false;
    printReady_ = ok;
}

// When Print or Save comes before the timer, the copy is built here at once, and the timer's later
// call finds it ready and returns. Callers must still test printReady_, since the conversion can
// fail or be cancelled.
void TfrmRtfPreview::waitForPrintCopy() {
    if (!printReady_ && !printBuilding_) buildPrintCopy();
    while (printBuilding_) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Call once the view copy is filled and before the dialog runs. The page count comes first because
// the labels, the LEDs and showPage depend on it, and the fit zoom must be known before showPage
// applies a zoom.
void TfrmRtfPreview::startView(bool fullSize) {
    count_ = std::max(1, view_->pageCount());
    lblLastPage->setText(
        QStringLiteral("<a href='#' style='color:black;text-decoration:none'>%1</a>").arg(count_));
    lblLastPage->setToolTip(QStringLiteral("Click to go to page %1").arg(count_));
    lblFirstPage->setText(
        QStringLiteral("<a href='#' style='color:black;text-decoration:none'>1</a>"));
    ledPages->setPages(count_);
    layoutPageIndex();
    fitZoom_ = fitZoom();
    if (fullSize) {
        zoom_ = 100;
        fitMode_ = false;
    } else {
        zoom_ = fitZoom_;
        fitMode_ = true;
    }
    showPage(1);
}

// Returns the percentage at which a whole page fits the desk, the smaller of the width's and the
// height's. At 96 dpi a Letter page is 816 by 1056 pixels; a room of 836 by 548 less the 20 pixel
// allowance leaves 816 by 528, so 100 and 50 percent give 50. Fractions are cut off so the page
// does not outgrow the room, and the result is at least 10.
int32_t TfrmRtfPreview::fitZoom() const {
    // The maximum viewport size counts as if the scroll bars were hidden, so the fit does not
    // depend on whether they are showing now.
    const QSize viewport = box_->maximumViewportSize() - QSize(20, 20);
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const double width = view_->pageWidth() / 1440.0 * dpi;
    const double height = view_->pageHeight() / 1440.0 * dpi;
    const double fit = std::min(viewport.width() / width, viewport.height() / height) * 100;
    return std::max(10, static_cast<int32_t>(fit));
}

void TfrmRtfPreview::showPage(int32_t page) {
    // Callers may pass a page out of range: 0 becomes 1, and 9 of 3 pages becomes 3, which the
    // paper gets as index 2.
    page_ = std::clamp(page, 1, std::max(1, count_));
    btnPrev->setEnabled(page_ > 1);
    btnNext->setEnabled(page_ < count_);
    lblPageNum->setText(QStringLiteral("Page %1 of %2").arg(page_).arg(count_));
    ledPages->setCurrent(page_);
    paper_->page = page_ - 1;
    applyZoom();
}

// Brings the paper, scroll bars and zoom buttons in line with zoom_ and fitMode_; call it after
// changing either. At 96 dpi and 50 percent a twip is 1/30 pixel, so a Letter page becomes 408 by
// 528 pixels.
void TfrmRtfPreview::applyZoom() {
    if (fitMode_) zoom_ = fitZoom_;
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    paper_->pixelsPerTwip = dpi / 1440.0 * zoom_ / 100.0;
    paper_->resize(std::max(1, qRound(view_->pageWidth() * paper_->pixelsPerTwip)),
                   std::max(1, qRound(view_->pageHeight() * paper_->pixelsPerTwip)));
    const Qt::ScrollBarPolicy bars = fitMode_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn;
    box_->setHorizontalScrollBarPolicy(bars);
    box_->setVerticalScrollBarPolicy(bars);
    ZoomOutBtn->setEnabled(zoom_ < kMaxPreviewZoom);
    ZoomInBtn->setEnabled(zoom_ > kMinPreviewZoom);
    zoomFitBtn->setEnabled(zoom_ != fitZoom_);
    paper_->update();
}

void TfrmRtfPreview::zoomIn() {
    if (zoom_ >= kMaxPreviewZoom) return;
    zoom_ = zoomedIn(zoom_);
    // Leaving fit mode keeps the chosen zoom; otherwise applyZoom would put the fitting one back
    // at once.
    fitMode_ = false;
    applyZoom();
}

void TfrmRtfPreview::zoomOut() {
    if (zoom_ <= kMinPreviewZoom) return;
    zoom_ = zoomedOut(zoom_);
    fitMode_ = false;
    applyZoom();
}

void TfrmRtfPreview::zoomFit() {
    fitZoom_ = fitZoom();
    fitMode_ = true;
    applyZoom();
}

QString TfrmRtfPreview::selectedText() const {
    return paper_->selection.selection().toPlainText();
}

void TfrmRtfPreview::copySelection() {
    if (!paper_->selection.hasSelection()) return;
    QGuiApplication::clipboard()->setMimeData(selectionMimeData(paper_->selection));
}

void TfrmRtfPreview::printReport() {
    waitForPrintCopy();
    if (!printReady_) return;
    // A failure was said by the print itself; the preview stays.
    if (!printPages(*print_)) return;
    // An empty name is what ShowRtfReport hands back as the target after printing, telling it
    // apart from a saved file.
    fileName.clear();
    done(platform::idYes);
}

void TfrmRtfPreview::saveReport() {
    waitForPrintCopy();
    if (!printReady_) return;
    std::string proposed = fileName;
    if (!proposed.empty()) {
        const size_t dot = proposed.rfind('.');
        const size_t slash = proposed.rfind('/');
        // The dot counts as an extension only when it stands after the last slash:
        // "v1.2/report.html" becomes "v1.2/report.rtf", and "v1.2/report" keeps its folder and
        // just gains ".rtf".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            proposed.erase(dot);
        proposed += ".rtf";
    }
    std::string chosen;
    for (;;) {
        chosen = chooseSaveFile(proposed);
        if (chosen.empty()) return;
        // The extension is completed before the check below, so the name checked is the one
        // written.
        chosen = withReportExtension(chosen, ".rtf");
        // A link or a folder at the name: said, and the user chooses another name.
        if (platform::saveTargetAllowed(platform::NativePath(chosen))) break;
        proposed = chosen;
    }
    fileName = chosen;
    if (saveRichReport(*print_, platform::NativePath(chosen))) {
        OfferToViewFile(platform::NativePath(chosen), "RTF", kRtfViewerName);
    } else {
        showViewerError(createFailedText(chosen));
    }
    done(platform::idYes);
}

void TfrmRtfPreview::closeReport() {
    // Stops a print copy still being converted.
    gReportCancelled = true;
    btnClose->setEnabled(false);
    QApplication::processEvents();
    done(platform::idOk);
}

// Page keys are consumed even on the first or last page, where they do nothing, so they don't
// reach the dialog's own handling. Keys that break out of the switch go on to QDialog.
void TfrmRtfPreview::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        if (page_ > 1) showPage(page_ - 1);
        return;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        if (page_ < count_) showPage(page_ + 1);
        return;
    case Qt::Key_Home:
        if (page_ > 1) showPage(1);
        return;
    case Qt::Key_End:
        if (page_ < count_) showPage(count_);
        return;
    case Qt::Key_Space:
        return;
    case Qt::Key_F1:
        if (event->modifiers() == Qt::NoModifier) {
            ShowHelp(kViewReportHelpTopic);
            return;
        }
        break;
    case Qt::Key_F10:
    case Qt::Key_Escape:
        // Escape is taken here because QDialog would reject the dialog on its own, without setting
        // the cancel flag.
        closeReport();
        return;
    case Qt::Key_P:
        if (ctrl) {
            printReport();
            return;
        }
        break;
    case Qt::Key_S:
        if (ctrl) {
            saveReport();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

// Turns one page per wheel event, however large its step. A purely sideways movement has a
// vertical delta of 0 and turns none.
void TfrmRtfPreview::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta < 0 && page_ < count_) showPage(page_ + 1);
    if (delta > 0 && page_ > 1) showPage(page_ - 1);
    event->accept();
}

void TfrmRtfPreview::layoutPageIndex() {
    // The LEDs get the window's width less what stands left of them and 35 pixels.
    if (QLayout* row = ledPages->parentWidget()->layout()) row->activate();
    // The row was activated first because the bar's left edge is measured here; a pending layout,
    // such as after a label got a longer text, would give an outdated position.
    ledPages->setRoom(pageLedsRoom(width(), ledPages->mapTo(this, QPoint(0, 0)).x()));
    ledPages->setCurrent(page_);
}

void TfrmRtfPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The count is 0 until startView has run, and before that there are no pages to fit.
    if (count_ == 0) return;
    layoutPageIndex();
    // Worked out even outside fit mode, because applyZoom compares the current zoom with it to
    // enable the Fit button.
    fitZoom_ = fitZoom();
    applyZoom();
}

void TfrmRtfPreview::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        MinimizeAllWindows();
}

bool ShowRtfReport(const std::string& registryRoot, const std::string& source, std::string& target,
                   const QImage* cover, GenerationStatus* status, QWidget* progressForm,
                   const std::string& reportName) {
    // closeReport leaves this flag set, so an earlier preview's Close would otherwise count as a
    // cancel of this report.
    gReportCancelled = false;
    // Made for every kind of target because it holds the reports; it is shown only for a preview.
    auto form = std::make_unique<TfrmRtfPreview>(registryRoot);
    form->reportName = reportName;
    RegisterChildWindow(form.get());
    const std::string markup = moveCoverToFront(normalisePageAdvances(source));
    const ReportTargetKind kind = classifyReportTarget(target);
    const bool preview = kind == ReportTargetKind::Screen || kind == ReportTargetKind::Preview;
    bool result = false;
    if (preview) {
        // The view numbers its pages as the printed copy, the PDF and the RTF file do: a cover
        // is page 1.
        form->viewCopy().setFirstNumberedPage(1);
        const bool ok = MarkupToRichText(form->viewCopy(), markup, status, cover);
        form->fileName = previewFileName(target);
        // A preview whose conversion stopped on a fault still opens below with what was converted,
        // but no print copy is scheduled for it.
        if (ok) form->schedulePrintCopy(markup, cover);
    } else {
        MarkupToRichText(form->printCopy(), markup, status, cover);
    }
    // Closed before any printing, message box or preview comes up.
    if (progressForm != nullptr) progressForm->close();
    if (kind == ReportTargetKind::Printer) {
        if (!gReportCancelled)
            result = printRichReport(form->printCopy(), reportPrinter(), reportName);
    } else if (kind == ReportTargetKind::File) {
        // A link or a folder at the name is said for what it is.
        if (!gReportCancelled && platform::saveTargetAllowed(platform::NativePath(target))) {
            if (saveRichReport(form->printCopy(), platform::NativePath(target))) {
                result = true;
                OfferToViewFile(platform::NativePath(target), "RTF", kRtfViewerName);
            } else {
                showViewerError(createFailedText(target));
            }
        }
    } else if (!gReportCancelled) {
        form->startView(opensAtFullSize(markup));
        // printReport and saveReport end the dialog with idYes, closeReport with idOk. A plain
        // close therefore leaves the target as it was and answers false.
        if (form->exec() == platform::idYes) {
            target = form->fileName;
            result = true;
        }
    }
    // Has to come before the form is destroyed at the end of the function, so that no pointer to
    // it stays registered.
    UnregisterChildWindow(form.get());
    return result;
}

} // namespace korva
