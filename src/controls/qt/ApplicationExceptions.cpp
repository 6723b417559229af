#include "controls/qt/ApplicationExceptions.h"

#include "controls/qt/ExceptionDialog.h"

#include <cstdio>

namespace korva {

namespace {

ApplicationExceptionHandler gHandler;

// Whether an error is being handled, and whether memory that ran out meanwhile is: each is set
// only while a Handling guard of it lives, so no error left one set behind.
bool gHandling = false;
bool gMemoryHandling = false;

class Handling {
public:
    explicit Handling(bool& flag) : flag_(flag) { flag_ = true; }
    ~Handling() { flag_ = false; }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    bool& flag_;
};

void reportToStandardError(const TCaughtException& error) {
    std::fprintf(stderr, "Unhandled error while showing another: %s\n", error.message.c_str());
}

bool gEnding = false;

// Memory that ran out while another error was handled (its dialog could not be made) still
// reaches the handler, once: the handler's out-of-memory path keeps the user's work.
bool handOverMemoryFailure(const TCaughtException& error) {
    if (!error.outOfMemory || !gHandler || gMemoryHandling) return false;
    const Handling handling(gMemoryHandling);
    try {
        gHandler(error);
    } catch (...) {
        reportToStandardError(describeCurrentException());
    }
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
    const Handling handling(gHandling);
    try {
        if (gHandler)
            gHandler(error);
        else
            ShowExceptionDialog(error.message, error.address);
    } catch (...) {
        const TCaughtException second = describeCurrentException();
        if (error.outOfMemory || !handOverMemoryFailure(second)) reportToStandardError(second);
    }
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
