/*
 * Registers a reset for the core part of the assessment layer, which passes on to the look-up
 * hooks.
 */
#include "assessment/AssessmentState.h"

#include "assessment/KnowledgeLookup.h"
#include "platform/LayerReset.h"

namespace korva {

void resetAssessmentState() {
    resetLookupHooks();
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(assessment_core, platform::Layer::Assessment, platform::LayerPart::Core,
                           korva::resetAssessmentState);
