#include "TestEnv.h"

#include <sched.h>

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

bool onOneProcessor(const std::function<void()>& work) {
    cpu_set_t before;
    CPU_ZERO(&before);
    if (::sched_getaffinity(0, sizeof before, &before) != 0) return false;
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) return false;
    work();
    ::sched_setaffinity(0, sizeof before, &before);
    return true;
}
} // namespace testenv
