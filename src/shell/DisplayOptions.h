#pragma once
// The Display Options and User Preferences dialog's rules without its widgets: the working copy
// of the settings it edits, the colour schemes, the column table (a group stands in one column at
// most), the font choice, and storing the result into the settings.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The size list of the font box: 6 to 14, 16 to 32 in steps of 2, 36, 48, 56, 64, 72.
const std::vector<int32_t>& displayFontSizes();

// The four colour keys: low, medium and high level, category.
enum ColourKey : int32_t { ckLow = 0, ckMedium = 1, ckHigh = 2, ckCategory = 3 };

struct TDisplayOptions {
    // Font.
    std::string fontName;
    std::string sizeText; // the size box's text, empty when the size is not in the list
    bool bold = false;
    bool italic = false;
    // Display modes: 1 collapsed, 2 expanded, 0 as saved.
    int32_t elementMode = 0;
    int32_t systemMode = 0;
    bool reopenFiles = false;
    bool summaryBars = false;
    bool emptyCategories = false;
    std::string trendText = "n/a";
    std::array<int32_t, 4> background{};
    std::array<int32_t, 4> text{};
    bool orgColors = true; // the scheme flag
    int32_t columns = 3;
    // [column][group]: group 0 process risks, 1 product risks, 2 problems.
    std::array<std::array<bool, 3>, 3> columnGroups{};
    int32_t impactType = 1; // 1 Performance .. 5 Highest
    bool triangles = false;
    bool advancedWeighting = false;
    bool passiveSpelling = false;
    bool reenableWarnings = false;
    bool clearRecentFiles = false;
};

// The dialog's start from the settings.
TDisplayOptions loadDisplayOptions();
// The size box's entry for a point size; empty when the size is not listed.
std::string fontSizeEntry(int32_t size);
// The font text ("name;Bold;Italic;size") of the choices, read back by TextToFont.
std::string displayFontText(const TDisplayOptions& options);

// "RYG (Original)" and "GTB".
void applyRygScheme(TDisplayOptions& options);
void applyGtbScheme(TDisplayOptions& options);
// A click on a text-colour swatch, by its name ("shpLoWhite", "shpCtBlack", ...): the fourth
// letter picks the key, a sixth letter "W" gives white, any other black.
void applySwatch(TDisplayOptions& options, std::string_view swatchName);

// Checking a group in one column unchecks it in the other two.
void checkColumnGroup(TDisplayOptions& options, int32_t column, int32_t group, bool checked);
bool validColumnCount(int32_t count);
inline constexpr const char* kColumnCountMessage = "Number of Columns MUST be between 1 and 3!";

// Stores the confirmed choices into the settings (each through assign-if-changed); true when any
// setting changed. `fontText` is the working font's text when the font was changed, else empty.
// Re-enabling the optional warnings clears every silenced one.
bool storeDisplayOptions(const TDisplayOptions& options, const std::string& fontText);

// The custom colours of the colour dialog: one colour per line in the setting.
std::vector<int32_t> parseCustomColours(std::string_view text);
std::string customColoursText(const std::vector<int32_t>& colours);

} // namespace korva
