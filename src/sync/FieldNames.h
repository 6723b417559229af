#pragma once
// The list of field names shipped with the program ("FIELDS.TXT"), made from the field table:
// one "CODE=label" line per code that the change log, the server, the merge report and the
// conflict dialog name a field by.
#include <string>
#include <string_view>

namespace korva {

// The code under which the change log records a person's removal from the personnel list.
inline constexpr std::string_view kPersonRecordCode = "UREC";

// Codes that name a whole record rather than a field of one: a person's removal in the change
// log, and the records the server's add transactions create. Each has a line in the list of
// field names, so that no report shows one as a bare code.
struct WholeRecordCode {
    std::string_view code;
    std::string_view label; // as a field's label: the record's kind, a blank, what it names
};
inline constexpr WholeRecordCode kWholeRecordCodes[] = {
    {kPersonRecordCode, "Person Record"},
    {"UXXX", "Person Record"},
    {"AXXX", "%s Action Item"},
    {"A000", "%s Action Items"},
};

// Every code of the field table with its label, the codes the merge report uses besides them
// (its own names of some fields, and those of problems, 'P' in place of 'R'), then the codes of
// whole records, lines ending in CR LF.
std::string fieldNamesText();

} // namespace korva
