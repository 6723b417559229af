#include "reporting/qt/ReportViewer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/ProgressDialogs.h"
#include "model/References.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SvgPicture.h"
#include "reporting/ReportOptions.h"
#include "reporting/qt/PptExport.h"
#include "reporting/qt/QtReportHost.h"
#include "reporting/qt/ReportExportDialog.h"
#include "reporting/qt/ReportPainter.h"
#include "reporting/qt/ReportPrintJob.h"
#include "reporting/qt/ViewerControls.h"

namespace korva {

// The paper with the page on it, half an inch of margin inset around the image.
class ReportPaper : public QWidget {
public:
    explicit ReportPaper(QWidget* parent) : QWidget(parent) {}
    const ReportPage* page = nullptr;
    int32_t halfInchesAcross = 1;
    int32_t halfInchesDown = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (page == nullptr) return;
        const int32_t insetX = width() / std::max(1, halfInchesAcross);
        const int32_t insetY = height() / std::max(1, halfInchesDown);
        paintReportPage(p, *page, QRectF(rect().adjusted(insetX, insetY, -insetX, -insetY)));
    }
};

QString pageHint(int32_t page) {
    return QStringLiteral("Click to go to page ") + QString::number(page);
}

PageLedBar::PageLedBar(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFixedHeight(17);
    setToolTip(QStringLiteral("Click to jump to a specific page"));
}

void PageLedBar::setPages(int32_t pages) {
    pages_ = pages;
    relayout();
}

void PageLedBar::setRoom(int32_t room) {
    room_ = room;
    relayout();
}

void PageLedBar::relayout() {
    layout_ = layoutPageLeds(pages_, room_);
    // The bar is as wide as its LEDs, so that what follows it stands beside the last one.
    setFixedWidth(std::max(1, pageLedsWidth(layout_)));
    update();
}

void PageLedBar::setCurrent(int32_t page) {
    lit_ = ledOfPage(page, layout_.ledCount, pages_);
    update();
}

QRect PageLedBar::ledRect(int32_t index) const {
    const int32_t step = layout_.ledWidth + layout_.spacing;
    return QRect(index * step, 1, layout_.ledWidth, 15);
}

int32_t PageLedBar::pageAt(const QPoint& point) const {
    for (int32_t i = 0; i < layout_.ledCount; ++i)
        if (ledRect(i).contains(point)) return pageOfLed(i, layout_.ledCount, pages_);
    return 0;
}

void PageLedBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int32_t i = 0; i < layout_.ledCount; ++i) {
        const QColor fill = i == lit_ ? QColor(Qt::cyan) : QColor(0x00, 0x80, 0x80);
        if (layout_.spacing == 0) {
            p.fillRect(ledRect(i), fill);
        } else {
            p.setPen(Qt::black);
            p.setBrush(fill);
            p.drawRect(ledRect(i).adjusted(0, 0, -1, -1));
        }
    }
}

bool PageLedBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int32_t page = pageAt(help->pos());
        QToolTip::showText(help->globalPos(), page > 0 ? pageHint(page) : toolTip(), this);
        return true;
    }
    return QWidget::event(event);
}

void PageLedBar::mousePressEvent(QMouseEvent* event) {
    const int32_t page = pageAt(event->pos());
    if (page > 0) emit pageClicked(page);
}

void PageLedBar::mouseMoveEvent(QMouseEvent* event) {
    const int32_t page = pageAt(event->pos());
    if (page > 0) QToolTip::showText(event->globalPosition().toPoint(), pageHint(page), this);
}

