#pragma once
// The rules of the reader's graph viewer, apart from its window: zoom steps and their scale,
// the fit of a new image into the view, where a printed image goes on the page, the file name
// an image is saved under, and the list of a module's viewable images.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/NativePath.h"

namespace reader::viewer {

inline constexpr int32_t kMinZoom = -21; // reached only by a fit that finds nothing smaller
inline constexpr int32_t kMinButtonZoom = -20;
inline constexpr int32_t kMaxZoom = 20;

// e^(step / 10): each step changes the size by about 10.5 %.
double zoomScale(int32_t step);

struct PixelSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The image's size at a zoom step, each side rounded.
PixelSize scaledSize(PixelSize image, int32_t step);

// The largest step from 20 down to -20 whose scaled image is smaller than the view in both
// directions; -21 when none is.
int32_t fitZoomStep(PixelSize image, PixelSize view);

// A printed image: landscape when at least as wide as high; fitted with its shape into 8.0 x
// 9.8 inches (portrait) or 10.8 x 7.0 inches (landscape), centred from 0.25 inch left and 0.75
// inch top of the paper; in printer pixels from the printable area's corner.
struct PrintPlacement {
    bool landscape = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PrintPlacement&) const = default;
};
bool printLandscape(PixelSize image);
PrintPlacement printPlacement(PixelSize image, int32_t dpiX, int32_t dpiY, int32_t offsetX,
                              int32_t offsetY);

// The chosen name with its extension (from the last "." of its file name) replaced by the
// image's; `extension` without its dot.
std::string saveName(std::string_view chosen, std::string_view extension);

// The viewable images of a module's text: for each IMG tag not marked VIEWABLE=0, the path of
// its extracted file in `imageFolder` (the SRC's plain file name, so that it stays inside the
// folder) and its caption (ALT, or the file name); only files that `exists`, each path once.
std::vector<std::pair<std::string, std::string>>
viewableImages(std::string_view html, const platform::NativePath& imageFolder,
               const std::function<bool(const platform::NativePath&)>& exists);

} // namespace reader::viewer
