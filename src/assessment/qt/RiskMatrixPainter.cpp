/*
 * Paints a risk matrix from a layout that makeRiskMatrixLayout works out beforehand; the code here
 * measures text and draws. The order matters, as later shapes cover earlier ones: zones, then grid
 * lines, frame and marker. The painter gets its state back at the end, except for the pen.
 */
#include "assessment/qt/RiskMatrixPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include "assessment/RiskMatrix.h"
#include "model/Element.h"
#include "model/Settings.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

QColor Stored(int32_t color) {
    return platform::colorFromStored(static_cast<uint32_t>(color));
}

// Draws a one-character label with its left edge at centreX - (width div 2).
void drawLabel(QPainter& painter, const MatrixLabel& label) {
    const QString text(QChar::fromLatin1(label.text));
    const QFontMetrics metrics = painter.fontMetrics();
    const int x = label.centreX - metrics.horizontalAdvance(text) / 2;
    // drawText places the baseline, so the ascent is added to the label's top.
    painter.drawText(x, label.top + metrics.ascent(), text);
}

} // namespace

void DrawRiskMatrix(QPainter& painter, const TElement& element, int kind, int left, int bottom,
                    int cellSize, int likelihoodOrCompliance, int impact, char level) {
    // `kind` indexes riskTypes below; outside 0 to 2 nothing is drawn.
    if (kind < 0 || kind > 2) return;
    const QFontMetrics metrics = painter.fontMetrics();
    // "M" and "g" together span a capital's height and a descender.
    const int textHeight = metrics.boundingRect(QStringLiteral("Mg")).height();
    // front() on an empty string is undefined, hence the test before it.
    const bool triangle = !reportArrowStyle.empty() && reportArrowStyle.front() == 'T';
    const RiskMatrixLayout layout =
        makeRiskMatrixLayout(element.riskTypes[static_cast<size_t>(kind)], kind, left, bottom,
                             cellSize, textHeight, likelihoodOrCompliance, impact, level, triangle);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::black);
    for (const MatrixLabel& label : layout.likelihoodLabels) drawLabel(painter, label);

    // The axis pointer, filled black without outline; pen and brush come back afterwards.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    QPolygon pointer;
    for (const MatrixPoint& p : layout.pointer) pointer << QPoint(p.x, p.y);
    painter.drawPolygon(pointer);
    painter.restore();

    for (const MatrixLabel& label : layout.impactLabels) drawLabel(painter, label);

    for (const MatrixZone& zone : layout.zones) {
        // QRect takes both corners as inside, while right and bottom lie just outside the zone: 10
        // to 30 fills pixels 10 to 29.
        painter.fillRect(
            QRect(QPoint(zone.left, zone.top), QPoint(zone.right - 1, zone.bottom - 1)),
            Stored(zone.color));
    }

    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    const int top = layout.y[0];
    // Only the four inner lines; 0 and 5 are the outer edges, which the frame covers.
    for (size_t k = 1; k <= 4; ++k) {
        // Lines end one pixel before their end point.
        painter.drawLine(layout.x[k], top, layout.x[k], bottom);
        painter.drawLine(layout.x[0], layout.y[k], layout.x[5], layout.y[k]);
    }

    // The frame: a 2-pixel black outline whose inner edge lies on the rectangle's corners.
    QPen frame(Qt::black, 2);
    frame.setJoinStyle(Qt::MiterJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    // With x[0] at 100 and x[5] at 200 the outline runs from 100 to 202.
    const QRectF outline(layout.x[0], top, layout.x[5] + 3 - layout.x[0] - 1, bottom + 3 - top - 1);
    painter.drawRect(outline);

    if (layout.marker) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Stored(layout.markerColor));
        // Only the round marker is smoothed; lines and zones keep hard pixel edges.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawEllipse(QPoint(layout.marker->x, layout.marker->y), 7, 7);
    }
    painter.restore();
    // Whatever pen the caller had, it continues with solid black, 1 wide.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
}

} // namespace korva
