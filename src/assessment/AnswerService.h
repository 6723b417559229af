#pragma once
// The id of the service through which the rest of the program opens the Answer Questions
// window, and its signature.
#include <string_view>

namespace korva::service {

// bool(TElement& element, int32_t categoryIndex, int32_t templateNo, int32_t questionNo,
//      bool restrictToTemplate): opens the Answer Questions window modally on that question
// (category index 1-based in the process-risk group, template number within its category,
// question number within its template) and returns when it closed; false at once when the
// element has no questions or the question on display refused to be left. The browse list
// passes restrictToTemplate false, the process-risk editor true.
inline constexpr std::string_view kAnswerQuestions = "assessment.answerQuestions";

} // namespace korva::service
