// Fuzzes INI files: the bytes are the file; a few keys are read as text and as numbers.
#include "platform/IniFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::IniFile ini;
    ini.loadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)ini.readString("Settings", "testModeSwitch", "x");
    (void)ini.readInteger("Settings", "a", 7);
    (void)ini.readString("", "", "");
    return 0;
}
