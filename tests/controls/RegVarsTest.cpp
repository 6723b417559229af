/*
 * Checks a store that binds program variables to named settings and moves them to and from the
 * registry or an INI file. Variables are registered by address with a type code and a default
 * text; Load then writes through those addresses and Save reads from them. The round-trip tests
 * save from one set of variables and load into a second set through a new store with the same key
 * or file. Other tests feed in bad, missing or oversized values, which the two storages treat
 * differently. Each fixture test has its own folder and registry key, so stored values do not mix.
 */
#include "controls/RegVars.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korva {
namespace {

using platform::Hive;
using platform::RegistryValueType;

// Binary mode keeps CR LF pairs as they are, which the line-ending checks depend on. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// text is on disk before a store opens the file.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One variable of every type code.
struct AllTypes {
    bool boolean = false;
    uint8_t byte = 0;
    char character = 0;
    uint32_t cardinal = 0;
    int32_t integer = 0;
    double real = 0;
    std::string text;
    double dateTime = 0;
    uint16_t word = 0;
    std::vector<uint8_t> block;
    double real48 = 0;
    std::string shortText;

    // The store keeps the addresses of these members, so the object must stay in place and alive
    // for as long as the store loads or saves. Type codes are case-sensitive: R and r are
    // different real formats, S and s different string kinds.
    void Register(TRegVariables& store) {
        store.AddVariable(&boolean, '0', "aBool", "T");
        store.AddVariable(&byte, 'B', "aByte", "$10");
        store.AddVariable(&character, 'C', "aChar", "xyz");
        store.AddVariable(&cardinal, 'D', "aCardinal", "4000000000");
        store.AddVariable(&integer, 'I', "anInteger", "$000000FF");
        store.AddVariable(&real, 'R', "aReal", "2.5");
        store.AddVariable(&text, 'S', "aText", "hello");
        store.AddVariable(&dateTime, 'T', "aDateTime", "");
        store.AddVariable(&word, 'W', "aWord", "20h");
        // The last argument is the largest block size in bytes, here 4.
        store.AddVariable(&block, 'X', "aBlock", "", 4);
        store.AddVariable(&real48, 'r', "aReal48", "-1.25");
        // Deliberately longer than a short string can hold: 300 characters are cut to 255 when the
        // default is applied.
        store.AddVariable(&shortText, 's', "aShortText", std::string(300, 'q'));
    }

    // Values other than the defaults.
    void setOthers() {
        // False differs from the registered default T, so a load that merely applied defaults
        // would be noticed.
        boolean = false;
        byte = 200;
        character = 'Z';
        cardinal = 4294967295u;
        integer = -123456;
        real = 1e-7;
        text = "a \"quoted\" \\ text";
        dateTime = 45000.5; // 2023-03-15 12:00
        word = 65535;
        block = {0x00, 0xAB, 0xFF};
        real48 = 3.75;
        shortText = "short";
    }
};

// The flag covers the one difference between the storages: the D variable survives a trip through
// the INI file but not through the registry.
void expectOthers(const AllTypes& v, bool cardinalKept) {
    EXPECT_FALSE(v.boolean);
    EXPECT_EQ(v.byte, 200);
    EXPECT_EQ(v.character, 'Z');
    if (cardinalKept) {
        EXPECT_EQ(v.cardinal, 4294967295u);
    }
    EXPECT_EQ(v.integer, -123456);
    EXPECT_DOUBLE_EQ(v.real, 1e-7);
    EXPECT_EQ(v.text, "a \"quoted\" \\ text");
    EXPECT_DOUBLE_EQ(v.dateTime, 45000.5);
    EXPECT_EQ(v.word, 65535);
    EXPECT_EQ(v.block, (std::vector<uint8_t>{0x00, 0xAB, 0xFF}));
    EXPECT_DOUBLE_EQ(v.real48, 3.75);
    EXPECT_EQ(v.shortText, "short");
}

// The scratch folder stands in for the program folder, which is what %APPDIR% resolves to. The key
// ends in the running test's name, so tests of this fixture cannot read each other's values.
class RegVarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testenv::makeScratchFolder() + "/";
        platform::setProgramFolderForTests(folder_);
        key_ = "\\Software\\NORVEX\\Test\\" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { platform::setProgramFolderForTests(""); }

