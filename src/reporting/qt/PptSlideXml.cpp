/*
 * Reads and changes the shapes in a slide's XML tree, and turns a drawn report page into slide
 * shapes or into one PNG. The text functions share one view of a shape, paragraphs cut into
 * segments, in which "\r" separates paragraphs and "\v" stands for a line break. For separate
 * objects, pageShapes replays the drawing operations in their order and returns GenShape records
 * in EMU, which genShapeXml writes out one at a time. A picture record leaves pageShapes with its
 * PNG bytes only, so its relationship id must be filled in before genShapeXml is called. Areas
 * come in as points, and no state is kept between calls.
 */
#include "reporting/qt/PptSlideXml.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/qt/QtText.h"
#include "reporting/qt/ReportPainter.h"

namespace korva {

using pptx::kNsA;
using pptx::kNsP;
using pptx::XmlNode;

namespace {

// It starts with a blank so that it can follow an element name directly, as in "<p:pic%1>". The
// fragments are parsed on their own, so each must declare its prefixes itself.
const QString kShapeNs = QStringLiteral(
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"");

// Each part is padded to two digits, so red 0, green 10, blue 255 gives "000AFF". Transparency is
// dropped.
QString Hex(const QColor& c) {
    return QStringLiteral("%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Quotes are escaped too because names and typefaces go into attributes. Carriage returns, line
// feeds and "\v" are dropped with the other control characters, so a caller that wants line breaks
// must split the text first, as setShapeText does.
QString Escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '&') {
            out += QStringLiteral("&amp;");
        } else if (u == '<') {
            out += QStringLiteral("&lt;");
        } else if (u == '>') {
            out += QStringLiteral("&gt;");
        } else if (u == '"') {
            out += QStringLiteral("&quot;");
        } else if (u < 0x20 && u != '\t') {
            // Control characters have no place in XML text.
        } else {
            out += c;
        }
    }
    return out;
}

// The text segments of a paragraph: runs, fields and line breaks, with their texts.
struct Segment {
    // Borrowed from the paragraph's tree, so it must not be used once the node has been taken out.
    XmlNode* node;
    QString text;
};

// Keeps document order and skips everything else, such as paragraph properties. A run without a
// text element still gets a segment with empty text.
std::vector<Segment> Segments(const XmlNode& paragraph) {
    std::vector<Segment> out;
    for (XmlNode* e : paragraph.elements()) {
        if (e->is(kNsA, "r") || e->is(kNsA, "fld")) {
            const XmlNode* t = e->child(kNsA, "t");
            out.push_back({e, t != nullptr ? t->innerText() : QString()});
        } else if (e->is(kNsA, "br")) {
            // A break counts as one character, so it owns a place in the joined text and
            // expandShapeTokens can tell whether it survived.
            out.push_back({e, QStringLiteral("\v")});
        }
    }
    return out;
}

// Works for runs and fields alike. The text goes in unescaped, since it becomes a node of the tree
// and not XML source.
void setRunText(XmlNode& run, const QString& text) {
    XmlNode* t = run.child(kNsA, "t");
    if (t == nullptr) {
        // The fragment needs a namespace declaration to be parsed alone. That is then removed and
        // the name takes the run's own prefix: "a:r" leads to "a:t", a plain "r" to "t".
        auto node = pptx::parseFragment(
            QStringLiteral("<a:t xmlns:a=\"%1\"/>").arg(QLatin1String(kNsA)), &run);
        node->attributes.clear();
        node->name = run.name.section(QLatin1Char(':'), 0, -2).isEmpty()
                         ? QStringLiteral("t")
                         : run.name.section(QLatin1Char(':'), 0, -2) + QStringLiteral(":t");
        t = run.insert(std::move(node));
    }
    // Old text may be spread over several child nodes, so all of them go before the single new one
    // is added.
    t->children.clear();
    auto data = std::make_unique<XmlNode>();
    data->isText = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c.unicode() == '\t') data->text += c;
    t->insert(std::move(data));
}

