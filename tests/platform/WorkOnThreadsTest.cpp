// Work shared out over helper threads near a memory limit: a helper can allocate whatever the
// calling thread could.
#include "platform/WorkOnThreads.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Sanitizers.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// In a child process that has started no thread yet, with 8 MiB free in its heap and the address
// space limited to 16 MiB above what is in use (room for a helper's stack, not for a heap of its
// own): work that holds 3 MiB at a time on a helper succeeds as it would on the calling thread.
TEST(WorkOnThreads, HelpersAllocateNearAMemoryLimitWhereTheCallingThreadCould) {
#if defined(KORVA_ASAN) || defined(KORVA_TSAN)
    GTEST_SKIP() << "the sanitizer reserves address space of its own";
#endif
    const testenv::ChildReport child = testenv::runInChild([]() -> std::string {
        try {
            std::vector<std::unique_ptr<char[]>> room;
            for (int i = 0; i < 8000; ++i) room.emplace_back(new char[1024]);
            auto keep = std::make_unique<char[]>(1024); // the freed room stays in the heap
            room.clear();
            const rlimit limit{testenv::addressSpaceInUse() + (16u << 20), RLIM_INFINITY};
            ::setrlimit(RLIMIT_AS, &limit);
            const std::thread::id caller = std::this_thread::get_id();
            std::atomic<int> onHelpers{0};
            runOnThreads(2, 8, [&](size_t) {
                if (std::this_thread::get_id() != caller) {
                    ++onHelpers;
                } else {
                    // The calling thread leaves the helper time to start and take a piece.
                    for (int wait = 0; wait < 2000 && onHelpers == 0; ++wait) ::usleep(1000);
                }
                // 3 MiB held at once, in blocks each far smaller than the room left.
                std::vector<std::unique_ptr<char[]>> blocks;
                for (int i = 0; i < 3000; ++i) blocks.emplace_back(new char[1024]);
            });
            return onHelpers > 0 ? "ok" : "no helper";
        } catch (const std::exception& e) {
            return std::string("exception: ") + e.what();
        }
    });
    ASSERT_TRUE(child.exited) << child.text;
    const std::string& report = child.text;
    if (report == "no helper") GTEST_SKIP() << "no helper thread could be started";
    EXPECT_EQ(report, "ok");
}

} // namespace
} // namespace korva
