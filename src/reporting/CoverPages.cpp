/*
 * Draws a report's front cover, the classification cover sheet and the back cover. The front cover
 * is a small script: PrintCoverPage takes a template file or the built-in text, expands its tokens
 * to numbered placeholders, and hands the lines one by one to runCoverLine, which fills in the
 * values and draws text, images or the classification block. A CoverState carries the font from
 * line to line, so the order of the template's lines matters. Positions are worked out in tenths
 * of a millimetre on a CoverFrame and scaled to the device only when something is drawn.
 */
#include "reporting/CoverPages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/Settings.h"
#include "model/UteqFiles.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/NumUtils.h"
#include "platform/PlainText.h"
#include "platform/SpitTemplate.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

// The size limit handed to readFile. When that call reports failure, the cover falls back to the
// built-in template.
constexpr uint64_t kMaxCoverTemplateBytes = 1024 * 1024;
// Fitted text never shrinks below this size, so fitting always ends.
constexpr int32_t kMinFontPoints = 1;

// Name=value pairs separated by the character 4. The literal is broken after each \x04 because a
// hex escape takes in every hex digit that follows: "\x04element" in one piece would read the "e"
// as part of the escape.
const char* const kCoverSheetEntry = "riskgrp=\x04"
                                     "element=\x04"
                                     "secclass=\x04"
                                     "classCover=1";

// The banner is appended last, directly behind "secclass=", so the pairs stand in a different
// order here than in kCoverSheetEntry.
std::string elementPageEntry(const TElement& element) {
    return std::string("riskgrp=\x04"
                       "element=\x04"
                       "classCover=1\x04"
                       "secclass=") +
           element.classBanner;
}

// Gives one piece more than there are separators and keeps empty ones: "a||b" yields "a", "" and
// "b", and an empty text yields one empty piece. Callers rely on this when they read the first
// piece without a check.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(sep, start);
        out.emplace_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

bool FileExists(const std::string& path) {
    return platform::isRegularFile(path);
}

// Keeps the last two digits, with a leading zero: 2025 gives "25" and 7 gives "07".
std::string Two(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
    return buffer;
}

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

// The token values of a cover template.
std::vector<std::pair<std::string, std::string>> coverTokens(const TWmfReport& report,
                                                             const TReportOpts& opts,
                                                             const TElement* element,
                                                             const std::string& templateText) {
    // The clock is read once, so all date and time tokens of a cover agree even if midnight passes
    // meanwhile.
    const platform::LocalDateTime now = platform::currentLocalTime();
    // The clamp keeps the index inside the table whatever month the clock reports.
    const std::string month = kMonths[std::clamp(now.month, 1, 12) - 1];
    std::string style = report.ReportName;
    // A template can reword the report's name with a line such as "Detail=Detailed list": for the
    // report "Detail", the text up to the line end becomes the style. Without such an entry the
    // name itself is used. An empty name is ruled out because it would match the first "=" in the
    // template.
    const size_t at = templateText.find(report.ReportName + "=");
    if (!report.ReportName.empty() && at != std::string::npos) {
        const size_t from = at + report.ReportName.size() + 1;
        const size_t end = templateText.find_first_of("\r\n", from);
        style = templateText.substr(from, end == std::string::npos ? end : end - from);
    }
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    // The position in this list is the number inside a placeholder, so expansion and
    // fillPlaceholders must work with the same list.
    return {
        {"title", opts.title},
        {"reportStyle", style},
        {"yyyy", std::to_string(now.year)},
        {"yy", Two(now.year)},
        {"month", month},
        {"mon", month.substr(0, 3)},
        {"mm", Two(now.month)},
        {"m", std::to_string(now.month)},
        {"dd", Two(now.day)},
        {"d", std::to_string(now.day)},
        {"hh", std::to_string(now.hour)},
        {"hz", Two(now.hour)},
        {"nn", Two(now.minute)},
        {"ss", Two(now.second)},
        {"h", std::to_string(hour12)},
        {"p", now.hour < 12 ? "a" : "p"},
        {"element", element != nullptr ? element->name : std::string()},
    };
}