// Looks only at the shape's own text body, so text inside a group's members is not reached.
// Without a body the list is empty and the callers' loops do nothing.
std::vector<XmlNode*> paragraphs(const XmlNode& shape) {
    std::vector<XmlNode*> out;
    const XmlNode* body = shape.child(kNsP, "txBody");
    if (body == nullptr) return out;
    for (XmlNode* e : body->elements())
        if (e->is(kNsA, "p")) out.push_back(e);
    return out;
}

// Rounds to the nearest unit instead of cutting off, so positions do not drift to one side.
int64_t emu(double points) {
    return static_cast<int64_t>(std::llround(points * kEmuPerPoint));
}

QColor colorOf(TColor c) {
    return platform::colorFromStored(static_cast<uint32_t>(c));
}

// One drawing operation on a transparent picture of its own, drawn with the pen and brush in
// effect where it stands on the page (a level symbol takes both).
QByteArray opPicture(const DrawOp& op, const QRect& region, double scale, const PenSpec& pen,
                     const BrushSpec& brush) {
    // At least one pixel each way, because an image of size zero cannot be painted on or saved.
    const int w = std::max(1, static_cast<int>(std::lround(region.width() * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(region.height() * scale)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A page as large as the region holds just the pen, the brush and the operation, in that
    // order, since an operation is drawn with what was set before it.
    ReportPage one;
    one.pixelWidth = region.width();
    one.pixelHeight = region.height();
    DrawOp penOp;
    penOp.kind = DrawOp::Kind::Pen;
    penOp.pen = pen;
    one.ops.push_back(penOp);
    DrawOp brushOp;
    brushOp.kind = DrawOp::Kind::Brush;
    brushOp.brush = brush;
    one.ops.push_back(brushOp);
    DrawOp moved = op;
    // The operation moves so that the region's corner becomes the origin. An image's x2 and y2 are
    // its opposite corner and move along: (100,50) to (300,150) becomes (0,0) to (200,100). A
    // level symbol's x2 is a size and must stay as it is.
    moved.x1 -= region.left();
    moved.y1 -= region.top();
    if (op.kind == DrawOp::Kind::Image) {
        moved.x2 -= region.left();
        moved.y2 -= region.top();
    }
    one.ops.push_back(moved);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        paintReportPage(painter, one, QRectF(0, 0, w, h));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// An extent may not be negative, so sizes are held at zero or above and a mirrored direction is
// told by the flip attributes alone.
QString Xfrm(const GenShape& s) {
    QString flips;
    if (s.flipH) flips += QStringLiteral(" flipH=\"1\"");
    if (s.flipV) flips += QStringLiteral(" flipV=\"1\"");
    return QStringLiteral(
               "<a:xfrm%1><a:off x=\"%2\" y=\"%3\"/><a:ext cx=\"%4\" cy=\"%5\"/></a:xfrm>")
        .arg(flips)
        .arg(s.x)
        .arg(s.y)
        .arg(std::max<int64_t>(0, s.cx))
        .arg(std::max<int64_t>(0, s.cy));
}

// An unfilled shape says so outright instead of leaving the fill open. The result belongs after
// the geometry and before the line, the order the format prescribes.
QString fillXml(const GenShape& s) {
    return s.filled ? QStringLiteral("<a:solidFill><a:srgbClr val=\"%1\"/></a:solidFill>")
                          .arg(Hex(s.fill))
                    : QStringLiteral("<a:noFill/>");
}

QString lineXml(const GenShape& s) {
    if (!s.outlined) return QStringLiteral("<a:ln><a:noFill/></a:ln>");
    return QStringLiteral(
               "<a:ln w=\"%1\"><a:solidFill><a:srgbClr val=\"%2\"/></a:solidFill></a:ln>")
        .arg(s.lineWidth)
        .arg(Hex(s.line));
}

} // namespace

// Slides, layouts and masters share this structure, so it works for the root of each. Null when
// either level is missing.
XmlNode* shapeTree(const XmlNode& root) {
    const XmlNode* cSld = root.child(kNsP, "cSld");
    return cSld != nullptr ? cSld->child(kNsP, "spTree") : nullptr;
}

// Leaves out the tree's own group properties and extensions. A group counts as one shape, and the
// order is the stacking order from back to front. The pointers belong to the tree.
std::vector<XmlNode*> slideShapes(const XmlNode& tree) {
    std::vector<XmlNode*> out;
    for (XmlNode* e : tree.elements()) {
        if (e->is(kNsP, "nvGrpSpPr") || e->is(kNsP, "grpSpPr") || e->is(kNsP, "extLst")) continue;
        out.push_back(e);
    }
    return out;
}

// Tells only the kind of element: such a shape may still lack a text body, in which case shapeText
// returns nothing and setShapeText makes one.
bool hasTextFrame(const XmlNode& shape) {
    return shape.is(kNsP, "sp");
}

// A paragraph "A", break, "B" followed by a paragraph "C" gives "A\vB\rC", the form that
// setShapeText takes back.
QString shapeText(const XmlNode& shape) {
    QString text;
    bool first = true;
    for (const XmlNode* p : paragraphs(shape)) {
        // The flag, not the text so far, decides about the separator, so an empty first paragraph
        // still counts.
        if (!first) text += QLatin1Char('\r');
        first = false;
        for (const Segment& s : Segments(*p)) text += s.text;
    }
    return text;
}

// The non-visual properties have a different name for each kind of shape, so the first one found
// decides. Empty means the shape is no placeholder.
QString placeholderType(const XmlNode& shape) {
    for (const char* nv : {"nvSpPr", "nvPicPr", "nvGrpSpPr", "nvCxnSpPr", "nvGraphicFramePr"}) {
        const XmlNode* props = shape.child(kNsP, nv);
        if (props == nullptr) continue;
        const XmlNode* nvPr = props->child(kNsP, "nvPr");
        const XmlNode* ph = nvPr != nullptr ? nvPr->child(kNsP, "ph") : nullptr;
        if (ph == nullptr) return {};
        const QString type = ph->attribute(QStringLiteral("type"));
        // A placeholder without a type attribute has the format's default type, "obj"; returning
        // that keeps it apart from a shape that is no placeholder.
        return type.isEmpty() ? QStringLiteral("obj") : type;
    }
    return {};
}

bool isTitlePlaceholder(const XmlNode& shape) {
    const QString type = placeholderType(shape);
    return type == QLatin1String("title") || type == QLatin1String("ctrTitle");
}

// Empty for a theme colour, another kind of fill or none at all. Upper case lets callers compare
// the value directly.
QString solidFillRgb(const XmlNode& shape) {
    const XmlNode* spPr = shape.child(kNsP, "spPr");
    const XmlNode* fill = spPr != nullptr ? spPr->child(kNsA, "solidFill") : nullptr;
    const XmlNode* rgb = fill != nullptr ? fill->child(kNsA, "srgbClr") : nullptr;
    return rgb != nullptr ? rgb->attribute(QStringLiteral("val")).toUpper() : QString();
}

// A token can be split over several runs, for instance "``na" and "me``", so each paragraph is
// expanded as one joined text and then dealt back to its segments. That way each run keeps its own
// formatting.
void expandShapeTokens(XmlNode& shape, const ExportTokenList& tokens) {
    for (XmlNode* p : paragraphs(shape)) {
        std::vector<Segment> segments = Segments(*p);
        std::string text;
        std::vector<int32_t> owners;
        for (size_t i = 0; i < segments.size(); ++i) {
            // Ownership is counted in bytes of UTF-8, not in characters: an "é" adds two entries.
            // The owners list must stay as long as the text, also after the expansion, because the
            // loop below reads one entry for each byte.
            const std::string part = segments[i].text.toStdString();
            text += part;
            owners.insert(owners.end(), part.size(), static_cast<int32_t>(i));
        }
        if (text.find("``") == std::string::npos) continue;
        const std::string before = text;
        ExpandExportTokens(text, tokens, &owners);
        // An unchanged paragraph is left alone, so its runs are not rewritten for nothing.
        if (text == before) continue;
        std::vector<std::string> parts(segments.size());
        for (size_t b = 0; b < text.size(); ++b) parts[static_cast<size_t>(owners[b])] += text[b];
        for (size_t i = 0; i < segments.size(); ++i) {
            XmlNode* node = segments[i].node;
            if (node->is(kNsA, "br")) {
                // A break whose "\v" vanished inside a replaced token is removed; otherwise it
                // stays as it is.
                if (parts[i].empty()) p->take(node);
                continue;
            }
            // Emptied runs go, but a paragraph's only segment stays, with empty text, and so keeps
            // its formatting. Fields are never removed here.
            if (parts[i].empty() && node->is(kNsA, "r") && segments.size() > 1) {
                p->take(node);
                continue;
            }
            setRunText(*node, QString::fromStdString(parts[i]));
        }
    }
}

// Each "\r" starts a new paragraph and each "\v" becomes a line break. A shape without a text body
// gets one first.
void setShapeText(XmlNode& shape, const QString& text) {
    XmlNode* body = shape.child(kNsP, "txBody");
    if (body == nullptr) {
        auto made = pptx::parseFragment(
            QStringLiteral("<p:txBody%1><a:bodyPr/><a:lstStyle/><a:p/></p:txBody>").arg(kShapeNs),
            &shape);
        body = shape.insert(std::move(made));
    }
    // Keep the first run's properties for the new runs.
    QString runProps;
    for (XmlNode* p : paragraphs(shape)) {
        for (const Segment& s : Segments(*p)) {
            if (const XmlNode* rPr = s.node->child(kNsA, "rPr")) {
                runProps = QString::fromUtf8(pptx::writeXml(*rPr));
                // Relies on writeXml starting with an XML declaration, which cannot stand inside
                // the new paragraph and is cut off here.
                runProps = runProps.mid(runProps.indexOf(QLatin1String("?>")) + 2);
                break;
            }
        }
        if (!runProps.isEmpty()) break;
    }
    // The properties were copied as text above because the old runs disappear now. The loop runs
    // over a separate list, so taking nodes out of the body does not disturb it.
    for (XmlNode* p : paragraphs(shape)) body->take(p);
    // Splitting an empty text still yields one empty line, so the body keeps the paragraph it must
    // have.
    for (const QString& line : text.split(QLatin1Char('\r'))) {
        QString xml = QStringLiteral("<a:p%1>").arg(kShapeNs);
        const QStringList pieces = line.split(QLatin1Char('\v'));
        // Empty pieces make no run but their breaks remain: "a\v\vb" becomes a run, two breaks and
        // a run.
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0) xml += QStringLiteral("<a:br/>");
            if (!pieces[i].isEmpty())
                xml +=
                    QStringLiteral("<a:r>%1<a:t>%2</a:t></a:r>").arg(runProps, Escape(pieces[i]));
        }
        xml += QStringLiteral("</a:p>");
        body->insert(pptx::parseFragment(xml, body));
    }
}

// Searches the whole tree, groups included, so the result plus one is a free id. It starts at 1,
// the id of the tree's own group, and a missing or unreadable id counts as 0.
int32_t maxShapeId(const XmlNode& tree) {
    int32_t max = 1;
    if (!tree.isText && tree.local == QLatin1String("cNvPr"))
        max = std::max(max, tree.attribute(QStringLiteral("id")).toInt());
    for (const auto& c : tree.children) max = std::max(max, maxShapeId(*c));
    return max;
}

std::vector<GenShape> pageShapes(const ReportPage& page, const PptArea& area) {
    std::vector<GenShape> out;
    if (page.pixelWidth <= 0 || page.pixelHeight <= 0) return out;
    // Each direction has its own scale, so the page fills the area even when the proportions
    // differ. With 1000 pixels on 500 points and a left edge at 20, pixel 100 lands at 70 points,
    // which is 889000 EMU.
    const double sx = static_cast<double>(area.width) / page.pixelWidth; // points per pixel
    const double sy = static_cast<double>(area.height) / page.pixelHeight;
    const auto X = [&](double px) { return emu(area.left + px * sx); };
    const auto Y = [&](double py) { return emu(area.top + py * sy); };
    // Pictures of symbols and images at no more than 300 dots per inch.
    const double dpi = page.frameWidth > 0 ? page.pixelWidth * 2540.0 / page.frameWidth : 600.0;
    // The frame width counts in hundredths of a millimetre, 2540 to the inch: 6000 pixels over
    // 25400 are 600 dpi, which gives a scale of 0.5. Coarser pages are not enlarged, and a page
    // without a frame width counts as 600 dpi.
    const double pictureScale = std::min(1.0, 300.0 / std::max(1.0, dpi));
    // These four hold the drawing state. Operations that set them make no shape but affect the
    // ones that follow, so the operations must be taken in order.
    FontSpec font;
    PenSpec pen;
    BrushSpec brush;
    TColor textColor = 0;
    const auto styled = [&](GenShape& s) {
        s.filled = brush.style == BrushStyle::Solid;
        s.fill = colorOf(brush.color);
        s.outlined = pen.style == PenStyle::Solid;
        s.line = colorOf(pen.color);
        // A pen of width 0 counts as one pixel, and no line gets thinner than 3175 EMU, a quarter
        // of a point.
        s.lineWidth = std::max<int64_t>(3175, emu(std::max(1, pen.width) * sx));
    };
    for (const DrawOp& op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Font:
            font = op.font;
            break;
        case DrawOp::Kind::Pen:
            pen = op.pen;
            break;
        case DrawOp::Kind::Brush:
            brush = op.brush;
            break;
        case DrawOp::Kind::TextColor:
            textColor = op.color;
            break;
        case DrawOp::Kind::Line: {
            GenShape s;
            s.kind = GenShape::Kind::Line;
            styled(s);
            s.filled = false;
            s.outlined = pen.style == PenStyle::Solid;
            s.x = X(std::min(op.x1, op.x2));
            s.y = Y(std::min(op.y1, op.y2));
            // Sizes are the difference of two converted edges, not a converted length, so shapes
            // that share an edge on the page also share it after rounding.
            s.cx = X(std::max(op.x1, op.x2)) - s.x;
            s.cy = Y(std::max(op.y1, op.y2)) - s.y;
            // The box has no direction, so the flips carry it: a line from (10,50) to (40,20) gets
            // the box corner (10,20) and flipV, and rises to the right.
            s.flipH = op.x2 < op.x1;
            s.flipV = op.y2 < op.y1;
            if (s.flipH && s.flipV) s.flipH = s.flipV = false; // the same diagonal
            out.push_back(std::move(s));
            break;
        }
        case DrawOp::Kind::Rect:
        case DrawOp::Kind::Ellipse: {
            GenShape s;
            s.kind = op.kind == DrawOp::Kind::Rect ? GenShape::Kind::Rect : GenShape::Kind::Ellipse;
            styled(s);
            s.x = X(std::min(op.x1, op.x2));
            s.y = Y(std::min(op.y1, op.y2));
            s.cx = X(std::max(op.x1, op.x2)) - s.x;
            s.cy = Y(std::max(op.y1, op.y2)) - s.y;
            out.push_back(std::move(s));
            break;
        }
        case DrawOp::Kind::Polygon: {
            // Points lie flat as x, y, x, y, so fewer than four numbers are less than two points.
            // An odd number at the end is ignored by the loops below.
            if (op.points.size() < 4) break;
            GenShape s;
            s.kind = GenShape::Kind::Polygon;
            styled(s);
            int32_t minX = op.points[0], minY = op.points[1], maxX = minX, maxY = minY;
            for (size_t i = 0; i + 1 < op.points.size(); i += 2) {
                minX = std::min(minX, op.points[i]);
                maxX = std::max(maxX, op.points[i]);
                minY = std::min(minY, op.points[i + 1]);
                maxY = std::max(maxY, op.points[i + 1]);
            }
            s.x = X(minX);
            s.y = Y(minY);
            s.cx = X(maxX) - s.x;
            s.cy = Y(maxY) - s.y;
            for (size_t i = 0; i + 1 < op.points.size(); i += 2) {
                // Stored relative to the box in EMU. genShapeXml gives the path the size of the
                // box, so these numbers need no further scaling.
                s.points.push_back(X(op.points[i]) - s.x);
                s.points.push_back(Y(op.points[i + 1]) - s.y);
            }
            out.push_back(std::move(s));
            break;
        }
        case DrawOp::Kind::Text: {
            if (op.text.empty()) break;
            GenShape s;
            s.kind = GenShape::Kind::Text;
            QString text = platform::fromCp1252(op.text);
            const char16_t first = text[0].unicode();
            // One of these three characters in front is taken off before measuring and kept in the
            // marker. The text can be empty after that; the shape is still added.
            if (first == 0xAC || first == 0xD0 || first == 0xFF) {
                s.marker = first;
                text.remove(0, 1);
            }
            s.text = text;
            // The operation gives only an anchor point, so the width is measured in page pixels
            // with the report's font. For an anchor at 500 and a width of 80 the left edge is 460
            // when centred and 420 when right-aligned.
            const QFontMetricsF fm(reportQFont(font));
            const double width = fm.horizontalAdvance(text);
            double left = op.x1;
            const uint8_t h = op.align & textalign::kHorizontalMask;
            if (h == textalign::kCenter) {
                left -= width / 2;
                s.align = QStringLiteral("ctr");
            } else if (h == textalign::kRight) {
                left -= width;
                s.align = QStringLiteral("r");
            } else {
                s.align = QStringLiteral("l");
            }
            s.x = X(left);
            s.y = Y(op.y1);
            s.cx = std::max<int64_t>(1, emu(width * sx));
            s.cy = std::max<int64_t>(1, emu(fm.height() * sy));
            s.font = platform::fromCp1252(font.name);
            // Hundredths of a point: 50 pixels at 0.24 points each are 12 pt, stored as 1200. The
            // lower limit of 100 is the smallest size the format allows.
            s.sizeHundredths =
                std::max(100, static_cast<int32_t>(std::lround(font.pixelHeight * sy * 100.0)));
            s.bold = font.bold;
            s.italic = font.italic;
            s.textColor = colorOf(textColor);
            out.push_back(std::move(s));
            break;
        }
        case DrawOp::Kind::Image:
        case DrawOp::Kind::LevelSymbol: {
            QRect region;
            if (op.kind == DrawOp::Kind::Image) {
                // A QRect made from two corners includes both, hence the minus one: edges 100 and
                // 300 give 100 to 299, a width of 200. Equal edges give width 0 and are skipped
                // below.
                region = QRect(QPoint(std::min(op.x1, op.x2), std::min(op.y1, op.y2)),
                               QPoint(std::max(op.x1, op.x2) - 1, std::max(op.y1, op.y2) - 1));
            } else {
                // A symbol stays within its size around its point.
                region = QRect(op.x1 - op.x2, op.y1 - op.x2, 3 * op.x2, 3 * op.x2);
            }
            if (region.width() <= 0 || region.height() <= 0) break;
            GenShape s;
            s.kind = GenShape::Kind::Picture;
            s.png = opPicture(op, region, pictureScale, pen, brush);
            s.x = X(region.left());
            s.y = Y(region.top());
            // Uses left plus width because QRect's right() lies one pixel before the edge.
            s.cx = X(region.left() + region.width()) - s.x;
            s.cy = Y(region.top() + region.height()) - s.y;
            out.push_back(std::move(s));
            break;
        }
        }
    }
    return out;
}

