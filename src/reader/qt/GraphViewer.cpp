/*
 * Shows one image at a time from a list of extracted files, in a scroll area where zooming only
 * changes the size of a label that stretches the picture. The combo box is the centre of control:
 * previous, next and selectImage just move its index, and its change signal runs showSelected,
 * which loads the file, fits it to the viewport and sets the buttons. The first image is loaded
 * from showEvent, not from the constructor. The zoom methods change the shared step_ and then call
 * updateStepButtons and rescale. Printing works from the loaded image, while saving passes the
 * image's plain name and a target to a callback.
 */
#include "reader/qt/GraphViewer.h"

#include "controls/qt/FileIconsByName.h"
#include "controls/qt/FormSaver.h"
#include "platform/UiServices.h"
#include "platform/qt/PrintTarget.h"
#include "platform/qt/QtText.h"
#include "reader/qt/ReaderWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace reader {

namespace {

// Paths are held in the local 8-bit encoding, unlike the captions, which are converted from code
// page 1252; mixing the two would break names with accented letters.
QString pathText(const std::string& path) {
    return QString::fromLocal8Bit(path.c_str());
}

// The bar's position as a share of its range, 0.0 to 1.0: value 200 of 800 gives 0.25. A bar with
// no range has maximum 0, so the test also prevents a division by zero.
double fraction(const QScrollBar* bar) {
    return bar->maximum() > 0 ? static_cast<double>(bar->value()) / bar->maximum() : 0.0;
}

} // namespace

GraphViewer::GraphViewer(std::vector<std::pair<std::string, std::string>> images, int index,
                         QWidget* parent)
    : QDialog(parent), images_(std::move(images)) {
    setObjectName(QStringLiteral("helpGraphForm"));
    setWindowTitle(QStringLiteral("View Graphics"));
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("TopPanel"));
    auto* bar = new QHBoxLayout(top);
    bar->setContentsMargins(4, 4, 4, 4);
    auto tool = [&](const char* name, const QString& text, const char* hint,
                    QStyle::StandardPixmap icon) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(QString::fromLatin1(hint));
        // SP_CustomBase stands for "no icon" here, so such a button shows its text.
        if (icon != QStyle::SP_CustomBase) b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    // The button that enlarges carries the hint "Zoom in", as users know it.
    ZoomOutBtn = tool("ZoomOutBtn", QStringLiteral("+"), "Zoom in", QStyle::SP_CustomBase);
    ZoomInBtn = tool("ZoomInBtn", QStringLiteral("-"), "Zoom out", QStyle::SP_CustomBase);
    CloseBtn = tool("CloseBtn", QString(), "Close", QStyle::SP_DialogCloseButton);
    zoom11Btn = tool("zoom11Btn", QStringLiteral("1:1"), "View image without any scaling",
                     QStyle::SP_CustomBase);
    btnPrint = tool("btnPrint", QString(), "Print", QStyle::SP_DialogApplyButton);
    btnPrev = tool("btnPrev", QString(), "View previous graphic", QStyle::SP_ArrowBack);
    btnNext = tool("btnNext", QString(), "View next graphic", QStyle::SP_ArrowForward);
    btnSave = tool("btnSave", QString(), "Save", QStyle::SP_DialogSaveButton);
    graphList_ = new QComboBox;
    graphList_->setObjectName(QStringLiteral("GraphList"));
    graphList_->setMinimumWidth(240);
    // One entry per image in the same order, so a combo index is also an index into images_;
    // showSelected and save rely on this.
    for (const auto& image : images_) graphList_->addItem(platform::fromCp1252(image.second));
    bar->addWidget(graphList_, 1);
    layout->addWidget(top);
    box_ = new QScrollArea;
    box_->setObjectName(QStringLiteral("ScrollBox1"));
    box_->setAlignment(Qt::AlignCenter);
    // The panel's size is set by rescale alone; a resizable widget would be stretched to the
    // viewport by the scroll area and the zoom lost.
    box_->setWidgetResizable(false);
    panel_ = new QLabel;
    panel_->setObjectName(QStringLiteral("MultiImage"));
    // The label stretches its pixmap to its own size, so a zoom step needs only a resize of the
    // label and the loaded image is never altered.
    panel_->setScaledContents(true);
    box_->setWidget(panel_);
    layout->addWidget(box_, 1);

    connect(ZoomOutBtn, &QToolButton::clicked, this, &GraphViewer::zoomIn);
    connect(ZoomInBtn, &QToolButton::clicked, this, &GraphViewer::zoomOut);
    connect(zoom11Btn, &QToolButton::clicked, this, &GraphViewer::zoomOneToOne);
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::reject);
    // The viewer sees its keys before its controls do: Escape closes it wherever the focus is.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
    connect(btnPrint, &QToolButton::clicked, this, &GraphViewer::print);
    connect(btnPrev, &QToolButton::clicked, this, &GraphViewer::previous);
    connect(btnNext, &QToolButton::clicked, this, &GraphViewer::next);
    connect(btnSave, &QToolButton::clicked, this, &GraphViewer::save);
    connect(graphList_, &QComboBox::currentIndexChanged, this, [this] { showSelected(); });

    // Both dialogs are held in replaceable functions set here, so a caller can put its own in
    // place after construction.
    saveDialog = [this](const QString& proposed, const QString& filter) {
        QFileDialog dlg(this, QStringLiteral("Save Image"), proposed, filter);
        korva::useFileIconsByName(dlg);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::ReadOnly, false);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
                   ? dlg.selectedFiles().first()
                   : QString();
    };
    printDialog = [this](QPrinter& printer) {
        QPrintDialog dlg(&printer, this);
        return dlg.exec() == QDialog::Accepted;
    };

    saver_ = new korva::TFormSaver(this, korva::FormSaverVariant::Reader);
    saver_->setKey(kReaderKey);
    saver_->setScreenCentred(true);
    saver_->Loaded();
    {
        // The signal is blocked so that choosing the start image does not load it yet: fitting
        // needs the viewport size, which is settled only when the dialog is shown. An index out of
        // range falls back to the first image.
        const QSignalBlocker block(graphList_);
        graphList_->setCurrentIndex(index >= 0 && index < graphList_->count() ? index : 0);
    }
    btnPrev->setEnabled(false);
    btnNext->setEnabled(images_.size() >= 2);
}

