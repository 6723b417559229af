#include "platform/qt/QtFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QStringList>

#include <array>

#include <fontconfig/fontconfig.h>

namespace platform {

namespace {

struct OfficeFont {
    const char* name;
    const char* family;
    QFont::StyleHint hint;
};

constexpr std::array<OfficeFont, 4> kOfficeFonts = {{
    {"Arial", "Liberation Sans", QFont::SansSerif},
    {"Arial Narrow", "Liberation Sans Narrow", QFont::SansSerif},
    {"Times New Roman", "Liberation Serif", QFont::Serif},
    {"Courier New", "Liberation Mono", QFont::Monospace},
}};

// The entry of the installed families that names `family`: the same name, or the name with a
// foundry suffix ("Liberation Sans [1ASC]") that the list uses when two foundries offer it.
QString listedFamily(const QStringList& families, const QString& family) {
    if (family.isEmpty()) return {};
    for (const QString& listed : families) {
        if (listed.compare(family, Qt::CaseInsensitive) == 0) return listed;
    }
    const QString withFoundry = family + QLatin1String(" [");
    for (const QString& listed : families) {
        if (listed.startsWith(withFoundry, Qt::CaseInsensitive)) return listed;
    }
    return {};
}

} // namespace

namespace {

QString lookUpDesktopFontFamily(const QString& name) {
    const QStringList families = QFontDatabase::families();
    const QString trimmed = name.trimmed();
    if (const QString listed = listedFamily(families, trimmed); !listed.isEmpty()) return listed;

    QFont::StyleHint hint = QFont::AnyStyle;
    for (const OfficeFont& office : kOfficeFonts) {
        if (trimmed.compare(QLatin1String(office.name), Qt::CaseInsensitive) != 0) continue;
        const QString listed = listedFamily(families, QLatin1String(office.family));
        if (!listed.isEmpty()) return listed;
        hint = office.hint;
        break;
    }

    QFont wanted(trimmed);
    wanted.setStyleHint(hint);
    const QString matched = QFontInfo(wanted).family();
    if (const QString listed = listedFamily(families, matched); !listed.isEmpty()) return listed;
    return matched.isEmpty() ? trimmed : matched;
}

} // namespace

QString desktopFontFamily(const QString& name) {
    // The grid, the report dialogs and the display options ask for the same few names again
    // and again, and each look-up walks every installed family: each name is looked up once.
    // The installed fonts do not change while the program runs.
    static QHash<QString, QString> known;
    const auto it = known.constFind(name);
    if (it != known.constEnd()) return it.value();
    QString family = lookUpDesktopFontFamily(name);
    known.insert(name, family);
    return family;
}

FontConfigurationReader::FontConfigurationReader() : thread_([] { FcInit(); }) {}

FontConfigurationReader::~FontConfigurationReader() {
    wait();
}

void FontConfigurationReader::wait() {
    if (thread_.joinable()) thread_.join();
}

} // namespace platform
