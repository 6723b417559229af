/*
 * Hides a window's two classification banners or updates their caption, and paints them.
 * ShowClassificationBanners only changes captions and requests a repaint; the drawing happens in
 * PaintClassificationBanner, which makeClassificationBanner installs as the panel's handler. Each
 * banner is composed in a shared off-screen picture and then copied to the panel.
 */
#include "controls/qt/KSecClassQt.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include "model/KSecClass.h"
#include "model/Settings.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

// One off-screen picture shared by all banners, sized to the banner being painted.
QPixmap& bannerBuffer() {
    // Created on first use, because a QPixmap needs the application object to exist.
    static QPixmap buffer;
    return buffer;
}

// A window the user cannot resize keeps its content height when the banners go.
bool isSizeable(const QWidget& form) {
    return form.minimumHeight() != form.maximumHeight();
}

} // namespace

void ShowClassificationBanners(QWidget& form, TDrawPanel& topBanner, TDrawPanel& bottomBanner,
                               std::string_view levelText) {
    if (!classifiedProcessing) {
        // The hidden flag makes the height change happen once. A fixed window 400 high with
        // banners of 20 shrinks to 360, and a second call leaves it at 360.
        if (!topBanner.isHidden()) {
            if (!isSizeable(form)) {
                const int height = form.height() - 2 * topBanner.height();
                form.setFixedHeight(height > 0 ? height : 0);
            }
            topBanner.hide();
            bottomBanner.hide();
        }
        return;
    }
    const std::string caption = bannerCaption(levelText);
    // The top caption stands for both banners, so the two must always be set together.
    if (caption != topBanner.caption()) {
        topBanner.setCaption(caption);
        bottomBanner.setCaption(caption);
        topBanner.update();
        bottomBanner.update();
    }
}

void PaintClassificationBanner(TDrawPanel& panel) {
    if (panel.height() <= 0 || panel.width() <= 0) return;
    QPixmap& buffer = bannerBuffer();
    buffer = QPixmap(panel.size());
    buffer.fill(panel.color());
    {
        // The inner block ends this painter before the picture is copied to the panel.
        QPainter painter(&buffer);
        painter.setFont(panel.font());
        const QColor color = platform::colorFromStored(bannerColor(panel.caption()));
        if (!panel.caption().empty()) {
            QPen pen(color, kBannerPenWidth, Qt::SolidLine, Qt::RoundCap);
            painter.setPen(pen);
            const int half = kBannerPenWidth / 2;
            // Each stripe ends above the top edge, so its round cap is cut off there.
            for (int x = half; x < panel.width(); x += kBannerStripeStep)
                painter.drawLine(x, half + kBannerStripeSlant, x + half + kBannerStripeSlant,
                                 -half);
        }
        const QString text = platform::fromCp1252("  " + panel.caption() + "  ");
        const QFontMetrics metrics(panel.font());
        const int textWidth = metrics.horizontalAdvance(text);
        const int textHeight = metrics.height();
        // On a panel 300 wide, text 120 wide starts at 90. Text wider than the panel gives a
        // negative start and is cut at both ends.
        const int x = (panel.width() - textWidth) / 2;
        const int y = (panel.height() - textHeight) / 2;
        painter.fillRect(x, y, textWidth, textHeight, Qt::white);
        painter.setPen(color);
        // drawText expects the baseline, hence the added ascent.
        painter.drawText(x, y + metrics.ascent(), text);
    }
    QPainter(&panel).drawPixmap(0, 0, buffer);
}

void makeClassificationBanner(TDrawPanel& panel) {
    panel.OnPaint = [](TDrawPanel& p) { PaintClassificationBanner(p); };
}

} // namespace korva