QSize GraphViewer::imageSize() const {
    return image_.size();
}

QSize GraphViewer::panelSize() const {
    return panel_->size();
}

// A dialog can be shown more than once; shown_ is still -1 only until an image has been taken
// over, so later show events do not load or refit it.
void GraphViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_ < 0) showSelected();
}

void GraphViewer::closeEvent(QCloseEvent* event) {
    // The title bar's close ends in done() too, through reject().
    QDialog::closeEvent(event);
}

void GraphViewer::done(int result) {
    // Every way of closing (the Close button, Escape, the title bar) keeps the placement and
    // lets the image go.
    if (isVisible()) saver_->CapturePlacement();
    image_ = QImage();
    QDialog::done(result);
}

// An index out of range is ignored. The change signal of the list does the loading, so choosing
// the current image again does nothing.
void GraphViewer::selectImage(int index) {
    if (index >= 0 && index < graphList_->count()) graphList_->setCurrentIndex(index);
}

// Loads the image chosen in the list and makes it the shown one. A missing file leaves the
// previous image, its zoom and shown_ as they were.
void GraphViewer::showSelected() {
    const int index = graphList_->currentIndex();
    if (index < 0 || index == shown_) return;
    const std::string& path = images_[static_cast<size_t>(index)].first;
    if (!QFileInfo(pathText(path)).isFile()) {
        platform::ui().messageBox(platform::MessageKind::Error,
                                  "Graphic file <" + path + "> not found!", "",
                                  platform::buttons::OK);
        // The list goes back to the image still on display. With the signal blocked, this
        // correction does not start another load from inside this one.
        const QSignalBlocker block(graphList_);
        graphList_->setCurrentIndex(std::max(shown_, 0));
        return;
    }
    QImageReader reader(pathText(path));
    // Applies the orientation stored in the file, so image_ has the upright width and height that
    // fitting and printing use.
    reader.setAutoTransform(true);
    QImage loaded = reader.read();
    if (loaded.isNull()) {
        platform::ui().messageBox(platform::MessageKind::Error,
                                  "The image " + path + " cannot be read:\r\r" +
                                      platform::toCp1252(reader.errorString()),
                                  "", platform::buttons::OK);
        // An unreadable file still becomes the shown entry, with an empty image: the user can move
        // on from it, print does nothing, and save still works because it needs only the name.
        loaded = QImage();
    }
    image_ = loaded;
    // Set only after the missing-file return above, since save and the next comparison take shown_
    // as the entry really on display.
    shown_ = index;
    panel_->setPixmap(QPixmap::fromImage(image_));
    fit();
    btnPrev->setEnabled(index > 0);
    btnNext->setEnabled(index + 1 < graphList_->count());
}

