#pragma once
// The parts of the program that only some windows use (spell checking, archives, the key
// derivation of secured elements, SVG pictures) live in small shared modules, loaded the first
// time the feature is used, so that the program does not load their libraries at start-up.
//
// A module is the file "libkorva_<name>.so" beside the program, and the program looks for it
// there alone: a program run from the build tree finds the copies the build writes beside it,
// and a test program is told where its modules were built (setModuleFolderForTests). It
// exports one C function,
//
//   extern "C" const void* korvaModuleTable(uint32_t version);
//
// that answers a table of functions (a struct the feature declares with its version) or null
// when it was built for another version. A module, once loaded, stays loaded for the run.
#include <cstdint>
#include <string>

namespace platform {

// The table of module `name` for `version`, or null with `error` telling why (the file is
// missing or cannot be loaded, or it holds another version). Safe from any thread.
const void* loadModuleTable(const std::string& name, uint32_t version, std::string& error);

// Typed form: Table declares `static constexpr uint32_t kVersion`.
template <class Table> const Table* loadModule(const std::string& name, std::string& error) {
    return static_cast<const Table*>(loadModuleTable(name, Table::kVersion, error));
}

// The message a feature shows when its module cannot be loaded: "<feature> is not available: a
// part of the program could not be loaded (<error>). Installing the program again restores it."
std::string moduleFailureText(const std::string& feature, const std::string& error);

// Test programs: modules are looked for in `folder` after the program's own folder; an empty
// text forgets it. Set once by the test start, which knows where the build writes the modules;
// the layer reset keeps it. Nothing in the programs calls it.
void setModuleFolderForTests(const std::string& folder);

// Tests: loading `name` fails from now on as if its file were missing (until the platform
// layer is reset); an empty name clears it.
void setModuleUnavailableForTests(const std::string& name);

} // namespace platform
