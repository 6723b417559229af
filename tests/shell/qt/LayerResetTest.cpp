// The tests start from each layer's registered reset. This program links every layer, so each of
// them must have registered its reset here, even where the program uses nothing else of the
// layer's state file; and the reset must clear what a test left behind.
#include <QApplication>
#include <QProxyStyle>
#include <QStyle>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "assessment/KnowledgeLookup.h"
#include "assessment/qt/RatingHelp.h"
#include "platform/LayerReset.h"
#include "platform/Registry.h"
#include "reporting/ReportingState.h"
#include "setup/PersonnelServer.h"
#include "shell/qt/DeferredIcons.h"
#include "support/TestEnv.h"
#include "sync/qt/AutoExtractDialog.h"
#include "sync/qt/MergeDialog.h"

namespace korva {
namespace {

using platform::Layer;
using platform::LayerPart;

TEST(LayerResets, EveryLinkedLayerHasItsResetRegisteredInLayerOrder) {
    std::vector<std::pair<Layer, LayerPart>> registered;
    for (const platform::LayerReset& entry : platform::registeredLayerResets())
        registered.emplace_back(entry.layer, entry.part);
    // The update commands keep their state with their registration: the update layer's Qt part
    // has nothing to reset.
    const std::vector<std::pair<Layer, LayerPart>> expected = {
        {Layer::Platform, LayerPart::Core},   {Layer::Model, LayerPart::Core},
        {Layer::Controls, LayerPart::Core},   {Layer::Controls, LayerPart::Qt},
        {Layer::Filtering, LayerPart::Core},  {Layer::Filtering, LayerPart::Qt},
        {Layer::Reporting, LayerPart::Core},  {Layer::Reporting, LayerPart::Qt},
        {Layer::Sync, LayerPart::Core},       {Layer::Sync, LayerPart::Qt},
        {Layer::Setup, LayerPart::Core},      {Layer::Setup, LayerPart::Qt},
        {Layer::Assessment, LayerPart::Core}, {Layer::Assessment, LayerPart::Qt},
        {Layer::Update, LayerPart::Core},     {Layer::Shell, LayerPart::Core},
        {Layer::Shell, LayerPart::Qt},
    };
    EXPECT_EQ(registered, expected);
}

// A link that is never used: only its identity matters.
class ResetCheckLink : public PersonnelServerLink {
public:
    bool connected() const override { return true; }
    void getUpdates(TElement&) override {}
    uint16_t sendPendingTransactions(TElement&, bool) override { return 250; }
    std::string takeLastReportedError() override { return {}; }
    FileLockReply lockFile(int32_t) override { return {}; }
    void unlockFile(int32_t) override {}
};

TEST(LayerResets, ReportingPeopleAndAssessmentStateIsCleared) {
    ResetCheckLink link;
    setPersonnelServer(&link);
    gReportLog = [](const std::string&) {};
    lookupHooksInUse().requestFolder = [] { return std::string("/left/by/a/test/"); };

    testenv::resetLayers();

    EXPECT_NE(&personnelServer(), &link);
    EXPECT_FALSE(gReportLog);
    EXPECT_NE(lookupHooksInUse().requestFolder(), "/left/by/a/test/");
}

// Hooks a widget test puts into the merge, extract and rating-help windows end with the test.
TEST(LayerResets, DialogHooksLeftByATestAreCleared) {
    gMergeDialogHook = [](TfrmMerge&) { return 1; };
    gChooseExtractFilesHook = [] { return std::vector<std::string>{"left.K4x"}; };
    gAutoExtractDialogHook = [](TfrmAutoExtract&) { return 1; };
    setHtmlHelpViewer([](const std::string&, std::string&) { return true; });

    testenv::resetLayers();

    EXPECT_FALSE(gMergeDialogHook);
    EXPECT_FALSE(gChooseExtractFilesHook);
    EXPECT_FALSE(gAutoExtractDialogHook);
    EXPECT_FALSE(htmlHelpViewerInstalled());
}

// What one test stores, in the registry, the profile's folders or the application's style, is gone
// when the next one starts: each starts from a fresh profile as a new process would.
TEST(LayerResets, TheNextTestFindsAFreshRegistryProfileAndStyle) {
    const std::string key = "\\Software\\NORVEX\\KORVA\\Version 4";
    ASSERT_TRUE(platform::registry().writeDword(platform::Hive::CurrentUser, key, "Showtips", 0));
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string left = config + "/left by a test.ini";
    std::ofstream(left) << "[Settings]\n";
    ::setenv("XDG_CONFIG_HOME", (testenv::makeScratchFolder() + "/elsewhere").c_str(), 1);
    EXPECT_EQ(dynamic_cast<QProxyStyle*>(QApplication::style()), nullptr) << "left by a test";
    installDeferredStandardIcons(*static_cast<QApplication*>(QCoreApplication::instance()));
    const auto* wrapped = dynamic_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(wrapped, nullptr);
    const QString plainStyle = wrapped->baseStyle()->name();

    testenv::startFromCleanState();

    EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), config);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_FALSE(platform::registry().readDword(platform::Hive::CurrentUser, key, "Showtips"));
    EXPECT_EQ(dynamic_cast<QProxyStyle*>(QApplication::style()), nullptr);
    EXPECT_EQ(QApplication::style()->name(), plainStyle);
}

} // namespace
} // namespace korva
