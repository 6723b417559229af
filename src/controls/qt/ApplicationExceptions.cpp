#include "controls/qt/ApplicationExceptions.h"

#include "controls/qt/ExceptionDialog.h"

#include <cstdio>

namespace korva {

namespace {

ApplicationExceptionHandler gHandler;
bool gHandling = false;
bool gEnding = false;

void ReportToStandardError(const TCaughtException& error) {
    std::fprintf(stderr, "Unhandled error while showing another: %s\n", error.message.c_str());
}

} // namespace

void InstallApplicationExceptionHandler(ApplicationExceptionHandler handler) {
    PrepareThrowSites();
    gHandler = std::move(handler);
}

void HandleApplicationException() {
    const TCaughtException error = DescribeCurrentException();
    if (gHandling) {
        ReportToStandardError(error);
        return;
    }
    gHandling = true;
    try {
        if (gHandler)
            gHandler(error);
        else
            ShowExceptionDialog(error.message, error.address);
    } catch (...) {
        ReportToStandardError(DescribeCurrentException());
    }
    gHandling = false;
}

bool ProgramIsEnding() {
    return gEnding || QCoreApplication::closingDown();
}

void SetProgramEnding(bool ending) {
    gEnding = ending;
}

bool DeliverGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (...) {
        HandleApplicationException();
        return false;
    }
}

KorvaApplication::KorvaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    connect(this, &QCoreApplication::aboutToQuit, [] { SetProgramEnding(true); });
}

bool KorvaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleApplicationException();
        return false;
    }
}

} // namespace korva
