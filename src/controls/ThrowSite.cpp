#include "controls/ThrowSite.h"

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace korva {

namespace {

constexpr int kRememberedThrows = 8;
constexpr int kMaxFrames = 48;

struct TThrowRecord {
    const void* object = nullptr;
    uintptr_t site = 0;
};

thread_local TThrowRecord tThrows[kRememberedThrows];
thread_local unsigned tNextThrow = 0;
thread_local bool tAnyThrow = false;

TProgramCode findProgramCode() {
    TProgramCode code;
    // The first object the loader reports is the executable itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* out = static_cast<TProgramCode*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X)) {
                    out->start = info->dlpi_addr + ph.p_vaddr;
                    out->size = ph.p_memsz;
                    break;
                }
            }
            return 1; // stop after the executable
        },
        &code);
    return code;
}

bool inProgramCode(uintptr_t address) {
    const TProgramCode& code = programCodeSegment();
    return address >= code.start && address - code.start < code.size;
}

// The first return address inside the program at or after the caller of the throw. A return
// address points after its call, so one byte back lies inside the call instruction and in its
// source line.
uintptr_t siteOfThrow(uintptr_t returnAddress) {
    if (inProgramCode(returnAddress)) return returnAddress - 1;
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Start after the caller of the throw: the frames before it are the hook's own.
    int from = count;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(frames[i]) == returnAddress) {
            from = i + 1;
            break;
        }
    }
    for (int i = from; i < count; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        if (inProgramCode(address)) return address - 1;
    }
    return 0;
}

void recordThrow(const void* object, uintptr_t returnAddress) {
    TThrowRecord& record = tThrows[tNextThrow % kRememberedThrows];
    record.object = object;
    record.site = siteOfThrow(returnAddress);
    ++tNextThrow;
    tAnyThrow = true;
}

// The compiler's own declaration takes the type information as void*.
using CxaThrowFunction = void (*)(void*, void*, void (*)(void*));

CxaThrowFunction realThrow() {
    static const auto real = reinterpret_cast<CxaThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

} // namespace

TProgramCode programCodeSegment() {
    static const TProgramCode code = findProgramCode();
    return code;
}

std::optional<uint32_t> programCodeOffset(uintptr_t address) {
    if (!inProgramCode(address)) return std::nullopt;
    return rawCodeOffset(address);
}

uint32_t rawCodeOffset(uintptr_t address) {
    return static_cast<uint32_t>(address - programCodeSegment().start);
}

void prepareThrowSites() {
    programCodeSegment();
    realThrow();
    // The first backtrace loads the unwinder; better now than inside a throw of bad_alloc.
    void* frames[2];
    backtrace(frames, 2);
}

uintptr_t throwSiteOf(const void* thrownObject) {
    if (!tAnyThrow) return 0;
    if (!thrownObject) return tThrows[(tNextThrow - 1) % kRememberedThrows].site;
    for (int back = 1; back <= kRememberedThrows; ++back) {
        const TThrowRecord& record = tThrows[(tNextThrow - back) % kRememberedThrows];
        if (record.object == thrownObject) return record.site;
    }
    return 0;
}

TCaughtException describeCurrentException() {
    TCaughtException caught;
    std::exception_ptr current = std::current_exception();
    if (!current) return caught;
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        caught.message = e.what();
        caught.address = throwSiteOf(dynamic_cast<const void*>(&e));
        caught.outOfMemory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    } catch (...) {
        caught.message = "Unknown exception";
        caught.address = throwSiteOf(nullptr);
    }
    return caught;
}

} // namespace korva

// The run time's throw entry point. Our definition in the executable comes first in symbol
// lookup, so every throw (ours and the standard library's) passes here; the run time's own
// one (found next in lookup order) then does the actual work.
extern "C" [[noreturn]] void __cxa_throw(void* object, void* type, void (*destructor)(void*)) {
    korva::recordThrow(object, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    auto real = korva::realThrow();
    if (!real) std::abort();
    real(object, type, destructor);
    __builtin_unreachable();
}
