#pragma once
// The ids of the services the assessment windows offer each other through the workspace's
// service registry (shell/ServiceRegistry.h). Whoever needs one asks whether it is provided and
// does without it when it is not.
#include <string_view>

namespace korva::service {

// bool(TElement& element, int32_t categoryIndex, int32_t templateNo, int32_t questionNo,
//      bool restrictToTemplate): the answer window on one question of a process risk (the
// template's 1-based category index and number inside the category, the question's 1-based
// number inside the template); true when anything was changed.
inline constexpr std::string_view kAnswerQuestions = "assessment.answerQuestions";

} // namespace korva::service
