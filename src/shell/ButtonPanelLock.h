#pragma once
// The lock of the main window's tool buttons while an item editor is open over it, so that
// none of the main window's commands can run under the editor. Locking remembers which of the
// main buttons were enabled and disables them; unlocking gives them back and sets the buttons
// that depend on the current element from that element.
#include <array>
#include <cstdint>

namespace korva {

struct TElement;

enum class PanelButton : int32_t {
    OpenSystem,      // OpenSystemBTN
    SaveElement,     // btnSaveElement
    Filter,          // FilterBTN
    HighlightFilter, // HiFilterBTN
    PrintSummary,    // PrintSummBtn
    PrintMatrix,     // printMatrixBtn
    PrintOverview,   // PrintOrvwBtn
    PrintRiskDetail, // btnDetailedRiskRpt
    PrintDetailed,   // printDetBtn
    Exit,            // exitBtn
    ShowQuestions,   // showQuestionsBtn
    ViewNotes,       // btnViewNotes
};

// The buttons as the lock sees them; the main window implements it over its widgets.
class ButtonPanelAccess {
public:
    virtual ~ButtonPanelAccess() = default;
    virtual bool isButtonEnabled(PanelButton button) const = 0;
    virtual void setButtonEnabled(PanelButton button, bool enabled) = 0;
    // The marker of unread element notes on the notes button.
    virtual void setNotesMarkerVisible(bool visible) = 0;
};

class ButtonPanelLock {
public:
    // Bits of the saved states, numbered from the most significant bit.
    static constexpr int32_t kBitOpenSystem = 1;
    static constexpr int32_t kBitSaveElement = 2;
    static constexpr int32_t kBitFilter = 3;
    static constexpr int32_t kBitPrintOverview = 4;
    static constexpr int32_t kBitExit = 8;
    static constexpr int32_t kBitShowQuestions = 9;

    // Does nothing while locked. Otherwise saves and disables the main buttons, hides the
    // notes marker and disables the notes button; the other report buttons follow the Overview
    // button and the highlight filter the filter button.
    void disableButtonPanel(ButtonPanelAccess& panel);

    // Re-enables the buttons saved as enabled (the questions button brings the notes button
    // with it); the notes marker shows for a current element with unread notes; the Save
    // button is enabled exactly for a current element open for writing. `current` is the
    // current element, nullptr when there is none.
    void enableButtonPanel(ButtonPanelAccess& panel, const TElement* current);

    // True while the buttons are not locked.
    bool buttonPanelEnabled() const { return enabled_; }
    const std::array<uint8_t, 2>& savedStates() const { return saved_; }

private:
    bool enabled_ = true;
    std::array<uint8_t, 2> saved_{};
};

} // namespace korva
