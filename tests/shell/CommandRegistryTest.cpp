/*
 * Walks one command through its life in a workspace's registry: added, refused by its rule, run,
 * hidden, renamed and removed. The enabled and visible rules look at the workspace as it is when
 * asked, so the test changes the answers by opening an element and making it current, not by
 * touching the command. An observer counts the change notices along the way.
 */
#include "registry/CommandRegistry.h"

#include <gtest/gtest.h>

#include "model/ModelState.h"
#include "shell/Workspace.h"

using namespace korva;

namespace {

class CommandRegistryTest : public ::testing::Test {
protected:
    MainWorkspace workspace_;
    CommandRegistry& commands() { return workspace_.commands(); }
};

} // namespace

TEST_F(CommandRegistryTest, ACommandRunsOnlyWithAHandlerAndWhenItsRuleAllows) {
    int32_t runs = 0;
    int32_t notices = 0;
    struct Notices : WorkspaceObserver {
        int32_t* count;
        explicit Notices(int32_t* c) : count(c) {}
        void commandsChanged() override { ++*count; }
    } observer(&notices);
    workspace_.addObserver(&observer);

    commands().add({.id = "report.test",
                    .caption = "&Test Report",
                    .shortcut = "Ctrl+T",
                    .hint = "Print the test report",
                    .enabled = [](const Workspace& w) { return w.hasElements(); },
                    .handler = [&runs] { ++runs; },
                    .visible = [](const Workspace& w) { return w.currentElement() == nullptr; }});
    EXPECT_TRUE(commands().isVisible("report.test"));
    // Its rule (an open element) decides.
    EXPECT_FALSE(commands().isAvailable("report.test"));
    EXPECT_FALSE(commands().trigger("report.test"));
    auto element = std::make_unique<TElement>();
    appendOpenElement(element);
    EXPECT_TRUE(commands().trigger("report.test"));
    EXPECT_EQ(runs, 1);
    // Index 0 is the element just opened. With it current, currentElement() is no longer null and
    // the visible rule turns false.
    workspace_.setCurrentElementIndex(0);
    EXPECT_FALSE(commands().isVisible("report.test"));

    // A caption the settings give reaches the command; the rest stays.
    commands().setCaption("report.test", "&Renamed");
    const Command* command = commands().find("report.test");
    // find gives null for an id that is not registered, so the pointer is checked before it is
    // read.
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->caption, "&Renamed");
    EXPECT_EQ(command->shortcut, "Ctrl+T");
    EXPECT_EQ(command->hint, "Print the test report");

    commands().remove("report.test");
    EXPECT_EQ(commands().find("report.test"), nullptr);
    EXPECT_FALSE(commands().isAvailable("report.test"));
    EXPECT_FALSE(commands().trigger("no.such.command"));
    // Added, renamed, removed; the current element's change is a notice of its own.
    EXPECT_EQ(notices, 3);
    // The observer is a local of this test while workspace_ belongs to the fixture and outlives
    // it, so the registration has to end here.
    workspace_.removeObserver(&observer);
}
