/*
 * Paints a caption on a white box over coloured diagonal stripes, and keeps a pair of such strips
 * in step. ShowClassificationBanners decides on visibility and caption; a changed caption
 * schedules a repaint, which derives the colour from the caption itself.
 */
#include "shell/qt/ClassificationBanner.h"

#include <QPainter>
#include <QPen>

#include "model/KSecClass.h"
#include "model/Settings.h"
#include "platform/CodePage.h"

namespace korva {

namespace {

constexpr int kPenWidth = 22; // 80 % of a 28-pixel pen
constexpr int kStripeLift = 28;

// The lowest byte is red, then green, then blue: 0x00C08040 gives red 0x40, green 0x80 and blue
// 0xC0.
QColor FromWindowsColor(int32_t color) {
    const auto value = static_cast<uint32_t>(color);
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

} // namespace

TClassificationBanner::TClassificationBanner(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing the background, so paintEvent has to fill the whole strip itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void TClassificationBanner::setCaption(std::string caption) {
    caption_ = std::move(caption);
    setAccessibleName(QString::fromStdString(platform::cp1252ToUtf8(caption_)));
    update();
}

QSize TClassificationBanner::sizeHint() const {
    // A font height of 15 gives 21 pixels; one of 12 would give 18 and is raised to 20.
    return QSize(200, std::max(20, fontMetrics().height() + 6));
}

void TClassificationBanner::paintEvent(QPaintEvent*) {
    if (height() == 0) return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QColor color = FromWindowsColor(static_cast<int32_t>(BannerColor(caption_)));
    if (caption_.empty()) return;

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, kPenWidth, Qt::SolidLine, Qt::FlatCap));
    const int half = kPenWidth / 2;
    // Stripes start at x = 11, 77, 143 and so on, each running from y = 39 up to -11, so in a
    // 20-pixel strip both ends are clipped.
    for (int x = half; x < width(); x += 3 * kPenWidth) {
        painter.drawLine(x, half + kStripeLift, x + half + kStripeLift, -half);
    }

    const QString text = QString::fromStdString(platform::cp1252ToUtf8("  " + caption_ + "  "));
    const QSize size = fontMetrics().size(Qt::TextSingleLine, text);
    const QRect box((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                    size.height());
    painter.fillRect(box, Qt::white);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, text);
}

void ShowClassificationBanners(TClassificationBanner& top, TClassificationBanner& bottom,
                               const std::string& levelText) {
    if (!classifiedProcessing) {
        top.hide();
        bottom.hide();
        return;
    }
    const std::string caption =
        platform::toUpperCp1252(levelText.empty() ? std::string("UNCLASSIFIED") : levelText);
    // Only the top caption is compared, so both banners must always be given their captions
    // together.
    if (caption != top.caption()) {
        top.setCaption(caption);
        bottom.setCaption(caption);
    }
    top.show();
    bottom.show();
}

} // namespace korva
