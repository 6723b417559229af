#pragma once
// Replaying report pages with a QPainter: onto the viewer, the printer, a PDF file or an image.
// Report fonts map to metric-compatible families (Arial to Liberation Sans, Arial Narrow to
// Liberation Sans Narrow, Times New Roman to Liberation Serif).
#include <QFont>
#include <QRectF>

#include "reporting/WmfReport.h"

class QPainter;

namespace korva {

// The Qt font of a report font.
QFont reportQFont(const FontSpec& font);

// Draws the page stretched into `target` (the painter's coordinates).
void paintReportPage(QPainter& painter, const ReportPage& page, const QRectF& target);

// Forgets the images read for the pages, so that the next page reads its files again.
void clearReportImageCache();

// Text measurement with the fonts the pages are drawn with.
class QtTextMeasurer : public TextMeasurer {
public:
    int32_t textWidth(const FontSpec& font, std::string_view text) override;
    int32_t textHeight(const FontSpec& font, std::string_view text) override;
};

} // namespace korva
