#pragma once
// What a transport that fetches whole files asks of the network: HEAD and GET from a range
// start.
#include <cstdint>
#include <functional>
#include <string>

namespace korva {

// HEAD and ranged GET of one address. The program's source speaks HTTPS with the server's
// certificate verified (update/qt/HttpsPages.h); the tests' sources may be anything.
class FileSource {
public:
    struct Reply {
        bool ok = false;         // the server answered (with any status)
        int32_t status = 0;      // its HTTP status
        int64_t length = -1;     // its Content-Length; -1 when it sent none
        int64_t total = -1;      // the whole file's size from its Content-Range; -1 when none
        int64_t rangeStart = -1; // the first byte its Content-Range says it holds; -1 when none
        std::string error;       // why the request failed, or the server's status text
        bool tooLarge = false;   // the body passed the limit (and was dropped)
    };
    virtual ~FileSource() = default;
    // HEAD of the address; with `from` above 0 for the bytes from `from` on.
    virtual Reply head(const std::string& address, int64_t from) = 0;
    // GET of the address from byte `from` on. The body goes to `body` (replacing what it
    // held). `progress` is called with the bytes received so far as they arrive, and now and
    // then without news; when it returns false the connection is dropped. A body longer
    // than `limit` bytes is refused.
    virtual Reply get(const std::string& address, int64_t from, std::string& body,
                      const std::function<bool(int64_t received)>& progress, int64_t limit) = 0;
};

} // namespace korva
