#pragma once
// Whether the machine can reach the outside world, asked before an update check goes out.
namespace korva {

// True when the system has a default network route (asked up to three times).
bool IsInternetConnected();

} // namespace korva
