// Opening a batch of large elements when memory runs out: in a child process under an
// address-space limit too small for another element file, and with a limit on the bytes the
// program's allocations may hold at once. The batch stops at the first element that does not
// fit, gives back what that element took and says once how many were not opened; the elements
// open before stay open and whole; elements whose rows do not fit are closed again and
// counted. The address space kept back for the moment memory runs out is there to be given up.
//
// A program of its own: it replaces the allocation functions so that a failed allocation
// throws std::bad_alloc as it does outside the address sanitizer, whose own allocation
// functions end the process instead, and so that it can count the bytes held; and it lets the
// sanitizer's allocator return null.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/RecordArena.h"
#include "model/Settings.h"
#include "platform/MemoryReserve.h"
#include "platform/Sanitizers.h"
#include "platform/UiServices.h"
#include "registry/ServiceKeys.h"
#include "shell/DisplayData.h"
#include "shell/Workspace.h"
#include "support/TestEnv.h"

extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:detect_leaks=0:alloc_dealloc_mismatch=0:"
           "quarantine_size_mb=0:malloc_context_size=1";
}

namespace {

// The bytes the allocation functions hold, and the most they may hold (a test sets it).
std::atomic<std::size_t> gHeld{0};
std::atomic<std::size_t> gHeldLimit{SIZE_MAX};
std::atomic<std::size_t> gPeak{0}; // the most held at once

void* allocate(std::size_t size) {
    if (size > gHeldLimit.load() - std::min(gHeldLimit.load(), gHeld.load()))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        const std::size_t held = gHeld += malloc_usable_size(p);
        for (std::size_t peak = gPeak; held > peak && !gPeak.compare_exchange_weak(peak, held);) {}
        return p;
    }
    throw std::bad_alloc();
}
void release(void* p) noexcept {
    if (p == nullptr) return;
    gHeld -= malloc_usable_size(p);
    std::free(p);
}
void* allocateAligned(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a == 0 ? a : (size + a - 1) / a * a)) {
        gHeld += malloc_usable_size(p);
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}

