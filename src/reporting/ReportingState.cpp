#include "reporting/ReportingState.h"

namespace korva {

void ResetReportingState() {}

} // namespace korva