TfrmReport::TfrmReport(TWmfReport& report, QWidget* parent)
    : QDialog(parent), report_(report), exportFileName_(report.ExportFileName) {
    setWindowTitle(QStringLiteral("View Report"));
    // The placement is kept under the report's registry root + "\Forms\Print".
    setObjectName(QStringLiteral("Print"));
    setMinimumSize(550, 388);
    keepPageKeysForWindow(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(4, 2, 4, 2);
    // The key label stands beside the button its key presses.
    auto* f10 = new QLabel(QStringLiteral("F10:"), top);
    f10->setObjectName(QStringLiteral("lblF10"));
    row->addWidget(f10);
    closeBtn_ = addToolButton(top, row, QStringLiteral("Close        E&xit"),
                              QStringLiteral("Close report window"), "closeBtn", ButtonFocus::Keep);
    fitBtn_ = addToolButton(top, row, QStringLiteral("Fit"), QStringLiteral("Zoom to fit"),
                            "fitBtn", ButtonFocus::Keep);
    ZoomOutBtn = addToolButton(top, row, QStringLiteral("+"), QStringLiteral("Zoom in"),
                               "ZoomOutBtn", ButtonFocus::Keep);
    ZoomInBtn = addToolButton(top, row, QStringLiteral("-"), QStringLiteral("Zoom out"),
                              "ZoomInBtn", ButtonFocus::Keep);
    prevBtn_ = addToolButton(top, row, QStringLiteral("<"), QStringLiteral("Previous page"),
                             "prevBtn", ButtonFocus::Keep);
    nextBtn_ = addToolButton(top, row, QStringLiteral(">"), QStringLiteral("Next page"), "nextBtn",
                             ButtonFocus::Keep);
    printBtn_ = addToolButton(top, row, QStringLiteral("Print"), QStringLiteral("Print report"),
                              "printBtn", ButtonFocus::Keep);
    copyBtn_ =
        addToolButton(top, row, QStringLiteral("Copy"), QStringLiteral("Copy image to clipboard"),
                      "copyBtn", ButtonFocus::Keep);
    exportBtn_ =
        addToolButton(top, row, QStringLiteral("Export"), QStringLiteral("Export to PPT file"),
                      "exportBtn", ButtonFocus::Keep);
    pageLabel_ = new QLabel(top);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    pageLabel_->setAlignment(Qt::AlignCenter);
    row->addWidget(pageLabel_, 1);
    column->addWidget(top);

    box_ = makePageDesk(this, QColor(0x90, 0x99, 0xAE), "scrollBox"); // 11442576
    paper_ = new ReportPaper(box_);
    box_->setWidget(paper_);
    column->addWidget(box_, 1);

    auto* bottom = new QWidget(this);
    auto* brow = new QHBoxLayout(bottom);
    brow->setContentsMargins(4, 2, 4, 2);
    brow->setSpacing(3);
    brow->addWidget(new QLabel(QStringLiteral("Page Index:"), bottom));
    firstLabel_ = new QLabel(QStringLiteral("1"), bottom);
    firstLabel_->setObjectName(QStringLiteral("firstPageLabel"));
    brow->addWidget(firstLabel_);
    leds_ = new PageLedBar(bottom);
    brow->addWidget(leds_);
    lastLabel_ = new QLabel(bottom);
    lastLabel_->setObjectName(QStringLiteral("lastPageLabel"));
    brow->addWidget(lastLabel_);
    brow->addStretch(1);
    column->addWidget(bottom);
    // The page labels go to their page, as their hints say.
    for (QLabel* label : {firstLabel_, lastLabel_}) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }

    connect(closeBtn_, &QToolButton::clicked, this, &QDialog::reject);
    connect(fitBtn_, &QToolButton::clicked, this, &TfrmReport::zoomToFit);
    connect(ZoomOutBtn, &QToolButton::clicked, this, &TfrmReport::enlarge);
    connect(ZoomInBtn, &QToolButton::clicked, this, &TfrmReport::reduce);
    connect(prevBtn_, &QToolButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(nextBtn_, &QToolButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(printBtn_, &QToolButton::clicked, this, &TfrmReport::printReport);
    connect(copyBtn_, &QToolButton::clicked, this, &TfrmReport::copyPage);
    connect(exportBtn_, &QToolButton::clicked, this, &TfrmReport::exportReport);
    connect(leds_, &PageLedBar::pageClicked, this, &TfrmReport::showPage);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area.left() + 45, area.top() + 15, std::max(550, area.width() - 60),
                    std::max(388, area.height() - 80));
    }
    // Default placement: 15 from the top, 45 from the left, 60 narrower and 80 lower than the
    // screen; then what the registry remembers.
    auto* saver = new TFormSaver(this);
    saver->setKey(report_.RegistryRoot);
    saver->setDefaultMargins(15, 45, 65, 15);
    saver->Loaded();
    saver_ = saver;
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    count_ = static_cast<int32_t>(report_.Pages.size());
    lastLabel_->setText(QString::number(count_));
    firstLabel_->setToolTip(pageHint(1));
    lastLabel_->setToolTip(pageHint(count_));
    leds_->setPages(count_);
    layoutPageIndex();
    showPage(1);
}

QSizeF TfrmReport::paperSize() const {
    if (count_ == 0) return {850, 1100};
    const ReportPage& page = report_.Pages[static_cast<size_t>(page_ - 1)];
    const double fw = std::max(1, page.frameWidth);
    const double fh = std::max(1, page.frameHeight);
    const double height = page.pixelHeight * (fh + 2540) / fh;
    const double width = (page.pixelHeight * fw / fh) * (fw + 2540) / fw;
    // The viewer shows the page at the screen's resolution at scale 1.
    const double toScreen = 96.0 / std::max(1, report_.YPixelsPer10In / 10);
    return {width * toScreen, height * toScreen};
}

