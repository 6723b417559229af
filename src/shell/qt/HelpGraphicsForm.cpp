/*
 * Browses a list of graphics in a dialog, one at a time, with zooming and printing. A change in
 * the combo box runs selectGraphic, then loadGraphic, which keeps either SVG bytes or a decoded
 * image together with its natural size; zoomToFit then picks a zoom step and layoutForStep draws
 * it. The previous and next buttons only move the combo box, and its signal does the loading.
 * loaded_ ties the methods together: while it is -1, zooming and printing return at once.
 */
#include "shell/qt/HelpGraphicsForm.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/PrintTarget.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SvgPicture.h"

namespace korva {

namespace {

void Error(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", platform::buttons::OK);
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace

THelpGraphForm::THelpGraphForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpGraphForm"));
    setWindowTitle(QStringLiteral("KORVA Help Graphics"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) |
                   Qt::WindowMinMaxButtonsHint);
    resize(1011, 745);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    GraphList = new QComboBox(bar);
    GraphList->setObjectName(QStringLiteral("GraphList"));
    GraphList->setMinimumWidth(320);
    row->addWidget(GraphList);
    btnPrev =
        ToolButton(bar, "btnPrev", QStringLiteral("<"), QStringLiteral("View previous graphic"));
    btnNext = ToolButton(bar, "btnNext", QStringLiteral(">"), QStringLiteral("View next graphic"));
    ZoomOutBtn = ToolButton(bar, "ZoomOutBtn", QStringLiteral("+"), QStringLiteral("Zoom in"));
    ZoomInBtn = ToolButton(bar, "ZoomInBtn", QStringLiteral("-"), QStringLiteral("Zoom out"));
    zoomFitBtn =
        ToolButton(bar, "zoomFitBtn", QStringLiteral("Fit"), QStringLiteral("Zoom to fit"));
    btnPrint = ToolButton(bar, "btnPrint", QString(), QStringLiteral("Print graphic"));
    btnPrint->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    for (QToolButton* button : {btnPrev, btnNext, ZoomOutBtn, ZoomInBtn, zoomFitBtn, btnPrint})
        row->addWidget(button);
    row->addStretch(1);
    btnClose = new QPushButton(QStringLiteral("Close       E&xit"), bar);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(QStringLiteral("Close report window"));
    // Push buttons in a QDialog are auto-default, so without this Enter could press Close and end
    // the viewer.
    btnClose->setAutoDefault(false);
    row->addWidget(btnClose);
    column->addWidget(bar);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setAlignment(Qt::AlignCenter);
    // The label keeps the size layoutForStep gives it, and scroll bars appear once that exceeds
    // the viewport.
    ScrollBox1->setWidgetResizable(false);
    // Created without a parent; setWidget below hands ownership to the scroll area.
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAutoFillBackground(true);
    QPalette white = Image1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Image1->setPalette(white);
    // A bitmap's pixmap is stretched to the label, so zooming one only means resizing the label.
    Image1->setScaledContents(true);
    Image1->resize(20, 20);
    ScrollBox1->setWidget(Image1);
    column->addWidget(ScrollBox1, 1);

    auto* actClose = new QAction(this);
    actClose->setShortcut(Qt::Key_F10);
    addAction(actClose);
    connect(actClose, &QAction::triggered, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPrev, &QToolButton::clicked, this, &THelpGraphForm::previous);
    connect(btnNext, &QToolButton::clicked, this, &THelpGraphForm::next);
    // The field names run opposite to the effect: ZoomOutBtn carries "+" and enlarges, ZoomInBtn
    // carries "-" and shrinks. Go by the tooltips when changing these connections.
    connect(ZoomOutBtn, &QToolButton::clicked, this, &THelpGraphForm::zoomIn);
    connect(ZoomInBtn, &QToolButton::clicked, this, &THelpGraphForm::zoomOut);
    connect(zoomFitBtn, &QToolButton::clicked, this, &THelpGraphForm::zoomToFit);
    connect(btnPrint, &QToolButton::clicked, this, &THelpGraphForm::print);

    list_ = readHelpGraphicsList(&listProblem_);
    for (const THelpGraphic& entry : list_) GraphList->addItem(platform::fromCp1252(entry.caption));
    // Connected after the list is filled: the first addItem moves the index from -1 to 0, which
    // would otherwise load a graphic before the dialog is shown. showEvent does the first load
    // instead.
    connect(GraphList, &QComboBox::currentIndexChanged, this, &THelpGraphForm::selectGraphic);
    updateNavigation();

    saver_ = new TFormSaver(this);
    saver_->setSizeableBorder(true);
    saver_->setScreenCentred(true);
    saver_->Loaded();
}

THelpGraphForm::~THelpGraphForm() = default;

void THelpGraphForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!listProblem_.empty()) {
        // Emptied before the box opens, so a further show event does not repeat the message.
        const std::string problem = std::exchange(listProblem_, std::string());
        platform::ui().messageBox(platform::MessageKind::Error, problem, "", platform::buttons::OK);
    }
    // True on the first show and again after done() has reset loaded_. If the combo box is already
    // at 0, setCurrentIndex(0) would emit no signal, so selectGraphic is called directly.
    if (loaded_ < 0 && !list_.empty()) {
        if (GraphList->currentIndex() != 0) {
            GraphList->setCurrentIndex(0);
        } else {
            selectGraphic(0);
        }
    }
}