    // Returns a store with no variables yet; each test registers its own afterwards.
    TRegVariables makeStore() {
        TRegVariables store("Test");
        store.setKey(key_);
        return store;
    }

    platform::Registry& reg() { return platform::registry(); }

    std::string folder_;
    std::string key_;
};

// A name given to the constructor is appended to the base key and also names the INI file; without
// a name the base key stands alone. setKey turns forward slashes into backslashes and drops one
// trailing separator, so a/b/ is kept as a\b.
TEST_F(RegVarsTest, KeyAndIniFileTakeTheirDefaultsAndKeyUsesBackslashes) {
    TRegVariables named("Korva");
    EXPECT_EQ(named.Key(), "\\Software\\NORVEX\\Korva");
    EXPECT_EQ(named.IniFile(), "%APPDIR%\\Korva.ini");
    EXPECT_EQ(named.resolvedIniFile(), folder_ + "Korva.ini");
    EXPECT_EQ(TRegVariables().Key(), "\\Software\\NORVEX");

    const std::pair<const char*, const char*> cases[] = {
        {"a/b/", "a\\b"},
        {"\\Software/NORVEX/KORVA/", "\\Software\\NORVEX\\KORVA"},
        {"a\\b\\\\", "a\\b\\"}, // only one trailing separator goes
    };
    for (const auto& [given, stored] : cases) {
        named.setKey(given);
        EXPECT_EQ(named.Key(), stored) << given;
    }
}

// The name would give KORVA.ini, but the resolved path carries the spelling of the file that
// exists. This matters on file systems that distinguish case, where a second file would otherwise
// appear beside the first.
TEST_F(RegVarsTest, IniFileOfTheProgramFolderIsFoundWhateverItsCase) {
    WriteFile(folder_ + "korva.ini", "[Settings]\n");
    TRegVariables store("KORVA");
    EXPECT_EQ(store.resolvedIniFile(), folder_ + "korva.ini");
}

// Defaults are parsed by type: $10 gives 16, 20h gives 32, and a character takes the first letter
// of xyz. The date and the block start with values of their own to show that Load leaves them
// alone when nothing is stored.
TEST_F(RegVarsTest, DefaultsAreAppliedByTypeWhenNothingIsStored) {
    AllTypes v;
    v.dateTime = 7;
    v.block = {1, 2};
    TRegVariables store = makeStore();
    v.Register(store);
    store.Load();
    EXPECT_TRUE(v.boolean);
    EXPECT_EQ(v.byte, 16);
    EXPECT_EQ(v.character, 'x');
    EXPECT_EQ(v.cardinal, 4000000000u);
    EXPECT_EQ(v.integer, 255);
    EXPECT_DOUBLE_EQ(v.real, 2.5);
    EXPECT_EQ(v.text, "hello");
    EXPECT_DOUBLE_EQ(v.dateTime, 7); // no default for date-times and blocks
    EXPECT_EQ(v.word, 32);
    EXPECT_EQ(v.block, (std::vector<uint8_t>{1, 2}));
    EXPECT_DOUBLE_EQ(v.real48, -1.25);
    EXPECT_EQ(v.shortText, std::string(255, 'q'));
    EXPECT_TRUE(store.Problems().empty());
    EXPECT_FALSE(reg().keyExists(Hive::CurrentUser, key_)) << "Load must not create the key";
}

TEST_F(RegVarsTest, BooleanDefaultIsTrueOnlyForALeadingT) {
    const std::pair<const char*, bool> cases[] = {{"T", true},   {"t", true},  {"True", true},
                                                  {"1", false},  {"F", false}, {"", false},
                                                  {"yes", false}};
    for (const auto& [text, expected] : cases) {
        // Starts as the opposite of the expected value, so the check passes only if Load really
        // writes the variable.
        bool value = !expected;
        TRegVariables store = makeStore();
        store.AddBoolean(value, "flag", text);
        store.Load();
        EXPECT_EQ(value, expected) << text;
    }
}

