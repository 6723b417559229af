#pragma once
// The link map beside the program ("korva4.map", written at build time by tools/make-map.sh)
// and the text of the exception dialog.
//
// The parts of the map that are read:
//   - the section after the heading "Publics by Value": lines " 0001:" + eight hexadecimal
//     digits of an offset into the code segment + blanks + a routine name, continued by the
//     lines of segment 0002 (data), which end the list;
//   - the sections that begin with a line "Line numbers for Unit(path/file.cpp) segment ...",
//     each followed by lines of pairs "line 0001:hhhhhhhh" (several pairs per line), up to the
//     line "Bound resource files".
// Both lists are sorted by address when loaded, so a map in any order is searched correctly
// and a search always ends.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class TLinkMap {
public:
    struct TSourceLine {
        std::string line = "?";         // the line number as text
        std::string unit = "(unknown)"; // the source file in double quotes
    };

    TLinkMap() = default;
    static TLinkMap Parse(std::string_view text);
    // Reads the map file; false (and an empty map) when it cannot be read.
    bool loadFile(const std::string& path);

    bool empty() const { return publics_.empty() && lines_.empty(); }
    size_t publicCount() const { return publics_.size(); }
    size_t lineCount() const { return lines_.size(); }

    // The public with the greatest address not above `offset`; "(unknown)" below the first.
    std::string routineAt(uint32_t offset) const;
    // The line-table entry with the greatest address not above `offset`, with its source
    // file; "?" and "(unknown)" below the first entry or without line tables.
    TSourceLine sourceLineAt(uint32_t offset) const;

private:
    struct TPublic {
        uint32_t address;
        std::string name;
    };
    struct TLineEntry {
        uint32_t address;
        int32_t line;
        uint32_t unit; // index into units_
    };
    std::vector<TPublic> publics_;
    std::vector<TLineEntry> lines_;
    std::vector<std::string> units_;
};

// The map file's name: `mapFileName`, or, when that is empty, the program file's name up to and
// including its last "." followed by "map" (the name + ".map" when it has no ".").
std::string mapFileNameFor(std::string_view mapFileName, std::string_view programFileName);

// The dialog's text (Windows-1252, carriage returns between lines):
//   "ERROR: " message "\r\rError address: $" offset as 8 upper-case hex digits
//   "\r\rOccurred at line " line " in " unit "\r(" routine ")"
// Line, unit and routine come from `map`; with no map they are "?", "(unknown)", "(unknown)".
std::string exceptionMessageText(std::string_view message, uint32_t offset, const TLinkMap* map);

// Every carriage return followed by a line feed, for the clipboard.
std::string withCrLfLineEnds(std::string_view text);

} // namespace korva