// Puts the token values into a text taken from the template. Line breaks in a value become
// blanks; "|" keeps its meaning of a line break in a text block.
std::string fillPlaceholders(std::string text,
                             const std::vector<std::pair<std::string, std::string>>& tokens) {
    // A placeholder is the index of a token between two \x01 characters. Values go straight to
    // `out` and are not scanned again, so a \x01 within a value does not start another
    // placeholder.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\x01') {
            out += text[i];
            continue;
        }
        const size_t close = text.find('\x01', i + 1);
        // A placeholder without its closing character drops the rest of the text.
        if (close == std::string::npos) break;
        const size_t index =
            static_cast<size_t>(std::atoi(text.substr(i + 1, close - i - 1).c_str()));
        // An index beyond the list adds nothing, and the placeholder vanishes from the text.
        if (index < tokens.size()) {
            for (char c : tokens[index].second) out += (c == '\r' || c == '\n') ? ' ' : c;
        }
        // Continues behind the closing character; the loop's own increment steps over it.
        i = close;
    }
    return out;
}

// What the template lines share while they run. The font fields hold what the last FONT line asked
// for, before scaling or fitting, and their defaults match the font PrintCoverPage selects before
// the first line. It only refers to the report, options and element, which must outlive it.
struct CoverState {
    TWmfReport& report;
    const TReportOpts& opts;
    TElement* element;
    CoverFrame frame;
    std::string fontName = "Arial";
    bool bold = true;
    bool italic = false;
    int32_t size = 16;
};

// Draws lines as one block at an anchored point (report units).
void drawBlock(TWmfReport& r, const std::vector<std::string>& lines, int32_t x, int32_t y,
               CoverAnchor anchor) {
    // Lines follow each other at 1.1 times the text height. With a height of 100, three lines make
    // a block of 100 + 2 * 110 = 320, and the anchor decides whether y is its top, middle or
    // bottom.
    const int32_t mg = r.textHeight("Mg");
    const int32_t step = mg * 11 / 10;
    const int32_t blockHeight = mg + step * (static_cast<int32_t>(lines.size()) - 1);
    // The point is converted first because textWidth and textHeight measure in device units.
    const int32_t px = r.ScaleX(x);
    int32_t py = r.ScaleY(y);
    if (anchor.vertical == 'B') py -= blockHeight;
    if (anchor.vertical == 'M') py -= blockHeight / 2;
    for (const std::string& line : lines) {
        // An empty line draws nothing but still takes up its height.
        if (!line.empty() && line != "|") {
            const int32_t w = r.textWidth(line);
            const int32_t lx = anchor.horizontal == 'C'   ? px - w / 2
                               : anchor.horizontal == 'R' ? px - w
                                                          : px;
            r.textOut(lx, py, line);
        }
        py += step;
    }
}

// Draws text with "|" as line break, in one size for all its lines. The template's size is scaled
// to the page, so 16 points at scale 1100 become 17, and then reduced until the widest line fits.
void DrawText(CoverState& s, CoverAnchor anchor, int32_t x, int32_t y, const std::string& text) {
    TWmfReport& r = s.report;
    std::vector<std::string> lines = Split(text, '|');
    int32_t size = std::max(kMinFontPoints, s.size * s.frame.scale / 1000);
    r.SetFont(s.fontName, s.bold, s.italic, size);
    // Text may take up nine tenths of the page width.
    const int32_t limit = r.ScaleX(s.frame.width) * 9 / 10;
    const auto tooWide = [&] {
        for (const std::string& line : lines)
            if (r.textWidth(line) > limit) return true;
        return false;
    };
    // Goes down a point at a time and selects the font before each new measurement. `s.size` stays
    // untouched, so the next text starts again from the template's size.
    while (size > kMinFontPoints && tooWide()) {
        --size;
        r.SetFont(s.fontName, s.bold, s.italic, size);
    }
    drawBlock(r, lines, x, y, anchor);
}

// The file to draw for an image a template names: for a metafile, the SVG or PNG of the same
// name the program ships; the black-and-white variant for a report without colour.
platform::NativePath coverImageFile(const std::string& name, bool colour, std::string& kind) {
    const platform::NativePath folder(ProgramFolder());
    std::string chosen = name;
    // Cuts off four characters, so it must only get names that end in a dot and three letters.
    const auto withExtension = [&](const std::string& base, const char* ext) {
        return base.substr(0, base.size() - 4) + ext;
    };
    const auto isFile = [&](const std::string& file) {
        return platform::fileSystem().isRegularFile(folder / file);
    };
    // The SVG is preferred; the PNG is taken only when there is no SVG.
    const auto substitute = [&](const std::string& wmf) -> std::string {
        for (const char* ext : {".svg", ".png"}) {
            const std::string candidate = withExtension(wmf, ext);
            if (isFile(candidate)) return candidate;
        }
        return {};
    };
    const std::string lower = platform::toAsciiLower(name);
    const std::string ext = lower.size() >= 4 ? lower.substr(lower.size() - 4) : std::string();
    // For a report without colour "logo.wmf" becomes "logo_bw.wmf", but only if that file, or an
    // SVG or PNG of that name, exists. Otherwise the colour image is used.
    if (!colour && ext == ".wmf") {
        const std::string bw = lower.substr(0, lower.size() - 4) + "_bw.wmf";
        if (isFile(bw) || !substitute(bw).empty()) chosen = bw;
    }
    if (ext == ".wmf" || ext == ".emf") {
        const std::string found = substitute(chosen);
        // A metafile is not drawn itself, so without a substitute the image counts as missing.
        if (found.empty()) {
            kind = "missing";
            return folder / chosen;
        }
        kind = platform::toAsciiLower(found.substr(found.size() - 4));
        return folder / found;
    }
    // Existence is not checked here; DrawImage learns of an unreadable file from imageInfo.
    if (ext == ".jpg") {
        kind = ".jpg";
        return folder / name;
    }
    kind = "unsupported";
    return folder / name;
}