TEST_F(RegVarsTest, WordDefaultAcceptsTheHexadecimalForms) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"1234", 1234}, {"$FF", 255}, {"0x10", 16}, {"0X1f", 31}, {"ffh", 255}, {"65535", 65535}};
    for (const auto& [text, expected] : cases) {
        uint16_t value = 0;
        TRegVariables store = makeStore();
        store.AddWord(value, "w", text);
        store.Load();
        EXPECT_EQ(value, expected) << text;
    }
}

// Registration checks the variable's C++ type against the type code, and the default against the
// type and the optional range. A default of 9 fits a byte but not the range 1 to 5. A refused
// variable must leave no entry behind, as the last line verifies.
TEST_F(RegVarsTest, RegistrationRefusesMismatchedTypesAndUnreadableDefaults) {
    int32_t i = 0;
    uint16_t w = 0;
    uint8_t b = 0;
    char c = 0;
    TRegVariables store = makeStore();
    EXPECT_THROW(store.AddVariable(&i, 'W', "x", "1"), std::invalid_argument);
    EXPECT_THROW(store.AddVariable(&i, 'Q', "x", "1"), std::invalid_argument);
    EXPECT_THROW(store.AddInteger(i, "x", ""), std::invalid_argument);
    EXPECT_THROW(store.AddInteger(i, "x", "12abc"), std::invalid_argument);
    EXPECT_THROW(store.AddWord(w, "x", "70000"), std::invalid_argument);
    EXPECT_THROW(store.AddByte(b, "x", "256"), std::invalid_argument);
    EXPECT_THROW(store.AddByte(b, "x", "9", TRegVariables::Range{1, 5}), std::invalid_argument);
    EXPECT_THROW(store.AddVariable(&c, 'C', "x", ""), std::invalid_argument);
    EXPECT_TRUE(store.Variables().empty());
}

// Whole numbers and the boolean are stored as Dword, texts and the character as String, reals,
// dates and blocks as Binary. The D variable is not written at all, hence None in the table.
TEST_F(RegVarsTest, EveryTypeRoundTripsThroughTheRegistryInItsStoredForm) {
    AllTypes v;
    TRegVariables store = makeStore();
    v.Register(store);
    v.setOthers();
    ASSERT_TRUE(store.Save());

    const std::pair<const char*, RegistryValueType> forms[] = {
        {"aBool", RegistryValueType::Dword},     {"aByte", RegistryValueType::Dword},
        {"aChar", RegistryValueType::String},    {"aCardinal", RegistryValueType::None},
        {"anInteger", RegistryValueType::Dword}, {"aReal", RegistryValueType::Binary},
        {"aText", RegistryValueType::String},    {"aDateTime", RegistryValueType::Binary},
        {"aWord", RegistryValueType::Dword},     {"aBlock", RegistryValueType::Binary},
        {"aReal48", RegistryValueType::Binary},  {"aShortText", RegistryValueType::String},
    };
    for (const auto& [name, type] : forms) {
        EXPECT_EQ(reg().valueType(Hive::CurrentUser, key_, name), type) << name;
    }
    // A Dword is unsigned, so a negative number is stored as its 32-bit two's complement: -123456
    // reads back as 4294843840.
    EXPECT_EQ(reg().readDword(Hive::CurrentUser, key_, "anInteger"), uint32_t(-123456));
    EXPECT_EQ(reg().readBinary(Hive::CurrentUser, key_, "aReal")->size(), 8u);
    // The length is given explicitly because the first byte is zero; a plain C string would end
    // there and compare as empty.
    EXPECT_EQ(reg().readBinary(Hive::CurrentUser, key_, "aBlock"), std::string("\x00\xAB\xFF", 3));

    // A fresh object and a second store, so what is checked below can only come from the registry
    // or the defaults.
    AllTypes loaded;
    TRegVariables again = makeStore();
    loaded.Register(again);
    again.Load();
    expectOthers(loaded, /*cardinalKept=*/false);
    EXPECT_EQ(loaded.cardinal, 4000000000u) << "D is not kept in the registry: its default stands";
    EXPECT_TRUE(again.Problems().empty());
}

