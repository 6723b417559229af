#include "assessment/AssessmentState.h"

#include "assessment/KnowledgeLookup.h"

namespace korva {

void ResetAssessmentState() {
    ResetLookupHooks();
}

} // namespace korva
