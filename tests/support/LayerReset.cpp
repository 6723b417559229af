#include "TestEnv.h"

#include <gtest/gtest.h>

#include "platform/LayerReset.h"

namespace testenv {
namespace {
// Runs before the fixture of each test is made, so that SetUp starts from a clean state.
class LayerReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { startFromCleanState(); }
};
} // namespace

void resetLayers() {
    platform::resetAllLayers();
}

void startFromCleanState() {
    restorePrivateFolders();
    resetLayers();
}

void resetLayersBeforeEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LayerReset);
}
} // namespace testenv
