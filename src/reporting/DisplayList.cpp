/*
 * Turns a page's display list into plain text, one line per operation in list order, so that two
 * pages can be compared as strings. Each line opens with a word for the operation's kind and goes
 * on with the fields that kind uses, coordinates in reference-device pixels. Font, pen, brush and
 * text colour changes are printed where they stand in the list, because the drawing operations
 * after them depend on that order.
 */
#include "reporting/DisplayList.h"

#include <cstdio>

namespace korva {

namespace {

// The digits follow TColor's own order, blue, green, red, so pure red prints as 0000FF. The mask
// drops the top byte and keeps the width at six digits even for a negative value.
std::string Hex(TColor color) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06X", static_cast<unsigned>(color) & 0xFFFFFFu);
    return buffer;
}

} // namespace

std::string describePage(const ReportPage& page) {
    std::string out;
    const auto num = [](int32_t v) { return std::to_string(v); };
    for (const DrawOp& op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Font:
            out += "font " + op.font.name + " " + num(op.font.points) + "pt " +
                   num(op.font.pixelHeight) + "px" + (op.font.bold ? " bold" : "") +
                   (op.font.italic ? " italic" : "");
            break;
        case DrawOp::Kind::Pen:
            out += "pen " + Hex(op.pen.color) + " " + num(op.pen.width) +
                   (op.pen.style == PenStyle::Clear ? " clear" : "");
            break;
        case DrawOp::Kind::Brush:
            out += "brush " + Hex(op.brush.color) +
                   (op.brush.style == BrushStyle::Clear ? " clear" : "");
            break;
        case DrawOp::Kind::TextColor:
            out += "textcolor " + Hex(op.color);
            break;
        case DrawOp::Kind::Text:
            // The masked value is compared as a whole because kCenter (6) contains the bit of
            // kRight (2); testing that bit alone would report centred text as right-aligned.
            out += "text " + num(op.x1) + "," + num(op.y1) +
                   ((op.align & textalign::kHorizontalMask) == textalign::kCenter  ? " center"
                    : (op.align & textalign::kHorizontalMask) == textalign::kRight ? " right"
                                                                                   : "") +
                   " \"" + op.text + "\"";
            break;
        case DrawOp::Kind::Line:
            out += "line " + num(op.x1) + "," + num(op.y1) + " " + num(op.x2) + "," + num(op.y2);
            break;
        case DrawOp::Kind::Rect:
            out += "rect " + num(op.x1) + "," + num(op.y1) + " " + num(op.x2) + "," + num(op.y2);
            break;
        case DrawOp::Kind::Ellipse:
            out += "ellipse " + num(op.x1) + "," + num(op.y1) + " " + num(op.x2) + "," + num(op.y2);
            break;
        case DrawOp::Kind::Polygon:
            out += "polygon";
            // Points are read as x, y pairs; a last x without its y is left out instead of being
            // read past the end.
            for (size_t i = 0; i + 1 < op.points.size(); i += 2)
                out += " " + num(op.points[i]) + "," + num(op.points[i + 1]);
            break;
        case DrawOp::Kind::Image:
            out += "image " + num(op.x1) + "," + num(op.y1) + " " + num(op.x2) + "," + num(op.y2) +
                   " " + op.text;
            break;
        case DrawOp::Kind::LevelSymbol:
            out += std::string("symbol ") + op.level + " " + num(op.x1) + "," + num(op.y1) + " " +
                   num(op.x2);
            break;
        }
        out += "\n";
    }
    return out;
}

} // namespace korva
