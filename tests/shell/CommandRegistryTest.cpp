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

    commands().declare("report.test", "&Test Report", "Ctrl+T", "Print the test report");
    EXPECT_FALSE(commands().isAvailable("report.test"));
    EXPECT_FALSE(commands().trigger("report.test"));
    EXPECT_TRUE(commands().isVisible("report.test"));

    // The part that carries it out arrives: its rule (an open element) decides.
    commands().setHandler(
        "report.test", [&runs] { ++runs; }, [](const Workspace& w) { return w.hasElements(); });
    EXPECT_FALSE(commands().trigger("report.test"));
    auto element = std::make_unique<TElement>();
    appendOpenElement(element);
    EXPECT_TRUE(commands().trigger("report.test"));
    EXPECT_EQ(runs, 1);

    // A later registration keeps what it leaves empty.
    commands().add(
        {"report.test", "&Renamed", "", "", {}, {}, [](const Workspace&) { return false; }});
    const Command* command = commands().find("report.test");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->caption, "&Renamed");
    EXPECT_EQ(command->shortcut, "Ctrl+T");
    EXPECT_EQ(command->hint, "Print the test report");
    EXPECT_TRUE(commands().isAvailable("report.test"));
    EXPECT_FALSE(commands().isVisible("report.test"));

    commands().clearHandler("report.test");
    EXPECT_FALSE(commands().isAvailable("report.test"));
    EXPECT_NE(commands().find("report.test"), nullptr);
    commands().remove("report.test");
    EXPECT_EQ(commands().find("report.test"), nullptr);
    EXPECT_FALSE(commands().trigger("no.such.command"));
    EXPECT_EQ(notices, 5);
    workspace_.removeObserver(&observer);
}
