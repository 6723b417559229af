// A small program that loads the program's parts through the same loader as Korva4 and Veltrum
// and reports what it found, so that a test can run it from a folder of its own making.
//
//   module_probe NAME=VERSION...
//
// prints one line per part, "NAME: loaded" or "NAME: " followed by the loader's reason, then
// "mapped: PATH" for every file of a part that the process has mapped.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/LoadableModule.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const uint32_t version =
            equals == std::string::npos
                ? 0
                : static_cast<uint32_t>(std::stoul(argument.substr(equals + 1)));
        std::string error;
        const void* table = platform::loadModuleTable(name, version, error);
        std::printf("%s: %s\n", name.c_str(), table ? "loaded" : error.c_str());
    }
    std::ifstream maps("/proc/self/maps");
    std::string last;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find("/libkorva_") == std::string::npos || path == last) continue;
        std::printf("mapped: %s\n", path.c_str());
        last = path;
    }
    return 0;
}
