#pragma once
// Maximum-capacity elements for the benchmarks, read from files through the program's own open
// path (OpenElementFile) rather than built in memory, put into and taken out of the list of
// open elements as a run needs. The file is generated once per run in a scratch folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"

namespace korva::bench {

class FileElementPool {
public:
    // `prepare` runs on every element as it is opened (scope bits, expansion).
    explicit FileElementPool(std::function<void(TElement&)> prepare)
        : prepare_(std::move(prepare)) {
        gTestMode = true; // the fixture's dates stay before "today"
        gVirtualDate = EncodeJulian(2024, 5, 1);
        classifiedProcessing = true;
        std::unique_ptr<TElement> element = makeFixtureElement(maximumElementShape());
        prepareElementForWrite(*element);
        std::string image;
        encodeElementFile(*element, image);
        char folder[] = "/tmp/bench_elements_XXXXXX";
        if (::mkdtemp(folder)) folder_ = folder;
        path_ = folder_ + "/maximum.K4e";
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ok_ = ::write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
            ::close(fd);
        }
        fileSize_ = image.size();
    }

    ~FileElementPool() {
        Open(0);
        std::remove(path_.c_str());
        ::rmdir(folder_.c_str());
    }

    FileElementPool(const FileElementPool&) = delete;
    FileElementPool& operator=(const FileElementPool&) = delete;

    // Leaves exactly `count` elements open; false when one did not open.
    bool Open(int32_t count) {
        while (gElementCount > count) {
            std::unique_ptr<TElement> element = removeOpenElement(gElementCount - 1);
            CloseElement(element);
        }
        while (ok_ && gElementCount < count) {
            if (OpenElementFile(platform::NativePath(path_)) != kLoadOk) return false;
            if (prepare_) prepare_(*gElements[static_cast<size_t>(gElementCount - 1)]);
        }
        return gElementCount == count;
    }

    size_t FileSize() const { return fileSize_; }

private:
    std::function<void(TElement&)> prepare_;
    std::string folder_;
    std::string path_;
    size_t fileSize_ = 0;
    bool ok_ = false;
};

} // namespace korva::bench
