/*
 * Keeps the list of classification levels as fixed-column text lines and converts it to and from
 * the parallel fields of TSecClassInfo. Typed values are checked against the lines in upper case,
 * column by column, and the results decide which buttons are enabled. LevelListSession changes the
 * list through the same checks; its editing, moving and sorting leave the last line in place, and
 * new lines go in at the front.
 */
#include "setup/ClassLevels.h"

#include <algorithm>

#include "model/ItemCaptions.h"
#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "setup/UdsRules.h"

namespace korva {

namespace {

const char* const kDefaultLevels[] = {
    "TSNF TS-NF       Top Secret-NOFORN",   "TOPS TS          Top Secret",
    "SCNF S-NF        Secret-NOFORN",       "SECR S           Secret",
    "CNNF C-NF        Confidential-NOFORN", "CONF C           Confidential",
    "UNCL U           Unclassified",
};

std::string Padded(std::string_view text, size_t width) {
    std::string result(text.substr(0, width));
    result.resize(width, ' ');
    return result;
}

// Expects an upper-case, trimmed name. A name starting with U is refused too, so a second
// unclassified level cannot be typed in.
bool startsWithFamily(const std::string& upperName) {
    return !upperName.empty() &&
           (upperName[0] == 'C' || upperName[0] == 'S' || upperName[0] == 'T');
}

struct Columns {
    std::string name, mark, code;
};

Columns upperColumns(std::string_view line) {
    Columns c;
    SplitClassificationLevel(line, c.name, c.mark, c.code);
    c.name = platform::toUpperTrimmedCp1252(c.name);
    c.mark = platform::toUpperTrimmedCp1252(c.mark);
    c.code = platform::toUpperTrimmedCp1252(c.code);
    return c;
}

// Sort key taken from the first letter of the name, not from the code: T, S, C, then everything
// else, including a line without a name.
int32_t familyRank(std::string_view line) {
    std::string name, mark, code;
    SplitClassificationLevel(line, name, mark, code);
    const std::string upper = platform::toUpperTrimmedCp1252(name);
    if (upper.empty()) return 3;
    switch (upper[0]) {
    case 'T':
        return 0;
    case 'S':
        return 1;
    case 'C':
        return 2;
    default:
        return 3;
    }
}

} // namespace

// Code in columns 0 to 4, mark in 5 to 16, name from 17 on: "SECR", "S" and "Secret" give "SECR ",
// then S with 11 blanks, then "Secret". A mark longer than 12 characters is cut.
std::string makeLevelLine(std::string_view code, std::string_view mark, std::string_view name) {
    return Padded(code, 5) + Padded(mark, 12) + std::string(name);
}

// Only four characters of the code are read; the fifth column separates. The size tests keep
// substr from throwing on a short line, whose absent columns come back empty. The name is not
// trimmed. The line must not view one of the output strings, as code is overwritten before the
// rest is read.
void SplitClassificationLevel(std::string_view line, std::string& name, std::string& mark,
                              std::string& code) {
    code = platform::trimmed(line.substr(0, std::min<size_t>(4, line.size())));
    mark = line.size() > 5 ? platform::trimmed(line.substr(5, 12)) : std::string();
    name = line.size() > 17 ? std::string(line.substr(17)) : std::string();
}

void LoadDefaultClassificationLevels(std::vector<std::string>& lines) {
    lines.assign(std::begin(kDefaultLevels), std::end(kDefaultLevels));
}

// Entry i of the codes, marks and names belongs to the same level. Lines with the marks S and U
// store "(S)\r\n(U)"; an empty mark still stores "()", which keeps the positions in step.
void StoreClassificationLevels(const std::vector<std::string>& lines, TSecClassInfo& info) {
    info.definitionCount = static_cast<int32_t>(lines.size());
    info.definitionCodes.clear();
    std::string marks;
    std::string names;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name, mark, code;
        SplitClassificationLevel(lines[i], name, mark, code);
        info.definitionCodes.push_back(TextToCode(code));
        if (i > 0) {
            marks += "\r\n";
            names += "\r\n";
        }
        marks += "(" + mark + ")";
        names += name;
    }
    info.markerTexts = marks;
    info.definitionTexts = names;
}

// The count decides how many lines come out: a negative one gives none, and where a list is
// shorter the mark or name is empty and the code 0. One parenthesis is taken off each end, so
// "(S)" becomes "S".
std::vector<std::string> classificationLevelLines(const TSecClassInfo& info) {
    const platform::LineSplit split{.endStartsLine = true};
    const std::vector<std::string> marks = platform::splitLines(info.markerTexts, split);
    const std::vector<std::string> names = platform::splitLines(info.definitionTexts, split);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < std::max(info.definitionCount, 0); ++i) {
        const auto at = static_cast<size_t>(i);
        std::string mark = at < marks.size() ? platform::trimmed(marks[at]) : std::string();
        if (!mark.empty() && mark.front() == '(') mark.erase(0, 1);
        if (!mark.empty() && mark.back() == ')') mark.pop_back();
        const int32_t code = at < info.definitionCodes.size() ? info.definitionCodes[at] : 0;
        lines.push_back(
            makeLevelLine(CodeToText(code), mark, at < names.size() ? names[at] : std::string()));
    }
    return lines;
}