// Chooses the zoom step from the image and viewport sizes and starts at the top left corner. The
// bars are reset before rescale, which would otherwise carry the previous image's scroll position
// over.
void GraphViewer::fit() {
    const QSize view = box_->viewport()->size();
    step_ = viewer::fitZoomStep({image_.width(), image_.height()}, {view.width(), view.height()});
    box_->horizontalScrollBar()->setValue(0);
    box_->verticalScrollBar()->setValue(0);
    updateStepButtons();
    rescale();
}

void GraphViewer::rescale() {
    // The shares must be read before the resize, which changes the bars' ranges. With a bar at 200
    // of 800 and a new maximum of 2000, the share 0.25 puts it at 500.
    const double fx = fraction(box_->horizontalScrollBar());
    const double fy = fraction(box_->verticalScrollBar());
    const viewer::PixelSize s = viewer::scaledSize({image_.width(), image_.height()}, step_);
    panel_->resize(s.width, s.height);
    // The scroll area shows a bar where the panel is larger than the box and centres the panel
    // where it is not; the positions keep their place in the range.
    QScrollBar* h = box_->horizontalScrollBar();
    QScrollBar* v = box_->verticalScrollBar();
    h->setValue(static_cast<int>(std::lround(h->maximum() * fx)));
    v->setValue(static_cast<int>(std::lround(v->maximum() * fy)));
}

// Must follow each change of step_, so that a button is enabled only while its method would still
// do something.
void GraphViewer::updateStepButtons() {
    ZoomOutBtn->setEnabled(step_ < viewer::kMaxZoom);
    ZoomInBtn->setEnabled(step_ > viewer::kMinButtonZoom);
}

void GraphViewer::zoomIn() {
    if (step_ >= viewer::kMaxZoom) return;
    ++step_;
    updateStepButtons();
    rescale();
}

void GraphViewer::zoomOut() {
    if (step_ <= viewer::kMinButtonZoom) return;
    --step_;
    updateStepButtons();
    rescale();
}

void GraphViewer::zoomOneToOne() {
    // Step 0 is the image at its own size, whatever step the fit had chosen.
    step_ = 0;
    updateStepButtons();
    rescale();
}

void GraphViewer::previous() {
    if (graphList_->currentIndex() > 0) graphList_->setCurrentIndex(graphList_->currentIndex() - 1);
}

void GraphViewer::next() {
    if (graphList_->currentIndex() + 1 < graphList_->count())
        graphList_->setCurrentIndex(graphList_->currentIndex() + 1);
}

void GraphViewer::print() {
    if (image_.isNull()) return;
    QPrinter printer(QPrinter::HighResolution);
    const bool landscape = viewer::printLandscape({image_.width(), image_.height()});
    // Set before the dialog so that it opens with the orientation suited to the image; the user
    // may still change it there.
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!printDialog || !printDialog(printer)) return;
    // Read after the dialog, because the printer, paper and orientation chosen there decide both
    // rectangles. Their difference is the offset of the printable area from the paper's corner,
    // which the placement takes into account.
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const viewer::PrintPlacement p = viewer::printPlacement(
        {image_.width(), image_.height()}, printer.logicalDpiX(), printer.logicalDpiY(),
        page.left() - paper.left(), page.top() - paper.top());
    // A PDF file chosen in the dialog is written whole or not at all; its failure is said there.
    platform::PrintTarget target(printer);
    if (!target.begin()) return;
    QPainter painter;
    if (!painter.begin(&target.device())) {
        platform::ui().messageBox(platform::MessageKind::Error, "The image could not be printed.",
                                  "", platform::buttons::OK);
        return;
    }
    painter.drawImage(QRect(p.left, p.top, p.width, p.height), image_);
    // The painter has to end before the target is finished, since only then is all drawing
    // delivered to the device.
    painter.end();
    target.finish();
}

void GraphViewer::save() {
    if (shown_ < 0) return;
    const std::string& path = images_[static_cast<size_t>(shown_)].first;
    const QString name = QFileInfo(pathText(path)).fileName();
    const QString ext = QFileInfo(name).suffix();
    // For "map.gif" the dialog gets the name "map.gif" and the filter "*.gif"; a name without a
    // suffix gets "*.*". An empty answer means cancelled, and nothing is written.
    const QString chosen =
        saveDialog ? saveDialog(name, QStringLiteral("*.") + (ext.isEmpty() ? "*" : ext))
                   : QString();
    if (chosen.isEmpty()) return;
    // The original suffix goes along with the chosen name, so that saveName can settle the final
    // file name from both.
    const std::string target =
        viewer::saveName(chosen.toLocal8Bit().toStdString(), ext.toLocal8Bit().toStdString());
    if (saveImage) saveImage(name.toLocal8Bit().toStdString(), target);
}

} // namespace reader
