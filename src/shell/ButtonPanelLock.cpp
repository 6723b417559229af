/*
 * Locks and unlocks the tool buttons through the ButtonPanelAccess passed in. Locking reads each
 * main button's state into saved_ before switching it off; unlocking walks the same table and
 * turns on those whose bit is set. The report buttons other than Overview and the highlight filter
 * have no bit: both paths copy them from their leader, after the table has been applied.
 */
#include "shell/ButtonPanelLock.h"

#include "model/Element.h"
#include "model/UteqBits.h"

namespace korva {

namespace {

struct SavedButton {
    PanelButton button;
    int32_t bit;
};

constexpr std::array<SavedButton, 6> kSavedButtons = {{
    {PanelButton::OpenSystem, ButtonPanelLock::kBitOpenSystem},
    {PanelButton::SaveElement, ButtonPanelLock::kBitSaveElement},
    {PanelButton::Filter, ButtonPanelLock::kBitFilter},
    {PanelButton::PrintOverview, ButtonPanelLock::kBitPrintOverview},
    {PanelButton::Exit, ButtonPanelLock::kBitExit},
    {PanelButton::ShowQuestions, ButtonPanelLock::kBitShowQuestions},
}};

// The report buttons other than Overview take the Overview button's state, the highlight
// filter the filter button's.
void followLeaders(ButtonPanelAccess& panel) {
    const bool reports = panel.isButtonEnabled(PanelButton::PrintOverview);
    for (PanelButton button : {PanelButton::PrintSummary, PanelButton::PrintMatrix,
                               PanelButton::PrintRiskDetail, PanelButton::PrintDetailed}) {
        panel.setButtonEnabled(button, reports);
    }
}

void followFilter(ButtonPanelAccess& panel) {
    panel.setButtonEnabled(PanelButton::HighlightFilter,
                           panel.isButtonEnabled(PanelButton::Filter));
}

} // namespace

void ButtonPanelLock::disableButtonPanel(ButtonPanelAccess& panel) {
    // A second lock would find the buttons already off and save that, so the later unlock would
    // give none back.
    if (!enabled_) return;
    // The loop sets bits for enabled buttons but clears none, so those of an earlier lock must go
    // first.
    saved_.fill(0);
    for (const auto& entry : kSavedButtons) {
        if (panel.isButtonEnabled(entry.button)) SetBit(saved_, entry.bit);
        panel.setButtonEnabled(entry.button, false);
    }
    panel.setNotesMarkerVisible(false);
    panel.setButtonEnabled(PanelButton::ViewNotes, false);
    followLeaders(panel);
    enabled_ = false;
    followFilter(panel);
}

void ButtonPanelLock::enableButtonPanel(ButtonPanelAccess& panel, const TElement* current) {
    for (const auto& entry : kSavedButtons) {
        if (!TestBit(saved_, entry.bit)) continue;
        panel.setButtonEnabled(entry.button, true);
        if (entry.bit == kBitShowQuestions) panel.setButtonEnabled(PanelButton::ViewNotes, true);
    }
    panel.setNotesMarkerVisible(current != nullptr && current->notesViewed == 0);
    // Overrides what the loop restored: Save with its bit set still ends disabled if current is
    // null or not open for writing.
    panel.setButtonEnabled(PanelButton::SaveElement,
                           current != nullptr && current->openMode == kOpenModeWritable);
    followLeaders(panel);
    enabled_ = true;
    followFilter(panel);
}

} // namespace korva