// An image name from a template, or from a value put into one, names a file of the program
// folder (where the templates are too): relative, with "\\" read as "/", and no ".." step, so
// that neither a template nor a title can reach a file elsewhere. Empty when it would leave.
std::string imageNameInProgramFolder(const std::string& name) {
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // The backslashes are already converted, so a name starting with either kind of slash is
    // refused.
    if (relative.empty() || relative.front() == '/') return {};
    // Each step is trimmed before the comparison, so ".." with blanks around it is refused too.
    for (const std::string& step : Split(relative, '/'))
        if (platform::trimmed(step) == "..") return {};
    return relative;
}

// An image that cannot be drawn is logged and left out, and the rest of the cover still prints.
void DrawImage(CoverState& s, CoverAnchor anchor, int32_t x, int32_t y, const std::string& given) {
    const std::string name = imageNameInProgramFolder(given);
    if (name.empty()) {
        reportLog("cover image " + given + " skipped: not a file of the program folder");
        return;
    }
    std::string kind;
    const platform::NativePath path = coverImageFile(name, s.opts.color, kind);
    if (kind == "missing" || kind == "unsupported") {
        reportLog("cover image " + name + " skipped: " +
                  (kind == "missing" ? "no .svg or .png of that name in the program folder"
                                     : "not an image type covers draw"));
        return;
    }
    const ImageInfo info = s.report.host().imageInfo(path);
    if (!info.ok) {
        reportLog("cover image " + path.bytes() + " skipped: " + info.error);
        return;
    }
    // Image sizes grow with the page like the text. At scale 1000 a raster image gets two units
    // per pixel, so 600 pixels become 1200 units or 120 mm, while a vector image gets a tenth of
    // its stated size.
    const int32_t scale = s.frame.scale;
    const int32_t w =
        info.vector ? MulDiv(info.width, scale, 10000) : MulDiv(info.width, scale, 500);
    const int32_t h =
        info.vector ? MulDiv(info.height, scale, 10000) : MulDiv(info.height, scale, 500);
    // Moves x and y from the anchored point to the top left corner of the image.
    if (anchor.horizontal == 'C') x -= w / 2;
    if (anchor.horizontal == 'R') x -= w;
    if (anchor.vertical == 'M') y -= h / 2;
    if (anchor.vertical == 'B') y -= h;
    TWmfReport& r = s.report;
    r.image(r.ScaleX(x), r.ScaleY(y), r.ScaleX(x + w), r.ScaleY(y + h), path);
}

// Draws labels and values as two columns in whatever font the report has selected. Both lists must
// keep the same number of lines, since a block anchored at its middle or bottom is placed by its
// line count.
void drawClassificationBlock(CoverState& s, CoverAnchor anchor, int32_t x, int32_t y) {
    TWmfReport& r = s.report;
    const TElement& e = *s.element;
    std::vector<std::string> labels;
    std::vector<std::string> values;
    if ((e.flags & kElementFlagClassified) != 0) {
        const TSecClassInfo& info = e.secClassInfo;
        const bool original = info.classType == 'O';
        const std::vector<std::string> by = Split(info.classifiedBy, '|');
        const std::vector<std::string> declassify = Split(info.declassify, '|');
        // Further lines of a value get an empty label: "A|B" gives the labels "Classified by:" and
        // "", so that B stands below A.
        for (size_t i = 0; i < by.size(); ++i) {
            labels.push_back(i == 0 ? (original ? "Classified by:" : "Derived from:") : "");
            values.push_back(by[i]);
        }
        // The reason line belongs to type 'O' only; other types show "Derived from:" and no
        // reason.
        if (original) {
            labels.emplace_back("Reason:");
            values.push_back(ClassificationReasonText(e));
        }
        for (size_t i = 0; i < declassify.size(); ++i) {
            labels.push_back(i == 0 ? "Declassify on:" : "");
            values.push_back(declassify[i]);
        }
    } else {
        // An element without the classified flag gets the three labels with no values beside them.
        labels = {"Classified by:", "Reason:", "Declassify on:"};
    }
    // The value column starts behind the width of the longest label plus four blanks, measured in
    // the current font and converted back to report units.
    const int32_t valueX = x + r.UnscaleX(r.textWidth("Classified by:    "));
    // x is already the left edge of a column, so only the vertical part of the anchor is kept.
    CoverAnchor left = anchor;
    left.horizontal = 'L';
    drawBlock(r, labels, x, y, left);
    if (!values.empty()) drawBlock(r, values, valueX, y, left);
    if (gIncludeSecurityMarkings) drawMarkingBanners(r, e.classBanner, s.frame.height);
}