// Empty fields never clash, so Ok stays enabled while nothing is typed. Adding needs a name and a
// mark but no code, because add() makes one; the blank flags are raised only once a code is typed.
LevelListCheck checkNewLevel(const std::vector<std::string>& lines, std::string_view name,
                             std::string_view mark, std::string_view code) {
    LevelListCheck c;
    const std::string n = platform::toUpperTrimmedCp1252(name);
    const std::string m = platform::toUpperTrimmedCp1252(mark);
    const std::string k = platform::toUpperTrimmedCp1252(code);
    // An empty name field is not yet a wrong one: the start rule applies to a typed name.
    c.badStart = !n.empty() && !startsWithFamily(n);
    for (const std::string& line : lines) {
        const Columns other = upperColumns(line);
        if (!n.empty() && other.name == n) c.nameNotUnique = true;
        if (!m.empty() && other.mark == m) c.markNotUnique = true;
        if (!k.empty() && other.code == k) c.codeNotUnique = true;
    }
    c.nameBlank = n.empty() && !k.empty();
    c.markBlank = m.empty() && !k.empty();
    const bool blocked = c.badStart || c.nameNotUnique || c.markNotUnique || c.codeNotUnique;
    c.okEnabled = !blocked;
    c.addEnabled = !blocked && !n.empty() && !m.empty();
    return c;
}

// The caller must leave the edited line out of otherLines, or its unchanged values would clash
// with themselves. Unlike a new level, an edited one needs its code as well.
LevelEditCheck checkLevelEdit(const std::vector<std::string>& otherLines, std::string_view name,
                              std::string_view mark, std::string_view code) {
    LevelEditCheck c;
    const std::string n = platform::toUpperTrimmedCp1252(name);
    const std::string m = platform::toUpperTrimmedCp1252(mark);
    const std::string k = platform::toUpperTrimmedCp1252(code);
    c.badStart = !n.empty() && !startsWithFamily(n);
    for (const std::string& line : otherLines) {
        const Columns other = upperColumns(line);
        if (!n.empty() && other.name == n) c.nameNotUnique = true;
        if (!m.empty() && other.mark == m) c.markNotUnique = true;
        if (!k.empty() && other.code == k) c.codeNotUnique = true;
    }
    c.nameBlank = n.empty();
    c.markBlank = m.empty();
    c.codeBlank = k.empty();
    c.okEnabled = !c.badStart && !c.nameNotUnique && !c.markNotUnique && !c.codeNotUnique &&
                  !c.nameBlank && !c.markBlank && !c.codeBlank;
    return c;
}

bool LevelListSession::canEdit(int32_t i) const {
    return i >= 0 && i + 1 < static_cast<int32_t>(lines.size());
}

bool LevelListSession::canMoveUp(int32_t i) const {
    return i >= 1 && i + 1 < static_cast<int32_t>(lines.size());
}

bool LevelListSession::canMoveDown(int32_t i) const {
    return i >= 0 && i + 2 < static_cast<int32_t>(lines.size());
}

bool LevelListSession::add() {
    if (!check().addEnabled) return false;
    const std::string name = platform::trimmed(newName);
    const std::string mark = platform::trimmed(newMark);
    std::string code = ToUpper(platform::trimmed(newCode));
    // A generated code has to differ from the codes of all lines, the fixed last one included.
    if (code.empty()) {
        std::vector<std::string> taken;
        for (const std::string& line : lines) taken.push_back(upperColumns(line).code);
        code = genUniqueCode(name, taken);
    }
    lines.insert(lines.begin(), makeLevelLine(code, mark, name));
    selected = 0;
    newName.clear();
    newMark.clear();
    newCode.clear();
    return true;
}

bool LevelListSession::moveUp() {
    if (!canMoveUp(selected)) return false;
    std::swap(lines[static_cast<size_t>(selected)], lines[static_cast<size_t>(selected - 1)]);
    --selected;
    return true;
}

bool LevelListSession::moveDown() {
    if (!canMoveDown(selected)) return false;
    std::swap(lines[static_cast<size_t>(selected)], lines[static_cast<size_t>(selected + 1)]);
    ++selected;
    return true;
}

bool LevelListSession::deleteSelected() {
    if (!canDelete(selected)) return false;
    lines.erase(lines.begin() + selected);
    if (selected + 1 >= static_cast<int32_t>(lines.size()))
        selected = static_cast<int32_t>(lines.size()) - 2;
    return true;
}

void LevelListSession::resetDefaults() {
    LoadDefaultClassificationLevels(lines);
    newName.clear();
    newCode.clear();
    selected = -1;
}

// With fewer than three lines at most one can move, so there is nothing to sort. The sort is
// stable: levels of one family keep the order the user gave them.
bool LevelListSession::sort() {
    if (lines.size() < 3) return false;
    std::stable_sort(
        lines.begin(), lines.end() - 1,
        [](const std::string& a, const std::string& b) { return familyRank(a) < familyRank(b); });
    selected = 0;
    return true;
}

// False keeps the caller from finishing, either because a check fails or because the user cancels.
// A name or mark still in the fields raises the question, a code alone does not; No leaves the
// list as it is.
bool LevelListSession::ok() {
    if (!check().okEnabled) return false;
    if (!platform::trimmed(newName).empty() || !platform::trimmed(newMark).empty()) {
        const int answer =
            platform::ui().messageBox(platform::MessageKind::Confirmation, kLevelPendingQuestion,
                                      "", platform::buttons::YesNoCancel);
        if (answer == platform::idCancel) return false;
        if (answer == platform::idYes) add();
    }
    return true;
}

} // namespace korva
