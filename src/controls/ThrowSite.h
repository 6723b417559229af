#pragma once
// Where an exception was thrown, as an address in the program's own code.
//
// By the time a handler catches an exception the stack between the throw and the handler is
// gone, so the place of the throw is taken when it happens: this module supplies the C++
// run time's throw entry point for the program, notes the first return address inside the
// program's code (for an exception thrown by the standard library on behalf of our code, the
// call in our code), and passes the throw on unchanged. The last few throws of each thread are
// remembered together with their exception objects.
//
// Addresses map to the link map ("korva4.map") through ProgramCodeOffset: the offset from
// the start of the executable's code segment, wherever the system loaded it.
#include <cstdint>
#include <optional>
#include <string>

namespace korva {

// The executable's code segment in memory.
struct TProgramCode {
    uintptr_t start = 0;
    uintptr_t size = 0;
};
TProgramCode programCodeSegment();

// Offset of an address into the program's code segment, as the map counts it; nothing for an
// address outside it.
std::optional<uint32_t> programCodeOffset(uintptr_t address);
// The same difference without the check, cut to 32 bits (what the dialog shows for an address
// elsewhere).
uint32_t rawCodeOffset(uintptr_t address);

// Loads what the throw hook uses, so that the first throw does not have to (call once at start).
void prepareThrowSites();

// Where the exception whose object is `thrownObject` (its most-derived address) was thrown;
// the latest throw of this thread for nullptr; 0 when unknown.
uintptr_t throwSiteOf(const void* thrownObject);

// The exception being handled, for a catch block: its message (what() of a standard
// exception, as bytes) and the address of its throw (0 when unknown).
struct TCaughtException {
    std::string message;
    uintptr_t address = 0;
    bool outOfMemory = false; // a std::bad_alloc: memory ran out
};
TCaughtException describeCurrentException();

} // namespace korva
