#pragma once
// The parts of the utility module that need the desktop: the trash and the keyboard state.
#include <string>

namespace korva {

// Moves an existing file (a native path) to the desktop's trash; false when that fails.
bool recycleFileToTrash(const std::string& path);

// Makes RecycleFile (and so MakeBackupFile) use the desktop's trash. The program calls this
// once at start.
void installRecycleBin();

// The modifier keys held down at the moment of the call.
struct TShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool empty() const { return !shift && !ctrl && !alt; }
    bool operator==(const TShiftState&) const = default;
};

TShiftState CurrentShiftState();

} // namespace korva
