/*
 * Draws the program's picture and shows it in a borderless start-up window. The constructor starts
 * a short timer, and its first tick cuts the window to the outline of the stored picture, so the
 * picture has to be set by then. An application-wide event filter hides the window when a dialog
 * appears, and hiding ends both the timer and the filter. The outline is found by colour, so the
 * drawing and the shaping depend on each other.
 */
#include "shell/qt/SplashForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include "shell/SplashRegion.h"

namespace korva {

namespace {

// The colour around the card; the window shape leaves it out.
constexpr QRgb kTransparentKey = qRgb(255, 0, 255);

} // namespace

QImage programPicture(bool starting) {
    QImage image(TSplashForm::kWidth, TSplashForm::kHeight, QImage::Format_RGB32);
    // The rounded card leaves the corners in this colour. The bottom-left pixel is therefore the
    // key that the region is later measured against.
    image.fill(kTransparentKey);
    QPainter painter(&image);
    // No smoothing at the card's edge: blended edge pixels would differ from the key colour
    // and fringe the shaped window.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, image.width() - 1, image.height() - 1), 36, 36);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0.0, QColor(0x1E, 0x3C, 0x78));
    gradient.setColorAt(1.0, QColor(0x0A, 0x16, 0x32));
    painter.fillPath(card, gradient);
    painter.setPen(QPen(QColor(0x99, 0xCC, 0xFF), 2));
    painter.drawPath(card);

    // Text may be smoothed because it lies well inside the card, where no pixel borders on the key
    // colour.
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(64);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 90, image.width(), 90), Qt::AlignCenter, QStringLiteral("KORVA v4"));

    QFont subtitle(QStringLiteral("Arial"));
    subtitle.setPixelSize(18);
    painter.setFont(subtitle);
    painter.setPen(QColor(0x99, 0xCC, 0xFF));
    painter.drawText(QRect(0, 180, image.width(), 30), Qt::AlignCenter,
                     QStringLiteral("Risk assessment and action tracking"));

    // The three level colours as a small key.
    const QColor levels[] = {QColor(0x33, 0xC0, 0x33), QColor(0xFF, 0xFF, 0x00),
                             QColor(0xFF, 0x00, 0x00)};
    // The swatches are 36 wide and start 42 apart, at x = 142, 184 and 226. The last ends at 262,
    // which leaves 142 on the right of the 404 wide picture, so the row is centred.
    for (int i = 0; i < 3; ++i) {
        painter.fillRect(QRect(142 + i * 42, 240, 36, 14), levels[i]);
    }

    if (starting) {
        QFont small(QStringLiteral("Arial"));
        small.setPixelSize(13);
        painter.setFont(small);
        painter.setPen(QColor(0xC0, 0xC0, 0xC0));
        painter.drawText(QRect(0, 300, image.width(), 24), Qt::AlignCenter,
                         QStringLiteral("Starting..."));
    }
    return image;
}

QImage splashPicture() {
    return programPicture(true);
}

QRegion RegionFromBitmap(const QImage& bitmap, int left, int top, int right, int bottom) {
    QRegion region;
    const auto rects = RegionFromBitmap(
        bitmap.width(), bitmap.height(),
        [&bitmap](int32_t x, int32_t y) { return static_cast<uint32_t>(bitmap.pixel(x, y)); }, left,
        top, right, bottom);
    // The rectangles' right and bottom edges are exclusive, so plain differences give the size:
    // left 10 and right 30 make a width of 20.
    for (const auto& r : rects) region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return region;
}

TSplashForm::TSplashForm(QWidget* parent) : TSplashForm(PictureToCome{}, parent) {
    setPicture(splashPicture());
}

TSplashForm::TSplashForm(PictureToCome, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Image1(new QLabel(this)), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("SplashForm"));
    setWindowTitle(QStringLiteral("KORVA v4 (Starting...)"));
    setFixedSize(kWidth, kHeight);
    // The picture covers the whole window: no background is painted under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(150);
    connect(Timer1, &QTimer::timeout, this, &TSplashForm::Timer1Timer);
    Timer1->start();

    // Filtering on the application object sees the events of every window in the GUI thread,
    // including dialogs created later.
    qApp->installEventFilter(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        // On a 1920 x 1080 screen at the origin the centre is (959, 539), which puts the window's
        // corner at (757, 354).
        move(desktop.center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

TSplashForm::~TSplashForm() = default;

// Only top-level dialogs and sheets count: a child widget, menu or tooltip being shown leaves the
// splash up. The event is passed on, so the dialog still shows normally.
bool TSplashForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched != this && isVisible()) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        const Qt::WindowType type = widget != nullptr ? widget->windowType() : Qt::Widget;
        if (type == Qt::Dialog || type == Qt::Sheet) hide();
    }
    return QWidget::eventFilter(watched, event);
}

void TSplashForm::hideEvent(QHideEvent* event) {
    Timer1->stop();
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

// The image is kept beside the pixmap because shaping reads its pixels. Call this on the GUI
// thread, as it creates a pixmap and changes a label. It does not renew the window's shape.
void TSplashForm::setPicture(QImage picture) {
    bitmap_ = std::move(picture);
    Image1->setPixmap(QPixmap::fromImage(bitmap_));
}

void TSplashForm::Timer1Timer() {
    // Stopped first, so that the event processing below cannot deliver a second tick.
    Timer1->stop();
    // The corners are inclusive, hence 403 and 369 for the full window.
    ShapeToBitmap(bitmap_, 0, 0, width() - 1, height() - 1);
    QCoreApplication::processEvents();
}

void TSplashForm::ShapeToBitmap(const QImage& bitmap, int left, int top, int right, int bottom) {
    // Changing the flags of a shown window re-creates it; the splash is borderless already.
    if (!windowFlags().testFlag(Qt::FramelessWindowHint)) {
        setWindowFlag(Qt::FramelessWindowHint, true);
    }
    // A null picture keeps the present size.
    if (!bitmap.isNull()) setFixedSize(bitmap.size());
    setMask(RegionFromBitmap(bitmap, left, top, right, bottom));
    shaped_ = true;
    update();
}

void TSplashForm::paintEvent(QPaintEvent*) {
    // The image control paints the picture; an empty picture leaves the window plain.
    if (bitmap_.isNull()) {
        // The window is marked as painting all of itself, so nothing else would fill it while
        // there is no picture.
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
    }
}

} // namespace korva
