#pragma once
// The Answer Questions window's side of its session's questions: the person picker and
// information window, the file dialogs, the administrator message editor, the filter dialog
// and the main window, each through the program's own dialogs.
#include <functional>

#include "assessment/AnswerSession.h"

class QLabel;
class QWidget;

namespace korva {

// What the window asks of the main window while it is open.
struct AnswerFormHost {
    // Disables the main window's tool buttons and File menu (true) or gives them back (false).
    std::function<void(bool locked)> lockMainWindow;
    // RefreshDisplay(recompute).
    std::function<void(bool recompute)> refreshDisplay;
    // The filter dialog on the primary filter; true on OK (the filter was applied).
    std::function<bool()> showFilterDialog;
    // The window the form is shown over (nullptr: none).
    QWidget* mainWindow = nullptr;
    // The open elements, which the primary filter is applied to again after a save.
    OpenElements elements = OpenElements::none();
};

class AnswerFormPrompts final : public AnswerPrompts {
public:
    // `window` parents the dialogs, the person picker drops from `performerBox`, and titles are
    // measured in the font of `titleLabel`.
    AnswerFormPrompts(QWidget& window, const QWidget& performerBox, const QLabel& titleLabel,
                      const AnswerFormHost& host)
        : window_(window), performerBox_(performerBox), titleLabel_(titleLabel), host_(host) {}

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
    QWidget& window_;
    const QWidget& performerBox_;
    const QLabel& titleLabel_;
    const AnswerFormHost& host_;
};

} // namespace korva
