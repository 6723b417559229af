#pragma once
// The help graphics of the Help menu: "HELPGRFS.LST" beside the program names the graphics and
// their captions, one per line as "file;caption". The viewer shows one at a time, zoomed in
// steps (scale e^(step/10), step -20 to 20), and prints it centred on one page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

inline constexpr size_t kMaxHelpGraphics = 255;
inline constexpr size_t kHelpGraphicNameLength = 12;
inline constexpr int32_t kMinZoomStep = -20;
inline constexpr int32_t kMaxZoomStep = 20;

struct THelpGraphic {
    std::string fileName; // at most 12 characters
    std::string caption;
};

// The entries of the list file's text: blank lines skipped; the part before the first ";"
// (trimmed, cut to 12 characters) names the file and the rest (trimmed) is the caption; a line
// without ";" gives no file name and the whole line as caption. At most 255 entries.
std::vector<THelpGraphic> parseHelpGraphicsList(std::string_view text);
// Reads "HELPGRFS.LST" of the program folder; empty when there is none. A list that is there
// but cannot be read (too large, not a file) gives an empty list and, in `problem`, the
// message that says so.
std::vector<THelpGraphic> readHelpGraphicsList(std::string* problem = nullptr);
// The largest list file read.
inline constexpr uint64_t kMaxHelpGraphicsListBytes = 1 << 20;

// How a graphic is shown, by its upper-cased file name: ".BMP" a bitmap, ".WMF" or ".EMF" a
// metafile, and besides those the picture formats the program ships its own graphics in
// (".PNG", ".SVG", ".JPG", ".JPEG", ".GIF").
enum class GraphicKind { Unsupported, Bitmap, Metafile, Picture, Svg };
GraphicKind graphicKindOf(std::string_view fileName);

double helpGraphicScale(int32_t step);
// Rounds halves to even, as the viewer's layout does.
int32_t scaledExtent(int32_t extent, int32_t step);
// The largest step from 20 down to -20 at which the graphic is smaller than the box in both
// directions; -20 when none is.
int32_t FitZoomStep(int32_t height, int32_t width, int32_t boxHeight, int32_t boxWidth);

// Where the graphic goes on the printed page.
struct THelpGraphicPrint {
    bool landscape = false;
    int32_t areaWidth = 0, areaHeight = 0;   // tenths of an inch
    int32_t printWidth = 0, printHeight = 0; // tenths of an inch
    int32_t left = 0, top = 0;               // hundredths of an inch
};
THelpGraphicPrint helpGraphicPrintLayout(int32_t width, int32_t height);

} // namespace korva
