/*
 * Works out sizes, positions and names for the graph viewer without a window of its own. The fit
 * tries sizes from scaledSize, which rests on zoomScale, so the size tested is the one a caller
 * gets for the returned step. The image list is read from a module's HTML, and whether a file is
 * there is asked through the caller's `exists`.
 */
#include "reader/ViewerRules.h"

#include "platform/NumUtils.h"
#include "platform/PlainText.h"
#include "reader/GraphList.h"

#include <cmath>

namespace reader::viewer {

// Step 0 gives 1.0, step 10 about 2.72 and step -10 about 0.37.
double zoomScale(int32_t step) {
    return std::exp(static_cast<double>(step) / 10.0);
}

PixelSize scaledSize(PixelSize image, int32_t step) {
    const double s = zoomScale(step);
    return {static_cast<int32_t>(std::lround(image.width * s)),
            static_cast<int32_t>(std::lround(image.height * s))};
}

int32_t fitZoomStep(PixelSize image, PixelSize view) {
    // Going down from the largest step makes the first hit the answer. The comparison is strict: a
    // 400 x 300 image in a 400 x 300 view fails at step 0 and fits at -1, as 362 x 271.
    for (int32_t step = kMaxZoom; step >= kMinButtonZoom; --step) {
        const PixelSize s = scaledSize(image, step);
        if (s.height < view.height && s.width < view.width) return step;
    }
    return kMinZoom;
}

bool printLandscape(PixelSize image) {
    return image.width >= image.height;
}

PrintPlacement printPlacement(PixelSize image, int32_t dpiX, int32_t dpiY, int32_t offsetX,
                              int32_t offsetY) {
    PrintPlacement p;
    p.landscape = printLandscape(image);
    // The printable area in tenths of an inch.
    const int32_t areaW = p.landscape ? 108 : 80;
    const int32_t areaH = p.landscape ? 70 : 98;
    int32_t w = areaW, h = areaH;
    // An image with an empty side keeps the whole area, which also avoids dividing by zero below.
    if (image.width > 0 && image.height > 0) {
        // Compares the two shapes by cross products, in 64 bits so that large images do not
        // overflow. For 800 x 600 in landscape, 800 * 70 = 56000 is below 600 * 108 = 64800, so
        // the height fills its 70 tenths and the width becomes 93.
        if (static_cast<int64_t>(image.width) * areaH > static_cast<int64_t>(image.height) * areaW)
            h = korva::MulDiv(image.height, areaW, image.width);
        else
            w = korva::MulDiv(image.width, areaH, image.height);
    }
    // 0.25 inch plus half the spare width; 0.75 inch plus half the spare height.
    p.left = korva::MulDiv(5 + (areaW - w), dpiX, 20) - offsetX;
    // Half of a spare given in tenths is a count of twentieths of an inch, hence the divisor 20;
    // the 15 is 0.75 inch in the same unit.
    p.top = korva::MulDiv(15 + (areaH - h), dpiY, 20) - offsetY;
    p.width = korva::MulDiv(w, dpiX, 10);
    p.height = korva::MulDiv(h, dpiY, 10);
    return p;
}

std::string saveName(std::string_view chosen, std::string_view extension) {
    std::string name(chosen);
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // A dot in a folder name is no extension: "a.b/c" with "BMP" becomes "a.b/c.BMP".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    if (!extension.empty()) name += "." + std::string(extension);
    return name;
}

namespace {

// The text between the first pair of double quotes after `key` within [from, to).
bool quotedAfter(std::string_view original, std::string_view upper, std::string_view key,
                 size_t from, size_t to, std::string& value) {
    // Cutting only the end of the text keeps positions counted from its start, so they hold for
    // `original` as well, which must have the same length as `upper`.
    const size_t k = upper.substr(0, to).find(key, from);
    if (k == std::string_view::npos) return false;
    const size_t a = upper.substr(0, to).find('"', k);
    // A missing first quote is passed on as npos, because a + 1 would wrap round to 0 and search
    // from the start.
    const size_t b = a == std::string_view::npos ? a : upper.substr(0, to).find('"', a + 1);
    if (b == std::string_view::npos) return false;
    value = std::string(original.substr(a + 1, b - a - 1));
    return true;
}

} // namespace

std::vector<std::pair<std::string, std::string>>
viewableImages(std::string_view html, const platform::NativePath& imageFolder,
               const std::function<bool(const platform::NativePath&)>& exists) {
    // Tags are found in an upper-case copy; names and captions are taken as written, since
    // file names on disk keep their case.
    const std::string upper = platform::toAsciiUpper(html);
    std::vector<std::pair<std::string, std::string>> list;
    size_t at = 0;
    while ((at = upper.find("<IMG", at)) != std::string::npos) {
        size_t end = upper.find('>', at);
        if (end == std::string::npos) end = upper.size();
        const std::string_view tag = std::string_view(upper).substr(at, end - at);
        bool viewable = true;
        // Both VIEWABLE=0 and VIEWABLE = "0" rule the image out; the word without a "=" after it
        // does not.
        if (const size_t v = tag.find("VIEWABLE"); v != std::string_view::npos) {
            size_t e = tag.find('=', v);
            if (e != std::string_view::npos) {
                ++e;
                while (e < tag.size() && (tag[e] == ' ' || tag[e] == '"')) ++e;
                viewable = !(e < tag.size() && tag[e] == '0');
            }
        }
        std::string src;
        if (viewable && quotedAfter(html, upper, "SRC", at, end, src)) {
            const std::string name(plainFileName(src));
            const platform::NativePath path = imageFolder / name;
            std::string caption;
            if (!quotedAfter(html, upper, "ALT", at, end, caption)) caption = name;
            bool known = false;
            // Paths that differ only in case count as the same image, and the first one met keeps
            // its caption.
            for (const auto& entry : list)
                known = known ||
                        platform::toAsciiUpper(entry.first) == platform::toAsciiUpper(path.bytes());
            // `exists` comes last, so it is asked only about new names that can be files.
            if (!name.empty() && name != "." && name != ".." && !known && exists(path))
                list.emplace_back(path.bytes(), caption);
        }
        at = end;
    }
    return list;
}

} // namespace reader::viewer
