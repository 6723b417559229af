#pragma once
// Read-only access to an installation's INI file. The reading rules:
// - section and key names are compared without regard to case (the code page's case mapping);
// - names and values are trimmed of blanks and tabs; a value enclosed in one pair of double
//   quotes loses them;
// - the first matching section, and in it the first matching key, wins;
// - lines starting with ";" are comments; other lines without "=" are not keys, but
//   sectionLines() lists them;
// - lines before the first section header form a section with an empty name;
// - a missing or unreadable file behaves as an empty file.
// Texts are Windows-1252 bytes, as the file holds them (a file starting with a UTF-8 byte order
// mark is converted to Windows-1252). Lines end in CR LF, LF or CR.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const std::string& path) { load(path); }

    // Reads the file; false when it cannot be read (the object then holds an empty file).
    bool load(const std::string& path);
    // Takes the file's bytes from memory (path() becomes empty).
    void loadFromText(std::string_view bytes);

    const std::string& path() const { return path_; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The value's leading decimal digits, with an optional '-' before them, as
    // GetPrivateProfileInt reads them ("12abc" gives 12). A missing key, a value that does not
    // start with a digit, or a number outside the 32-bit range gives defaultValue.
    int32_t readInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;

    // Named sections in file order, each name once (as first spelled).
    std::vector<std::string> sectionNames() const;
    // Keys of the first matching section in file order, each once (as first spelled).
    std::vector<std::string> keyNames(std::string_view section) const;
    // Every non-comment, non-empty line of the first matching section, trimmed, in order.
    std::vector<std::string> sectionLines(std::string_view section) const;

private:
    struct Entry {
        std::string upperKey;
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::string upperName;
        std::vector<Entry> entries;
        std::vector<std::string> lines;
    };

    const Section* findSection(std::string_view section) const;
    const Entry* findEntry(std::string_view section, std::string_view key) const;

    std::string path_;
    std::vector<Section> sections_;
};

} // namespace platform
