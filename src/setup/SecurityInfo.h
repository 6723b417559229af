#pragma once
// The rules of "Security [Classified Processing] Info": switching classified processing on and
// off, the type of classification and what it shows, the two-line texts, the reasons, the data
// sources, the OK rule, what OK writes, and applying the levels to every open element.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "registry/OpenElements.h"

namespace korva {

inline constexpr int32_t kSecurityLineMaxChars = 64;
inline constexpr int32_t kSecurityLineMaxPixels = 200;
inline constexpr int32_t kReasonCount = 7;
inline constexpr int32_t kApplyLevelsWarningSlot = 18;
inline constexpr int32_t kSourceGrowth = 8;
inline constexpr const char* kMultipleSources = "Multiple Sources";

inline constexpr const char* kApplyLevelsQuestion =
    "You are about to change the classification levels for\rALL currently open Elements, "
    "including the current one!\rOnce you do this, cancelling out of the Element\rProperties "
    "window will NOT undo those changes.\r\rContinue?";
inline constexpr const char* kNotCdpEnabledQuestion =
    "This function can only be applied to Elements which have been\renabled for Classified Data "
    "Processing (CDP).\r\rSome of the currently open Elements are NOT CDP-enabled,\rand will "
    "therefore not be modified.\r\rContinue anyway?";
inline constexpr const char* kLevelsAppliedNotice = "New classification levels have been applied.";

extern const std::array<const char*, kReasonCount> kReasonCaptions;

// "first|second" when the second line is not blank, else the first alone; and back, split at
// the first "|".
std::string joinTwoLines(std::string_view first, std::string_view second);
void splitTwoLines(std::string_view text, std::string& first, std::string& second);

// A source as the list shows it: "|" as " / ".
std::string sourceDisplayText(std::string_view text);

class SecurityInfoSession {
public:
    explicit SecurityInfoSession(const TElement& element);

    // The scratch block: levels, sources and, after OK, the whole block.
    TSecClassInfo info;
    uint16_t flags = 0;
    bool enabled = false;
    char classType = ' ';
    std::array<std::string, 4> classLines; // classified-by 1, 2, declassify 1, 2
    std::array<bool, kReasonCount> reasons{};

    // The check box: on loads the defaults when there are no levels and makes a blank type
    // "O"; off empties the block. Both clear the lines, the reasons and the sources shown.
    void setClassifiedEnabled(bool on);
    // The radio buttons: the first classified-by line is emptied (or "Multiple Sources" for
    // "M"), the second emptied.
    void setClassTyp(char type);
    bool classByEnabled() const { return enabled && (classType == 'O' || classType == 'D'); }
    bool reasonsVisible() const { return classType == 'O'; }
    bool sourcesVisible() const { return classType == 'M'; }
    std::string classByCaption() const {
        return classType == 'O' || classType == ' ' ? "Classified &by:" : "Derived &from:";
    }
    bool okEnabled() const;

    // Sources: the array grows by 8 entries when full; sourceCount entries are in use.
    bool addSource(std::string_view source1, std::string_view source2, std::string_view declass1,
                   std::string_view declass2);
    bool editSource(int32_t index, std::string_view source1, std::string_view source2,
                    std::string_view declass1, std::string_view declass2);
    bool deleteSource(int32_t index);
    void sortSources();

    // OK: writes the flag and the block into the element (an unticked box empties it).
    void apply(TElement& element);
};

// "Appl&y Classification Levels to ALL open Elements": the warning (slot 18), the question
// about elements that are not enabled, then the levels into every enabled open element that is
// neither a server element nor an extract. True when applied.
bool applyClassificationLevelsToAll(const OpenElements& elements, const TSecClassInfo& levels);

// Whether a source dialog's lines may be taken (OK and Add Source).
bool sourceLinesComplete(std::string_view source1, std::string_view declass1);

} // namespace korva
