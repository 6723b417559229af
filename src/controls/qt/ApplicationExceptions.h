#pragma once
// One handler for every exception that escapes an event handler.
//
// Qt must never see an exception leave an event handler, so the program runs on
// KorvaApplication, whose notify() catches whatever escapes the delivery of an event (every
// paint, key, mouse, timer and queued call passes there) and hands it to the application's
// exception handler. The program carries on afterwards.
//
// The handler gets the exception's message and the code address of its throw. Until
// InstallApplicationExceptionHandler installs one, and when it installs an empty one, the
// exception dialog shows the error (ShowExceptionDialog).
#include "controls/ThrowSite.h"

#include <QApplication>

#include <functional>

namespace korva {

using ApplicationExceptionHandler = std::function<void(const TCaughtException&)>;

// Installs the handler and gets the throw sites ready.
void installApplicationExceptionHandler(ApplicationExceptionHandler handler = {});

// For a catch block: gives the exception being handled to the application's handler. An
// exception raised while the handler runs is only written to standard error, so a handler
// that fails cannot pile dialog upon dialog; only memory running out meanwhile is handed to
// the handler too (once), as its out-of-memory path must run whatever else failed.
void handleApplicationException();

// Runs `deliver`; an exception leaving it goes to the application's handler and the result
// is false.
bool deliverGuarded(const std::function<bool()>& deliver);

// Whether the program has begun to end: its event loop is about to return (KorvaApplication
// sets this), or Qt is already tearing the application down. Errors raised from then on come
// from objects being destroyed and tell the user nothing.
bool programIsEnding();
void setProgramEnding(bool ending);

class KorvaApplication : public QApplication {
    Q_OBJECT
public:
    KorvaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace korva
