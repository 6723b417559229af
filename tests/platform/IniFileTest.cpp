/*
 * Checks platform::IniFile by parsing small texts, mostly from memory and twice through a path on
 * disk, and then querying sections, keys, raw lines and integers. One shared sample packs many
 * irregular lines together, and the lookup and listing tests both read it, so a change to it
 * affects both. Non-ASCII text is written as single code page bytes, except in the last test,
 * which feeds in UTF-8.
 */
#include "platform/IniFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::IniFile;

namespace {

IniFile fromText(std::string_view text) {
    IniFile ini;
    ini.loadFromText(text);
    return ini;
}

// The sample mixes CRLF and LF line ends, repeats both a key and a section in different case, and
// pads names and values with blanks. Expected results below depend on the order of its lines.
const char kSample[] = "; installation defaults\r\n"
                       "[Settings]\r\n"
                       "  ProgramCaption =  korva v4 \t\r\n"
                       "classifiedProcessing=1\r\n"
                       "Quoted=\"  padded  \"\r\n"
                       "HalfQuoted=\"open\r\n"
                       "Empty=\r\n"
                       "programcaption=second wins never\r\n"
                       "just a line\r\n"
                       ";hidden=1\r\n"
                       "\r\n"
                       "[Labels]\n"
                       "process_risk=Proze\xDF risiko\n"
                       "[settings]\n"
                       "Other=from the duplicate section\n"
                       "[ \xC9t\xC9 ] ; trailing note\n"
                       "key=\xE9t\xE9\n";

} // namespace

TEST(IniFile, LooksUpLikeTheWindowsProfileFunctions) {
    IniFile ini = fromText(kSample);
    // The blanks and the tab around the value are trimmed, and the first of two keys differing
    // only in case wins.
    EXPECT_EQ(ini.readString("settings", "PROGRAMCAPTION", "x"), "korva v4");
    EXPECT_EQ(ini.readString("Settings", "Quoted", "x"), "  padded  ");
    // Quotes are removed only as a pair, so a lone opening quote stays part of the value.
    EXPECT_EQ(ini.readString("Settings", "HalfQuoted", "x"), "\"open");
    EXPECT_EQ(ini.readString("Settings", "Empty", "x"), "");
    EXPECT_TRUE(ini.hasKey("Settings", "Empty"));
    EXPECT_EQ(ini.readString("Settings", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.readString("Nowhere", "Missing", "dflt"), "dflt");
    // Comments and lines without "=" are not keys.
    EXPECT_FALSE(ini.hasKey("Settings", ";hidden"));
    EXPECT_FALSE(ini.hasKey("Settings", "just a line"));
    // Only the first section of a name is searched.
    EXPECT_FALSE(ini.hasKey("Settings", "Other"));
    EXPECT_EQ(ini.readString("Labels", "process_risk", ""), "Proze\xDF risiko");
    // Accented names match across case through the code page.
    EXPECT_TRUE(ini.hasSection("\xE9t\xE9"));
    // The header has blanks inside its brackets and a note after them; neither belongs to the
    // name. Bytes C9 and E9 are the upper and lower case of one letter.
    EXPECT_EQ(ini.readString("\xC9T\xC9", "KEY", ""), "\xE9t\xE9");
}

TEST(IniFile, ListsSectionsKeysAndLinesInFileOrder) {
    IniFile ini = fromText(kSample);
    // Names keep the spelling of the file, and the second [settings] adds no entry.
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Settings", "Labels", "\xC9t\xC9"}));
    EXPECT_EQ(ini.keyNames("SETTINGS"),
              (std::vector<std::string>{"ProgramCaption", "classifiedProcessing", "Quoted",
                                        "HalfQuoted", "Empty"}));
    // Unlike the key list, the lines keep the repeated key, the text without "=" and the quotes.
    // Comments and blank lines are dropped, and only the ends of a line are trimmed.
    EXPECT_EQ(ini.sectionLines("Settings"),
              (std::vector<std::string>{"ProgramCaption =  korva v4", "classifiedProcessing=1",
                                        "Quoted=\"  padded  \"", "HalfQuoted=\"open", "Empty=",
                                        "programcaption=second wins never", "just a line"}));
    EXPECT_TRUE(ini.sectionLines("Nowhere").empty());
    EXPECT_TRUE(ini.keyNames("Nowhere").empty());
    EXPECT_FALSE(ini.hasSection("Nowhere"));
}

TEST(IniFile, ReadIntegerTakesLeadingDigitsElseTheDefault) {
    struct Case {
        const char* value;
        int32_t expected;
    };
    // Reading stops at the first character that is not a digit, so "0x10" gives 0. A minus must
    // touch its digits and a plus is not accepted. A number outside 32 bits, such as 2147483648,
    // gives the default 99 rather than a wrapped or clamped value.
    const Case cases[] = {
        {"42", 42},
        {"-17", -17},
        {"12abc", 12},
        {"\"300\"", 300},
        {"abc", 99},
        {"", 99},
        {"-", 99},
        {"+5", 99},
        {"- 5", 99},
        {"0x10", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 99},
        {"99999999999999", 99},
    };
    for (const Case& c : cases) {
        IniFile ini = fromText(std::string("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(ini.readInteger("S", "k", 99), c.expected) << c.value;
    }
    EXPECT_EQ(fromText("[S]\n").readInteger("S", "k", -3), -3);
}

TEST(IniFile, MissingFileBehavesAsEmpty) {
    IniFile ini;
    const std::string path = testenv::makeScratchFolder() + "/none.ini";
    EXPECT_FALSE(ini.load(path));
    // The path is kept even though loading failed.
    EXPECT_EQ(ini.path(), path);
    EXPECT_TRUE(ini.sectionNames().empty());
    EXPECT_EQ(ini.readString("Settings", "a", "d"), "d");
}

TEST(IniFile, LoadsFromDiskAndReplacesEarlierContent) {
    const std::string path = testenv::makeScratchFolder() + "/korva4.ini";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load reads it.
    std::ofstream(path, std::ios::binary) << "[RiskLevels]\r\nmatrix1=1 2 3 4 5\r\n";
    IniFile ini = fromText("[Old]\na=1\n");
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.readString("risklevels", "Matrix1", ""), "1 2 3 4 5");
    EXPECT_FALSE(ini.hasSection("Old"));
}

TEST(IniFile, KeysBeforeTheFirstSectionAndOddLineEnds) {
    // A lone CR ends a line just as LF does, so "top=1", "[A]" and "x=2" are three lines.
    IniFile ini = fromText("top=1\r[A]\rx=2\r\r[B\ny=3\n[]\nz=4");
    // Keys above the first header are reached through the empty section name, which does not
    // appear in sectionNames.
    EXPECT_EQ(ini.readString("", "top", ""), "1");
    EXPECT_EQ(ini.readString("A", "x", ""), "2");
    // A header without "]" is a plain line of the section before it.
    EXPECT_FALSE(ini.hasSection("B"));
    EXPECT_EQ(ini.readString("A", "y", ""), "3");
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"A"}));
    // With no key above the first header, the empty name counts as no section.
    EXPECT_FALSE(fromText("[A]\n").hasSection(""));
}

TEST(IniFile, Utf8ByteOrderMarkIsConvertedToTheCodePage) {
    // After the mark EF BB BF the text is taken as UTF-8, so the two bytes C3 A9 become the single
    // byte E9.
    IniFile ini = fromText("\xEF\xBB\xBF[Labels]\nname=caf\xC3\xA9\n");
    EXPECT_EQ(ini.readString("Labels", "name", ""), "caf\xE9");
}
