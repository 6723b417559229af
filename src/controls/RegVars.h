#pragma once
// TRegVariables binds program variables to named values in the registry or in an INI file.
// The owner registers each variable with a type code, a value name and a default text, calls
// Load once (every variable gets its default, then the stored value where one exists) and Save
// when the values are to be stored.
//
// Type codes and the variables they bind (C++ type in brackets):
//   0 Boolean [bool]          B Byte [uint8_t]           C character [char]
//   D 32-bit unsigned [uint32_t], kept only in INI files  I Integer [int32_t]
//   R 64-bit float [double]   S text [std::string]       T date-time [double, days since
//   W 16-bit unsigned [uint16_t]                           30 December 1899]
//   X byte block [std::vector<uint8_t>, with a capacity]  r 6-byte real [double]
//   s short text of at most 255 characters [std::string]
//
// A stored value of the wrong type, or outside the range of its variable, never stops the
// load: the variable keeps its default, the problem is logged, and the other variables are
// read as usual.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korva {

enum TRootKeyType {
    HKCU, // HKEY_CURRENT_USER (the default)
    HKLM, // HKEY_LOCAL_MACHINE (read-only here)
    HKCR, // HKEY_CLASSES_ROOT  } not kept by this program's registry: no key of
    HKCC, // HKEY_CURRENT_CONFIG } theirs can be opened, so Load leaves the defaults
    HKUS, // HKEY_USERS         } and Save writes nothing
};

enum TStorageType { stRegistry, stFile };

// Receives one line for every stored value that could not be used.
using SettingsLog = std::function<void(const std::string&)>;

// Number texts as the store reads them. Blanks around the number are ignored.
// Integer: decimal with an optional sign, or hexadecimal after "$" or "0x" (up to 8 digits,
// the bits taken as they stand, so "$FFFFFFFF" is -1).
std::optional<int32_t> parseIntegerText(std::string_view text);
// 32-bit unsigned: decimal (no sign) or hexadecimal after "$" or "0x".
std::optional<uint32_t> parseCardinalText(std::string_view text);
// 16-bit unsigned: decimal, or hexadecimal with a leading "$" or "0x" or a trailing "h".
std::optional<uint16_t> parseWordText(std::string_view text);
// Floating point with "." as the decimal separator; an exponent is allowed.
std::optional<double> parseFloatText(std::string_view text);
// Date-time texts "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss" and days since 30 December 1899.
std::optional<double> parseDateTimeText(std::string_view text);
std::string dateTimeToText(double dateTime);

class TRegVariables {
public:
    // Address of the program variable, of the C++ type its code binds.
    using Binding = std::variant<bool*, uint8_t*, char*, uint32_t*, int32_t*, double*, std::string*,
                                 uint16_t*, std::vector<uint8_t>*>;

    // Allowed values of a number variable, beyond the range of its type.
    struct Range {
        int64_t min;
        int64_t max;
    };

    struct TVariable {
        Binding address;
        char typeCode;
        std::string name;
        std::string defaultText;
        size_t blockLength = 0; // capacity of an X block
        std::optional<Range> range;
    };

    // Sets ApplicationName, then fills in Key and IniFile as Loaded does.
    explicit TRegVariables(std::string applicationName = "");

    // When Key is empty it becomes "\Software\NORVEX\" + ApplicationName (through setKey);
    // when IniFile is empty it becomes "%APPDIR%\" + ApplicationName + ".ini". Empties the list
    // of variables.
    void Loaded();

    const std::string& Key() const { return key_; }
    // Every "/" becomes "\" and one trailing "\" is removed.
    void setKey(std::string_view key);
    TRootKeyType RootKey() const { return rootKey_; }
    void setRootKey(TRootKeyType rootKey) { rootKey_ = rootKey; }
    const std::string& ApplicationName() const { return applicationName_; }
    void setApplicationName(std::string name) { applicationName_ = std::move(name); }
    // "%APPDIR%" in it stands for the program folder without its trailing separator.
    const std::string& IniFile() const { return iniFile_; }
    void setIniFile(std::string iniFile) { iniFile_ = std::move(iniFile); }
    TStorageType Storage() const { return storage_; }
    void setStorage(TStorageType storage) { storage_ = storage; }

    // The INI file's path as Load and Save use it: "%APPDIR%" replaced, "\" turned into "/",
    // and a file of the program folder found whatever the letter case of its name.
    std::string resolvedIniFile() const;

    // Appends a record for the variable. The binding must be of the type the code binds and
    // the default text readable for that type (T and X take no default): otherwise
    // std::invalid_argument is thrown, as that is a mistake in the program. An X block holds
    // at most `blockLength` bytes. The same name registered twice gives two records.
    void AddVariable(Binding variable, char typeCode, std::string name, std::string defaultText,
                     size_t blockLength = 0);
    void AddString(std::string& s, std::string name, std::string defaultText);
    void AddInteger(int32_t& i, std::string name, std::string defaultText,
                    std::optional<Range> range = std::nullopt);
    void AddWord(uint16_t& w, std::string name, std::string defaultText);
    void AddByte(uint8_t& b, std::string name, std::string defaultText,
                 std::optional<Range> range = std::nullopt);
    void AddBoolean(bool& b, std::string name, std::string defaultText);

    const std::vector<TVariable>& Variables() const { return variables_; }

    // From the INI file when Storage is stFile and the file exists, else from the registry.
    void Load();
    // To the INI file (created when missing) when Storage is stFile, else to the registry.
    // Every value is written, also when it equals its default. False when nothing could be
    // written (a key that cannot be opened for writing, a failed file write); SaveError()
    // then says why.
    bool Save();
    // Why the last Save wrote nothing ("Cannot write \"...\": No space left on device"); empty
    // after a Save that wrote.
    const std::string& SaveError() const { return saveError_; }

    // Where problems with stored values go, besides Problems().
    void setLog(SettingsLog log) { log_ = std::move(log); }
    // The problems found by the last Load.
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    // AddVariable with a range the default must lie in (the same exception when it does not).
    void addRanged(Binding variable, char typeCode, std::string name, std::string defaultText,
                   std::optional<Range> range);
    void applyDefault(const TVariable& v);
    void loadFromRegistry();
    void loadFromIni(const std::string& path);
    bool saveToRegistry();
    bool saveToIni(const std::string& path);
    void Report(const TVariable& v, const std::string& what);

    std::string key_;
    TRootKeyType rootKey_ = HKCU;
    std::string applicationName_;
    std::string iniFile_;
    TStorageType storage_ = stRegistry;
    std::vector<TVariable> variables_;
    SettingsLog log_;
    std::vector<std::string> problems_;
    std::string saveError_;
};

} // namespace korva
