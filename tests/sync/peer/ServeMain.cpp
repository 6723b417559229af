// The project's test element server as a program, for walking the server commands of the
// real program by hand:
//
//   sync_test_server [NAME ...]
//
// makes the certificates of the TLS tests (in the temporary folder, "korva-test-certs"), serves
// one element, "Plan.k4e" (server id 7), to "user1" and "user2" (two stations, for editing
// conflicts) with the password "secret" over TLS on the loopback address, and prints the port
// and the test CA's file. Each NAME given is served too, as a copy of that element with the ids
// 8, 9, ... (a name given twice is served twice). It runs until it is stopped.
#include <QCoreApplication>
#include <cstdio>

#include "TlsPeer.h"
#include "peer/TestPeer.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    peer::PeerServer server;
    server.passwords = {{"user1", "secret"}, {"user2", "secret"}};
    server.addFile(7, "Plan.k4e", peer::servedElementFile(), 1);
    for (int i = 1; i < argc; ++i) server.addFile(7 + i, argv[i], peer::servedElementFile(), 1);
    const QString certs = peer::testCertificates();
    peer::TlsPeer tls(server, certs + "/localhost.pem", certs + "/localhost.key");
    const uint16_t port = tls.startListening();
    if (port == 0) {
        std::fprintf(stderr, "sync_test_server: cannot listen\n");
        return 1;
    }
    std::printf("port %u\nca %s\n", unsigned(port), (certs + "/ca.pem").toLocal8Bit().constData());
    std::fflush(stdout);
    return app.exec();
}
