#pragma once
// The files of a test update server's folder: every file both as it is (for ranged GETs) and
// as chunk pages, with the directory page that counts them.
#include "fixtures/UpdatePages.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

namespace updatetest {

class UpdateSite {
public:
    // `folder` is where the server serves them from, with a trailing '/'.
    explicit UpdateSite(std::string folder) : folder_(std::move(folder)) {
        ::mkdir(folder_.c_str(), 0755);
    }

    // Offers `bytes` under `name` (lower case, as the clients ask for it), 48 kilobytes a
    // chunk page (or `chunkBytes`).
    void addFile(const std::string& name, const std::string& bytes, uint32_t timeStamp = 0,
                 size_t chunkBytes = 49152) {
        write(name, bytes);
        const auto pages = fixtures::chunkPages(name, bytes, timeStamp, chunkBytes);
        for (size_t k = 0; k < pages.size(); ++k)
            write(fixtures::chunkPageName(name, int(k + 1)), pages[k]);
        chunks_[name] = pages.size();
        writeDirectory();
    }
    // Replaces one page (a fault).
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string& folder() const { return folder_; }

private:
    void writeDirectory() const {
        std::string page = "<html><body>\n";
        for (const auto& [name, count] : chunks_)
            page += name + ":" + std::to_string(count) + "|\n";
        write("dirlist.html", page + "</body></html>");
    }

    std::string folder_;
    std::map<std::string, size_t> chunks_;
};

} // namespace updatetest
