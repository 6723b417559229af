#include "TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testenv {
namespace {
std::string gRoot;
int gScratchCounter = 0;
} // namespace

void setUpPrivateFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvatest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    gRoot = pattern;
    for (const char* sub : {"config", "data", "cache", "state", "tmp"})
        std::filesystem::create_directories(std::filesystem::path(gRoot) / sub);
    setenv("XDG_CONFIG_HOME", (gRoot + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (gRoot + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (gRoot + "/cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (gRoot + "/state").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", (gRoot + "/tmp").c_str(), 1);
}

const std::string& root() {
    return gRoot;
}

std::string makeScratchFolder() {
    auto dir = std::filesystem::path(gRoot) / ("scratch" + std::to_string(++gScratchCounter));
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void removePrivateFolders() {
    if (gRoot.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(gRoot, ec);
    gRoot.clear();
}
} // namespace testenv
