#include "platform/qt/NoDisplayGuard.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

namespace {

QtMessageHandler gHandlerBeforeGuard = nullptr;
const char* gProgramName = "The program";

// Messages logged while the guard is held: the platform plug-in's warnings before a failure
// to find a display would bury the one line that says what is wrong, so they are passed on
// only when the start goes on.
struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};
std::vector<HeldMessage> gHeld;

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (gHandlerBeforeGuard) {
        gHandlerBeforeGuard(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

void noDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "%s needs a graphical display and could not open one "
                     "(is DISPLAY or WAYLAND_DISPLAY set to a running display?).\n",
                     gProgramName);
        std::_Exit(kNoDisplayExitCode);
    }
    auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    gHeld.push_back({type, text(context.file), text(context.function), text(context.category),
                     context.line, message});
}

} // namespace

NoDisplayGuard::NoDisplayGuard(const char* programName) {
    gProgramName = programName;
    gHandlerBeforeGuard = qInstallMessageHandler(noDisplayHandler);
}

NoDisplayGuard::~NoDisplayGuard() {
    qInstallMessageHandler(gHandlerBeforeGuard);
    std::vector<HeldMessage> held;
    held.swap(gHeld);
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                         m.function.empty() ? nullptr : m.function.c_str(),
                                         m.category.empty() ? nullptr : m.category.c_str());
        passOn(m.type, context, m.text);
    }
    gHandlerBeforeGuard = nullptr;
}

} // namespace platform
