#pragma once
// The Answer Questions window's side of its session's questions: the person picker and
// information window, the file dialogs, the administrator message editor, the filter dialog
// and the main window, each through the program's own dialogs.
#include "assessment/AnswerSession.h"

namespace korva {

class TfrmAnswerQues;
struct AnswerFormHost;

class AnswerFormPrompts final : public AnswerPrompts {
public:
    AnswerFormPrompts(TfrmAnswerQues& form, const AnswerFormHost& host)
        : form_(form), host_(host) {}

    bool assignOrViewPerson(TElement& element, uint32_t& personId, const std::string& roleCaption,
                            bool& listChanged, bool& assignmentChanged) override;
    void viewPersonnelInfo(TElement& element, uint32_t personId,
                           const std::string& roleCaption) override;
    bool chooseReferenceFile(const std::string& folder, std::string& fileName) override;
    std::string selectFileFromList(std::string_view fileList) override;
    bool editAdminMessage(TAdminMessage& message, bool reviewMode) override;
    bool actionListAvailable() const override { return true; }
    bool showActionList(TElement& element, TQuestion& question, bool editable) override;
    bool showFilterDialog() override;
    void refreshDisplay(bool recompute) override;
    void lockMainWindow(bool locked) override;
    int32_t titleTextWidth(std::string_view text) override;

private:
    TfrmAnswerQues& form_;
    const AnswerFormHost& host_;
};

} // namespace korva
