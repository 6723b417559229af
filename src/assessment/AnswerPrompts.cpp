// The session's default answers: plain message boxes through platform::ui(), the model's own
// look-ups, the client object of the element server, and nothing for the dialogs that only the
// window can show.
#include "assessment/AnswerSession.h"
#include "controls/OptWarning.h"
#include "model/DueDates.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "setup/PersonRecord.h"
#include "sync/ServerClient.h"

namespace korva {

// The session compares the returned button with platform::idOk or idIgnore, so an override must
// return those same ids.
int32_t AnswerPrompts::message(platform::MessageKind kind, const std::string& text,
                               platform::MessageButtons buttons) {
    return platform::ui().messageBox(kind, text, platform::defaultCaption(kind), buttons);
}

int32_t AnswerPrompts::optionalWarning(const std::string& text, platform::MessageButtons buttons,
                                       int32_t slot) {
    // A slot without a flag cannot remember a choice, so the warning is shown as an ordinary
    // message.
    if (slot < 0 || slot >= kWarningFlagCount)
        return message(platform::MessageKind::Warning, text, buttons);
    // The flag passes through a local and is written back after the call, so the user's choice
    // holds the next time this slot is used.
    bool dontShow = gWarningFlags[static_cast<size_t>(slot)];
    const int32_t answer =
        ShowOptionalWarning(text, platform::MessageKind::Warning, buttons, dontShow);
    gWarningFlags[static_cast<size_t>(slot)] = dontShow;
    return answer;
}

uint32_t AnswerPrompts::personIdByNameOrAdd(TElement& element, std::string_view name,
                                            bool& cancelled) {
    return PersonIdByNameOrAdd(element, name, cancelled);
}

bool AnswerPrompts::assignOrViewPerson(TElement&, uint32_t&, const std::string&, bool& listChanged,
                                       bool& assignmentChanged) {
    // Both flags are cleared so that the caller finds no change; the false result makes
    // performerButton stop at once.
    listChanged = false;
    assignmentChanged = false;
    return false;
}

void AnswerPrompts::viewPersonnelInfo(TElement&, uint32_t, const std::string&) {}

// False reads as a cancelled choice, so attachFile leaves the list alone.
bool AnswerPrompts::chooseReferenceFile(const std::string&, std::string&) {
    return false;
}

// The empty line makes launchFile open nothing.
std::string AnswerPrompts::selectFileFromList(std::string_view) {
    return {};
}

void AnswerPrompts::openReference(const TElement& element, std::string_view reference) {
    OpenReference(element, reference);
}

bool AnswerPrompts::editAdminMessage(TAdminMessage&, bool) {
    return false;
}

// False counts as Cancel: openActionList then puts the earlier performer back.
bool AnswerPrompts::showActionList(TElement&, TQuestion&, bool) {
    return false;
}

// A false result makes dueDateChanged restore the old date in the picker.
bool AnswerPrompts::slipActionDueDate(TActionItemList& actions, int32_t index, int32_t newDueDate) {
    return SlipActionDueDate(actions, index, newDueDate);
}

bool AnswerPrompts::showFilterDialog() {
    return false;
}

void AnswerPrompts::refreshDisplay(bool) {}

void AnswerPrompts::lockMainWindow(bool) {}

// Fetches updates just for an element that comes from the server, and just when a client object
// exists.
void AnswerPrompts::getUpdates(TElement& element) {
    if (gClientFunctions == nullptr || !IsServerElement(element)) return;
    std::string text;
    gClientFunctions->GetUpdates(&element, text);
    // Failure is read from lastError rather than from the call itself, and shown right after the
    // request.
    if (!gClientFunctions->lastError.empty()) gClientFunctions->ShowLastError();
}

// Having no client object counts as not connected, so callers need no separate test.
bool AnswerPrompts::serverConnected() {
    return gClientFunctions != nullptr && gClientFunctions->Connected();
}

void AnswerPrompts::sendPendingTransactions(TElement& element) {
    if (gClientFunctions != nullptr) gClientFunctions->SendPendingTransactions(element);
}

void AnswerPrompts::logout() {
    if (gClientFunctions != nullptr) gClientFunctions->Logout();
}

int32_t AnswerPrompts::titleTextWidth(std::string_view) {
    return 0;
}

} // namespace korva
