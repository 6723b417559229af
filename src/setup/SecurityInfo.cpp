/*
 * Holds the editing state behind an element's classification settings and writes it back on
 * request. A session copies the element's classification data when it is built, and the edits
 * change only that copy. The on/off switch and the type choice reset parts of the copy, okEnabled
 * tells whether the entries are complete, and apply transfers them to an element, marking it
 * modified when something differs. Two-line entries are stored as one text with a bar between the
 * lines. A separate function copies one set of classification levels to the open elements that
 * qualify.
 */
#include "setup/SecurityInfo.h"

#include <algorithm>

#include "controls/OptWarning.h"
#include "model/UteqBits.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "setup/ClassLevels.h"

namespace korva {

// The order matters: the caption at index r belongs to reasons[r], which is stored as bit r + 1 of
// the reasons byte.
const std::array<const char*, kReasonCount> kReasonCaptions = {
    "a. Military plans, weapons systems or operations.",
    "b. Foreign government information.",
    "c. Intelligence activities (including special activities), intelligence sources or methods, "
    "or cryptology.",
    "d. Foreign relations or foreign activities of the U.S., including confidential sources.",
    "e. Scientific, technological, or economic matters relating to the national security.",
    "f. U.S. Government programs for safeguarding nuclear materials or facilities.",
    "g. Vulnerabilities or capabilities of systems, installations, projects or plans relating to "
    "the national security.",
};

namespace {

bool Blank(std::string_view text) {
    return platform::trimmedView(text).empty();
}

} // namespace

// A blank second line adds no bar: "A" and "B" give "A|B", while "A" and spaces give just "A".
std::string joinTwoLines(std::string_view first, std::string_view second) {
    std::string text(first);
    if (!Blank(second)) {
        text += '|';
        text += second;
    }
    return text;
}

// Splits at the first bar, so any later bar stays in the second line. Without a bar the whole text
// becomes the first line and the second is empty.
void splitTwoLines(std::string_view text, std::string& first, std::string& second) {
    const size_t bar = text.find('|');
    first = std::string(text.substr(0, bar));
    second = bar == std::string_view::npos ? std::string() : std::string(text.substr(bar + 1));
}

std::string sourceDisplayText(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (c == '|') {
            shown += " / ";
        } else {
            shown += c;
        }
    }
    return shown;
}

bool sourceLinesComplete(std::string_view source1, std::string_view declass1) {
    return !Blank(source1) && !Blank(declass1);
}

// ---------------------------------------------------------------------------------------------

SecurityInfoSession::SecurityInfoSession(const TElement& element) : flags(element.flags) {
    AssignSecClassInfo(element.secClassInfo, info);
    // The stored count may exceed the list's length. Limiting it here keeps the loops and indexes
    // that run up to sourceCount inside the vector.
    info.sourceCount = static_cast<uint16_t>(
        std::min<size_t>(element.secClassInfo.sourceCount, element.secClassInfo.sources.size()));
    // Must come before the stored lines and reasons are read, because it clears both.
    setClassifiedEnabled((element.flags & kElementFlagClassified) != 0);
    if (enabled) {
        // Setting the type overwrites the first two lines, so the element's own texts are split
        // into them only afterwards.
        setClassTyp(element.secClassInfo.classType);
        splitTwoLines(element.secClassInfo.classifiedBy, classLines[0], classLines[1]);
        splitTwoLines(element.secClassInfo.declassify, classLines[2], classLines[3]);
        const std::array<uint8_t, 1> bits{element.secClassInfo.reasons};
        for (int32_t r = 0; r < kReasonCount; ++r)
            reasons[static_cast<size_t>(r)] = TestBit(bits, r + 1);
    }
}

// Either direction discards the entered lines and reasons. Switching on keeps existing level
// definitions and loads the defaults only when there are none; switching off resets info as a
// whole.
void SecurityInfoSession::setClassifiedEnabled(bool on) {
    enabled = on;
    classLines = {};
    reasons = {};
    if (on) {
        if (info.definitionCount <= 0) {
            std::vector<std::string> lines;
            LoadDefaultClassificationLevels(lines);
            StoreClassificationLevels(lines, info);
        }
        if (info.classType == ' ' || info.classType == '\0') info.classType = 'O';
    } else {
        InitSecClassInfo(info);
    }
    // Runs last because it needs the type settled above and fills the first line, which the reset
    // has just emptied.
    setClassTyp(info.classType);
}

void SecurityInfoSession::setClassTyp(char type) {
    classType = type == 'O' || type == 'D' || type == 'M' ? type : ' ';
    classLines[0] = classType == 'M' ? kMultipleSources : "";
    classLines[1].clear();
}

// With classification off there is nothing to complete. Otherwise the first line of each pair is
// required; type 'O' also needs at least one reason and type 'M' at least one source.
bool SecurityInfoSession::okEnabled() const {
    if (!enabled) return true;
    if (Blank(classLines[0]) || Blank(classLines[2])) return false;
    if (classType == 'O' && std::none_of(reasons.begin(), reasons.end(), [](bool r) { return r; }))
        return false;
    if (classType == 'M' && info.sourceCount == 0) return false;
    return classType != ' ';
}