// Runs one template line: FONT changes the state, while TEXT, IMAGE and CLSINFO draw at an
// anchored point. Command words may be in either case.
void runCoverLine(CoverState& s, const std::string& line,
                  const std::vector<std::pair<std::string, std::string>>& tokens) {
    const size_t wordEnd = line.find_first_of(" ,;");
    const std::string word = platform::toAsciiUpper(line.substr(0, wordEnd));
    // A line that starts with a blank, comma or semicolon also has an empty first word and is
    // skipped.
    if (word.empty()) return; // a comment line or a blank one
    std::string rest = wordEnd == std::string::npos ? std::string() : line.substr(wordEnd + 1);
    if (word == "FONT") {
        const std::vector<std::string> parts = Split(fillPlaceholders(rest, tokens), ',');
        s.fontName = platform::trimmed(parts[0]);
        // The size if the line gives none, or one that is not a whole number from 1 to 999.
        s.size = 12;
        if (parts.size() > 1) {
            const std::string size = platform::trimmed(parts[1]);
            char* end = nullptr;
            const long value = std::strtol(size.c_str(), &end, 10);
            if (!size.empty() && end != nullptr && *end == '\0' && value > 0 && value < 1000)
                s.size = static_cast<int32_t>(value);
        }
        // Each FONT line describes the font completely; bold or italic from an earlier line does
        // not carry over.
        s.bold = false;
        s.italic = false;
        for (size_t i = 2; i < parts.size(); ++i) {
            const std::string styleWord = platform::toAsciiUpper(platform::trimmed(parts[i]));
            if (styleWord == "BOLD") s.bold = true;
            if (styleWord == "ITALIC") s.italic = true;
        }
        // DrawText selects its own font, but the classification block draws with the report's
        // current one, so it has to be set here as well.
        s.report.SetFont(s.fontName, s.bold, s.italic, s.size);
        return;
    }
    // Other lines are ignored, which also lets the name=text lines read by coverTokens stand in a
    // template.
    if (word != "TEXT" && word != "IMAGE" && word != "CLSINFO") return;
    // anchor, coordinates, then the argument
    size_t p = 0;
    // Returns the next word and moves `p` behind it, so the anchor has to be taken before the
    // coordinates.
    const auto next = [&]() {
        while (p < rest.size() && rest[p] == ' ') ++p;
        const size_t b = p;
        while (p < rest.size() && rest[p] != ' ') ++p;
        return rest.substr(b, p - b);
    };
    const CoverAnchor anchor = parseCoverAnchor(next());
    const std::string coords = next();
    const size_t comma = coords.find(',');
    const std::string xText = coords.substr(0, comma);
    const std::string yText = comma == std::string::npos ? std::string() : coords.substr(comma + 1);
    // Skips just the one blank after the coordinates; further blanks belong to the argument.
    if (p < rest.size()) ++p;
    const std::string argument = rest.substr(std::min(p, rest.size()));
    int32_t x = 0;
    int32_t y = 0;
    coverPoint(s.frame, anchor, xText, yText, x, y);
    if (word == "TEXT") {
        // The values are filled in only now, after the line is split, so blanks or commas in a
        // title cannot shift the anchor or the coordinates.
        DrawText(s, anchor, x, y, fillPlaceholders(argument, tokens));
    } else if (word == "IMAGE") {
        DrawImage(s, anchor, x, y, platform::trimmed(fillPlaceholders(argument, tokens)));
    } else if (s.element != nullptr && classifiedProcessing) {
        // The condition above also guards the block's use of the element, which is null on a cover
        // without one.
        drawClassificationBlock(s, anchor, x, y);
    }
}

} // namespace

