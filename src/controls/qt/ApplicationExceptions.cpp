#include "controls/qt/ApplicationExceptions.h"

#include "controls/qt/ExceptionDialog.h"

#include <cstdio>

namespace korva {

namespace {

ApplicationExceptionHandler gHandler;
bool gHandling = false;
bool gEnding = false;

void reportToStandardError(const TCaughtException& error) {
    std::fprintf(stderr, "Unhandled error while showing another: %s\n", error.message.c_str());
}

} // namespace

void installApplicationExceptionHandler(ApplicationExceptionHandler handler) {
    prepareThrowSites();
    gHandler = std::move(handler);
}

void handleApplicationException() {
    const TCaughtException error = describeCurrentException();
    if (gHandling) {
        reportToStandardError(error);
        return;
    }
    gHandling = true;
    try {
        if (gHandler)
            gHandler(error);
        else
            ShowExceptionDialog(error.message, error.address);
    } catch (...) {
        reportToStandardError(describeCurrentException());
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
