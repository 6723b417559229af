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
void FollowLeaders(ButtonPanelAccess& panel) {
    const bool reports = panel.IsButtonEnabled(PanelButton::PrintOverview);
    for (PanelButton button : {PanelButton::PrintSummary, PanelButton::PrintMatrix,
                               PanelButton::PrintRiskDetail, PanelButton::PrintDetailed}) {
        panel.SetButtonEnabled(button, reports);
    }
}

void FollowFilter(ButtonPanelAccess& panel) {
    panel.SetButtonEnabled(PanelButton::HighlightFilter,
                           panel.IsButtonEnabled(PanelButton::Filter));
}

} // namespace

void ButtonPanelLock::disableButtonPanel(ButtonPanelAccess& panel) {
    if (!enabled_) return;
    saved_.fill(0);
    for (const auto& entry : kSavedButtons) {
        if (panel.IsButtonEnabled(entry.button)) SetBit(saved_, entry.bit);
        panel.SetButtonEnabled(entry.button, false);
    }
    panel.SetNotesMarkerVisible(false);
    panel.SetButtonEnabled(PanelButton::ViewNotes, false);
    FollowLeaders(panel);
    enabled_ = false;
    FollowFilter(panel);
}

void ButtonPanelLock::enableButtonPanel(ButtonPanelAccess& panel, const TElement* current) {
    for (const auto& entry : kSavedButtons) {
        if (!TestBit(saved_, entry.bit)) continue;
        panel.SetButtonEnabled(entry.button, true);
        if (entry.bit == kBitShowQuestions) panel.SetButtonEnabled(PanelButton::ViewNotes, true);
    }
    panel.SetNotesMarkerVisible(current != nullptr && current->notesViewed == 0);
    panel.SetButtonEnabled(PanelButton::SaveElement,
                           current != nullptr && current->openMode == kOpenModeWritable);
    FollowLeaders(panel);
    enabled_ = true;
    FollowFilter(panel);
}

} // namespace korva
