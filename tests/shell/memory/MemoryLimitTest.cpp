// Opening a batch of large elements when the address space runs out: in a child process under
// an address-space limit too small for another element file, the batch stops at the first
// element that does not fit and says once how many were not opened; the elements open before
// stay open and whole.
//
// A program of its own: it replaces the allocation functions so that a failed allocation
// throws std::bad_alloc as it does outside the address sanitizer, whose own allocation
// functions end the process instead; and it lets the sanitizer's allocator return null.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "registry/ServiceKeys.h"
#include "shell/Workspace.h"
#include "support/TestEnv.h"

extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:detect_leaks=0:alloc_dealloc_mismatch=0:"
           "quarantine_size_mb=0:malloc_context_size=1";
}

namespace {

void* allocate(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* allocateAligned(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a == 0 ? a : (size + a - 1) / a * a))
        return p;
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
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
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
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace korva {
namespace {

// The process's address space in use, in bytes.
uint64_t addressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

TEST(MemoryLimit, ABatchThatRunsOutOfMemoryStopsOpeningAndSaysSoOnce) {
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
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        platform::ScriptedUi ui;
        platform::setUi(&ui);
        MainWorkspace workspace;
        workspace.setFirstShowOver(true);
        workspace.services().provide<void(const std::vector<platform::NativePath>&)>(
            service::kOpenFiles, [&workspace](const std::vector<platform::NativePath>& list) {
                workspace.openElementList(list, false, 0, false);
            });
        std::string report;
        try {
            const rlimit limit{addressSpace() + image.size() / 2, RLIM_INFINITY};
            ::setrlimit(RLIMIT_AS, &limit);
            workspace.openEach(names);
            const int32_t opened = gElementCount - 2;
            // The elements open before are all there and whole.
            bool whole = true;
            for (int32_t i = 0; i < gElementCount; ++i) {
                const TElement* e = gElements[static_cast<size_t>(i)].get();
                whole = whole && e != nullptr && e->riskTypes[1].itemCount > 0;
            }
            report = std::to_string(opened) + "\n" + std::to_string(ui.calls().size()) + "\n" +
                     (whole ? "whole" : "broken") + "\n" +
                     (ui.calls().empty() ? "" : ui.calls().back().text);
        } catch (const std::exception& e) {
            report = std::string("exception: ") + e.what();
        }
        const ssize_t written = ::write(pipeEnds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    classifiedProcessing = classified;
    ASSERT_TRUE(WIFEXITED(status)) << report;
    ASSERT_EQ(WEXITSTATUS(status), 0) << report;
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

} // namespace
} // namespace korva
