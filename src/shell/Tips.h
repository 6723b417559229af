#pragma once
// The tips of the tips window: "TIPS.TXT" in the program folder, one tip per non-empty line (a
// tip may carry its own HTML markup and links), shown in turn and wrapping around, the number of
// the next one remembered in the NextTip setting.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

inline constexpr size_t kTipsBufferSize = 65535; // bytes of the file that are read
inline constexpr size_t kMaxTips = 120;

struct TTips {
    std::vector<std::string> tips; // Windows-1252
    bool found = false;            // the file exists
    bool clamped = false;          // the file was longer or held more tips than the limits
    std::string error;             // why the file could not be read, empty when it was
};

// Splits the file's bytes: every non-empty line is one tip; carriage returns and line feeds end
// lines; the first kTipsBufferSize bytes and kMaxTips tips are kept (`clamped` tells).
TTips splitTips(std::string_view bytes);
// Reads "TIPS.TXT" of the program folder (any letter case).
TTips readTipsFile();
// The message shown once when the file exceeded the limits.
std::string tipsClampedMessage();

// The page of the next tip, and NextTip advanced: NextTip past the last tip starts again at 1.
// Without tips, a notice that the tips file holds none.
std::string nextTipPage(const std::vector<std::string>& tips, int32_t& nextTip);

} // namespace korva
