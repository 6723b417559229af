#pragma once
// The program's registry: keys holding typed values, kept per hive in one text file in the
// layout of a registry export.
//
//   Hive::CurrentUser   read-write, $XDG_CONFIG_HOME/norvex/HKEY_CURRENT_USER.reg (or
//                       ~/.config/...). Korva4 and Veltrum share this file.
//   Hive::LocalMachine  read-only, the first of HKEY_LOCAL_MACHINE.reg in the program folder
//                       (any letter case) and /etc/xdg/norvex/HKEY_LOCAL_MACHINE.reg.
//
// Key paths use "\" between names ("Software\NORVEX\KORVA\Version 4"), a leading "\" is
// ignored, and names compare without regard to case (the code page's case mapping). A key name
// may contain "/". Names and texts are Windows-1252 bytes; the file stores them as UTF-8. The
// empty value name is the key's default value ("@" in the file).
//
// Sharing: every write locks a sibling ".lock" file, reads the file again, applies only this
// process's change and replaces the file atomically, so two processes never lose each other's
// values. Reads notice when another process replaced the file and read it again. A
// RegistryBatch collects the writes of its lifetime into one such update.
//
// Text strings in the file escape "\" and the double quote as a registry export does, and
// also carriage return, line feed and NUL (as \r, \n, \0) so that every value stays on one
// line. A line of the file that cannot be read is skipped and the rest kept.
//
// Use from one thread (the user-interface thread).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Hive { CurrentUser, LocalMachine };

enum class RegistryValueType { None, Dword, String, Binary };

class Registry {
public:
    // The standard locations above, resolved now.
    Registry();
    // Explicit files: the user hive's file, and the machine hive's candidates (first existing
    // one wins).
    Registry(std::string userFile, std::vector<std::string> machineFiles);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    bool keyExists(Hive hive, std::string_view key);
    // Creates the key and any missing parents; true when it exists afterwards.
    bool createKey(Hive hive, std::string_view key);
    // Removes the key with all its subkeys and values; false when it did not exist. The root of
    // a hive cannot be deleted.
    bool deleteKey(Hive hive, std::string_view key);
    // False when the value did not exist.
    bool deleteValue(Hive hive, std::string_view key, std::string_view name);

    RegistryValueType valueType(Hive hive, std::string_view key, std::string_view name);
    // Each gives nothing when the key or the value is missing or the value has another type.
    std::optional<uint32_t> readDword(Hive hive, std::string_view key, std::string_view name);
    std::optional<std::string> readString(Hive hive, std::string_view key, std::string_view name);
    std::optional<std::string> readBinary(Hive hive, std::string_view key, std::string_view name);

    // Each creates the key when needed and replaces a value of the same name of any type.
    // False (with lastError()) for the read-only hive, an invalid key path or a failed write.
    bool writeDword(Hive hive, std::string_view key, std::string_view name, uint32_t value);
    bool writeString(Hive hive, std::string_view key, std::string_view name,
                     std::string_view value);
    bool writeBinary(Hive hive, std::string_view key, std::string_view name,
                     std::string_view value);

    // Names of the direct subkeys, ordered by name; names of the values in the order they were
    // created.
    std::vector<std::string> subKeyNames(Hive hive, std::string_view key);
    std::vector<std::string> valueNames(Hive hive, std::string_view key);

    // Why the last failed call failed.
    const std::string& lastError() const;

    // The file the hive is read from ("" for a machine hive without a file).
    std::string filePath(Hive hive) const;

    // Writes are held back until the matching endBatch (batches nest; the outermost one
    // writes). Prefer RegistryBatch. endBatch gives false when the write failed; the held
    // changes are then dropped.
    void beginBatch();
    bool endBatch();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Holds back the registry writes of its lifetime and writes them as one update at its end
// (or at commit()), so that saving many settings rewrites the file once.
class RegistryBatch {
public:
    explicit RegistryBatch(Registry& registry);
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // Ends the batch now; false when the write failed. Later calls return true.
    bool commit();

private:
    Registry* registry_;
    bool open_ = true;
};

// The process-wide registry.
Registry& registry();
// Drops the process-wide registry; the next registry() reads the standard locations again
// (for tests that change XDG_CONFIG_HOME or the program folder).
void resetRegistryForTests();

} // namespace platform