void TfrmReport::showPage(int32_t page) {
    if (count_ == 0) return;
    page_ = std::clamp(page, 1, count_);
    prevBtn_->setEnabled(page_ > 1);
    nextBtn_->setEnabled(page_ < count_);
    pageLabel_->setText(QStringLiteral("Page %1 of %2").arg(page_).arg(count_));
    leds_->setCurrent(page_);
    const ReportPage& p = report_.Pages[static_cast<size_t>(page_ - 1)];
    paper_->page = &p;
    paper_->halfInchesAcross = (p.frameWidth + 2540) / 1270;
    paper_->halfInchesDown = (p.frameHeight + 2540) / 1270;
    if (fitMode_) {
        zoomToFit();
    } else {
        redraw();
    }
}

void TfrmReport::zoomToFit() {
    const QSizeF paper = paperSize();
    const QSize viewport = box_->maximumViewportSize();
    fitStep_ = FitZoomStep(paper.width(), paper.height(), viewport.width(), viewport.height());
    zoom_ = fitStep_;
    fitMode_ = true;
    fitBtn_->setEnabled(false);
    ZoomOutBtn->setEnabled(zoom_ < kMaxZoomStep);
    ZoomInBtn->setEnabled(zoom_ > kMinZoomStep);
    redraw();
}

void TfrmReport::enlarge() {
    if (zoom_ >= kMaxZoomStep) return;
    ++zoom_;
    fitMode_ = false;
    ZoomOutBtn->setEnabled(zoom_ < kMaxZoomStep);
    ZoomInBtn->setEnabled(true);
    fitBtn_->setEnabled(zoom_ != fitStep_);
    redraw();
}

void TfrmReport::reduce() {
    if (zoom_ <= kMinZoomStep) return;
    --zoom_;
    fitMode_ = false;
    ZoomInBtn->setEnabled(zoom_ > kMinZoomStep);
    ZoomOutBtn->setEnabled(true);
    fitBtn_->setEnabled(zoom_ != fitStep_);
    redraw();
}

void TfrmReport::redraw() {
    const double scale = ZoomScale(zoom_);
    const QSizeF paper = paperSize();
    QScrollBar* h = box_->horizontalScrollBar();
    QScrollBar* v = box_->verticalScrollBar();
    const double fx = h->maximum() > 0 ? double(h->value()) / h->maximum() : 0.0;
    const double fy = v->maximum() > 0 ? double(v->value()) / v->maximum() : 0.0;
    paper_->resize(std::max(1, int(std::lround(paper.width() * scale))),
                   std::max(1, int(std::lround(paper.height() * scale))));
    if (!fitMode_) {
        h->setValue(int(fx * h->maximum()));
        v->setValue(int(fy * v->maximum()));
    }
    paper_->update();
}

