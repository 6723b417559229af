#include "TestEnv.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/LoadableModule.h"

namespace testenv {
namespace {
std::string gRoot;
int gScratchCounter = 0;

// The folders a test finds empty, by the variable that names each.
constexpr std::pair<const char*, const char*> kProfileFolders[] = {
    {"XDG_CONFIG_HOME", "config"},
    {"XDG_DATA_HOME", "data"},
    {"XDG_CACHE_HOME", "cache"},
    {"XDG_STATE_HOME", "state"},
    // Documents and the other folders Qt names under the home folder (~/Documents, say).
    {"HOME", "home"},
};

void pointVariablesAtPrivateFolders() {
    for (const auto& [variable, sub] : kProfileFolders)
        setenv(variable, (gRoot + "/" + sub).c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", (gRoot + "/tmp").c_str(), 1);
}
} // namespace

void setUpPrivateFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvatest-XXXXXX").string();
    // The tests make local sockets in their folders, and a socket's path must fit a socket
    // address (107 bytes): under a long temporary folder the private root goes to /tmp.
    constexpr size_t kLongestRoot = 48;
    if (pattern.size() > kLongestRoot) pattern = "/tmp/korvatest-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    gRoot = pattern;
    for (const char* sub : {"config", "data", "cache", "state", "home", "tmp"})
        std::filesystem::create_directories(std::filesystem::path(gRoot) / sub);
    pointVariablesAtPrivateFolders();
#ifdef KORVA_TEST_MODULE_DIR
    // The programs find their parts beside themselves; a test program is built elsewhere.
    platform::setModuleFolderForTests(KORVA_TEST_MODULE_DIR);
#endif
}

void restorePrivateFolders() {
    if (gRoot.empty()) return;
    pointVariablesAtPrivateFolders();
    for (const auto& [variable, sub] : kProfileFolders) {
        const std::filesystem::path folder = std::filesystem::path(gRoot) / sub;
        std::error_code ec;
        // A test may have put something else in the folder's place or taken its rights away.
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)))
            std::filesystem::remove(folder, ec);
        std::filesystem::create_directories(folder, ec);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::error_code failed;
            std::filesystem::remove_all(entry.path(), failed);
            if (!failed) continue;
            // A folder below without write rights keeps its files: give the folders (never what a
            // link points at) their rights back, then again.
            std::error_code ignored;
            const auto openUp = [&ignored](const std::filesystem::path& path) {
                if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored)))
                    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                                 std::filesystem::perm_options::add, ignored);
            };
            openUp(entry.path());
            for (auto it = std::filesystem::recursive_directory_iterator(entry.path(), ignored);
                 it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
                openUp(it->path());
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(gRoot) / "tmp", ec);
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

uint64_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

ChildReport runInChild(const std::function<std::string()>& work) {
    ChildReport report;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return report;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return report;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string text = work();
        const ssize_t written = ::write(pipeEnds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.text.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        report.exited = true;
        report.status = WEXITSTATUS(status);
    }
    return report;
}
} // namespace testenv
