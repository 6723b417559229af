#pragma once
// The program-wide state of the reports: the page switches every graphic report shares and
// the report options in use. ResetReportingState puts all of it back to its start.
namespace korva {

void ResetReportingState();

} // namespace korva
