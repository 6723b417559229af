#pragma once
// The test server behind a real TLS socket: a QSslServer on the loopback address, in a thread
// of its own (the client blocks in the test's thread while it waits for replies), answering
// through PeerSession.
#include <QString>
#include <QThread>
#include <atomic>

#include "peer/TestPeer.h"

namespace peer {

class TlsPeer : public QThread {
public:
    // certificate and key: PEM files of the server's identity.
    TlsPeer(PeerServer& server, QString certificate, QString key, bool ipv6 = false);
    ~TlsPeer() override;
    // Starts listening; the port once it listens, 0 when it could not.
    uint16_t startListening();

protected:
    void run() override;

private:
    PeerServer& server_;
    QString certificate_;
    QString key_;
    bool ipv6_;
    std::atomic<int> port_{-1};
};

// The folder with the certificates of the TLS tests, made once per run by the script.
QString testCertificates();

} // namespace peer