bool SecurityInfoSession::addSource(std::string_view source1, std::string_view source2,
                                    std::string_view declass1, std::string_view declass2) {
    if (!enabled || !sourcesVisible() || !sourceLinesComplete(source1, declass1)) return false;
    // The vector may be longer than sourceCount, the slots behind the count being spare. It grows
    // by a block only when none is left.
    if (info.sourceCount >= info.sources.size())
        info.sources.resize(info.sources.size() + kSourceGrowth);
    TSecSource& source = info.sources[info.sourceCount];
    source.name = joinTwoLines(source1, source2);
    source.declassify = joinTwoLines(declass1, declass2);
    ++info.sourceCount;
    return true;
}

bool SecurityInfoSession::editSource(int32_t index, std::string_view source1,
                                     std::string_view source2, std::string_view declass1,
                                     std::string_view declass2) {
    // The index counts from 0 and must lie below sourceCount; a spare slot cannot be edited even
    // though it exists in the vector.
    if (index < 0 || index >= info.sourceCount || !sourceLinesComplete(source1, declass1))
        return false;
    TSecSource& source = info.sources[static_cast<size_t>(index)];
    source.name = joinTwoLines(source1, source2);
    source.declassify = joinTwoLines(declass1, declass2);
    return true;
}

bool SecurityInfoSession::deleteSource(int32_t index) {
    if (index < 0 || index >= info.sourceCount) return false;
    // Closes the gap by moving later entries down. With three sources, deleting index 0 moves 1 to
    // 0 and 2 to 1, the count drops to 2 and slot 2 is cleared.
    for (int32_t i = index; i + 1 < info.sourceCount; ++i)
        info.sources[static_cast<size_t>(i)] = info.sources[static_cast<size_t>(i + 1)];
    --info.sourceCount;
    info.sources[info.sourceCount] = TSecSource{};
    return true;
}

// Sorts only the counted entries, so spare slots never move among them. Case is ignored, and
// sources whose names then compare equal may end up in any order.
void SecurityInfoSession::sortSources() {
    std::sort(
        info.sources.begin(), info.sources.begin() + info.sourceCount,
        [](const TSecSource& a, const TSecSource& b) { return ToUpper(a.name) < ToUpper(b.name); });
}

void SecurityInfoSession::apply(TElement& element) {
    // The other flag bits come from the copy taken when the session was built; only the classified
    // bit is decided here.
    uint16_t newFlags = static_cast<uint16_t>(flags & ~kElementFlagClassified);
    if (enabled) {
        newFlags |= kElementFlagClassified;
        info.classType = classType;
        // Built from zero, so a reason that was unticked loses its bit.
        std::array<uint8_t, 1> bits{0};
        for (int32_t r = 0; r < kReasonCount; ++r) {
            if (reasons[static_cast<size_t>(r)]) SetBit(bits, r + 1);
        }
        info.reasons = bits[0];
        info.classifiedBy = joinTwoLines(classLines[0], classLines[1]);
        info.declassify = joinTwoLines(classLines[2], classLines[3]);
    }
    if (element.flags != newFlags) {
        element.flags = newFlags;
        element.modified = 1;
    }
    if (enabled) {
        if (AssignSecClassInfo(info, element.secClassInfo)) element.modified = 1;
        // The sources beyond the count are spare room, not data.
        element.secClassInfo.sourceCount = info.sourceCount;
    } else {
        // Assigning an empty record first lets the result show whether anything had to change,
        // which decides the modified mark.
        TSecClassInfo empty;
        InitSecClassInfo(empty);
        if (AssignSecClassInfo(empty, element.secClassInfo)) element.modified = 1;
        InitSecClassInfo(element.secClassInfo);
    }
}

// Both questions are asked before the first element is touched, so cancelling either one changes
// nothing and returns false.
bool applyClassificationLevelsToAll(const OpenElements& elements, const TSecClassInfo& levels) {
    using namespace platform;
    if (ShowOptionalWarning(kApplyLevelsQuestion, MessageKind::Warning, buttons::OKCancel,
                            gWarningFlags[kApplyLevelsWarningSlot]) != idOk)
        return false;
    auto takes = [](const TElement* e) {
        return e != nullptr && !IsServerElement(*e) && !IsExtractElement(*e);
    };
    bool someNotEnabled = false;
    for (const TElement* e : elements) {
        if (takes(e) && (e->flags & kElementFlagClassified) == 0) someNotEnabled = true;
    }
    // Asked only when an eligible element is not classified; such elements are then passed over by
    // the loop below.
    if (someNotEnabled && ui().messageBox(MessageKind::Warning, kNotCdpEnabledQuestion, "",
                                          buttons::OKCancel) != idOk)
        return false;
    for (TElement* e : elements) {
        if (!takes(e) || (e->flags & kElementFlagClassified) == 0) continue;
        if (AssignSecClassDefs(levels, e->secClassInfo)) e->modified = 1;
    }
    ui().messageBox(MessageKind::Information, kLevelsAppliedNotice, "", buttons::OK);
    return true;
}

} // namespace korva
