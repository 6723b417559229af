// Fuzzes the settings file: the bytes are the user hive's file; every key is walked, and one
// value is written, which must neither fail on a file that was read nor grow it beyond bounds.
#include "FuzzUi.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void Walk(platform::Registry& registry, const std::string& key, int depth) {
    for (const auto& name : registry.valueNames(platform::Hive::CurrentUser, key)) {
        (void)registry.valueType(platform::Hive::CurrentUser, key, name);
    }
    if (depth > 8) return;
    for (const auto& sub : registry.subKeyNames(platform::Hive::CurrentUser, key)) {
        Walk(registry, key + "\\" + sub, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        fuzzing::installSilentUi();
        return "/tmp/korva-fuzz-settings-" + std::to_string(::getpid()) + ".reg";
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        platform::Registry registry(file, {});
        Walk(registry, "", 0);
        registry.writeDword(platform::Hive::CurrentUser, "Software\\Fuzz", "v", 1);
    }
    std::ifstream written(file, std::ios::binary | std::ios::ate);
    const auto after = static_cast<size_t>(written.tellg());
    if (after > 2 * size + 8192) std::abort();
    std::remove(file.c_str());
    std::remove((file + ".lock").c_str());
    return 0;
}