// Unlike the pictures of single operations this one is opaque, on white paper. The scale works as
// in pageShapes: 600 dpi with a limit of 300 halves both sides, and a coarser page keeps its
// pixels.
QByteArray pagePicture(const ReportPage& page, int32_t maxDpi) {
    const double dpi = page.frameWidth > 0 ? page.pixelWidth * 2540.0 / page.frameWidth : 600.0;
    const double scale = std::min(1.0, maxDpi / std::max(1.0, dpi));
    const int w = std::max(1, static_cast<int>(std::lround(page.pixelWidth * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(page.pixelHeight * scale)));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintReportPage(painter, page, QRectF(0, 0, w, h));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The picture is stretched over the whole area, which is given in points. The rid must name an
// image relationship of the slide that takes the fragment.
QString pictureXml(const QString& rid, const PptArea& area, int32_t id, const QString& name) {
    return QStringLiteral(
               "<p:pic%1><p:nvPicPr><p:cNvPr id=\"%2\" name=\"%3\"/><p:cNvPicPr><a:picLocks "
               "noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill><a:blip "
               "r:embed=\"%4\"/><a:stretch><a:fillRect/></a:stretch></"
               "p:blipFill><p:spPr><a:xfrm><a:off "
               "x=\"%5\" y=\"%6\"/><a:ext cx=\"%7\" cy=\"%8\"/></a:xfrm><a:prstGeom "
               "prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>")
        .arg(kShapeNs)
        .arg(id)
        .arg(Escape(name), rid)
        .arg(emu(area.left))
        .arg(emu(area.top))
        .arg(emu(area.width))
        .arg(emu(area.height));
}

// The id must be unique on the slide and is the caller's to choose. Within the shape properties
// the order position, geometry, fill, line is fixed by the format.
QString genShapeXml(const GenShape& s, int32_t id) {
    switch (s.kind) {
    case GenShape::Kind::Picture: {
        GenShape copy = s;
        return QStringLiteral("<p:pic%1><p:nvPicPr><p:cNvPr id=\"%2\" name=\"Picture "
                              "%2\"/><p:cNvPicPr/><p:nvPr/>"
                              "</p:nvPicPr><p:blipFill><a:blip "
                              "r:embed=\"%3\"/><a:stretch><a:fillRect/></a:stretch>"
                              "</p:blipFill><p:spPr>%4<a:prstGeom "
                              "prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
                              "</p:pic>")
            .arg(kShapeNs)
            .arg(id)
            .arg(s.relationshipId, Xfrm(copy));
    }
    case GenShape::Kind::Line:
        return QStringLiteral("<p:cxnSp%1><p:nvCxnSpPr><p:cNvPr id=\"%2\" name=\"Line "
                              "%2\"/><p:cNvCxnSpPr/><p:nvPr/>"
                              "</p:nvCxnSpPr><p:spPr>%3<a:prstGeom "
                              "prst=\"line\"><a:avLst/></a:prstGeom>%4</p:spPr>"
                              "</p:cxnSp>")
            .arg(kShapeNs)
            .arg(id)
            .arg(Xfrm(s), lineXml(s));
    case GenShape::Kind::Rect:
    case GenShape::Kind::Ellipse:
        return QStringLiteral(
                   "<p:sp%1><p:nvSpPr><p:cNvPr id=\"%2\" name=\"Shape %2\"/><p:cNvSpPr/><p:nvPr/>"
                   "</p:nvSpPr><p:spPr>%3<a:prstGeom "
                   "prst=\"%4\"><a:avLst/></a:prstGeom>%5%6</p:spPr>"
                   "</p:sp>")
            .arg(kShapeNs)
            .arg(id)
            .arg(Xfrm(s),
                 s.kind == GenShape::Kind::Rect ? QStringLiteral("rect")
                                                : QStringLiteral("ellipse"),
                 fillXml(s), lineXml(s));
    case GenShape::Kind::Polygon: {
        // At least 1 each way, so that a polygon that is just a level or upright line does not get
        // a path size of 0.
        QString path = QStringLiteral("<a:path w=\"%1\" h=\"%2\">")
                           .arg(std::max<int64_t>(1, s.cx))
                           .arg(std::max<int64_t>(1, s.cy));
        // The first point moves the pen and the others draw: a triangle gives one moveTo and two
        // lnTo. The close element adds the last side, so the start need not be repeated.
        for (size_t i = 0; i + 1 < s.points.size(); i += 2) {
            path += QStringLiteral("<a:%1><a:pt x=\"%2\" y=\"%3\"/></a:%1>")
                        .arg(i == 0 ? QStringLiteral("moveTo") : QStringLiteral("lnTo"))
                        .arg(s.points[i])
                        .arg(s.points[i + 1]);
        }
        path += QStringLiteral("<a:close/></a:path>");
        return QStringLiteral(
                   "<p:sp%1><p:nvSpPr><p:cNvPr id=\"%2\" name=\"Shape %2\"/><p:cNvSpPr/><p:nvPr/>"
                   "</p:nvSpPr><p:spPr>%3<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/>"
                   "<a:rect l=\"0\" t=\"0\" r=\"r\" "
                   "b=\"b\"/><a:pathLst>%4</a:pathLst></a:custGeom>%5%6"
                   "</p:spPr></p:sp>")
            .arg(kShapeNs)
            .arg(id)
            .arg(Xfrm(s), path, fillXml(s), lineXml(s));
    }
    case GenShape::Kind::Text: {
        // Insets are 0 because the box was measured around the bare text. Without a fixed box
        // wrapping is off, so a slightly wider font on the reader's machine does not break the
        // line; a fixed box wraps and centres its text vertically.
        const QString body =
            s.fixedBox
                ? QStringLiteral("<a:bodyPr wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" "
                                 "bIns=\"0\" anchor=\"ctr\"><a:noAutofit/></a:bodyPr>")
                : QStringLiteral("<a:bodyPr wrap=\"none\" lIns=\"0\" tIns=\"0\" rIns=\"0\" "
                                 "bIns=\"0\" anchor=\"t\"><a:noAutofit/></a:bodyPr>");
        // The value counts thousandths of a percent, so lines in a fixed box stand at 85 percent
        // of the normal distance.
        const QString spacing =
            s.fixedBox ? QStringLiteral("<a:lnSpc><a:spcPct val=\"85000\"/></a:lnSpc>") : QString();
        QString props =
            QStringLiteral("<a:rPr lang=\"en-US\" sz=\"%1\" b=\"%2\" i=\"%3\" dirty=\"0\">"
                           "<a:solidFill><a:srgbClr val=\"%4\"/></a:solidFill>"
                           "<a:latin typeface=\"%5\"/><a:cs typeface=\"%5\"/></a:rPr>")
                .arg(s.sizeHundredths)
                .arg(s.bold ? 1 : 0)
                .arg(s.italic ? 1 : 0)
                .arg(Hex(s.textColor), Escape(s.font));
        // An empty text gets only end properties, which still carry the font size.
        const QString run =
            s.text.isEmpty()
                ? QStringLiteral("<a:endParaRPr lang=\"en-US\" sz=\"%1\"/>").arg(s.sizeHundredths)
                : QStringLiteral("<a:r>%1<a:t>%2</a:t></a:r>").arg(props, Escape(s.text));
        // The finished pieces go in with one last call, so a percent sign in the report's text is
        // not taken for a place to fill.
        return QStringLiteral(
                   "<p:sp%1><p:nvSpPr><p:cNvPr id=\"%2\" name=\"TextBox %2\"/><p:cNvSpPr "
                   "txBox=\"1\"/>"
                   "<p:nvPr/></p:nvSpPr><p:spPr>%3<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
                   "<a:noFill/></p:spPr><p:txBody>%4<a:lstStyle/><a:p><a:pPr "
                   "algn=\"%5\">%6</a:pPr>%7"
                   "</a:p></p:txBody></p:sp>")
            .arg(kShapeNs)
            .arg(id)
            .arg(Xfrm(s), body, s.align, spacing, run);
    }
    }
    return {};
}

} // namespace korva
