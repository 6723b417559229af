/*
 * Exercises the lock that switches a whole button panel off and later on again, using an in-memory
 * panel. Locking saves the button states and turns everything off, the notes marker included.
 * Unlocking works from those saved states, but some buttons follow another button, and Save and
 * the marker depend on the element passed in. A test therefore locks first and unlocks second.
 */
#include "shell/ButtonPanelLock.h"

#include <gtest/gtest.h>
#include <map>

#include "model/Element.h"

using namespace korva;

namespace {

class FakePanel : public ButtonPanelAccess {
public:
    FakePanel() {
        // The loop takes ViewNotes as the highest enumerator and the values as running without
        // gaps from 0. A button outside that range would get no entry, and at() in isButtonEnabled
        // would throw for it.
        for (int b = 0; b <= static_cast<int>(PanelButton::ViewNotes); ++b) {
            enabled[static_cast<PanelButton>(b)] = true;
        }
    }
    bool isButtonEnabled(PanelButton button) const override { return enabled.at(button); }
    void setButtonEnabled(PanelButton button, bool on) override { enabled[button] = on; }
    void setNotesMarkerVisible(bool visible) override { marker = visible; }

    std::map<PanelButton, bool> enabled;
    bool marker = true;
};

bool allDisabled(const FakePanel& panel) {
    for (const auto& [button, on] : panel.enabled) {
        if (on) return false;
    }
    return true;
}

} // namespace

TEST(ButtonPanelLock, LockDisablesEverythingAndUnlockRestoresSavedStates) {
    FakePanel panel;
    // One button is off before the lock, so an unlock that simply enabled everything would fail
    // below.
    panel.enabled[PanelButton::Filter] = false;
    ButtonPanelLock lock;
    lock.disableButtonPanel(panel);
    EXPECT_FALSE(lock.buttonPanelEnabled());
    EXPECT_TRUE(allDisabled(panel));
    EXPECT_FALSE(panel.marker);

    TElement element;
    element.openMode = kOpenModeWritable;
    element.notesViewed = 0;
    lock.enableButtonPanel(panel, &element);
    EXPECT_TRUE(lock.buttonPanelEnabled());
    EXPECT_TRUE(panel.enabled[PanelButton::OpenSystem]);
    EXPECT_TRUE(panel.enabled[PanelButton::Exit]);
    EXPECT_TRUE(panel.enabled[PanelButton::ShowQuestions]);
    EXPECT_TRUE(panel.enabled[PanelButton::ViewNotes]);    // comes back with the questions button
    EXPECT_TRUE(panel.enabled[PanelButton::PrintSummary]); // follows Overview
    EXPECT_TRUE(panel.enabled[PanelButton::SaveElement]);
    EXPECT_FALSE(panel.enabled[PanelButton::Filter]);
    EXPECT_FALSE(panel.enabled[PanelButton::HighlightFilter]); // follows the filter button
    EXPECT_TRUE(panel.marker);
}

TEST(ButtonPanelLock, SecondLockKeepsTheStatesOfTheFirst) {
    FakePanel panel;
    ButtonPanelLock lock;
    lock.disableButtonPanel(panel);
    lock.disableButtonPanel(panel); // everything is disabled now; must not be saved
    TElement element;
    element.openMode = kOpenModeWritable;
    // Had the second lock saved the states it saw, both buttons checked here would stay off.
    lock.enableButtonPanel(panel, &element);
    EXPECT_TRUE(panel.enabled[PanelButton::OpenSystem]);
    EXPECT_TRUE(panel.enabled[PanelButton::PrintOverview]);
}

TEST(ButtonPanelLock, SaveFollowsTheCurrentElementNotTheSavedState) {
    FakePanel panel;
    ButtonPanelLock lock;
    lock.disableButtonPanel(panel);
    TElement readOnly;
    readOnly.openMode = kOpenModeReadOnly;
    readOnly.notesViewed = 1;
    lock.enableButtonPanel(panel, &readOnly);
    EXPECT_FALSE(panel.enabled[PanelButton::SaveElement]);
    EXPECT_FALSE(panel.marker);

    // Second round on the same lock, now without an element: null is accepted and leaves Save and
    // the marker off.
    lock.disableButtonPanel(panel);
    lock.enableButtonPanel(panel, nullptr);
    EXPECT_FALSE(panel.enabled[PanelButton::SaveElement]);
    EXPECT_FALSE(panel.marker);
}