// Save does not skip a value because it equals its default. The stored 300 therefore stays in
// force even if the default text is changed later.
TEST_F(RegVarsTest, SaveWritesValuesEqualToTheirDefaults) {
    int32_t i = 0;
    std::string s;
    TRegVariables store = makeStore();
    store.AddInteger(i, "interval", "300");
    store.AddString(s, "name", "");
    store.Load();
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(reg().readDword(Hive::CurrentUser, key_, "interval"), 300u);
    EXPECT_EQ(reg().readString(Hive::CurrentUser, key_, "name"), "");
}

// Nine stored values are unusable: wrong type, too large, empty, outside the range, or of the
// wrong byte count, such as 4 bytes for an 8-byte real. Each adds one problem. Variables with
// nothing stored, such as aCardinal, add none.
TEST_F(RegVarsTest, BadRegistryValuesFallBackToTheirDefaultsAndLoadingGoesOn) {
    ASSERT_TRUE(reg().writeString(Hive::CurrentUser, key_, "aBool", "1"));
    ASSERT_TRUE(reg().writeDword(Hive::CurrentUser, key_, "aByte", 300));
    ASSERT_TRUE(reg().writeString(Hive::CurrentUser, key_, "aChar", ""));
    ASSERT_TRUE(reg().writeString(Hive::CurrentUser, key_, "anInteger", "12"));
    ASSERT_TRUE(reg().writeBinary(Hive::CurrentUser, key_, "aReal", "1234"));
    ASSERT_TRUE(reg().writeDword(Hive::CurrentUser, key_, "aWord", 70000));
    ASSERT_TRUE(reg().writeBinary(Hive::CurrentUser, key_, "aBlock", "12345"));
    ASSERT_TRUE(reg().writeDword(Hive::CurrentUser, key_, "aText", 5));
    ASSERT_TRUE(reg().writeDword(Hive::CurrentUser, key_, "ranged", 9));
    ASSERT_TRUE(reg().writeString(Hive::CurrentUser, key_, "aShortText", "still read"));

    AllTypes v;
    v.block = {7};
    int32_t ranged = 0;
    std::vector<std::string> logged;
    TRegVariables store = makeStore();
    v.Register(store);
    store.AddInteger(ranged, "ranged", "3", TRegVariables::Range{1, 3});
    // Set before Load so that it receives the lines as problems are found. The captured vector is
    // declared before the store and so outlives it.
    store.setLog([&](const std::string& line) { logged.push_back(line); });
    store.Load();

    EXPECT_TRUE(v.boolean);
    EXPECT_EQ(v.byte, 16);
    EXPECT_EQ(v.character, 'x');
    EXPECT_EQ(v.integer, 255);
    EXPECT_DOUBLE_EQ(v.real, 2.5);
    EXPECT_EQ(v.word, 32);
    EXPECT_EQ(v.block, std::vector<uint8_t>{7}) << "a block too large for the variable is not read";
    EXPECT_EQ(v.text, "hello");
    EXPECT_EQ(ranged, 3);
    EXPECT_EQ(v.shortText, "still read") << "values after a bad one are still read";
    EXPECT_EQ(store.Problems().size(), 9u);
    EXPECT_EQ(logged, store.Problems());
    // Problems come in registration order: aBool is at index 0 and aByte at index 1.
    EXPECT_NE(logged[1].find("\"aByte\""), std::string::npos) << logged[1];
}

// An unsupported root key is not an error for the caller: Load applies the defaults and Save
// answers false without throwing.
TEST_F(RegVarsTest, KeysOutsideTheProgramsRegistryLeaveDefaultsAndAreNotWritten) {
    int32_t i = 0;
    TRegVariables store = makeStore();
    store.setRootKey(HKCR);
    store.AddInteger(i, "x", "5");
    store.Load();
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(store.Save());

    store.setRootKey(HKLM);
    EXPECT_FALSE(store.Save()) << "the machine hive is read-only";
}

