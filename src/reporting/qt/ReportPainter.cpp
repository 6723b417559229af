/*
 * Draws recorded report pages with QPainter and measures text for their layout. paintReportPage
 * replays a page's operations in order: some change the current font, pen, brush or text colour,
 * and the others draw with whatever is current. Measuring and drawing both get their fonts from
 * reportQFont, so a change there affects the layout and the output alike. Pictures are kept in one
 * cache shared by all pages until clearReportImageCache empties it.
 */
#include "reporting/qt/ReportPainter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <memory>

#include "model/qt/LevelSymbolsQt.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SvgPicture.h"

namespace korva {

namespace {

// Swaps four common font names for the Liberation families, which have the same character widths,
// so text takes the same room. The whole name must match, in any case; other names go to Qt
// unchanged.
QString familyOf(const std::string& name) {
    const QString n = platform::fromCp1252(name);
    if (n.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (n.compare(QLatin1String("Arial Narrow"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans Narrow");
    if (n.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (n.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return n;
}

QColor Color(TColor c) {
    return platform::colorFromStored(static_cast<uint32_t>(c));
}

// Images of the pages, read once per file.
struct ImageCache {
    QHash<QString, std::shared_ptr<platform::SvgPicture>> svgs;
    QHash<QString, QImage> images;
};

ImageCache& Images() {
    static ImageCache cache;
    return cache;
}

// The file's ending decides between the SVG and the bitmap path. A file that fails to load is
// cached too: it draws nothing and isn't read again until the cache is cleared.
void DrawImage(QPainter& p, const QRect& rect, const std::string& path) {
    const QString file = QString::fromLocal8Bit(path.c_str());
    ImageCache& cache = Images();
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        auto it = cache.svgs.find(file);
        if (it == cache.svgs.end())
            it = cache.svgs.insert(
                file, std::make_shared<platform::SvgPicture>(platform::SvgPicture::fromFile(file)));
        if ((*it)->isValid()) (*it)->render(&p, QRectF(rect));
        return;
    }
    auto it = cache.images.find(file);
    if (it == cache.images.end()) it = cache.images.insert(file, QImage(file));
    if (!it->isNull()) p.drawImage(QRectF(rect), *it);
}

} // namespace

// Until this is called, a picture file changed on disk keeps being drawn as it was first read.
void clearReportImageCache() {
    Images() = {};
}

QFont reportQFont(const FontSpec& font) {
    QFont f(familyOf(font.name));
    // Qt accepts only pixel sizes above zero, so a height of 0 or less becomes 1.
    f.setPixelSize(std::max(1, font.pixelHeight));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setStyleStrategy(QFont::PreferOutline);
    // Hinting fits glyphs to the pixel grid and can change their widths with the size; without it,
    // widths measured in page pixels still hold when the page is scaled.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void paintReportPage(QPainter& painter, const ReportPage& page, const QRectF& target) {
    // Also keeps the scale below from dividing by zero.
    if (page.pixelWidth <= 0 || page.pixelHeight <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(target.topLeft());
    // From here on operations use page pixels. A page 800 wide on a target 1600 wide is scaled by
    // 2, so x = 100 lands 200 from the target's left edge. Width and height scale separately, so a
    // target of another shape stretches the page.
    painter.scale(target.width() / page.pixelWidth, target.height() / page.pixelHeight);
    QFont font = reportQFont(FontSpec{});
    QPen pen(Qt::black);
    pen.setWidth(1);
    QBrush brush(Qt::white);
    QColor textColor(Qt::black);
    const auto apply = [&] {
        painter.setPen(pen);
        painter.setBrush(brush);
    };
    // Gives the painter the starting pen and brush, for pages that draw before setting their own.
    apply();
    for (const DrawOp& op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Font:
            font = reportQFont(op.font);
            break;
        case DrawOp::Kind::Pen:
            pen = op.pen.style == PenStyle::Clear ? QPen(Qt::NoPen) : QPen(Color(op.pen.color));
            if (op.pen.style != PenStyle::Clear) {
                // Qt draws a pen of width 0 one device pixel wide at any scale; at least 1 makes
                // the line grow with the page.
                pen.setWidth(std::max(1, op.pen.width));
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::MiterJoin);
            }
            apply();
            break;
        case DrawOp::Kind::Brush:
            brush = op.brush.style == BrushStyle::Clear ? QBrush(Qt::NoBrush)
                                                        : QBrush(Color(op.brush.color));
            apply();
            break;
        case DrawOp::Kind::TextColor:
            textColor = Color(op.color);
            break;
        case DrawOp::Kind::Text: {
            painter.setFont(font);
            const QFontMetricsF fm(font);
            QString text = platform::fromCp1252(op.text);
            // The alignment markers belong to a presentation export, not to the drawing.
            if (!text.isEmpty() && (text[0] == QChar(0xAC) || text[0] == QChar(0xD0)))
                text.remove(0, 1);
            // Measured after the marker is removed, or centred and right-aligned text would be
            // shifted. x1 is the left edge, the middle or the right edge: with x1 = 300 and a
            // width of 80, text starts at 300, 260 or 220.
            const double width = fm.horizontalAdvance(text);
            double x = op.x1;
            const uint8_t h = op.align & textalign::kHorizontalMask;
            if (h == textalign::kCenter) {
                x -= width / 2;
            } else if (h == textalign::kRight) {
                x -= width;
            }
            painter.setPen(textColor);
            // y1 is the top of the text but drawText expects the baseline, hence the ascent: y1 =
            // 50 with an ascent of 12 draws at 62.
            painter.drawText(QPointF(x, op.y1 + fm.ascent()), text);
            // Text is drawn with the pen's colour, so the page's own pen has to be put back for
            // the next shape.
            apply();
            break;
        }
        case DrawOp::Kind::Line:
            painter.drawLine(op.x1, op.y1, op.x2, op.y2);
            break;
        case DrawOp::Kind::Rect:
            // x2 and y2 are the opposite corner, not a size: x1 = 10 and x2 = 50 give a width of
            // 40.
            painter.drawRect(QRect(op.x1, op.y1, op.x2 - op.x1, op.y2 - op.y1));
            break;
        case DrawOp::Kind::Ellipse:
            painter.drawEllipse(QRect(op.x1, op.y1, op.x2 - op.x1, op.y2 - op.y1));
            break;
        case DrawOp::Kind::Polygon: {
            QPolygon polygon;
            // The points are a flat list of x and y in turn; a last value without a partner is
            // left out.
            for (size_t i = 0; i + 1 < op.points.size(); i += 2)
                polygon << QPoint(op.points[i], op.points[i + 1]);
            painter.drawPolygon(polygon);
            break;
        }
        case DrawOp::Kind::Image:
            // For an image the operation's text holds the file path.
            DrawImage(painter, QRect(op.x1, op.y1, op.x2 - op.x1, op.y2 - op.y1), op.text);
            break;
        case DrawOp::Kind::LevelSymbol:
            DrawLevelSymbol(op.level, painter, op.x1, op.y1, op.x2);
            apply();
            break;
        }
    }
    painter.restore();
}

int32_t QtTextMeasurer::textWidth(const FontSpec& font, std::string_view text) {
    const QFontMetricsF fm(reportQFont(font));
    return static_cast<int32_t>(std::lround(fm.horizontalAdvance(platform::fromCp1252(text))));
}

// The height comes from the font's ascent and descent alone, so empty text is as high as any
// other.
int32_t QtTextMeasurer::textHeight(const FontSpec& font, std::string_view) {
    const QFontMetricsF fm(reportQFont(font));
    return static_cast<int32_t>(std::lround(fm.height()));
}

} // namespace korva