// Looks for the template of the page orientation first, then for the general one: with the root
// "cover", a landscape element cover tries cover_cls_l.cvr and then cover_cls.cvr. It does not
// fall back to the template without "_cls"; an empty result makes the caller use the built-in
// text.
std::string coverTemplatePath(bool elementCover, PageOrientation orientation) {
    const std::string base = ProgramFolder() + titleroot + (elementCover ? "_cls" : "");
    const std::string withOrientation =
        base + (orientation == PageOrientation::Landscape ? "_l" : "_p") + ".cvr";
    if (FileExists(withOrientation)) return withOrientation;
    if (FileExists(base + ".cvr")) return base + ".cvr";
    return {};
}

// Written in the template language, so it passes through the same expansion and commands as a
// file. The element version includes clsInfo, which PrintCoverPage requires of a template file
// when classified rows are displayed.
std::string builtInCoverTemplate(bool elementCover) {
    if (!elementCover) {
        return "image MC 0,0 logo.wmf\r\nfont Arial,32,bold\r\ntext tc 0,12% ``title``\r\n"
               "font Arial,16,bold\r\ntext BC 0,12% ``d`` ``month``, ``yyyy``";
    }
    return "font Arial,32,bold\r\ntext tc 0,15% ``title``\r\nfont Arial,24,bold\r\n"
           "text tc 0,25% ``element``\r\nfont Times New Roman,12\r\nclsInfo BL 5%,5%\r\n"
           "font Arial,16,bold\r\ntext TC 0,35% ``d`` ``month``, ``yyyy``";
}

// Reads the first two letters in either order. "C" fits both directions, so it is counted and
// given out only once the other letter is known.
CoverAnchor parseCoverAnchor(std::string_view text) {
    CoverAnchor a;
    bool haveH = false;
    bool haveV = false;
    int32_t centres = 0;
    for (const char raw : text.substr(0, 2)) {
        const char c = platform::asciiUpper(raw);
        if (c == 'L' || c == 'R') {
            a.horizontal = c;
            haveH = true;
        } else if (c == 'T' || c == 'B' || c == 'M') {
            a.vertical = c;
            haveV = true;
        } else if (c == 'C') {
            ++centres;
        }
    }
    // The horizontal direction is served first: "TC" and "CT" both mean top and centred, "LC"
    // means left and middle, and "CC" takes the centre both ways.
    for (; centres > 0; --centres) {
        if (!haveH) {
            a.horizontal = 'C';
            haveH = true;
        } else if (!haveV) {
            a.vertical = 'M';
            haveV = true;
        }
    }
    return a;
}

// Turns tenths of an inch into tenths of a millimetre: a page of 85 by 110 becomes 2159 by 2794.
// The scale is 1000 for a page of 75 by 100, and the tighter direction decides, so this page gets
// the smaller of 1133 and 1100.
CoverFrame coverFrameOf(const TWmfReport& report, PageOrientation orientation) {
    CoverFrame f;
    f.width = MulDiv(report.PageWidthTenths, 254, 10);
    f.height = MulDiv(report.PageHeightTenths, 254, 10);
    f.margin = MulDiv(report.PageWidthTenths + report.PageHeightTenths, 254, 3900);
    if (orientation == PageOrientation::Landscape) {
        f.scale =
            std::min(1000 * report.PageWidthTenths / 100, 1000 * report.PageHeightTenths / 75);
    } else {
        f.scale =
            std::min(1000 * report.PageWidthTenths / 75, 1000 * report.PageHeightTenths / 100);
    }
    return f;
}

// Converts a percentage of the page's width or height: "25%" of 2159 is 540. Text without a
// percent sign gives the margin.
int32_t coverCoordinate(std::string_view text, int32_t extent, int32_t margin) {
    const std::string t = platform::trimmed(text);
    if (t.size() < 2 || t.back() != '%') return margin;
    const std::string number = t.substr(0, t.size() - 1);
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // The whole text before the sign must be a finite number from -1000 to 1000; anything else
    // falls back to the margin.
    if (end == nullptr || *end != '\0' || !std::isfinite(value) || value < -1000 || value > 1000)
        return margin;
    return static_cast<int32_t>(std::lround(extent * value / 100.0));
}

