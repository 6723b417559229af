#include "controls/qt/ApplicationExceptions.h"

#include "controls/qt/ExceptionDialog.h"

#include <cstdio>

namespace korva {

namespace {

ApplicationExceptionHandler gHandler;
bool gHandling = false;
bool gMemoryHandling = false;

void reportToStandardError(const TCaughtException& error) {
    std::fprintf(stderr, "Unhandled error while showing another: %s\n", error.message.c_str());
}

bool gEnding = false;

// Memory that ran out while another error was handled (its dialog could not be made) still
// reaches the handler, once: the handler's out-of-memory path keeps the user's work.
bool handOverMemoryFailure(const TCaughtException& error) {
    if (!error.outOfMemory || !gHandler || gMemoryHandling) return false;
    gMemoryHandling = true;
    try {
        gHandler(error);
    } catch (...) {
        reportToStandardError(describeCurrentException());
    }
    gMemoryHandling = false;
    return true;
}

} // namespace

void installApplicationExceptionHandler(ApplicationExceptionHandler handler) {
    prepareThrowSites();
    gHandler = std::move(handler);
}

void handleApplicationException() {
    const TCaughtException error = describeCurrentException();
    if (gHandling) {
        if (!handOverMemoryFailure(error)) reportToStandardError(error);
        return;
    }
    gHandling = true;
    try {
        if (gHandler)
            gHandler(error);
        else
            ShowExceptionDialog(error.message, error.address);
    } catch (...) {
        const TCaughtException second = describeCurrentException();
        if (error.outOfMemory || !handOverMemoryFailure(second)) reportToStandardError(second);
    }
    gHandling = false;
}

bool programIsEnding() {
    return gEnding || QCoreApplication::closingDown();
}

void setProgramEnding(bool ending) {
    gEnding = ending;
}

bool deliverGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (...) {
        handleApplicationException();
        return false;
    }
}

KorvaApplication::KorvaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    connect(this, &QCoreApplication::aboutToQuit, [] { setProgramEnding(true); });
}

bool KorvaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleApplicationException();
        return false;
    }
}

} // namespace korva