void THelpGraphForm::selectGraphic(int index) {
    // The combo box reports -1 when it has no current entry.
    if (index < 0 || index >= static_cast<int>(list_.size())) return;
    if (index != loaded_) loadGraphic(index);
    // Runs after a failed load too, so that the buttons follow whatever loaded_ now says.
    updateNavigation();
}

bool THelpGraphForm::loadGraphic(int index) {
    const std::string& name = list_[static_cast<size_t>(index)].fileName;
    // An empty name counts as not found, without a search.
    const std::string path = name.empty() ? std::string() : platform::findProgramFile(name);
    if (path.empty()) {
        Error("Graphic file <" + name + "> not found!");
        return false;
    }
    // From here on the old graphic is gone: each failure below leaves loaded_ at -1 and the label
    // empty. Clearing both stores also keeps at most one of them filled, which layoutForStep and
    // print rely on to choose how to draw.
    image_ = QImage();
    svg_.clear();
    natural_ = QSize();
    loaded_ = -1;
    Image1->clear();
    const GraphicKind kind = graphicKindOf(name);
    if (kind == GraphicKind::Unsupported) {
        Error("Unsupported file format. Unable to load graphics!");
        return false;
    }
    if (kind == GraphicKind::Metafile) {
        Error("The graphic <" + name + "> is a metafile drawing, which KORVA cannot show.");
        return false;
    }
    std::string bytes;
    if (const platform::FsResult read =
            platform::fileSystem().readFile(platform::NativePath(path), 64u << 20, bytes);
        !read) {
        Error(read.message);
        return false;
    }
    // Copies the bytes, so svg_ can outlive the local string.
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (kind == GraphicKind::Svg) {
        const platform::SvgPicture renderer(data);
        if (!renderer.isValid()) {
            Error(renderer.unavailableText().empty() ? "The graphic <" + name + "> cannot be read."
                                                     : renderer.unavailableText());
            return false;
        }
        svg_ = data;
        natural_ = renderer.defaultSize();
    } else {
        image_ = QImage::fromData(data);
        if (image_.isNull()) {
            Error("The graphic <" + name + "> cannot be read.");
            return false;
        }
        natural_ = image_.size();
    }
    // Must precede zoomToFit, which does nothing while loaded_ is negative.
    loaded_ = index;
    zoomToFit();
    return true;
}

void THelpGraphForm::zoomToFit() {
    if (loaded_ < 0) return;
    const QSize box = ScrollBox1->viewport()->size();
    // Height comes before width in both pairs here, unlike in helpGraphicPrintLayout.
    step_ = FitZoomStep(natural_.height(), natural_.width(), box.height(), box.width());
    // layoutForStep carries the scroll position over to the new size, so the bars are zeroed first
    // to start a fitted graphic at its top left.
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    layoutForStep();
}

void THelpGraphForm::zoomIn() {
    if (loaded_ < 0 || step_ >= kMaxZoomStep) return;
    ++step_;
    layoutForStep();
}

void THelpGraphForm::zoomOut() {
    if (loaded_ < 0 || step_ <= kMinZoomStep) return;
    --step_;
    layoutForStep();
}

