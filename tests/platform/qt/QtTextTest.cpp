#include "platform/qt/QtText.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(QtText, EveryCodePageByteSurvivesTheRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256); // one character per byte, a NUL included
    EXPECT_EQ(toCp1252(text), all);
}

TEST(QtText, MapsCodePageLettersAndRefusesForeignOnes) {
    EXPECT_EQ(fromCp1252("\x80"), QString(QChar(0x20AC)));             // euro sign
    EXPECT_EQ(fromCp1252("caf\xE9"), QStringLiteral("caf\u00E9"));     // e acute
    EXPECT_EQ(toCp1252(QStringLiteral("\u201Cx\u201D")), "\x93x\x94"); // curly quotes
    EXPECT_EQ(toCp1252(QStringLiteral("a\u4E2Db")), "a?b");            // CJK: not in the code page
    // A character outside the basic plane is one '?', not one per UTF-16 half.
    EXPECT_EQ(toCp1252(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                         "b")),
              "a?b");
}

TEST(QtText, MessageLineBreaksBecomeNewlines) {
    EXPECT_EQ(messageFromCp1252("one\r\ntwo\rthree\nfour\xE9"),
              QStringLiteral("one\ntwo\nthree\nfour\u00E9"));
}

TEST(QtText, FileNamesAreTheSystemsBytesNotCodePageText) {
    // "Büro/Übersicht.k4" in UTF-8: drawn through the code page it would read "BÃ¼ro".
    const NativePath path(std::string("/home/a/B\xC3\xBCro/\xC3\x9C"
                                      "bersicht.k4"));
    const QString shown = displayPath(path);
    EXPECT_EQ(shown, QStringLiteral("/home/a/B\u00FCro/\u00DCbersicht.k4"));
    EXPECT_EQ(nativePath(shown), path);
}

TEST(QtText, StoredColoursKeepRedInTheLowByte) {
    const QColor color = colorFromStored(0x00336699);
    EXPECT_EQ(color.red(), 0x99);
    EXPECT_EQ(color.green(), 0x66);
    EXPECT_EQ(color.blue(), 0x33);
    EXPECT_EQ(storedFromColor(color), 0x00336699u);
    // The high byte carries no colour.
    EXPECT_EQ(colorFromStored(0xFF000000), QColor(0, 0, 0));
}
