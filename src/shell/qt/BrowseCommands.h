#pragma once
// The main window's Browse command (command::kShowQuestions, "&Browse Questions and Risks"):
// the browse list over the current element, whose rows open the answer window (through the
// assessment service "assessment.answerQuestions", when a part provides it), the process-risk
// editor and the product-risk editor.
namespace korva {

class Workspace;

// Gives the command its handler; the command map's rule (an element is current) stays.
void RegisterBrowseCommands(Workspace& workspace);
// Takes the handler away again.
void UnregisterBrowseCommands(Workspace& workspace);

} // namespace korva
