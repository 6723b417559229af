#pragma once
// The classification levels of an element: the level lines the editors work on (code, mark and
// name in fixed columns), the seven defaults, the stored form in TSecClassInfo, and the rules
// of the list editor and the single-level editor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"

namespace korva {

inline constexpr int32_t kLevelNameMaxChars = 64;
inline constexpr int32_t kLevelNameMaxPixels = 255;
inline constexpr int32_t kLevelCodeMaxChars = 4;
inline constexpr int32_t kLevelCodeMaxPixels = 64;
inline constexpr int32_t kLevelMarkMaxChars = 12;
inline constexpr int32_t kLevelMarkMaxPixels = 100;

inline constexpr const char* kLevelPendingQuestion =
    "You have an option that hasn't been added yet - add it now?";

// Columns 1-4 the code, 5 a blank, 6-17 the mark, from 18 the name.
std::string makeLevelLine(std::string_view code, std::string_view mark, std::string_view name);
void SplitClassificationLevel(std::string_view line, std::string& name, std::string& mark,
                              std::string& code);

void LoadDefaultClassificationLevels(std::vector<std::string>& lines);
// Count, codes, marks in parentheses and names, lines joined by CR LF.
void StoreClassificationLevels(const std::vector<std::string>& lines, TSecClassInfo& info);
// The lines of the stored levels (marks without their parentheses).
std::vector<std::string> classificationLevelLines(const TSecClassInfo& info);

// The new-level fields of the list editor against every line.
struct LevelListCheck {
    bool badStart = false;      // "Classifications must start with 'C', 'S', or 'T'!"
    bool nameNotUnique = false; // "Classifications must be unique!"
    bool markNotUnique = false; // "Paragraph marks must be unique!"
    bool codeNotUnique = false; // "Codes must be unique!"
    bool nameBlank = false;     // "Classifications cannot be blank!" (a code typed)
    bool markBlank = false;     // "Paragraph marks cannot be blank!" (a code typed)
    bool addEnabled = false;
    bool okEnabled = false;
};
LevelListCheck checkNewLevel(const std::vector<std::string>& lines, std::string_view name,
                             std::string_view mark, std::string_view code);

// The single-level editor against the other lines; every warning blocks Ok.
struct LevelEditCheck {
    bool badStart = false;
    bool nameNotUnique = false;
    bool markNotUnique = false; // "Para. marks must be unique!"
    bool codeNotUnique = false;
    bool nameBlank = false;
    bool markBlank = false; // "Para. marks cannot be blank!"
    bool codeBlank = false; // "Codes cannot be blank!"
    bool okEnabled = false;
};
LevelEditCheck checkLevelEdit(const std::vector<std::string>& otherLines, std::string_view name,
                              std::string_view mark, std::string_view code);

// The list editor's working lines. The last line, the lowest level, is fixed.
class LevelListSession {
public:
    explicit LevelListSession(std::vector<std::string> levelLines) : lines(std::move(levelLines)) {}

    std::vector<std::string> lines;
    std::string newName, newMark, newCode;
    int32_t selected = -1;

    LevelListCheck check() const { return checkNewLevel(lines, newName, newMark, newCode); }
    bool canEdit(int32_t i) const;
    bool canDelete(int32_t i) const { return canEdit(i); }
    bool canMoveUp(int32_t i) const;
    bool canMoveDown(int32_t i) const;
    // Adds the new level at the top (a blank code generated); true when added.
    bool add();
    bool moveUp();
    bool moveDown();
    bool deleteSelected();
    void resetDefaults();
    // F9: the levels above the fixed last line in the order of their family, Top Secret ("T")
    // first, then Secret ("S"), then Confidential ("C"), each family keeping its own order.
    bool sort();
    // Ok's question about fields not yet added; true when the editor may close.
    bool ok();
};

} // namespace korva
