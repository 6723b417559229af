#pragma once
// The element server of the tests: a small server that holds element files in memory and
// answers the workstation's commands, with faults to inject. PeerSession speaks the protocol
// over bytes, so the same server runs behind the in-memory transport (PeerTransport) and behind
// the loopback TLS server of the widget tests.
//
// The server keeps, per file, the element file it sends whole, a log of numbered transactions,
// the value each field last took and who set it (a change whose old value differs is answered
// with a conflict), and the holder of the file's lock.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/Transaction.h"
#include "model/Value.h"
#include "sync/Transport.h"

namespace peer {

// The element file the tests' server hands out: the demonstration shape without transactions or
// markings, baselined once. Throws when it cannot be written.
std::string servedElementFile();

using korva::TTransaction;
using korva::TValue;

struct PeerFile {
    int32_t id = 0;
    std::string name;
    std::string bytes;    // the element file
    int32_t baseline = 1; // the baseline count of the element in `bytes`
    std::vector<TTransaction> log;
    // (object, field code) -> value and the user who set it.
    std::map<std::pair<uint32_t, std::string>, std::pair<TValue, std::string>> current;
    std::string lockHolder;
};

struct PeerFaults {
    bool refuseConnect = false;
    bool dropOnNextRequest = false; // the next frame gets no answer and the connection closes
    int32_t truncateNextReply = -1; // the next reply frame is cut to this many bytes, then closed
    int32_t wrongCodeOnNextReply = -1; // the next reply's first code is replaced by this one
    int32_t delayMs = 0;               // the TLS peer waits this long before each answer
    // The TLS peer answers the next request with nothing but zero-length frames, one at this
    // pace (milliseconds), until the connection closes.
    int32_t emptyFramesEveryMs = 0;
};

class PeerServer {
public:
    PeerServer();

    std::mutex mutex;
    std::map<std::string, std::string> passwords; // user name -> password
    std::string domain = "LAB";
    std::vector<PeerFile> files;
    int32_t nextTransaction = 1;
    uint32_t nextObjectId = 0x00900000;
    PeerFaults faults;
    // Replies given instead of the server's own, one per received frame (raw bytes, framing
    // included); the greeting is sent unless `greeting` says otherwise.
    std::deque<std::string> scripted;
    std::string greeting;
    // Every payload received, in order.
    std::vector<std::string> received;

    PeerFile* file(int32_t id);
    PeerFile& addFile(int32_t id, std::string name, std::string bytes, int32_t baseline);
};

class PeerSession {
public:
    explicit PeerSession(PeerServer& server);
    // The greeting the session starts with.
    std::string start();
    // Bytes arrived from the client; returns the bytes to send back.
    std::string feed(std::string_view bytes);
    bool closed() const { return closed_; }
    const std::string& user() const { return user_; }

private:
    std::string answer(const std::string& payload);

    PeerServer& server_;
    std::string input_;
    std::string user_;
    bool loggedIn_ = false;
    bool closed_ = false;
};

// The in-memory transport: the session answers every complete frame at once.
class PeerTransport : public korva::Transport {
public:
    explicit PeerTransport(PeerServer& server) : server_(server) {}
    korva::TransportStatus open(const std::string& host, uint16_t port, bool ipv6) override;
    bool isOpen() const override { return open_; }
    bool write(const char* data, size_t size) override;
    bool read(char* data, size_t size) override;
    void close() override;
    std::string lastError() const override { return error_; }
    void setReadTimeout(int32_t) override {}

    // Closes the connection as the server would, keeping nothing unread.
    void dropFromServer();
    std::string sent; // every byte the client wrote

private:
    PeerServer& server_;
    std::unique_ptr<PeerSession> session_;
    std::string incoming_;
    bool open_ = false;
    std::string error_;
};

// Frames and Base64 for building scripted replies.
std::string Frame(std::string_view payload);
std::string le16(uint16_t value);
std::string Le32(int32_t value);
std::string base64Decode(std::string_view text);
// A transaction's encoded form (length and scrambled block).
std::string encodedTransaction(const TTransaction& tx);

} // namespace peer
