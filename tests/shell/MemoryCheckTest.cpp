/*
 * Covers the memory check made against a meminfo text: parsing the figures into bytes, comparing
 * them with the thresholds, and showing an error box on refusal. The last test runs all three
 * steps through a scratch file, whose path is shared state that has to be put back afterwards.
 */
#include "shell/MemoryCheck.h"

#include <fstream>
#include <gtest/gtest.h>

#include "platform/UiServices.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {
constexpr uint64_t MiB = 1024 * 1024;
}

TEST(MemoryCheck, ParsesAvailableAndSwapFigures) {
    const auto status = parseMemInfo("MemTotal:       16000000 kB\n"
                                     "MemFree:          100 kB\n"
                                     "MemAvailable:    2048 kB\n"
                                     "SwapFree:         512 kB\n");
    ASSERT_TRUE(status);
    // Figures in kB come back as bytes, and MemAvailable takes precedence over the MemFree line
    // also present.
    EXPECT_EQ(status->availablePhysical, 2048u * 1024);
    EXPECT_EQ(status->availablePageFile, 512u * 1024);

    // Older kernels: free + buffers + cached; no swap line means no paging memory.
    const auto old = parseMemInfo("MemFree: 10 kB\nBuffers: 5 kB\nCached: 1 kB\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->availablePhysical, 16u * 1024);
    EXPECT_EQ(old->availablePageFile, 0u);

    EXPECT_FALSE(parseMemInfo("nothing useful\n"));
    // A number too large for 64 bits makes the whole parse fail instead of wrapping to a small
    // figure.
    EXPECT_FALSE(parseMemInfo("MemAvailable: 99999999999999999999999 kB\n"));
}

TEST(MemoryCheck, ThresholdsAreInclusive) {
    struct Case {
        uint64_t physical, pageFile;
        bool enough;
    };
    // Page file space cannot stand in for physical memory: one byte under 15 MiB fails despite 100
    // MiB of it. Surplus physical memory does make up for a missing page file, as 30 MiB with 0
    // passes.
    const Case cases[] = {
        {15 * MiB, 15 * MiB, true},      {15 * MiB - 1, 100 * MiB, false},
        {15 * MiB, 15 * MiB - 1, false}, {30 * MiB, 0, true},
        {UINT64_MAX, UINT64_MAX, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasEnoughMemory({c.physical, c.pageFile}), c.enough)
            << c.physical << " " << c.pageFile;
    }
}

TEST(MemoryCheck, RefusalShowsTheMessageAndUnreadableFiguresPass) {
    const std::string file = testenv::makeScratchFolder() + "/meminfo";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // check reads it.
    std::ofstream(file) << "MemAvailable: 1024 kB\nSwapFree: 0 kB\n";
    setMemInfoPathForTests(file);
    platform::ScriptedUi ui;
    EXPECT_FALSE(CheckAvailableMemory(ui));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(ui.calls()[0].buttons, platform::buttons::OK);
    EXPECT_EQ(ui.calls()[0].text, kNotEnoughMemoryMessage);

    std::ofstream(file) << "MemAvailable: 65536 kB\nSwapFree: 0 kB\n";
    EXPECT_TRUE(CheckAvailableMemory(ui));
    setMemInfoPathForTests(file + ".missing");
    EXPECT_TRUE(CheckAvailableMemory(ui));
    // Still the one call from the refusal: neither the sufficient figures nor the unreadable file
    // showed a message.
    EXPECT_EQ(ui.calls().size(), 1u);
    setMemInfoPathForTests("");
}
