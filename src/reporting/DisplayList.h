#pragma once
// Report pages as a display list of our own: the drawing operations of one page in the pixels
// of the reference device (the printer the report is laid out for), with the state operations
// (font, pen, brush, text colour) they draw with. The same list is replayed by a painter onto
// the viewer, the printer, a PDF file or an image, and can be walked shape by shape.
//
// A page carries its frame (the page less one inch each way) in hundredths of a millimetre and
// the reference device's pixels per ten inches, so any replay can scale it.
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

using TColor = int32_t; // $00BBGGRR

enum class PenStyle : uint8_t { Solid, Clear };
enum class BrushStyle : uint8_t { Solid, Clear };

// Text alignment flags of a text operation (left/top is 0).
namespace textalign {
inline constexpr uint8_t kRight = 2;
inline constexpr uint8_t kCenter = 6;
inline constexpr uint8_t kHorizontalMask = 6;
} // namespace textalign

struct FontSpec {
    std::string name = "Arial"; // the family as reports name it
    int32_t points = 10;        // the canvas font size (reference-device scaled points)
    int32_t pixelHeight = 13;   // em height in reference-device pixels
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

struct PenSpec {
    TColor color = 0;
    int32_t width = 1; // pixels
    PenStyle style = PenStyle::Solid;
    bool operator==(const PenSpec&) const = default;
};

struct BrushSpec {
    TColor color = 0x00FFFFFF;
    BrushStyle style = BrushStyle::Solid;
    bool operator==(const BrushSpec&) const = default;
};

struct DrawOp {
    enum class Kind : uint8_t {
        Font,
        Pen,
        Brush,
        TextColor,
        Text,
        Line,
        Rect,
        Ellipse,
        Polygon,
        Image,
        LevelSymbol,
    };
    Kind kind = Kind::Text;
    // Geometry: Text x, y; Line/Rect/Ellipse/Image x1, y1, x2, y2; LevelSymbol x, y, size in x2.
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint8_t align = 0;           // Text
    char level = 0;              // LevelSymbol
    std::string text;            // Text (Windows-1252), Image (the file name's bytes)
    std::vector<int32_t> points; // Polygon: x0, y0, x1, y1, ...
    FontSpec font;               // Font
    PenSpec pen;                 // Pen
    BrushSpec brush;             // Brush
    TColor color = 0;            // TextColor
};

struct ReportPage {
    int32_t frameWidth = 0; // hundredths of a millimetre
    int32_t frameHeight = 0;
    int32_t pixelWidth = 0; // the frame in reference-device pixels
    int32_t pixelHeight = 0;
    std::vector<DrawOp> ops;
};

// Readable one-line-per-operation form of a page (tests compare lists through it).
std::string describePage(const ReportPage& page);

} // namespace korva