// Right and bottom coordinates are measured inwards from their edge: 5% from the right on a width
// of 2159 is 2159 - 108 = 2051.
void coverPoint(const CoverFrame& frame, CoverAnchor anchor, std::string_view xText,
                std::string_view yText, int32_t& x, int32_t& y) {
    const int32_t cx = coverCoordinate(xText, frame.width, frame.margin);
    const int32_t cy = coverCoordinate(yText, frame.height, frame.margin);
    x = anchor.horizontal == 'C'   ? frame.width / 2 + cx
        : anchor.horizontal == 'R' ? frame.width - cx
                                   : cx;
    y = anchor.vertical == 'M'   ? frame.height / 2 + cy
        : anchor.vertical == 'B' ? frame.height - cy
                                 : cy;
}

// The marks form a list with the unclassified one first and the element's own behind it, and
// highestClass is the index into it. An index outside the list gives an empty mark, for which
// PrintClassificationCoverSheet prints no sheet.
std::string elementLevelMark(const TElement& element) {
    std::string marks = kUnclassifiedMark;
    if ((element.flags & kElementFlagClassified) != 0)
        marks += "\n" + element.secClassInfo.markerTexts;
    const std::vector<std::string> lines =
        platform::splitLines(marks, {.lfOnly = true, .endStartsLine = true});
    const int32_t level = element.highestClass;
    if (level < 0 || level >= static_cast<int32_t>(lines.size())) return {};
    return platform::trimmed(lines[static_cast<size_t>(level)]);
}

// Prints the marking at the top and bottom of the page. It leaves its own font selected, so a
// caller that goes on writing must set the font again.
void drawMarkingBanners(TWmfReport& report, const std::string& marking, int32_t frameHeight) {
    report.SetFont("Times New Roman", true, false, 16);
    report.TextOutCenter(report.MaximumX / 2, 0, marking);
    report.TextOutCenter(report.MaximumX / 2, frameHeight - report.LineHeight, marking);
}

// Prints the front cover; an element makes it an element cover. With classified processing the
// element cover is preceded by the cover sheet and followed by a page for the sources.
void PrintCoverPage(TWmfReport& report, const TReportOpts& opts, TElement* element) {
    const bool elementCover = element != nullptr;
    const PageOrientation orientation = reportOrientation(opts);
    std::string text;
    const std::string path = coverTemplatePath(elementCover, orientation);
    if (!path.empty()) {
        std::string bytes;
        if (platform::fileSystem().readFile(platform::NativePath(path), kMaxCoverTemplateBytes,
                                            bytes))
            text = platform::trimmed(bytes);
    }
    // While classified rows are displayed, a template that does not mention CLSINFO is dropped in
    // favour of the built-in one.
    if (report.host().workspace.displayShowsClassified &&
        platform::toAsciiUpper(text).find("CLSINFO") == std::string::npos)
        text.clear();
    // This covers a missing file, a failed read, a blank file and the template dropped above.
    if (text.empty()) text = builtInCoverTemplate(elementCover);

    // The template's own commands are expanded with placeholders in place of the values, so
    // the lines are read as commands before any value is put in.
    auto tokens = coverTokens(report, opts, element, text);
    size_t faultAt = std::string::npos;
    // Captures `text` and `tokens` by reference, so the second call after a fault works on the
    // built-in template.
    const auto expand = [&] {
        TSpitTemplate expander(false, text);
        expander.OnFault = [&faultAt](size_t position) { faultAt = position; };
        for (size_t i = 0; i < tokens.size(); ++i)
            expander.AddToken(tokens[i].first, "\x01" + std::to_string(i) + "\x01");
        return platform::splitLines(expander.GenerateToString(),
                                    {.lfOnly = true, .endStartsLine = true});
    };
    std::vector<std::string> lines = expand();
    if (faultAt != std::string::npos) {
        // Said in terms of the template file, which the user can open and mend; the cover is
        // then drawn from the built-in template.
        const std::string_view before = std::string_view(text).substr(0, faultAt);
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        platform::ui().messageBox(
            platform::MessageKind::Warning,
            "Error in the cover template \"" + platform::utf8ToCp1252(path) + "\", line " +
                std::to_string(line) +
                ": a ``token`` or command is not closed, or its name holds characters other "
                "than letters and digits.\r\rThe built-in cover is drawn instead.",
            "", platform::buttons::OK);
        text = builtInCoverTemplate(elementCover);
        // The style token is looked up in the template text, so the tokens are built again for the
        // new one.
        tokens = coverTokens(report, opts, element, text);
        faultAt = std::string::npos;
        lines = expand();
    }

    CoverState s{report, opts, element, coverFrameOf(report, orientation)};
    report.setBrushStyle(BrushStyle::Clear);
    report.setTextColor(0);
    const bool classified = elementCover && classifiedProcessing;
    if (classified) {
        // The sheet sets its own page entry, brush and text colour, so these are set again below
        // before the cover is drawn.
        PrintClassificationCoverSheet(report, elementLevelMark(*element));
        report.NewLine();
        report.currentPageEntry() = elementPageEntry(*element);
        report.setBrushStyle(BrushStyle::Clear);
        report.setTextColor(0);
    }
    // Needed for a template that draws a classification block before its first FONT line.
    report.SetFont("Arial", true, false, 16);
    for (const std::string& line : lines) runCoverLine(s, line, tokens);
    report.NewLine();
    report.FlushPage();
    if (!classified) return;

    report.NewLine();
    report.currentPageEntry() = elementPageEntry(*element);
    const TSecClassInfo& info = element->secClassInfo;
    // Only type 'M' lists its sources here, each with its own declassification text.
    if ((element->flags & kElementFlagClassified) != 0 && info.classType == 'M') {
        report.SetFont("Times New Roman", false, false, 12);
        // 127 units are 12.7 mm, half an inch, used as both top and left margin.
        report.CurrentY = 127;
        const int32_t valueX = 127 + report.UnscaleX(report.textWidth("Classified by:    "));
        for (const TSecSource& source : info.sources) {
            // The name breaks into two lines at its first "|"; without one, the whole name is
            // printed on a single line.
            const size_t bar = source.name.find('|');
            report.TextOutAt(127, report.CurrentY, "Derived from:");
            report.TextOutAt(valueX, report.CurrentY, source.name.substr(0, bar));
            report.NewLine();
            if (bar != std::string::npos) {
                report.TextOutAt(valueX, report.CurrentY, source.name.substr(bar + 1));
                report.NewLine();
            }
            report.TextOutAt(127, report.CurrentY, "Declassify on:");
            const std::vector<std::string> parts = Split(source.declassify, '|');
            for (size_t i = 0; i < parts.size(); ++i) {
                report.TextOutAt(valueX, report.CurrentY, parts[i]);
                // No line is ended after the last part, because the two calls below end it and
                // leave a blank line before the next source.
                if (i + 1 < parts.size()) report.NewLine();
            }
            report.NewLine();
            report.NewLine();
        }
    }
    if (gIncludeSecurityMarkings) drawMarkingBanners(report, element->classBanner, s.frame.height);
    report.FlushPage();
}

