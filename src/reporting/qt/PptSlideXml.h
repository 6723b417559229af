#pragma once
// Slide-level helpers of the presentation writer: the shapes of a slide, their texts and
// placeholders, the expansion of tokens inside text runs, and the XML of the shapes the export
// makes from a report page (pictures, lines, rectangles, ellipses, polygons and text boxes).
#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

#include "reporting/PptExportRules.h"
#include "reporting/WmfReport.h"
#include "reporting/qt/PptxPackage.h"

namespace korva {

inline constexpr int64_t kEmuPerPoint = 12700;

// The spTree of a slide, layout or master; null when it has none.
pptx::XmlNode* shapeTree(const pptx::XmlNode& root);
// The shapes of a tree in index order (its elements other than the group's own properties).
std::vector<pptx::XmlNode*> slideShapes(const pptx::XmlNode& tree);
// A shape with a text frame (an autoshape, text box or placeholder).
bool hasTextFrame(const pptx::XmlNode& shape);
// The shape's text: paragraphs joined by "\r", line breaks as "\v".
QString shapeText(const pptx::XmlNode& shape);
// The placeholder type of a shape ("title", "body", ... ; "obj" when the type is left out);
// empty for a shape that is no placeholder.
QString placeholderType(const pptx::XmlNode& shape);
bool isTitlePlaceholder(const pptx::XmlNode& shape);
// The shape's solid fill colour as "RRGGBB" (upper case); empty when it has none.
QString solidFillRgb(const pptx::XmlNode& shape);
// Expands the tokens of every paragraph of the shape, run by run: a token split over runs is
// found, and its value takes the formatting of the run where the token starts.
void expandShapeTokens(pptx::XmlNode& shape, const ExportTokenList& tokens);
// Replaces the shape's text by `text` (paragraphs split at "\r"), keeping the first run's
// formatting.
void setShapeText(pptx::XmlNode& shape, const QString& text);
// The largest shape id of a tree.
int32_t maxShapeId(const pptx::XmlNode& tree);

// A shape the export makes from a page.
struct GenShape {
    enum class Kind { Line, Rect, Ellipse, Polygon, Text, Picture };
    Kind kind = Kind::Rect;
    int64_t x = 0, y = 0, cx = 0, cy = 0; // EMU
    bool flipH = false, flipV = false;
    std::vector<int64_t> points; // polygon, relative to x, y
    bool filled = false;
    QColor fill;
    bool outlined = false;
    QColor line;
    int64_t lineWidth = 0; // EMU
    // Text.
    QString text;
    char16_t marker = 0; // 0xAC, 0xD0 or 0xFF taken off the text
    QString align;       // "l", "ctr", "r"
    QString font;
    int32_t sizeHundredths = 1000;
    bool bold = false, italic = false;
    QColor textColor;
    bool fixedBox = false;
    // Picture.
    QString relationshipId;
    QByteArray png;
    bool deleted = false;
};

// The shapes of a page laid into `area` (points) of a slide; markers stay on the texts.
std::vector<GenShape> pageShapes(const ReportPage& page, const PptArea& area);
// A page drawn into a PNG picture at its own resolution, at most `maxDpi` dots per inch.
QByteArray pagePicture(const ReportPage& page, int32_t maxDpi);
// The shape's XML with its own namespace declarations, id `id`.
QString genShapeXml(const GenShape& shape, int32_t id);
// A picture placed at the area (points) with relationship `rid`.
QString pictureXml(const QString& rid, const PptArea& area, int32_t id, const QString& name);

} // namespace korva
