#pragma once
// The Answer Questions window in the program: made as the long-lived question-answering
// editor, shown over the main window with its tool buttons and File menu locked (assessment
// offers it to the other parts of the program).
#include "assessment/AssessmentEditors.h"

namespace korva {

class Tmain;

// The factory of the long-lived editors: the Answer Questions window for its kind; the other
// kinds stay stand-ins (nullptr).
EditorFactory assessmentEditorFactory(Tmain& window);

} // namespace korva
