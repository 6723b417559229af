// paint_wait KEYS [QUIET_MS]: presses KEYS on the X display named by DISPLAY ("ctrl+f",
// "Return", "alt+shift+x") and prints, in milliseconds, the time from the key press to the last
// drawing anywhere on the screen, once nothing has been drawn for QUIET_MS (400 unless given):
// what a user waits for after a key, up to the last painted pixel, seen from outside the program.
// When nothing was drawn within ten seconds it prints -1, says so on standard error and ends
// with exit code 3: that round measured nothing. The Damage and XTest extensions are
// loaded at run time, so that only Xlib's headers are needed to build this.
//
// paint_wait --start QUIET_MS PROGRAM [ARGUMENTS...]: starts PROGRAM instead of pressing a key
// and prints the time from its start to the last drawing on the screen in the same way (a
// start-up as the user waits for it, the process's loading and set-up included), then ends the
// program (SIGTERM, and SIGKILL if it does not end within two seconds).
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Damage = XID;
constexpr int kDamageReportNonEmpty = 3;
constexpr int kDamageNotify = 0; // added to the extension's first event number
constexpr double kGiveUpMs = 10000;

double nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <class F> F symbol(void* library, const char* name) {
    return reinterpret_cast<F>(::dlsym(library, name));
}

KeySym keySymOf(const std::string& name) {
    if (name == "ctrl") return XK_Control_L;
    if (name == "alt") return XK_Alt_L;
    if (name == "shift") return XK_Shift_L;
    return XStringToKeysym(name.c_str());
}

// Ends the started program: asked first, then forced.
void endProgram(pid_t child) {
    ::kill(child, SIGTERM);
    for (int tick = 0; tick < 200; ++tick) {
        if (::waitpid(child, nullptr, WNOHANG) == child) return;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: paint_wait KEYS [QUIET_MS]\n"
                             "       paint_wait --start QUIET_MS PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const bool start = std::string(argv[1]) == "--start";
    if (start && argc < 4) {
        std::fprintf(stderr, "paint_wait: --start needs QUIET_MS and a program\n");
        return 2;
    }
    const double quietMs = argc > 2 ? std::atof(argv[2]) : 400;
    void* damageLibrary = ::dlopen("libXdamage.so.1", RTLD_NOW);
    void* testLibrary = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (damageLibrary == nullptr || testLibrary == nullptr) {
        std::fprintf(stderr, "paint_wait: libXdamage.so.1 and libXtst.so.6 are needed\n");
        return 1;
    }
    const auto queryDamage =
        symbol<Bool (*)(Display*, int*, int*)>(damageLibrary, "XDamageQueryExtension");
    const auto createDamage =
        symbol<Damage (*)(Display*, Drawable, int)>(damageLibrary, "XDamageCreate");
    const auto subtractDamage =
        symbol<void (*)(Display*, Damage, XID, XID)>(damageLibrary, "XDamageSubtract");
    const auto fakeKey =
        symbol<int (*)(Display*, unsigned, Bool, unsigned long)>(testLibrary, "XTestFakeKeyEvent");
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    if (!queryDamage || !createDamage || !subtractDamage || !fakeKey || display == nullptr ||
        !queryDamage(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "paint_wait: no display with the Damage extension\n");
        return 1;
    }
    const Damage damage = createDamage(display, DefaultRootWindow(display), kDamageReportNonEmpty);
    XEvent event;
    XSync(display, False);
    while (XPending(display)) XNextEvent(display, &event);
    subtractDamage(display, damage, None, None);
    XSync(display, False);
    while (XPending(display)) XNextEvent(display, &event);

    std::vector<KeyCode> keys;
    std::string spec = start ? std::string() : std::string(argv[1]);
    for (size_t from = 0; !start && from <= spec.size();) {
        size_t to = spec.find('+', from);
        if (to == std::string::npos) to = spec.size();
        const KeyCode code = XKeysymToKeycode(display, keySymOf(spec.substr(from, to - from)));
        if (code == 0) {
            std::fprintf(stderr, "paint_wait: unknown key in %s\n", argv[1]);
            return 2;
        }
        keys.push_back(code);
        from = to + 1;
    }

    const double pressed = nowMs();
    pid_t child = -1;
    if (start) {
        if (::posix_spawnp(&child, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
            std::fprintf(stderr, "paint_wait: cannot start %s\n", argv[3]);
            return 1;
        }
    } else {
        for (KeyCode key : keys) fakeKey(display, key, True, 0);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) fakeKey(display, *key, False, 0);
        XFlush(display);
    }

    double lastDrawn = -1;
    for (;;) {
        while (XPending(display)) {
            XNextEvent(display, &event);
            if (event.type == damageEvent + kDamageNotify) {
                lastDrawn = nowMs();
                subtractDamage(display, damage, None, None);
            }
        }
        const double until = lastDrawn < 0 ? pressed + kGiveUpMs : lastDrawn + quietMs;
        const double wait = until - nowMs();
        if (wait <= 0) break;
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(wait) + 1);
    }
    std::printf("%.1f\n", lastDrawn < 0 ? -1.0 : lastDrawn - pressed);
    std::fflush(stdout);
    XCloseDisplay(display);
    if (child > 0) {
        const bool ended = ::waitpid(child, nullptr, WNOHANG) == child;
        if (lastDrawn < 0)
            std::fprintf(stderr, "paint_wait: nothing was drawn within %d s of starting %s%s\n",
                         static_cast<int>(kGiveUpMs / 1000), argv[3],
                         ended ? " (it ended before drawing)" : "");
        if (!ended) endProgram(child);
    } else if (lastDrawn < 0) {
        std::fprintf(stderr,
                     "paint_wait: nothing was drawn within %d s of pressing %s (no window took "
                     "the key, or its program is busy or gone)\n",
                     static_cast<int>(kGiveUpMs / 1000), argv[1]);
    }
    return lastDrawn < 0 ? 3 : 0;
}
