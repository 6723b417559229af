#pragma once
// Every test process runs with its own configuration, data and temporary folders, so that
// no test reads or writes the user's real settings.
#include <cstdint>
#include <functional>
#include <string>

namespace testenv {
// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME, HOME and TMPDIR at
// fresh folders under one private root (and forgets XDG_RUNTIME_DIR). The root lies in the
// temporary folder, or in /tmp when that folder's path is too long for the local sockets the
// tests make.
void setUpPrivateFolders();
// The private root made by setUpPrivateFolders (empty before it ran).
const std::string& root();
// A fresh, empty folder under the private root, for one test's files.
std::string makeScratchFolder();
// The whole content of a file, or "<missing>" when it cannot be read.
std::string readBytes(const std::string& path);
// Points the variables at the private folders again and empties the configuration, data, cache,
// state and home folders (makes them again where a test removed them).
void restorePrivateFolders();
// Removes the private root and everything under it.
void removePrivateFolders();

// Puts every layer the test program links back to its start state: runs the one reset each of
// those layers registers (platform/LayerReset.h), lowest layer first.
void resetLayers();
// What runs before every test: the private folders' variables point at them again, the
// configuration, data, cache and state folders are emptied (the registry's user hive, settings
// and files another test left there go), and resetLayers runs, which drops what the layers read
// from those folders. Scratch folders and the temporary folder are kept.
void startFromCleanState();
// Registers the listener that calls startFromCleanState before every test.
void resetLayersBeforeEachTest();

// Runs `work` with the calling thread held to one of its processors (so that work that would
// share itself out over a second thread finds none) and gives it its processors back after.
// False, with nothing run, when the thread's processors cannot be set.
bool onOneProcessor(const std::function<void()>& work);

// The address space the process has in use, in bytes (VmSize).
uint64_t addressSpaceInUse();

// What work(), run in a child process of this one, returned; `exited` is false when the child
// did not end by itself (it was killed or crashed), and `status` is its exit status.
struct ChildReport {
    bool exited = false;
    int status = -1;
    std::string text;
};
ChildReport runInChild(const std::function<std::string()>& work);
} // namespace testenv
