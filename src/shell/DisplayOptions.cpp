/*
 * Copies the display settings into a TDisplayOptions, changes that copy, and writes it back.
 * loadDisplayOptions fills the copy from the global settings; the scheme, swatch and column
 * functions then alter the copy alone, so dropping it leaves the settings as they were.
 * storeDisplayOptions is the step that writes to the globals, and it reports whether anything
 * changed. The font travels apart from the rest, as a text that displayFontText can build and the
 * caller hands to the store. The custom colour functions work on text and lists and touch no
 * setting.
 */
#include "shell/DisplayOptions.h"

#include <cctype>
#include <charconv>

#include "model/KBase.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqText.h"

namespace korva {

namespace {

// The bits of the groups in a ColumnContent value, numbered from the most significant bit.
constexpr std::array<uint8_t, 3> kGroupBits = {128, 64, 32};

// The whole text must be a number that fits: "12" gives 12, while "12x", an empty text or an
// overflowing number gives the fallback.
int32_t parseInt(std::string_view text, int32_t fallback) {
    int32_t value = fallback;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

} // namespace

const std::vector<int32_t>& displayFontSizes() {
    static const std::vector<int32_t> sizes = {6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 18, 20,
                                               22, 24, 26, 28, 30, 32, 36, 48, 56, 64, 72};
    return sizes;
}

// Size 12 gives "12"; 15 is not listed and gives an empty text.
std::string fontSizeEntry(int32_t size) {
    for (const int32_t listed : displayFontSizes()) {
        if (listed == size) return std::to_string(size);
    }
    return {};
}

TDisplayOptions loadDisplayOptions() {
    TDisplayOptions options;
    TFontDesc font;
    TextToFont(mainDisplayFont, font);
    options.fontName = font.name;
    options.sizeText = fontSizeEntry(font.size);
    options.bold = font.bold;
    options.italic = font.italic;
    options.elementMode = expandElements;
    options.systemMode = expandSystems;
    options.reopenFiles = autoReopenFiles;
    options.summaryBars = displayCategorySummaries;
    options.emptyCategories = displayEmptyCategories;
    // A range of zero or less reads as "n/a", which the store turns back into 0.
    options.trendText = trendDisplayRange > 0 ? std::to_string(trendDisplayRange) : "n/a";
    options.background = {lowColor, medColor, hiColor, catColor};
    options.text = {FLoColor, FMedColor, FHiColor, FCatColor};
    options.orgColors = orgColors;
    options.columns = numDisplayColumns;
    // Splits each column's bits into one flag per group: 192 (128 + 64) sets groups 0 and 1 and
    // leaves group 2 unset.
    for (size_t column = 0; column < 3; ++column) {
        for (size_t group = 0; group < 3; ++group) {
            options.columnGroups[column][group] = (ColumnContent[column] & kGroupBits[group]) != 0;
        }
    }
    options.impactType = activeImpactFactor;
    options.triangles = reportArrowStyle == "T";
    options.advancedWeighting = useAdvancedWeighting;
    options.passiveSpelling = passiveSpellChecking;
    return options;
}

std::string displayFontText(const TDisplayOptions& options) {
    std::string text = options.fontName + ";";
    if (options.bold) text += "Bold;";
    if (options.italic) text += "Italic;";
    return text + options.sizeText;
}

// The colours stand in ColourKey order: low, medium, high, category. A scheme replaces all four
// text colours too, so swatch choices made before it are lost.
void applyRygScheme(TDisplayOptions& options) {
    options.background = {0x0033C033, 0x0000FFFF, 0x000000FF, 0x00D0B8A0};
    options.text = {0, 0, 0, 0};
    options.orgColors = true;
}

void applyGtbScheme(TDisplayOptions& options) {
    options.background = {0x0000CC00, 0x00999933, 0x00FF6633, 0x0099C0CC};
    options.text = {0, 0, 0, 0};
    options.orgColors = false;
}

void applySwatch(TDisplayOptions& options, std::string_view swatchName) {
    // The code reads the characters at index 3 and 5, so a shorter name has to be turned away
    // first.
    if (swatchName.size() < 6) return;
    int32_t key = -1;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast. The
    // key letter matches in either case, the "W" below only as a capital.
    switch (std::toupper(static_cast<unsigned char>(swatchName[3]))) {
    case 'L':
        key = ckLow;
        break;
    case 'M':
        key = ckMedium;
        break;
    case 'H':
        key = ckHigh;
        break;
    case 'C':
        key = ckCategory;
        break;
    default:
        return;
    }
    options.text[static_cast<size_t>(key)] = swatchName[5] == 'W' ? 0x00FFFFFF : 0;
}

void checkColumnGroup(TDisplayOptions& options, int32_t column, int32_t group, bool checked) {
    if (column < 0 || column > 2 || group < 0 || group > 2) return;
    options.columnGroups[static_cast<size_t>(column)][static_cast<size_t>(group)] = checked;
    // Unchecking ends here, so a group may stand in no column at all.
    if (!checked) return;
    for (size_t other = 0; other < 3; ++other) {
        if (other != static_cast<size_t>(column))
            options.columnGroups[other][static_cast<size_t>(group)] = false;
    }
}

bool validColumnCount(int32_t count) {
    return count >= 1 && count <= 3;
}

bool storeDisplayOptions(const TDisplayOptions& options, const std::string& fontText) {
    bool changed = false;
    // The assignment runs as the argument, before this body, so an earlier change never keeps a
    // later setting from being stored.
    auto track = [&changed](bool assigned) { changed = assigned || changed; };
    if (!fontText.empty()) track(AssignIfChangedStr(mainDisplayFont, fontText));
    track(AssignIfChangedBool(displayEmptyCategories, options.emptyCategories));
    track(AssignIfChangedBool(displayCategorySummaries, options.summaryBars));
    const bool trends = options.trendText != "n/a";
    // Text that is not a number is stored as 0, the same as "n/a".
    track(AssignIfChangedInt(trendDisplayRange, trends ? parseInt(options.trendText, 0) : 0));
    track(AssignIfChangedInt(lowColor, options.background[ckLow]));
    track(AssignIfChangedInt(FLoColor, options.text[ckLow]));
    track(AssignIfChangedInt(medColor, options.background[ckMedium]));
    track(AssignIfChangedInt(FMedColor, options.text[ckMedium]));
    track(AssignIfChangedInt(hiColor, options.background[ckHigh]));
    track(AssignIfChangedInt(FHiColor, options.text[ckHigh]));
    track(AssignIfChangedInt(catColor, options.background[ckCategory]));
    track(AssignIfChangedInt(FCatColor, options.text[ckCategory]));
    track(AssignIfChangedBool(orgColors, options.orgColors));
    // A count outside 1 to 3 is passed over and the old setting stays, while the other choices are
    // still stored.
    if (validColumnCount(options.columns))
        track(AssignIfChangedInt(numDisplayColumns, options.columns));
    track(AssignIfChangedInt(expandElements, options.elementMode));
    track(AssignIfChangedInt(expandSystems, options.systemMode));
    for (size_t column = 0; column < 3; ++column) {
        // Rebuilt from zero, so unchecked groups lose their bit: groups 0 and 2 give 128 + 32 =
        // 160.
        uint8_t content = 0;
        for (size_t group = 0; group < 3; ++group) {
            if (options.columnGroups[column][group]) content |= kGroupBits[group];
        }
        track(AssignIfChangedByte(ColumnContent[column], content));
    }
    // The range check also ensures that the narrowing to a byte loses nothing.
    if (options.impactType >= 1 && options.impactType <= 5)
        track(AssignIfChangedByte(activeImpactFactor, static_cast<uint8_t>(options.impactType)));
    track(AssignIfChangedStr(reportArrowStyle, options.triangles ? "T" : "A"));
    track(AssignIfChangedBool(autoReopenFiles, options.reopenFiles));
    track(AssignIfChangedBool(useAdvancedWeighting, options.advancedWeighting));
    track(AssignIfChangedBool(passiveSpellChecking, options.passiveSpelling));
    if (options.reenableWarnings) {
        ResetWarningFlags();
        // Counts as a change even when no warning had been silenced.
        changed = true;
    }
    return changed;
}

std::vector<int32_t> parseCustomColours(std::string_view text) {
    std::vector<int32_t> colours;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find_first_of("\r\n", position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        // "\r\n" is cut at both characters, which leaves an empty piece between them; blank lines
        // drop out the same way.
        if (line.empty()) continue;
        int32_t value = 0;
        const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // A line that does not start with a number, or whose number overflows, is left out, so
        // later colours move up one place.
        if (error == std::errc()) colours.push_back(value);
    }
    return colours;
}

// Ends every line, the last included, with "\r\n"; parseCustomColours reads the same list back,
// and an empty list gives an empty text.
std::string customColoursText(const std::vector<int32_t>& colours) {
    std::string text;
    for (const int32_t colour : colours) text += std::to_string(colour) + "\r\n";
    return text;
}

} // namespace korva