// The file starts with a comment, a foreign section and a lower-case [settings]. Save has to find
// that section regardless of case, replace aBool in it, and leave the rest alone, including the
// aText of the other section.
TEST_F(RegVarsTest, EveryTypeRoundTripsThroughTheIniFile) {
    const std::string path = folder_ + "test.ini";
    WriteFile(path, "; kept\r\n[Other]\r\naText=other section\r\n[settings]\r\naBool=1\r\n");
    AllTypes v;
    TRegVariables store = makeStore();
    store.setStorage(stFile);
    store.setIniFile(path);
    v.Register(store);
    v.setOthers();
    ASSERT_TRUE(store.Save());

    platform::IniFile ini(path);
    // These are the exact texts in the file. aText is missing here because its content, with
    // quotes and a backslash, is checked only by reloading it.
    const std::pair<const char*, const char*> texts[] = {
        {"aBool", "0"},
        {"aByte", "200"},
        {"aChar", "Z"},
        {"aCardinal", "4294967295"},
        {"anInteger", "-123456"},
        {"aReal", "1e-07"},
        {"aDateTime", "2023-03-15 12:00:00"},
        {"aWord", "65535"},
        {"aBlock", "00ABFF"},
        {"aReal48", "3.75"},
        {"aShortText", "short"},
    };
    for (const auto& [key, text] : texts) {
        EXPECT_EQ(ini.readString("Settings", key, "?"), text) << key;
    }
    EXPECT_EQ(ini.readString("Other", "aText", ""), "other section");
    const std::string file = ReadFile(path);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // file still begins with its original lines.
    EXPECT_EQ(file.rfind("; kept\r\n[Other]", 0), 0u) << file;
    EXPECT_EQ(file.find("[Settings]"), std::string::npos) << "the existing section is reused";
    // The original has no blank line, so two line breaks in a row would mean that Save inserted
    // one.
    EXPECT_EQ(file.find("\r\n\r\n"), std::string::npos) << file;

    AllTypes loaded;
    TRegVariables again = makeStore();
    again.setStorage(stFile);
    again.setIniFile(path);
    loaded.Register(again);
    again.Load();
    expectOthers(loaded, /*cardinalKept=*/true);
    EXPECT_TRUE(again.Problems().empty());
}

// Two kinds of bad value are told apart. Text that cannot be parsed, such as 12abc, silently
// leaves the default; numbers outside their type (300 for a byte, -1 for a cardinal, 70000 for a
// word) leave it too but are also reported, which makes three problems.
TEST_F(RegVarsTest, IniValuesThatCannotBeUsedLeaveTheDefault) {
    const std::string path = folder_ + "bad.ini";
    WriteFile(path, "[Settings]\n"
                    "anInteger=12abc\n"
                    "aByte=300\n"
                    "aCardinal=-1\n"
                    "aWord=70000\n"
                    "aBool=yes\n"
                    "aReal=1,5\n"
                    "aDateTime=tomorrow\n"
                    "aChar=\n"
                    "aBlock=a1zG3\n");
    AllTypes v;
    v.dateTime = 9;
    // The result is x and not k, which shows that the default is applied first and the empty INI
    // value then changes nothing.
    v.character = 'k';
    TRegVariables store = makeStore();
    store.setStorage(stFile);
    store.setIniFile(path);
    v.Register(store);
    store.Load();
    EXPECT_EQ(v.integer, 255);
    EXPECT_EQ(v.byte, 16);
    EXPECT_EQ(v.cardinal, 4000000000u);
    EXPECT_EQ(v.word, 32);
    EXPECT_TRUE(v.boolean);
    EXPECT_DOUBLE_EQ(v.real, 2.5);
    EXPECT_DOUBLE_EQ(v.dateTime, 9);
    EXPECT_EQ(v.character, 'x') << "an empty character keeps the current (default) one";
    // Pairs from the start, a non-digit counting as 0, the odd last character ignored.
    EXPECT_EQ(v.block, (std::vector<uint8_t>{0xA1, 0x00}));
    EXPECT_EQ(store.Problems().size(), 3u) << "out-of-range numbers are reported";
}

