#pragma once
// A local stream socket listening from the event loop: each connection accepted is handed to
// the acceptor as it comes. When accepting fails in a way waiting does not mend (no descriptor
// left, say), the listener stops listening rather than be woken again and again; its owner
// listens anew.
#include <QObject>

#include <functional>

#include "platform/LocalSocket.h"
#include "platform/NativePath.h"

class QSocketNotifier;

namespace platform {

class LocalStreamListener : public QObject {
    Q_OBJECT
public:
    explicit LocalStreamListener(QObject* parent = nullptr);
    ~LocalStreamListener() override;

    void setAcceptor(std::function<void(SocketDescriptor connection)> acceptor) {
        acceptor_ = std::move(acceptor);
    }

    // Listens at `path` (see listenLocalStream); false when that fails. Closes first.
    bool listen(const NativePath& path);
    // Stops listening. The socket file stays; whoever listens there next removes it.
    void close();
    bool isListening() const { return socket_.valid(); }

private:
    void acceptWaiting();

    SocketDescriptor socket_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void(SocketDescriptor)> acceptor_;
};

} // namespace platform
