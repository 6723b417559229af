#pragma once
// The local socket over which the first Korva4 instance receives the command line of later
// starts of the same family, and the sending side used by those starts.
//
// The socket lies in the user's private instance folder and only the user may connect to it;
// besides, each side checks that the process at the other end runs as the same user before it
// reads or sends anything. The receiver answers every complete message with one byte once it
// has handled it, so the sender waits while the first instance opens the files, as a
// synchronous hand-over does.
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace korva {

class TSingleInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstanceServer(QObject* parent = nullptr);
    ~TSingleInstanceServer() override;

    // Listens on `socketPath`, first removing a socket file left there (the caller holds the
    // family's lock, so no live instance owns it). False when listening fails.
    bool listen(const std::string& socketPath);

    // Where received hand-over texts go. Texts that arrive while there is no receiver (the main
    // window is still being created) are kept and passed on, in order, when one is set.
    void setReceiver(std::function<void(const std::string& text)> receiver);

    // Hand-overs refused because the peer was another user or sent a malformed message.
    int32_t refusedCount() const { return refused_; }

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);
    void deliver(QLocalSocket* socket, const std::string& text);
    void flushPending();

    QLocalServer* server_;
    std::function<void(const std::string&)> receiver_;
    struct Pending {
        QPointer<QLocalSocket> socket;
        std::string text;
    };
    std::vector<Pending> pending_;
    int32_t refused_ = 0;
};

// Sends the hand-over text to the first instance listening on `socketPath` and waits until it
// has handled it (at most `timeoutMs` for each step). False when no first instance answers, the
// peer is another user, or the message could not be delivered; the caller then ends silently.
bool HandOverToFirstInstance(const std::string& socketPath, const std::string& text,
                             int timeoutMs = 30000);

// The second-instance path of the start-up: the arguments (native, without the program name)
// with relative names made absolute against the current folder, handed to the first instance
// of the family whose socket is `socketPath`. Returns the exit code, always 0.
int RunSecondInstance(const std::vector<std::string>& arguments, const std::string& socketPath);

} // namespace korva
