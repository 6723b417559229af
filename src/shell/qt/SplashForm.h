#pragma once
// The window shown while Korva4 starts: a borderless picture centred on the screen, shaped to
// the picture's opaque part at the first tick of its timer.
#include <QImage>
#include <QWidget>

class QLabel;
class QTimer;

namespace korva {

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 404;
    static constexpr int kHeight = 370;

    // Draws its picture as it is made.
    explicit TSplashForm(QWidget* parent = nullptr);
    // Takes its picture later, by setPicture, before it first paints: the picture can then be
    // drawn on another thread while the window is made and shown.
    struct PictureToCome {};
    explicit TSplashForm(PictureToCome, QWidget* parent = nullptr);
    void setPicture(QImage picture);
    ~TSplashForm() override;

    // Borderless, sized to the picture, and the window region set to the picture's opaque part
    // within (left, top) .. (right, bottom).
    void ShapeToBitmap(const QImage& bitmap, int left, int top, int right, int bottom);

    const QImage& bitmap() const { return bitmap_; }
    QTimer* timer() const { return Timer1; }
    // True once the window has been shaped.
    bool shaped() const { return shaped_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // While the splash is up, any dialog of the program that shows (a message box, a progress
    // window, the login dialog) hides it first: the splash stays on top and would cover a box
    // the start-up then waits on.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A splash that has gone (closed, or out of a dialog's way) is not shown again: it stops its
    // timer and its watch for dialogs, so one kept until the main window has painted does
    // nothing meanwhile.
    void hideEvent(QHideEvent* event) override;

private:
    void Timer1Timer();

    QImage bitmap_;
    QLabel* Image1;
    QTimer* Timer1;
    bool shaped_ = false;
};

// The window region of a picture: its pixels that differ from the bottom-left one, within the
// rectangle (both corners inclusive).
QRegion RegionFromBitmap(const QImage& bitmap, int left, int top, int right, int bottom);

// The splash picture, 404 x 370, drawn by the program itself: a rounded card on the colour of
// its bottom-left corner, which the window shape leaves out.
QImage splashPicture();
// The same card, with the "Starting..." line only when `starting` (the About box shows it
// without).
QImage programPicture(bool starting);

} // namespace korva
