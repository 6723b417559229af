#pragma once
// The pages that frame a report: the report's cover page from a cover template file, and, while
// classified processing is on, per element a classification cover sheet, an element cover with
// its classification block, a marking page and a back cover. All are drawn on the page engine
// by the report that is running.
//
// Cover template: one command per line, FONT name,size[,BOLD][,ITALIC] / TEXT anchor x,y text /
// IMAGE anchor x,y file / CLSINFO anchor x,y; ";" starts a comment. Tokens (``title``,
// ``d`` ``month``, ``yyyy`` ...) are filled in after the lines are read as commands, so a
// title or an element name can never add a command.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "reporting/ReportingState.h"
#include "reporting/WmfReport.h"

namespace korva {

// The cover template file for a report or element cover: titleroot + "_cls" for an element
// cover + "_l"/"_p" by orientation + ".cvr" in the program folder, the name without the
// orientation part when that file does not exist. Empty when neither exists.
std::string coverTemplatePath(bool elementCover, PageOrientation orientation);

// The built-in templates used when the file is absent or empty.
std::string builtInCoverTemplate(bool elementCover);

// One parsed anchor position: horizontal 'L', 'C', 'R' and vertical 'T', 'M', 'B'.
struct CoverAnchor {
    char horizontal = 'L';
    char vertical = 'T';
};
CoverAnchor parseCoverAnchor(std::string_view text);

// The frame geometry of the cover page: width W and height H in report units, the default
// margin and the scale (1000 on a Letter page).
struct CoverFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t margin = 0;
    int32_t scale = 1000;
};
CoverFrame coverFrameOf(const TWmfReport& report, PageOrientation orientation);
// A coordinate as written: "15%" is that share of `extent`; anything else the default margin.
int32_t coverCoordinate(std::string_view text, int32_t extent, int32_t margin);
// The anchored point in report units.
void coverPoint(const CoverFrame& frame, CoverAnchor anchor, std::string_view xText,
                std::string_view yText, int32_t& x, int32_t& y);

// Draws the report cover (element == nullptr) on the current page, or, for an element, its
// classification cover sheet, element cover and marking page while classified processing is
// on, else the element cover alone.
void PrintCoverPage(TWmfReport& report, const TReportOpts& opts, TElement* element);
// The back cover of an element; clears the caller's element reference.
void PrintBackCoverPage(TWmfReport& report, TElement*& element);
// The cover sheet for a level mark ("(s)", "(ts)" ...); a mark of two characters or fewer,
// or one of an unknown level, draws no level text.
void PrintClassificationCoverSheet(TWmfReport& report, std::string_view mark);
// The element's marking centred at the top and the bottom of the frame.
void drawMarkingBanners(TWmfReport& report, const std::string& marking, int32_t frameHeight);

// The element's level mark: line `highestClass` of "(u)" and the element's marks.
std::string elementLevelMark(const TElement& element);

} // namespace korva
