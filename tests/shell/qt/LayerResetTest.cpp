// The tests start from each layer's registered reset. This program links every layer, so each of
// them must have registered its reset here, even where the program uses nothing else of the
// layer's state file; and the reset must clear what a test left behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "assessment/KnowledgeLookup.h"
#include "platform/LayerReset.h"
#include "reporting/ReportingState.h"
#include "setup/PersonnelServer.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

using platform::Layer;
using platform::LayerPart;

TEST(LayerResets, EveryLinkedLayerHasItsResetRegisteredInLayerOrder) {
    std::vector<std::pair<Layer, LayerPart>> registered;
    for (const platform::LayerReset& entry : platform::registeredLayerResets())
        registered.emplace_back(entry.layer, entry.part);
    const std::vector<std::pair<Layer, LayerPart>> expected = {
        {Layer::Platform, LayerPart::Core},   {Layer::Model, LayerPart::Core},
        {Layer::Controls, LayerPart::Core},   {Layer::Controls, LayerPart::Qt},
        {Layer::Filtering, LayerPart::Core},  {Layer::Filtering, LayerPart::Qt},
        {Layer::Reporting, LayerPart::Core},  {Layer::Sync, LayerPart::Core},
        {Layer::Setup, LayerPart::Core},      {Layer::Setup, LayerPart::Qt},
        {Layer::Assessment, LayerPart::Core}, {Layer::Update, LayerPart::Core},
        {Layer::Update, LayerPart::Qt},       {Layer::Shell, LayerPart::Core},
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

} // namespace
} // namespace korva
