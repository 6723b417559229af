/*
 * Carries out the dialog requests of the answer session by forwarding them to the program's
 * dialogs or to callbacks supplied by the main window. It keeps no state of its own, only
 * references to the window, two of its widgets and the host, which must therefore outlive it.
 * Callbacks are looked up at each call, and an unset one is skipped.
 */
#include "assessment/qt/AnswerFormPrompts.h"

#include <QFontMetrics>
#include <QLabel>

#include "assessment/qt/ActionListForm.h"
#include "controls/qt/AdvFileDialogs.h"
#include "platform/qt/QtText.h"
#include "setup/qt/AdminMsgForm.h"
#include "setup/qt/PersonnelForm.h"

namespace korva {

bool AnswerFormPrompts::assignOrViewPerson(TElement& element, uint32_t& personId,
                                           const std::string& roleCaption, bool& listChanged,
                                           bool& assignmentChanged) {
    return AssignOrViewPerson(element, personId, &performerBox_, roleCaption, listChanged,
                              assignmentChanged);
}

void AnswerFormPrompts::viewPersonnelInfo(TElement& element, uint32_t personId,
                                          const std::string& roleCaption) {
    ViewPersonnelInfo(element, personId, roleCaption);
}

// fileName is left untouched when the dialog is cancelled. An accepted dialog with an empty name
// also returns false.
bool AnswerFormPrompts::chooseReferenceFile(const std::string& folder, std::string& fileName) {
    TAdvOpenDialog dialog;
    dialog.setTitle("Attach Reference File");
    dialog.setFilter("(All Files)|*.*");
    dialog.InitialDir = platform::NativePath(folder);
    dialog.Options = ofHideReadOnly | ofFileMustExist | ofPathMustExist;
    if (!dialog.Execute()) return false;
    fileName = dialog.FileName.bytes();
    return !fileName.empty();
}

std::string AnswerFormPrompts::selectFileFromList(std::string_view fileList) {
    // Starts empty, so an empty result means that no file name was written.
    std::string chosen;
    SelectFileFromList(fileList, chosen);
    return chosen;
}

bool AnswerFormPrompts::editAdminMessage(TAdminMessage& message, bool reviewMode) {
    // The namespace qualifier is required: the member hides the free function of the same name,
    // and an unqualified call would recurse without end.
    return korva::editAdminMessage(message, reviewMode);
}

bool AnswerFormPrompts::showActionList(TElement& element, TQuestion& question, bool editable) {
    // The question is passed both as the owner and as the source of the list, so edits land
    // directly in its actions. The result tells whether anything changed.
    return ShowActionList(element, question, question.actions, editable, &window_);
}

bool AnswerFormPrompts::showFilterDialog() {
    // Without a callback this returns false, the same as a dialog that was not confirmed.
    return host_.showFilterDialog && host_.showFilterDialog();
}

void AnswerFormPrompts::refreshDisplay(bool recompute) {
    if (host_.refreshDisplay) host_.refreshDisplay(recompute);
}

void AnswerFormPrompts::lockMainWindow(bool locked) {
    if (host_.lockMainWindow) host_.lockMainWindow(locked);
}

int32_t AnswerFormPrompts::titleTextWidth(std::string_view text) {
    // The metrics are built on each call, so a changed label font is picked up. The text is
    // converted from code page 1252 first, because the width must be that of the displayed
    // characters.
    const QFontMetrics metrics(titleLabel_.font());
    return metrics.horizontalAdvance(platform::fromCp1252(text));
}

} // namespace korva
