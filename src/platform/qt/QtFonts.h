#pragma once
// Font names as settings, element files and reports store them ("Arial", "Times New Roman")
// to the families installed on this desktop. The stored name is never rewritten: it is only
// shown through the family found here.
#include <QString>

#include <thread>

namespace platform {

// The installed family that shows `name`: the name itself when it is installed; for the
// common office fonts their metric-compatible family (Arial to Liberation Sans, Arial Narrow
// to Liberation Sans Narrow, Times New Roman to Liberation Serif, Courier New to Liberation
// Mono) when that is installed; else the family fontconfig matches for the name, with the
// office fonts' style (sans-serif, serif, monospace) as a hint. The result is spelt as the
// font list spells it, so that a list of the installed families can select it.
QString desktopFontFamily(const QString& name);

// Reads the desktop's font configuration (its files and the font caches) on a thread of its
// own, from construction until wait(). Made before the application object, the reading runs
// while that object connects to the display; the first text drawn then finds it done. Reading
// it twice at once would read it twice, so wait() comes before any font is used.
class FontConfigurationReader {
public:
    FontConfigurationReader();
    ~FontConfigurationReader();
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;

    void wait();

private:
    std::thread thread_;
};

} // namespace platform