// Prints the last page and sets the caller's element pointer to null, without deleting the
// element. The banners must come before that, since they read the element.
void PrintBackCoverPage(TWmfReport& report, TElement*& element) {
    report.NewLine();
    const CoverFrame frame = coverFrameOf(report, report.Orientation);
    if (element != nullptr) {
        report.currentPageEntry() = elementPageEntry(*element);
        if (gIncludeSecurityMarkings)
            drawMarkingBanners(report, element->classBanner, frame.height);
    }
    // Set after the banners, which select a larger font.
    report.SetFont("Times New Roman", true, false, 12);
    report.TextOutCenter(report.MaximumX / 2, frame.height / 2 - report.LineHeight, "(Back Cover)");
    element = nullptr;
    report.FlushPage();
}

// Prints the coloured sheet for a mark such as "(S)", whose second character selects the level. A
// mark of two characters or fewer prints nothing; an unknown letter still gives a page, but
// without the sheet's drawing.
void PrintClassificationCoverSheet(TWmfReport& report, std::string_view mark) {
    if (mark.size() <= 2) return;
    struct Level {
        char letter;
        const char* text;
        TColor color;
        const char* font;
    };
    static const Level kLevels[] = {
        {'C', "CONFIDENTIAL", 10510384, "Arial Narrow"},
        {'S', "SECRET", 6705373, "Arial"},
        {'T', "TOP SECRET", 4739312, "Arial Narrow"},
        {'U', "UNCLASSIFIED", 5283920, "Arial Narrow"},
    };
    const char letter = platform::asciiUpper(mark[1]);
    const Level* level = nullptr;
    for (const Level& l : kLevels)
        if (l.letter == letter) level = &l;
    const CoverFrame frame = coverFrameOf(report, report.Orientation);
    TWmfReport& r = report;
    if (level != nullptr) {
        const int32_t w = frame.width;
        const int32_t h = frame.height;
        // All sizes follow from the page diagonal, so the sheet looks alike on other paper. A page
        // of 2159 by 2794 has a diagonal of 3531, which gives a border of 207 and a starting size
        // of 70 points for the level text.
        const int32_t d =
            static_cast<int32_t>(std::lround(std::sqrt(double(w) * w + double(h) * h)));
        const int32_t b = d / 17;
        r.setPenStyle(PenStyle::Clear);
        r.setBrush(level->color);
        r.setTextColor(level->color);
        // The border is made by filling the page with the level's colour and then laying a smaller
        // white rectangle over it.
        r.rectangle(0, 0, r.ScaleX(w), r.ScaleY(h));
        r.setBrush(0x00FFFFFF);
        r.rectangle(r.ScaleX(b), r.ScaleY(b), r.ScaleX(w - b), r.ScaleY(h - b));
        r.setBrushStyle(BrushStyle::Clear);
        // Two border widths are the frame itself; the third leaves half a border free on either
        // side of the text.
        const int32_t fitWidth = r.ScaleX(w - 3 * b);
        // Level text, small text and notice sizes, each fitted to the width.
        const auto fit = [&](const char* font, int32_t startPoints, const char* sample) {
            // Shrinks the font point by point until the sample fits and reads the font back after
            // each change. The fitted font stays selected, which the height measurement after each
            // call depends on.
            r.SetFont(font, true, false, std::max(kMinFontPoints, startPoints));
            FontSpec f = r.font();
            while (f.points > kMinFontPoints && r.textWidth(sample) > fitWidth) {
                r.setCanvasFont(f.name, true, false, f.points - 1);
                f = r.font();
            }
            return f;
        };
        const char* const notice[] = {
            "ALL INDIVIDUALS HANDLING THIS INFORMATION ARE REQUIRED TO PROTECT",
            "IT FROM UNAUTHORIZED DISCLOSURE IN THE INTEREST OF THE NATIONAL",
            "SECURITY OF THE UNITED STATES.",
            "",
            "HANDLING, STORAGE, REPRODUCTION AND DISPOSITION OF THE ATTACHED",
            "DOCUMENT MUST BE IN ACCORDANCE WITH APPLICABLE EXECUTIVE",
            "ORDER(S), STATUTE(S) AND AGENCY IMPLEMENTING REGULATIONS.",
        };
        // Each height must be measured while its own font is selected, so these steps cannot be
        // regrouped.
        const FontSpec levelFont = fit(level->font, d / 50, level->text);
        const int32_t h1 = r.UnscaleX(r.textHeight(level->text));
        r.SetFont("Arial", true, false, std::max(kMinFontPoints, d / 265));
        const FontSpec smallFont = r.font();
        const int32_t h2 = r.UnscaleX(r.textHeight("X"));
        const FontSpec noticeFont = fit("Arial", d / 317, notice[0]);
        const int32_t h3 = r.UnscaleX(r.textHeight("(Mg)"));
        const int32_t t = b;
        const int32_t u = h - b;
        // The height inside the border, less two level lines, two small lines and eight notice
        // lines, is shared out as 16 gaps. The eight are the seven notice rows and the closing
        // line at the bottom.
        const int32_t g = ((h - 2 * b) - 2 * h1 - 2 * h2 - 8 * h3) / 16;
        r.selectFontSpec(levelFont);
        r.TextOutCenter(w / 2, t + g, level->text);
        r.TextOutCenter(w / 2, u - h1 - g, level->text);
        r.selectFontSpec(smallFont);
        // The unclassified sheet has no notice, so its two lines move down towards the middle.
        if (letter == 'U') {
            r.TextOutCenter(w / 2, t + h1 + 10 * g, "THIS IS A COVER SHEET");
            r.TextOutCenter(w / 2, t + h1 + h2 + 11 * g, "FOR UNCLASSIFIED INFORMATION");
        } else {
            r.TextOutCenter(w / 2, t + h1 + 2 * g, "THIS IS A COVER SHEET");
            r.TextOutCenter(w / 2, t + h1 + h2 + 3 * g, "FOR CLASSIFIED INFORMATION");
            r.selectFontSpec(noticeFont);
            // The first row is centred, and the other rows start at the same left edge.
            const int32_t x0 = w / 2 - r.UnscaleX(r.textWidth(notice[0])) / 2;
            const int32_t y0 = t + h1 + 2 * h2 + 6 * g;
            // Row 3 is the empty one; it is not drawn, but the row number keeps its space.
            const int32_t rows[] = {0, 1, 2, 4, 5, 6};
            for (const int32_t row : rows) r.TextOutAt(x0, y0 + row * h3, notice[row]);
            r.TextOutCenter(w / 2, u - h1 - h3 - 2 * g, "(This cover sheet is unclassified.)");
        }
    }
    r.currentPageEntry() = kCoverSheetEntry;
    r.NewLine();
    r.FlushPage();
}

} // namespace korva
