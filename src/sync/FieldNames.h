#pragma once
// The list of field names shipped with the program ("FIELDS.TXT"), made from the field table:
// one "CODE=label" line per code that the change log, the server, the merge report and the
// conflict dialog name a field by.
#include <string>

namespace korva {

// Every code of the field table with its label, the codes the merge report uses besides them
// (its own names of some fields, and those of problems, 'P' in place of 'R'), lines ending in
// CR LF.
std::string fieldNamesText();

} // namespace korva
