#pragma once
// The Answer Questions window in the program: made as the long-lived question-answering
// editor, shown over the main window with its tool buttons and File menu locked, and offered
// to the other parts of the program through the workspace's services.
#include "shell/AssessmentEditors.h"

namespace korva {

class Tmain;
class Workspace;

// The factory of the long-lived editors: the Answer Questions window for its kind; the other
// kinds stay stand-ins (nullptr).
EditorFactory AssessmentEditorFactory(Tmain& window);

// Provides assessment.answerQuestions and assessment.answerFormVisible.
void InstallAnswerQuestions(Workspace& workspace);
void UninstallAnswerQuestions(Workspace& workspace);

} // namespace korva
