#include "platform/qt/QtFonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;

// The office fonts stored in settings and element files are shown through their
// metric-compatible families where those are installed (the test machines have the Liberation
// fonts), and always through a family the font list contains, so a font box can select it.
TEST(QtFonts, StoredFontNamesMapToInstalledDesktopFamilies) {
    const QStringList families = QFontDatabase::families();
    const bool liberation = QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"));
    struct Case {
        const char* stored;
        const char* family; // expected when the Liberation fonts are installed
    };
    const Case cases[] = {
        {"Arial", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {" Arial ", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Liberation Serif", "Liberation Serif"},
    };
    for (const Case& c : cases) {
        const QString family = desktopFontFamily(QString::fromLatin1(c.stored));
        EXPECT_TRUE(families.contains(family)) << c.stored << " -> " << family.toStdString();
        if (liberation) {
            EXPECT_TRUE(family.startsWith(QLatin1String(c.family)))
                << c.stored << " -> " << family.toStdString();
        }
    }
}

TEST(QtFonts, AnInstalledFamilyIsItselfAndAnUnknownOneGetsTheMatchedFamily) {
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    for (const QString& installed : {families.first(), families.last()}) {
        EXPECT_EQ(desktopFontFamily(installed), installed);
    }
    const QString unknown = desktopFontFamily(QStringLiteral("No Such Font Anywhere"));
    EXPECT_FALSE(unknown.isEmpty());
    EXPECT_NE(unknown, QStringLiteral("No Such Font Anywhere"));
}
