#pragma once
// Writes under a file-size limit, with the real system's short writes ("File too large"): the
// limit is set in a child process, so the test process and its files keep none of it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testenv {

// Runs `child` in a child process whose files cannot grow past `bytes`; the child's exit code
// is what `child` returned (0 for what the test expects), -1 when the child could not start
// or did not end by itself.
inline int runUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& child) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const struct rlimit limit { bytes, bytes };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(child());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace testenv
