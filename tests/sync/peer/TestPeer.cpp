/*
 * Plays the server side of the element protocol in memory, with faults and canned replies that a
 * test can switch on. PeerSession::feed collects bytes, cuts them into length-prefixed frames and
 * passes each payload to answer, which runs the commands in it against the files of the
 * PeerServer. That server state is shared between sessions and used under its mutex, while login
 * and unfinished input belong to one session. PeerTransport puts a session behind the client's
 * transport interface: open creates it, write feeds it and queues the replies, and read takes them
 * from the queue.
 */
#include "peer/TestPeer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/Scramble.h"
#include "model/ScrambleStream.h"
#include "sync/MessageBuffer.h"
#include "sync/Protocol.h"

namespace peer {

// Writes the demo element, without transactions or classification, to a memory stream and returns
// the bytes. Its baseline count of 1 has to agree with the baseline given to addFile, which
// cmdGetUpdates compares with the client's.
std::string servedElementFile() {
    using namespace korva;
    TElementShape shape = demoElementShape();
    shape.transactions = false;
    shape.classified = false;
    auto element = makeFixtureElement(shape);
    element->baselineCount = 1;
    TMemoryElementStream stream;
    if (WriteElementStream(*element, stream, kWriteCopy) != 0)
        throw std::runtime_error("the served element file could not be written");
    return stream.takeBytes();
}

using namespace korva;

// Low byte first: 401, or 0x0191, becomes 91 01.
std::string le16(uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Le32(int32_t value) {
    // Shifting the unsigned form keeps negative numbers well defined; -1 becomes four FF bytes.
    const auto v = static_cast<uint32_t>(value);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// The length counts the payload only, not its own four bytes.
std::string Frame(std::string_view payload) {
    return Le32(static_cast<int32_t>(payload.size())) + std::string(payload);
}

// Characters outside the alphabet, '=' included, are skipped. Each digit adds six bits and a byte
// is taken whenever eight are there; bits left at the end are dropped. For "YQ==" the digits 24
// and 16 make 1552, and shifted right by 4 that is 97, the letter 'a'.
std::string base64Decode(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int d = digit(c);
        if (d < 0) continue;
        bits = bits << 6 | static_cast<uint32_t>(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The length stays readable and only the block behind it is scrambled. answer applies the same
// ScrambleBytes call to received blocks before parsing them.
std::string encodedTransaction(const TTransaction& tx) {
    std::string block = tx.ToBytes();
    ScrambleBytes(kTransactionCodecKey, 0, block.data(), block.size());
    return Le32(static_cast<int32_t>(block.size())) + block;
}

namespace {

// A reader over a received payload; a short payload reads as zeros.
struct Reader {
    std::string_view data;
    size_t at = 0;
    // Clears the target first, so missing bytes read as zeros. The position moves on by n even
    // past the end, which makes done() true and ends a loop over a cut-off payload.
    void take(void* out, size_t n) {
        std::memset(out, 0, n);
        // The inner min keeps the subtraction from wrapping around once the position is past the
        // end.
        const size_t have = std::min(n, data.size() - std::min(at, data.size()));
        if (have) std::memcpy(out, data.data() + at, have);
        at += n;
    }
    uint16_t word() {
        uint8_t b[2];
        take(b, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    int32_t integer() {
        uint8_t b[4];
        take(b, 4);
        return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                    uint32_t(b[3]) << 24);
    }
    // A length of zero or less gives an empty string; one beyond the data gives a string filled up
    // with zeros.
    std::string string() {
        const int32_t n = integer();
        if (n <= 0) return {};
        std::string s(static_cast<size_t>(n), '\0');
        take(s.data(), s.size());
        return s;
    }
    bool done() const { return at >= data.size(); }
};

// Gives the bare bytes of a value for a conflict reply, without type or length, which the caller
// writes itself. It works on a copy, and a value without data gives an empty string.
std::string valueData(const TValue& value) {
    TValue copy;
    copy.Assign(value);
    const int32_t size = copy.UpdateSize();
    if (copy.valueType == vtString) return copy.text;
    const uint8_t* p = copy.DataPointer();
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(size))
             : std::string();
}

} // namespace

PeerServer::PeerServer() = default;

// Returns null for an unknown id, which callers must check. If an id occurs twice, the first file
// wins.
PeerFile* PeerServer::file(int32_t id) {
    for (auto& f : files) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

PeerFile& PeerServer::addFile(int32_t id, std::string name, std::string bytes, int32_t baseline) {
    PeerFile f;
    f.id = id;
    f.name = std::move(name);
    f.bytes = std::move(bytes);
    f.baseline = baseline;
    files.push_back(std::move(f));
    return files.back();
}

PeerSession::PeerSession(PeerServer& server) : server_(server) {}

std::string PeerSession::start() {
    std::lock_guard lock(server_.mutex);
    // A preset greeting goes out exactly as it is, so it must bring its own length prefix.
    if (!server_.greeting.empty()) return server_.greeting;
    return Frame(le16(rcOk));
}

// Accepts bytes in pieces of any size. An incomplete frame stays in input_ until a later call
// completes it, and one call may answer several frames.
std::string PeerSession::feed(std::string_view bytes) {
    input_.append(bytes);
    std::string out;
    while (!closed_ && input_.size() >= 4) {
        Reader head{input_};
        const int32_t length = head.integer();
        if (length < 0 || input_.size() < 4 + static_cast<size_t>(length)) break;
        // Copied out before the erase, because the payload has to outlive the bytes in input_.
        const std::string payload = input_.substr(4, static_cast<size_t>(length));
        input_.erase(0, 4 + static_cast<size_t>(length));
        std::lock_guard lock(server_.mutex);
        // Recorded ahead of the faults, so a request that is dropped or gets a canned reply is
        // still listed.
        server_.received.push_back(payload);
        if (server_.faults.dropOnNextRequest) {
            server_.faults.dropOnNextRequest = false;
            closed_ = true;
            break;
        }
        // A canned reply stands in for the whole answer: the commands are not carried out, and the
        // faults below do not touch it.
        if (!server_.scripted.empty()) {
            out += server_.scripted.front();
            server_.scripted.pop_front();
            continue;
        }
        std::string reply = answer(payload);
        // The code sits behind the four length bytes, at offset 4. A reply too short to hold one
        // leaves the fault set for a later reply.
        if (server_.faults.wrongCodeOnNextReply >= 0 && reply.size() >= 6) {
            const std::string code =
                le16(static_cast<uint16_t>(server_.faults.wrongCodeOnNextReply));
            reply.replace(4, 2, code);
            server_.faults.wrongCodeOnNextReply = -1;
        }
        // Cuts the reply to at most the given size and closes the session, so the rest never
        // arrives. The length prefix still announces the full size unless it is cut as well.
        if (server_.faults.truncateNextReply >= 0) {
            reply.resize(
                std::min(reply.size(), static_cast<size_t>(server_.faults.truncateNextReply)));
            server_.faults.truncateNextReply = -1;
            out += reply;
            closed_ = true;
            break;
        }
        out += reply;
    }
    return out;
}

// Answers every command of one payload; replies share one frame, an element stream follows it.
std::string PeerSession::answer(const std::string& payload) {
    Reader in{payload};
    std::string reply;
    // Holds the bytes of a whole element file, which go behind the frame and are not counted in
    // its length.
    std::string after;
    // Stays false for commands that are not answered, such as cmdHello and cmdUnlockFile. A
    // payload of only those returns nothing at all instead of an empty frame.
    bool anyReply = false;
    while (!in.done()) {
        const uint16_t command = in.word();
        switch (command) {
        // The fields are not used but must be read, or the next command would be looked for in the
        // wrong place.
        case cmdHello:
            in.word();
            in.string();
            break;
        case cmdLogin: {
            const std::string user = base64Decode(in.string());
            const std::string password = base64Decode(in.string());
            const std::string domain = base64Decode(in.string());
            anyReply = true;
            // The domain is checked first, so a wrong domain is reported even when the password is
            // wrong too.
            if (domain != server_.domain) {
                reply += le16(rcUnknownDomain);
            } else if (auto it = server_.passwords.find(user);
                       it == server_.passwords.end() || it->second != password) {
                reply += le16(rcBadLogin);
            } else {
                loggedIn_ = true;
                user_ = user;
                reply += le16(rcOk);
            }
            break;
        }
        case cmdGetUpdates: {
            const int32_t id = in.integer();
            const int32_t baseline = in.integer();
            const int32_t last = in.integer();
            anyReply = true;
            PeerFile* f = server_.file(id);
            if (!loggedIn_ || f == nullptr) {
                reply += le16(rcError);
                reply += Le32(12) + "No such file";
                // Leaves only the switch; the remaining commands of the payload are still
                // answered.
                break;
            }
            // Transactions make sense only on top of the same baseline, so a client with another
            // one gets the whole file.
            if (baseline != f->baseline) {
                reply += le16(rcFileFollows);
                const auto size = static_cast<uint32_t>(f->bytes.size());
                // This size has its high byte first, unlike the other numbers here: 0x00012345
                // goes out as 00 01 23 45.
                after += std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                                     static_cast<char>(size >> 8), static_cast<char>(size)};
                after += f->bytes;
                break;
            }
            std::string list;
            int32_t count = 0;
            for (const auto& tx : f->log) {
                // last is the highest sequence number the client already has: with 3, sending
                // starts at 4.
                if (static_cast<int32_t>(tx.sequence) > last) {
                    list += encodedTransaction(tx);
                    ++count;
                }
            }
            reply += le16(rcTransactionsFollow) + Le32(count) + list;
            break;
        }
        case cmdSendTransactions: {
            const int32_t count = in.integer();
            anyReply = true;
            for (int32_t i = 0; i < count; ++i) {
                const int32_t length = in.integer();
                std::string block(static_cast<size_t>(std::max(length, 0)), '\0');
                in.take(block.data(), block.size());
                ScrambleBytes(kTransactionCodecKey, 0, block.data(), block.size());
                TTransaction tx;
                PeerFile* f = nullptr;
                // A block that cannot be parsed leaves f null and gets the same error as an
                // unknown file. Each transaction has its own result code, in the order sent.
                if (tx.FromBytes(block)) f = server_.file(static_cast<int32_t>(tx.secondId));
                if (!loggedIn_ || f == nullptr) {
                    reply += le16(rcError) + Le32(11) + "Not allowed";
                    continue;
                }
                const auto key = std::make_pair(tx.objectId, tx.fieldCode);
                if (tx.command == 'U') {
                    auto it = f->current.find(key);
                    // A change is refused when the stored value differs from the one the client
                    // started from and another user set it. If user1 stored 5 and user2 sends 3 to
                    // 7, user2 gets a conflict with 5 and "user1"; sending 5 to 7 is accepted. The
                    // first change of a field has nothing to clash with.
                    if (it != f->current.end() && !it->second.first.Equals(tx.oldValue) &&
                        it->second.second != user_) {
                        const std::string data = valueData(it->second.first);
                        reply += le16(rcConflict) + Le32(f->id) +
                                 Le32(static_cast<int32_t>(tx.objectId)) + tx.fieldCode +
                                 std::string(1, static_cast<char>(it->second.first.valueType)) +
                                 Le32(static_cast<int32_t>(data.size())) + data +
                                 Le32(static_cast<int32_t>(it->second.second.size())) +
                                 it->second.second;
                        continue;
                    }
                    f->current[key] = {TValue(), user_};
                    f->current[key].first.Assign(tx.newValue);
                }
                // Numbered after the conflict check, so refused changes use up no sequence number.
                tx.sequence = static_cast<uint32_t>(server_.nextTransaction++);
                tx.userName = user_;
                // An 'A' sent alone reserves object ids and is not logged. The old value says how
                // many, with at least one taken: from 100, a request for 3 returns 100 and moves
                // the counter to 103.
                if (tx.command == 'A' && count == 1) {
                    const uint32_t id = server_.nextObjectId;
                    server_.nextObjectId +=
                        static_cast<uint32_t>(std::max(1, tx.oldValue.GetInteger()));
                    reply += le16(rcOk) + Le32(static_cast<int32_t>(id));
                    continue;
                }
                f->log.push_back(tx);
                reply += le16(rcOk);
            }
            break;
        }
        case cmdFileList: {
            anyReply = true;
            reply += Le32(static_cast<int32_t>(server_.files.size()));
            for (const auto& f : server_.files) {
                reply += Le32(f.id) + Le32(static_cast<int32_t>(f.name.size())) + f.name;
            }
            break;
        }
        case cmdLockFile: {
            const int32_t id = in.integer();
            anyReply = true;
            PeerFile* f = server_.file(id);
            // Taking a lock again as its holder succeeds. An unknown file is refused like a locked
            // one, with "?" as the holder.
            if (f && (f->lockHolder.empty() || f->lockHolder == user_)) {
                f->lockHolder = user_;
                reply += le16(rcOk);
            } else {
                const std::string text =
                    "File is locked by [" + (f ? f->lockHolder : std::string("?")) + "]";
                reply += le16(401) + Le32(static_cast<int32_t>(text.size())) + text;
            }
            break;
        }
        case cmdUnlockFile: {
            PeerFile* f = server_.file(in.integer());
            if (f && f->lockHolder == user_) f->lockHolder.clear();
            break;
        }
        case cmdLogout:
            // Answers to earlier commands of the payload still go out, as feed adds them before it
            // checks closed_ again.
            closed_ = true;
            return anyReply ? Frame(reply) + after : std::string();
        default:
            // Nothing sensible can follow an unknown command.
            return anyReply ? Frame(reply) + after : std::string();
        }
    }
    return anyReply ? Frame(reply) + after : std::string();
}

korva::TransportStatus PeerTransport::open(const std::string&, uint16_t, bool) {
    {
        // The lock must end with this block, because start() below takes the same mutex.
        // refuseConnect is not cleared, so it refuses each attempt while it is set.
        std::lock_guard lock(server_.mutex);
        if (server_.faults.refuseConnect) {
            error_ = "refused";
            return TransportStatus::Failed;
        }
    }
    session_ = std::make_unique<PeerSession>(server_);
    incoming_ = session_->start();
    open_ = true;
    return TransportStatus::Ok;
}

// The replies are ready in incoming_ when this returns. Once the session has closed, writing
// fails, but replies already queued can still be read.
bool PeerTransport::write(const char* data, size_t size) {
    if (!open_ || !session_ || session_->closed()) return false;
    sent.append(data, size);
    incoming_ += session_->feed(std::string_view(data, size));
    return true;
}

// Takes all the bytes asked for or none. It does not wait: too few bytes count as a timeout at
// once and stay queued.
bool PeerTransport::read(char* data, size_t size) {
    if (!open_ || incoming_.size() < size) {
        error_ = "timed out";
        return false;
    }
    std::memcpy(data, incoming_.data(), size);
    incoming_.erase(0, size);
    return true;
}

// Unread replies are lost, while the record in sent is kept.
void PeerTransport::close() {
    open_ = false;
    session_.reset();
    incoming_.clear();
}

void PeerTransport::dropFromServer() {
    close();
}

} // namespace peer