void TfrmReport::copyPage() {
    if (count_ == 0) return;
    const ReportPage& page = report_.Pages[static_cast<size_t>(page_ - 1)];
    // The page at the screen's resolution, as a picture and as SVG.
    const QSize size(std::max(1, page.frameWidth * 96 / 2540),
                     std::max(1, page.frameHeight * 96 / 2540));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintReportPage(painter, page, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // The SVG copy beside the picture; without the SVG module the picture alone is copied.
    std::string unavailable;
    const QByteArray svg = platform::svgOfPainting(
        size, QStringLiteral("Report page %1").arg(page_),
        [&](QPainter& painter) {
            paintReportPage(painter, page, QRectF(QPointF(0, 0), QSizeF(size)));
        },
        unavailable);
    auto* mime = new QMimeData;
    mime->setImageData(image);
    if (!svg.isEmpty()) mime->setData(QStringLiteral("image/svg+xml"), svg);
    QApplication::clipboard()->setMimeData(mime);
}

void TfrmReport::printReport() {
    QPrinter& printer = reportPrinter();
    printer.setPageOrientation(report_.Orientation == PageOrientation::Landscape
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    if (const auto* host = dynamic_cast<const QtReportHost*>(&report_.host()))
        ReportPrintJob::proposeFile(printer, host->reportName());
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, count_);
    dialog.setFromTo(1, count_);
    if (dialog.exec() != QDialog::Accepted) return;
    ReportPrintJob::printDialogAccepted(printer);
    int32_t from = 0;
    int32_t to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    // The stored pages print inside the printing window, which names the report's file and
    // offers no Cancel.
    bool printed = false;
    TPrintingDialog printing;
    printing.setFileName(platform::fromCp1252(report_.FileName));
    printing.setOnStartPrinting([&] {
        printing.setAllowCancel(false);
        printed = report_.PrintPages(from, to);
    });
    printing.Execute();
    if (!printed) return;
    exportFileName_.clear();
    report_.ExportFileName.clear();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QTimer::singleShot(std::max(0, printerCloseDelay), this, [this] { done(6); });
}

void TfrmReport::exportReport() {
    if (count_ == 0) return;
    TExportOpts opts;
    opts.fileName = exportFileName_;
    opts.rangeMode = 0;
    opts.fromPage = 1;
    opts.toPage = count_;
    opts.pageCount = count_;
    const auto* host = dynamic_cast<const QtReportHost*>(&report_.host());
    if (!ShowExportDialog(opts, this, saveFileDialog, host ? host->reportName() : std::string()))
        return;
    if (!exportPages(opts)) return;
    // Every page went: the viewer closes, and the engine offers to open the file.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QTimer::singleShot(std::max(0, printerCloseDelay), this, [this] { done(6); });
}

bool TfrmReport::exportPages(const TExportOpts& opts) {
    PptExport exporter;
    if (!exporter.BeginPowerPointExport(outputFilePath(opts.fileName),
                                        report_.Orientation == PageOrientation::Landscape, false))
        return false;
    exporter.AppendExportNotes(report_.settingsText());
    exportFileName_ = opts.fileName;
    report_.ExportFileName = opts.fileName;
    const int32_t last = std::min(opts.toPage, count_);
    bool failed = false;
    for (int32_t page = std::max(1, opts.fromPage); page <= last; ++page) {
        const size_t at = static_cast<size_t>(page - 1);
        const std::string entry =
            at < report_.PageList.size() ? report_.PageList[at] : std::string();
        if (!exporter.ExportPageToPowerPoint(report_.Pages[at], entry)) {
            platform::ui().messageBox(platform::MessageKind::Error,
                                      "Unable to export entire report!", "", platform::buttons::OK);
            failed = true;
            break;
        }
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const bool written = exporter.FinishPowerPointExport(failed, false);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return written && !failed;
}

void TfrmReport::done(int result) {
    UnregisterChildWindow(this);
    if (saver_ != nullptr) saver_->CapturePlacement();
    paper_->page = nullptr;
    QDialog::done(result);
}

void TfrmReport::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F10:
        reject();
        return;
    case Qt::Key_F1:
        if (event->modifiers() == Qt::NoModifier) ShowHelp(kViewReportHelpTopic);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        showPage(page_ - 1);
        return;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        showPage(page_ + 1);
        return;
    case Qt::Key_Home:
        showPage(1);
        return;
    case Qt::Key_End:
        showPage(count_);
        return;
    case Qt::Key_P:
        if (ctrl) printReport();
        return;
    case Qt::Key_C:
        if (ctrl) copyPage();
        return;
    case Qt::Key_S:
        if (ctrl) exportReport();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfrmReport::wheelEvent(QWheelEvent* event) {
    if (event->angleDelta().y() < 0) {
        showPage(page_ + 1);
    } else if (event->angleDelta().y() > 0) {
        showPage(page_ - 1);
    }
}

void TfrmReport::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutPageIndex();
    if (fitMode_) zoomToFit();
}

void TfrmReport::layoutPageIndex() {
    // The LEDs get the window's width less what stands left of them and 35 pixels.
    if (QLayout* row = leds_->parentWidget()->layout()) row->activate();
    leds_->setRoom(pageLedsRoom(width(), leds_->mapTo(this, QPoint(0, 0)).x()));
    leds_->setCurrent(page_);
}

bool TfrmReport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == firstLabel_) {
            showPage(1);
            return true;
        }
        if (watched == lastLabel_) {
            showPage(count_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmReport::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // Minimising the viewer minimises all of the program's windows together; maximising and
    // restoring are remembered for when they come back.
    const Qt::WindowStates state = windowState();
    if ((state & Qt::WindowMinimized) != 0) {
        const auto before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        if (minimizing_ || (before & Qt::WindowMinimized) != 0) return;
        minimizing_ = true;
        MinimizeAllWindows();
        minimizing_ = false;
        return;
    }
    SetChildWindowState(this, state);
}

void TfrmReport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    RegisterChildWindow(this);
    if (fitMode_) zoomToFit();
}

} // namespace korva
