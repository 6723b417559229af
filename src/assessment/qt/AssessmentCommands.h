#pragma once
// The commands and services of assessment: the Browse command (command::kShowQuestions,
// "&Browse Questions and Risks"), whose rows open the answer window, the process-risk editor
// and the product-risk editor; and the Answer Questions window offered to the other parts of
// the program (assessment.answerQuestions, assessment.answerFormVisible).
namespace korva {

class Workspace;

// Registers them with the workspace's registries; called once at start-up. The command map's
// rule of the Browse command (an element is current) stays.
void registerAssessment(Workspace& workspace);
// Withdraws them (the command stays declared, unavailable).
void unregisterAssessment(Workspace& workspace);

} // namespace korva