// Blocks behave differently here than in the registry. A missing key empties the block, where a
// missing registry value keeps it; and eight stored bytes are cut to the limit of 3, where an
// oversized registry value is refused as a whole.
TEST_F(RegVarsTest, MissingIniBlockKeyEmptiesTheBlockAndLongBlocksAreCut) {
    const std::string path = folder_ + "blocks.ini";
    WriteFile(path, "[Settings]\nlong=0102030405060708\n");
    std::vector<uint8_t> missing = {1, 2, 3};
    std::vector<uint8_t> cut;
    TRegVariables store = makeStore();
    store.setStorage(stFile);
    store.setIniFile(path);
    store.AddVariable(&missing, 'X', "missing", "", 4);
    store.AddVariable(&cut, 'X', "long", "", 3);
    store.Load();
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(cut, (std::vector<uint8_t>{1, 2, 3}));
}

// The registry serves as a fallback while the file does not exist: 42 comes from there, not the
// default 1. Save then goes to the file, so later loads no longer need the registry value.
TEST_F(RegVarsTest, FileStorageWithoutTheFileReadsTheRegistryAndSaveCreatesTheFile) {
    ASSERT_TRUE(reg().writeDword(Hive::CurrentUser, key_, "count", 42));
    int32_t count = 0;
    TRegVariables store = makeStore();
    store.setStorage(stFile);
    store.setIniFile("%APPDIR%\\fresh.ini");
    store.AddInteger(count, "count", "1");
    store.Load();
    EXPECT_EQ(count, 42);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadFile(folder_ + "fresh.ini"), "[Settings]\ncount=42\n");
}

// Each CR and each LF becomes one space, so the CR LF after "first" leaves two. Otherwise the text
// could open a section of its own in the file. Load is not called, as it would replace the text
// with the default.
TEST_F(RegVarsTest, IniTextsStayOnOneLine) {
    const std::string path = folder_ + "lines.ini";
    std::string text = "first\r\n[Injected]\nkey=value";
    TRegVariables store = makeStore();
    store.setStorage(stFile);
    store.setIniFile(path);
    store.AddString(text, "text", "");
    ASSERT_TRUE(store.Save());
    platform::IniFile ini(path);
    EXPECT_FALSE(ini.hasSection("Injected"));
    EXPECT_EQ(ini.readString("Settings", "text", ""), "first  [Injected] key=value");
}

// Hexadecimal input is read as a 32-bit pattern, so $FFFFFFFF is -1, while the decimal 2147483648
// is refused as too large. Surrounding blanks are accepted; trailing letters, a bare $ and nine
// hexadecimal digits are not.
TEST(RegVarsNumberTexts, IntegerTextsTakeASignOrAHexadecimalPrefix) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {{"42", 42},
                                                                    {" -7 ", -7},
                                                                    {"+3", 3},
                                                                    {"$FF", 255},
                                                                    {"0x10", 16},
                                                                    {"$FFFFFFFF", -1},
                                                                    {"2147483647", 2147483647},
                                                                    {"-2147483648", INT32_MIN},
                                                                    {"2147483648", std::nullopt},
                                                                    {"", std::nullopt},
                                                                    {"12abc", std::nullopt},
                                                                    {"$", std::nullopt},
                                                                    {"$123456789", std::nullopt}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseIntegerText(text), expected) << text;
}

// Day 0 is 1899-12-30 and the fraction is the time of day. Before day 0 the fraction still counts
// forward: -1.25 is day -1 plus a quarter day, so 06:00 on 29 December and not 18:00 on the 28th.
// Dates that do not exist, such as 29 February 2023, are refused.
TEST(RegVarsNumberTexts, DateTimeTextsRoundTrip) {
    EXPECT_EQ(parseDateTimeText("1899-12-30"), 0.0);
    EXPECT_EQ(parseDateTimeText("2000-01-01 06:00:00"), 36526.25);
    EXPECT_EQ(parseDateTimeText("1899-12-29 06:00:00"), -1.25);
    EXPECT_EQ(parseDateTimeText("2023-02-29"), std::nullopt);
    EXPECT_EQ(dateTimeToText(36526.25), "2000-01-01 06:00:00");
    EXPECT_EQ(dateTimeToText(-1.25), "1899-12-29 06:00:00");
}

} // namespace
} // namespace korva
