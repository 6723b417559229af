/*
 * Turns readiness of a listening socket into accepted connections: a notifier wakes acceptWaiting,
 * which hands each connection to the acceptor. The socket and its notifier are made together in
 * listen and go together in close.
 */
#include "platform/qt/LocalStreamListener.h"

#include <QSocketNotifier>

namespace platform {

LocalStreamListener::LocalStreamListener(QObject* parent) : QObject(parent) {}

LocalStreamListener::~LocalStreamListener() {
    close();
}

bool LocalStreamListener::listen(const NativePath& path) {
    close();
    socket_ = listenLocalStream(path);
    if (!socket_.valid()) return false;
    notifier_ = new QSocketNotifier(socket_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LocalStreamListener::acceptWaiting);
    return true;
}

void LocalStreamListener::close() {
    if (notifier_ != nullptr) {
        // Possibly called from the notifier's own signal: it goes once that has returned.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    socket_.reset();
}

void LocalStreamListener::acceptWaiting() {
    // Takes all waiting connections in one wake-up. The socket is tested each time because the
    // acceptor may call close().
    while (socket_.valid()) {
        bool failed = false;
        SocketDescriptor connection = acceptLocalStream(socket_.get(), failed);
        if (failed) {
            close();
            return;
        }
        if (!connection.valid()) return;
        if (acceptor_) acceptor_(std::move(connection));
    }
}

} // namespace platform
