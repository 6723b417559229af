#pragma once
// The process-wide state of the assessment part: the desktop hooks of the knowledge look-up.

namespace korva {

void resetAssessmentState();

} // namespace korva
