// Work shared out over helper threads near a memory limit: a helper can allocate whatever the
// calling thread could.
#include "platform/WorkOnThreads.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Sanitizers.h"

namespace korva {
namespace {

uint64_t addressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// In a child process that has started no thread yet, with 8 MiB free in its heap and the address
// space limited to 16 MiB above what is in use (room for a helper's stack, not for a heap of its
// own): work that holds 3 MiB at a time on a helper succeeds as it would on the calling thread.
TEST(WorkOnThreads, HelpersAllocateNearAMemoryLimitWhereTheCallingThreadCould) {
#ifdef KORVA_ASAN
    GTEST_SKIP() << "the address sanitizer reserves address space of its own";
#endif
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string report;
        try {
            std::vector<std::unique_ptr<char[]>> room;
            for (int i = 0; i < 8000; ++i) room.emplace_back(new char[1024]);
            auto keep = std::make_unique<char[]>(1024); // the freed room stays in the heap
            room.clear();
            const rlimit limit{addressSpace() + (16u << 20), RLIM_INFINITY};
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
            report = onHelpers > 0 ? "ok" : "no helper";
        } catch (const std::exception& e) {
            report = std::string("exception: ") + e.what();
        }
        const ssize_t written = ::write(pipeEnds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << report;
    if (report == "no helper") GTEST_SKIP() << "no helper thread could be started";
    EXPECT_EQ(report, "ok");
}

} // namespace
} // namespace korva