// Redraws at step_ and keeps the relative scroll position: a bar at 150 of 300 gives 0.5, and if
// the new maximum is 500 it is set to 250. A bar with nothing to scroll counts as 0, which also
// avoids dividing by zero.
void THelpGraphForm::layoutForStep() {
    auto fraction = [](const QScrollBar* bar) {
        return bar->maximum() > 0 ? static_cast<double>(bar->value()) / bar->maximum() : 0.0;
    };
    const double across = fraction(ScrollBox1->horizontalScrollBar());
    const double down = fraction(ScrollBox1->verticalScrollBar());
    // At least one pixel each way, since a QImage with a zero side is null and cannot be painted
    // on.
    const QSize size(std::max(1, scaledExtent(natural_.width(), step_)),
                     std::max(1, scaledExtent(natural_.height(), step_)));
    if (!svg_.isEmpty()) {
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it is filled before the drawing goes on top.
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        platform::SvgPicture(svg_).render(&painter);
        painter.end();
        Image1->setPixmap(QPixmap::fromImage(drawn));
    } else if (!image_.isNull()) {
        Image1->setPixmap(QPixmap::fromImage(image_));
    }
    Image1->resize(size);
    // Read after the resize, because the scroll area derives its maximums from the label's size.
    ScrollBox1->horizontalScrollBar()->setValue(
        static_cast<int>(across * ScrollBox1->horizontalScrollBar()->maximum()));
    ScrollBox1->verticalScrollBar()->setValue(
        static_cast<int>(down * ScrollBox1->verticalScrollBar()->maximum()));
    // Repeated from updateNavigation because zoomIn and zoomOut call only this method.
    ZoomOutBtn->setEnabled(step_ < kMaxZoomStep);
    ZoomInBtn->setEnabled(step_ > kMinZoomStep);
}

void THelpGraphForm::previous() {
    if (GraphList->currentIndex() > 0) GraphList->setCurrentIndex(GraphList->currentIndex() - 1);
}

void THelpGraphForm::next() {
    // Stops at the last entry without wrapping; with an empty list -1 + 1 < 0 is false, so nothing
    // happens.
    if (GraphList->currentIndex() + 1 < GraphList->count())
        GraphList->setCurrentIndex(GraphList->currentIndex() + 1);
}

void THelpGraphForm::updateNavigation() {
    const int at = GraphList->currentIndex();
    btnPrev->setEnabled(at > 0);
    btnNext->setEnabled(at >= 0 && at + 1 < GraphList->count());
    const bool shown = loaded_ >= 0;
    ZoomOutBtn->setEnabled(shown && step_ < kMaxZoomStep);
    ZoomInBtn->setEnabled(shown && step_ > kMinZoomStep);
    zoomFitBtn->setEnabled(shown);
    btnPrint->setEnabled(shown);
}

void THelpGraphForm::print() {
    if (loaded_ < 0) return;
    const THelpGraphicPrint layout = helpGraphicPrintLayout(natural_.width(), natural_.height());
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so that it starts from the orientation that suits the graphic.
    printer.setPageOrientation(layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) return;
    // Puts the origin at the paper's edge instead of the printable area's, so the layout's left
    // and top count from the sheet itself.
    printer.setFullPage(true);
    const int dpi = printer.resolution();
    // Offsets are in hundredths of an inch, extents in tenths. At 600 dpi a left of 50 becomes 300
    // dots (half an inch) and a printWidth of 75 becomes 4500 dots (7.5 inches).
    const QRectF target(layout.left * dpi / 100.0, layout.top * dpi / 100.0,
                        layout.printWidth * dpi / 10.0, layout.printHeight * dpi / 10.0);
    // A PDF file chosen in the dialog is written whole or not at all; its failure is said there.
    platform::PrintTarget output(printer);
    if (!output.begin()) return;
    {
        // The inner block destroys the painter, ending the painting before finish() is called.
        QPainter painter(&output.device());
        if (!svg_.isEmpty()) {
            platform::SvgPicture(svg_).render(&painter, target);
        } else {
            painter.drawImage(target, image_);
        }
    }
    output.finish();
}

// accept and reject both end here. The placement is captured while the window is still up, before
// QDialog::done hides it; the graphic is then released, and loaded_ at -1 makes a later show load
// the first entry again.
void THelpGraphForm::done(int result) {
    saver_->CapturePlacement();
    Image1->clear();
    Image1->resize(20, 20);
    image_ = QImage();
    svg_.clear();
    loaded_ = -1;
    QDialog::done(result);
}

void ShowHelpGraphics(QWidget* parent) {
    THelpGraphForm form(parent);
    // The form lives on the stack, so it is unregistered after exec returns and before it is
    // destroyed.
    RegisterChildWindow(&form);
    form.exec();
    UnregisterChildWindow(&form);
}

} // namespace korva