namespace korva {
namespace {

TEST(MemoryLimit, ABatchThatRunsOutOfMemoryStopsOpeningAndSaysSoOnce) {
#ifdef KORVA_TSAN
    GTEST_SKIP() << "the thread sanitizer reserves address space of its own";
#endif
    const std::string folder = testenv::makeScratchFolder() + "/";
    std::string image;
    {
        auto element = makeFixtureElement(maximumElementShape());
        ASSERT_EQ(encodeElementFile(*element, image).result, 0);
    }
    constexpr size_t kFiles = 24;
    std::vector<platform::NativePath> names;
    for (size_t i = 0; i < kFiles; ++i) {
        const std::string path = folder + "max" + std::to_string(i) + ".K4e";
        std::ofstream(path, std::ios::binary) << image;
        names.emplace_back(path);
    }
    const bool classified = classifiedProcessing;
    classifiedProcessing = true; // the fixture element carries classification
    // Two elements open before the batch.
    for (int i = 0; i < 2; ++i) {
        const std::string path = folder + "open" + std::to_string(i) + ".K4e";
        std::ofstream(path, std::ios::binary) << image;
        ASSERT_EQ(OpenElementFile(platform::NativePath(path)), kLoadOk);
    }
    const testenv::ChildReport child = testenv::runInChild([&]() -> std::string {
        platform::ScriptedUi ui;
        platform::setUi(&ui);
        MainWorkspace workspace;
        workspace.setFirstShowOver(true);
        workspace.services().provide<void(const std::vector<platform::NativePath>&)>(
            service::kOpenFiles, [&workspace](const std::vector<platform::NativePath>& list) {
                workspace.openElementList(list, false, 0, false);
            });
        try {
            const rlimit limit{testenv::addressSpaceInUse() + image.size() / 2, RLIM_INFINITY};
            ::setrlimit(RLIMIT_AS, &limit);
            workspace.openEach(names);
            const int32_t opened = gElementCount - 2;
            // The elements open before are all there and whole.
            bool whole = true;
            for (int32_t i = 0; i < gElementCount; ++i) {
                const TElement* e = gElements[static_cast<size_t>(i)].get();
                whole = whole && e != nullptr && e->riskTypes[1].itemCount > 0;
            }
            return std::to_string(opened) + "\n" + std::to_string(ui.calls().size()) + "\n" +
                   (whole ? "whole" : "broken") + "\n" +
                   (ui.calls().empty() ? "" : ui.calls().back().text);
        } catch (const std::exception& e) {
            return std::string("exception: ") + e.what();
        }
    });
    classifiedProcessing = classified;
    const std::string& report = child.text;
    ASSERT_TRUE(child.exited) << report;
    ASSERT_EQ(child.status, 0) << report;
    while (gElementCount > 0) {
        std::unique_ptr<TElement> element = removeOpenElement(gElementCount - 1);
        CloseElement(element);
    }

    const size_t lineEnd = report.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << report;
    const size_t opened = std::stoul(report.substr(0, lineEnd));
    ASSERT_LT(opened, kFiles) << report;
    const std::string expected =
        "1\nwhole\n" + notOpenedForMemoryMessage(kFiles - opened, kFiles, names[opened]);
    EXPECT_EQ(report.substr(lineEnd + 1), expected);
}

// The largest element written `count` times into a scratch folder, its file names, and the
// element's file image.
struct LargeFiles {
    std::string image;
    std::vector<platform::NativePath> names;
};
LargeFiles writeLargeFiles(size_t count) {
    LargeFiles files;
    const std::string folder = testenv::makeScratchFolder() + "/";
    auto element = makeFixtureElement(maximumElementShape());
    EXPECT_EQ(encodeElementFile(*element, files.image).result, 0);
    for (size_t i = 0; i < count; ++i) {
        const std::string path = folder + "large" + std::to_string(i) + ".K4e";
        std::ofstream(path, std::ios::binary) << files.image;
        files.names.emplace_back(path);
    }
    return files;
}

std::string fileBytes(const platform::NativePath& name) {
    std::ifstream in(std::string(name.bytes()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MemoryRunningOut : public ::testing::Test {
protected:
    void SetUp() override {
        classified = classifiedProcessing;
        classifiedProcessing = true; // the fixture element carries classification
        platform::setUi(&ui);
        workspace.setFirstShowOver(true);
        workspace.services().provide<void(const std::vector<platform::NativePath>&)>(
            service::kOpenFiles, [this](const std::vector<platform::NativePath>& list) {
                workspace.openElementList(list, false, 0, false);
            });
    }
    void TearDown() override {
        gHeldLimit = SIZE_MAX;
        while (gElementCount > 0) {
            std::unique_ptr<TElement> element = removeOpenElement(gElementCount - 1);
            CloseElement(element);
        }
        platform::setUi(nullptr);
        classifiedProcessing = classified;
    }
    // The messages the user was shown.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& call : ui.calls()) texts.push_back(call.text);
        return texts;
    }

    bool classified = false;
    platform::ScriptedUi ui;
    MainWorkspace workspace;
};

TEST_F(MemoryRunningOut, TheElementThatDoesNotFitIsGivenBackAndTheRestAreCounted) {
    const LargeFiles files = writeLargeFiles(6);
    // What one element holds once open: heap bytes and chunks of the records' arena.
    size_t cost = 0;
    size_t peak = 0; // what opening it holds at most, the file's bytes included
    size_t chunks = 0;
    {
        const size_t before = gHeld;
        gPeak = before;
        const size_t chunksBefore = record_storage::arenaChunksHeld();
        ASSERT_EQ(OpenElementFile(files.names[0]), kLoadOk);
        cost = gHeld - before;
        peak = gPeak - before;
        chunks = record_storage::arenaChunksHeld() - chunksBefore;
        std::unique_ptr<TElement> element = removeOpenElement(0);
        CloseElement(element);
    }
    ASSERT_GT(cost, 0u);
    ASSERT_GE(peak, cost);
    // What two elements open together hold, rows and all.
    size_t two = 0;
    {
        const size_t before = gHeld;
        workspace.openEach({files.names[0], files.names[1]});
        ASSERT_EQ(gElementCount, 2);
        two = gHeld - before;
        workspace.freeAllElements();
    }

    // Room for opening two elements, not three: the third runs out half way.
    const size_t start = gHeld;
    const size_t startChunks = record_storage::arenaChunksHeld();
    gHeldLimit = start + cost + peak + cost / 2;
    workspace.openEach(files.names);
    const size_t held = gHeld;
    gHeldLimit = SIZE_MAX;

    ASSERT_EQ(gElementCount, 2);
    for (int32_t i = 0; i < gElementCount; ++i) {
        const TElement& element = *gElements[static_cast<size_t>(i)];
        EXPECT_EQ(element.fileName, files.names[static_cast<size_t>(i)]);
        EXPECT_GT(element.riskTypes[1].itemCount, 0);
    }
    // Nothing of the third element stays behind: what is held is the two elements and their
    // rows.
    EXPECT_LT(held, start + two + cost / 8);
    EXPECT_LE(record_storage::arenaChunksHeld(), startChunks + 2 * chunks);
    EXPECT_GT(workspace.totalRows(), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              notOpenedForMemoryMessage(4, files.names.size(), files.names[2])});
}

TEST_F(MemoryRunningOut, ElementsWhoseRowsDoNotFitAreClosedAgainAndCounted) {
    const LargeFiles files = writeLargeFiles(3);
    std::vector<platform::NativePath> recent;
    workspace.services().provide<void(const platform::NativePath&)>(
        service::kAddRecentFile,
        [&recent](const platform::NativePath& name) { recent.push_back(name); });
    // The refresh after the batch runs out of memory twice: the two newest elements go again.
    int failures = 2;
    workspace.services().provide<bool()>(service::kServerExchange, [&failures]() -> bool {
        if (failures > 0) {
            --failures;
            throw std::bad_alloc();
        }
        return false;
    });
    workspace.openEach(files.names);

    ASSERT_EQ(gElementCount, 1);
    EXPECT_EQ(gElements[0]->fileName, files.names[0]);
    EXPECT_EQ(workspace.currentElementIndex(), 0);
    // Only the file that stayed open is a recent file.
    EXPECT_EQ(recent, std::vector<platform::NativePath>{files.names[0]});
    EXPECT_EQ(messages(), std::vector<std::string>{
                              notOpenedForMemoryMessage(2, files.names.size(), files.names[1])});
    // The rows show the element that stayed, and only it.
    ASSERT_GT(gDisplayData.rowCount, 0);
    for (int32_t row = 0; row < gDisplayData.rowCount; ++row)
        EXPECT_LT(gDisplayData.rows[static_cast<size_t>(row)].elementIndex, 1) << row;
    for (const platform::NativePath& name : files.names) EXPECT_EQ(fileBytes(name), files.image);

    // A refresh that fails with no element of its own to let go passes the failure on.
    failures = 1;
    EXPECT_THROW(workspace.refresh(false), std::bad_alloc);
    EXPECT_EQ(gElementCount, 1);
}

// The reserve holds address space that the program can have back at once, and is taken again
// only while enough room stays free beside it.
TEST(MemoryReserve, GivesItsRoomBackAndIsTakenAgainOnlyWithRoomToSpare) {
#ifdef KORVA_TSAN
    GTEST_SKIP() << "the thread sanitizer reserves address space of its own";
#endif
    constexpr size_t kMiB = size_t{1} << 20;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failed = 0;
        const auto check = [&failed](bool ok, int bit) {
            if (!ok) failed |= 1 << bit;
        };
        platform::MemoryReserve reserve;
        check(reserve.hold(64 * kMiB), 0);
        const rlimit limit{testenv::addressSpaceInUse() + 48 * kMiB, RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        check(!platform::addressSpaceAvailable(96 * kMiB), 1);
        reserve.release();
        check(!reserve.held(), 2);
        check(platform::addressSpaceAvailable(96 * kMiB), 3);
        // 112 MiB free: the reserve and 32 MiB beside it fit, 64 beside it do not.
        check(!reserve.restore(64 * kMiB, 64 * kMiB), 4);
        check(!reserve.held(), 5);
        check(reserve.restore(64 * kMiB, 32 * kMiB), 6);
        check(reserve.held() && reserve.size() == 64 * kMiB, 7);
        check(!platform::addressSpaceAvailable(64 * kMiB), 8);
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
}

} // namespace
} // namespace korva
