// korva-updater: puts a downloaded program file in place of the program and starts it again.
//
//   korva-updater <program> [<argument>...]
//
// The program starts the updater as it ends (KORVA_UPDATER_WAIT_PID names its process). The
// updater waits for that process to end, checks the waiting file "tempExe.exe" beside the
// program once more (a regular file of this user, not a link, an executable this system runs),
// keeps the old program as "<program>.old", renames the waiting file into its place and starts
// the program with the same arguments. When no file waits (the update brought other files
// only), the program is started again as it is. Nothing is run through a shell.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kWaitingName = "tempExe.exe";

int fail(const std::string& what) {
    std::fprintf(stderr, "korva-updater: %s\n", what.c_str());
    return 1;
}

// Waits up to a minute for the process to end.
bool waitForExit(pid_t pid) {
    for (int i = 0; i < 600; ++i) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        ::usleep(100 * 1000);
    }
    return false;
}

// A program file this system runs: an ELF executable or a script with "#!".
bool looksExecutable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got >= 4 && std::memcmp(head,
                                "\x7f"
                                "ELF",
                                4) == 0)
        return true;
    return got >= 2 && head[0] == '#' && head[1] == '!';
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) return fail("usage: korva-updater <program> [<argument>...]");
    const std::string program = argv[1];
    if (program.empty() || program[0] != '/') return fail("the program must be a full path");
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    const std::string waiting = folder + kWaitingName;

    if (const char* pid = std::getenv("KORVA_UPDATER_WAIT_PID")) {
        const long value = std::strtol(pid, nullptr, 10);
        if (value > 0 && !waitForExit(static_cast<pid_t>(value)))
            return fail("the program did not end");
    }

    std::vector<char*> arguments;
    arguments.push_back(argv[1]);
    for (int i = 2; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);

    struct stat st {};
    if (::lstat(waiting.c_str(), &st) != 0) {
        if (errno != ENOENT) return fail("no waiting program file " + waiting);
        // The update brought other files only: the program comes back as it was.
        ::execv(program.c_str(), arguments.data());
        return fail("cannot start " + program + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode) || st.st_size == 0 || st.st_uid != ::geteuid())
        return fail("the waiting program file is not a regular file of this user");
    if (!looksExecutable(waiting)) return fail("the waiting program file is no program");

    const std::string old = program + ".old";
    ::unlink(old.c_str());
    if (::rename(program.c_str(), old.c_str()) != 0 && errno != ENOENT)
        return fail("cannot keep the old program: " + std::string(std::strerror(errno)));
    if (::rename(waiting.c_str(), program.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::rename(old.c_str(), program.c_str());
        return fail("cannot put the new program in place: " + why);
    }
    ::chmod(program.c_str(), (st.st_mode & 0777) | 0700);

    ::execv(program.c_str(), arguments.data());
    return fail("cannot start " + program + ": " + std::strerror(errno));
}
