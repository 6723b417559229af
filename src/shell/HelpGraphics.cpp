/*
 * Reads the list of help graphics, tells from a file name how a graphic is to be shown, and works
 * out its size on screen and on paper. The zoom functions build on one another: the fit tries
 * steps through the same rounded extents that scaledExtent gives, so a step it returns holds for
 * the size computed from it.
 */
#include "shell/HelpGraphics.h"

#include <algorithm>
#include <cmath>

#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/NumUtils.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"

namespace korva {

std::vector<THelpGraphic> parseHelpGraphicsList(std::string_view text) {
    std::vector<THelpGraphic> list;
    for (const std::string& entryLine : platform::splitLines(text, {.lfOnly = true})) {
        // Blank lines do not count towards the limit, as only stored entries are counted.
        if (list.size() == kMaxHelpGraphics) break;
        const std::string_view line = entryLine;
        if (platform::trimmedView(line).empty()) continue;
        THelpGraphic entry;
        const size_t semicolon = line.find(';');
        if (semicolon == std::string_view::npos) {
            entry.caption = std::string(line);
        } else {
            entry.fileName = std::string(platform::trimmedView(line.substr(0, semicolon)));
            // Cut after trimming, so leading blanks use up none of the 12 characters.
            if (entry.fileName.size() > kHelpGraphicNameLength)
                entry.fileName.resize(kHelpGraphicNameLength);
            entry.caption = std::string(platform::trimmedView(line.substr(semicolon + 1)));
        }
        list.push_back(std::move(entry));
    }
    return list;
}

std::vector<THelpGraphic> readHelpGraphicsList(std::string* problem) {
    const std::string path = platform::findProgramFile("HELPGRFS.LST");
    // A missing list is no error: `problem` stays untouched.
    if (path.empty()) return {};
    std::string text;
    const platform::FsResult read = platform::fileSystem().readFile(
        platform::NativePath(path), kMaxHelpGraphicsListBytes, text);
    if (!read) {
        if (problem != nullptr) {
            *problem = "Unable to read the list of help graphics.\r" +
                       platform::utf8ToCp1252(read.message);
        }
        return {};
    }
    return parseHelpGraphicsList(text);
}

GraphicKind graphicKindOf(std::string_view fileName) {
    // The order of the tests decides mixed names: "A.BMP.PNG" is a Bitmap.
    const std::string upper = ToUpper(fileName);
    // The listed kinds are found anywhere in the name; our own formats by the name's end.
    if (upper.find(".BMP") != std::string::npos) return GraphicKind::Bitmap;
    if (upper.find(".WMF") != std::string::npos || upper.find(".EMF") != std::string::npos)
        return GraphicKind::Metafile;
    if (upper.ends_with(".SVG")) return GraphicKind::Svg;
    for (const std::string_view suffix : {".PNG", ".JPG", ".JPEG", ".GIF"}) {
        if (upper.ends_with(suffix)) return GraphicKind::Picture;
    }
    return GraphicKind::Unsupported;
}

double helpGraphicScale(int32_t step) {
    // Step 0 is full size, 20 about 7.39 times and -20 about 0.135 times.
    return std::exp(static_cast<double>(step) / 10.0);
}

int32_t scaledExtent(int32_t extent, int32_t step) {
    return static_cast<int32_t>(
        std::nearbyint(static_cast<double>(extent) * helpGraphicScale(step)));
}

int32_t FitZoomStep(int32_t height, int32_t width, int32_t boxHeight, int32_t boxWidth) {
    // A 100 x 100 graphic in a 250 x 250 box gets step 9 (246); step 10 would give 272.
    for (int32_t step = kMaxZoomStep; step >= kMinZoomStep; --step) {
        if (scaledExtent(height, step) < boxHeight && scaledExtent(width, step) < boxWidth)
            return step;
    }
    return kMinZoomStep;
}

THelpGraphicPrint helpGraphicPrintLayout(int32_t width, int32_t height) {
    THelpGraphicPrint print;
    print.landscape = width >= height;
    print.areaWidth = print.landscape ? 95 : 70;
    print.areaHeight = print.landscape ? 70 : 95;
    // Keeps both divisors below above zero for an empty graphic.
    const int32_t w = std::max(width, 1), h = std::max(height, 1);
    print.printHeight = print.areaHeight;
    print.printWidth = MulDiv(print.areaHeight, w, h);
    // Full height is tried first, then full width. For 500 x 100 the width would be 350, over 95,
    // so it prints 95 x 19.
    if (print.printWidth > print.areaWidth || print.printWidth < 0) {
        print.printWidth = print.areaWidth;
        print.printHeight = MulDiv(print.areaWidth, h, w);
    }
    // Half the free space in tenths is five times as many hundredths; the 15 adds a margin of 75
    // hundredths on each side. At 95 x 19, left is 75 and top 330.
    print.left = (print.areaWidth - print.printWidth + 15) * 5;
    print.top = (print.areaHeight - print.printHeight + 15) * 5;
    return print;
}

} // namespace korva
