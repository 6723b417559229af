/*
 * Works out the numbers and decisions behind a paged report display: the bar of page LEDs, the
 * zoom and the choice of export pages and file. An LED layout is computed first, and its count
 * then drives the mapping between LEDs and pages in both directions. Typed page numbers are
 * parsed, then checked for a message or forced into range. Dialogs and file checks come in as
 * callbacks, and the only state kept between calls is the last export folder.
 */
#include "reporting/ViewerRules.h"

#include <algorithm>
#include <cmath>

#include "platform/CodePage.h"
#include "platform/NumUtils.h"
#include "platform/UiServices.h"

namespace korva {

// Tries one LED per page, widest first, with a 1 pixel gap, then with a 1 pixel overlap. For 100
// pages in 500 pixels, width 6 with gaps needs 699 and overlapped 501, so width 5 overlapped is
// taken at 401.
LedBarLayout layoutPageLeds(int32_t pages, int32_t width) {
    LedBarLayout l;
    if (pages <= 0) return l;
    if (pages <= 255) {
        for (int32_t w = 20; w >= 6; --w) {
            if (pages * (w + 1) - 1 <= width) return {pages, w, 1};
        }
        for (int32_t w = 6; w >= 5; --w) {
            if (pages * (w - 1) + 1 <= width) return {pages, w, -1};
        }
    }
    // Here LEDs must share pages, so there are fewer LEDs than pages: 300 pages in 600 pixels give
    // 200 LEDs of 3 pixels.
    int32_t n = std::min(255, pages - 1);
    while (n > 1 && 3 * n > width) --n;
    if (pages == 1) n = 1;
    return {std::max(1, n), 3, 0};
}

int32_t pageLedsWidth(const LedBarLayout& layout) {
    if (layout.ledCount <= 0) return 0;
    // The last LED has no gap after it, hence the subtraction; with spacing -1 it adds the
    // overlapped pixel back.
    return layout.ledCount * (layout.ledWidth + layout.spacing) - layout.spacing;
}

int32_t pageLedsRoom(int32_t windowWidth, int32_t barLeft) {
    return std::max(0, windowWidth - (barLeft + 35));
}

int32_t pageOfLed(int32_t index, int32_t leds, int32_t pages) {
    if (leds >= pages) return index + 1;
    // A shared LED stands for the last page of its share, so the last LED always gives the last
    // page.
    return MulDiv(index + 1, pages, leds);
}

int32_t ledOfPage(int32_t page, int32_t leds, int32_t pages) {
    if (leds >= pages) return page - 1;
    if (leds <= 0) return -1;
    // The LED whose share of the pages holds the page: the first whose page is not before it.
    // So a clicked LED lights itself, and the last page lights the last LED (the proportion
    // alone, rounded, can name the neighbour, or an LED past the last).
    int32_t led = std::clamp(MulDiv(page - 1, leds, pages), 0, leds - 1);
    while (led > 0 && pageOfLed(led - 1, leds, pages) >= page) --led;
    while (led < leds - 1 && pageOfLed(led, leds, pages) < page) ++led;
    return led;
}

double ZoomScale(int32_t step) {
    // Ten steps double the size: step 10 gives 2.0 and step -10 gives 0.5.
    return std::pow(2.0, step / 10.0);
}

int32_t FitZoomStep(double paperWidth, double paperHeight, int32_t boxWidth, int32_t boxHeight) {
    int32_t z = kMaxZoomStep;
    for (; z >= kMinZoomStep; --z) {
        const double s = ZoomScale(z);
        if (paperHeight * s < boxHeight && paperWidth * s < boxWidth) return z;
    }
    // No step fitted, so the result is kMinZoomStep - 1, just outside the valid range.
    return z;
}

std::string checkExportRange(int32_t fromValue, int32_t toValue, int32_t pageCount) {
    if (fromValue < 1) return "The 'From' value cannot be empty and must be a positive value.";
    if (fromValue > pageCount)
        return "This value is not with the page range.\rEnter a number between 1 and " +
               std::to_string(pageCount);
    if (toValue < 0) return "The 'To' value cannot be empty and must be a positive value.";
    if (toValue < fromValue) return "The 'From' value cannot be greater than the 'To' value.";
    return {};
}

int32_t rangeEditValue(const std::string& text, int32_t emptyValue) {
    if (text.empty()) return emptyValue;
    int64_t value = 0;
    for (const char c : text) {
        // The -1 is below the limits in checkExportRange, so a non-digit gets its message there.
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        // Stopping here also keeps long digit strings from overflowing.
        if (value > 99999) return 99999;
    }
    return static_cast<int32_t>(value);
}

void normalizeExportRange(TExportOpts& opts) {
    // The start is repaired first because the end is compared with it: 12 to 20 of 10 pages
    // becomes 1 to 10.
    if (opts.fromPage < 1 || opts.fromPage > opts.pageCount) opts.fromPage = 1;
    if (opts.toPage < opts.fromPage || opts.toPage > opts.pageCount) opts.toPage = opts.pageCount;
}

bool isPresentationFileName(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    // A dot before the last slash belongs to a folder name, not to an extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = file.substr(dot);
    while (!ext.empty() && (ext.back() == ' ' || ext.back() == '\t')) ext.pop_back();
    ext = platform::toUpperCp1252(ext).substr(0, 5);
    return ext == ".PPT" || ext == ".PPTX";
}

std::string exportOverwriteQuestion(const std::string& name) {
    return "The destination file already exists, and will\rbe overwritten when you export this "
           "report...\r\r[" +
           name + "]\r\rDo you wish to continue?";
}

// Loops until a name is accepted or the user gives up, which returns the current name unchanged.
// Declining to overwrite reopens the dialog on the name just chosen.
std::string ChooseExportFile(const std::string& current,
                             const std::function<std::string(const std::string&)>& saveDialog,
                             const std::function<bool(const std::string&)>& exists,
                             const std::function<int(const std::string&)>& ask) {
    std::string offered = current;
    for (;;) {
        const std::string chosen = saveDialog(offered);
        if (chosen.empty()) return current;
        if (!isPresentationFileName(chosen)) continue;
        if (!exists(chosen)) return chosen;
        const int answer = ask(exportOverwriteQuestion(chosen));
        if (answer == platform::idYes) return chosen;
        if (answer == platform::idCancel) return current;
        offered = chosen;
    }
}

std::string exportDialogStart(const std::string& offered, const std::string& lastFolder,
                              const std::string& reportsFolder) {
    if (offered.find('/') != std::string::npos) return offered;
    std::string folder = lastFolder.empty() ? reportsFolder : lastFolder;
    if (folder.empty()) return offered;
    if (folder.back() != '/') folder += '/';
    return folder + offered;
}

// Returns a reference, so callers both read and set the one folder kept while the program runs.
std::string& lastExportFolder() {
    static std::string folder;
    return folder;
}

} // namespace korva
