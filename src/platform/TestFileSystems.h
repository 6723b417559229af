#pragma once
// File systems for tests: one held in memory, and one that wraps another and makes a chosen
// step fail (the n-th write, rename, flush or create; a disk that fills after some bytes).
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

// Files and folders in memory. Paths are taken as they are written ("/a/b"); the root "/"
// always exists. No symbolic links.
class MemoryFileSystem final : public FileSystem {
public:
    MemoryFileSystem();

    // Test helpers: a file with these bytes (its folders made), its bytes ("" when missing),
    // and its modification time.
    void putFile(const NativePath& path, std::string bytes);
    std::string fileBytes(const NativePath& path) const;
    void setModified(const NativePath& path, int64_t seconds);

    FileInfo info(const NativePath& path, bool followLinks = true) override;
    NativePath resolveLinks(const NativePath& path) override { return path; }
    NativePath readLink(const NativePath&) override { return {}; }
    FsResult open(const NativePath& path, OpenMode mode, std::unique_ptr<File>& out) override;
    FsResult createFile(const NativePath& path, std::unique_ptr<File>& out) override;
    FsResult openOrCreate(const NativePath& path, std::unique_ptr<File>& out) override;
    bool lockedByAnother(const NativePath& path) override;
    FsResult checkWritable(const NativePath& path) override;
    // The owner's write and search bits of a folder; the owner's execute bit of a file.
    bool isWritableFolder(const NativePath& folder) override;
    bool isExecutable(const NativePath& path) override;
    FsResult rename(const NativePath& from, const NativePath& to) override;
    FsResult remove(const NativePath& path) override;
    FsResult removeFolder(const NativePath& folder) override;
    FsResult createDirectory(const NativePath& path, uint32_t mode = 0700) override;
    FsResult setMode(const NativePath& path, uint32_t mode) override;
    std::vector<DirEntry> listDirectory(const NativePath& folder) override;
    void syncDirectory(const NativePath&) override {}
    uint32_t newFileMode() override { return 0644; }
    // Starts at the root.
    NativePath currentFolder() override { return currentFolder_; }
    FsResult setCurrentFolder(const NativePath& folder) override;

    struct Node; // shared with the open files

private:
    bool folderExists(const NativePath& folder) const;
    std::map<std::string, std::shared_ptr<Node>> nodes_;
    uint64_t nextInode_ = 1;
    NativePath currentFolder_{std::string("/")};
};

// The faults a FaultyFileSystem injects.
struct FsFaults {
    int32_t failCreate = 0;
    int32_t failWrite = 0;
    int32_t failSync = 0;
    int32_t failRename = 0;
    // A folder `createPath` makes (each level counts), failing for lack of permission.
    int32_t failFolder = 0;
    uint64_t diskFullAfter = UINT64_MAX;
    // Runs once, just before the first step that opens or creates a file for writing: another
    // writer of the folder acting in the middle of a save.
    std::function<void()> beforeFirstWrite{};
};

// Wraps `base` and fails the chosen occurrence of a step (counted from 1 since the last
// `reset`; 0 fails none) as the system would: writes and renames with an input/output error,
// or the disk full once `diskFullAfter` bytes were written through it.
class FaultyFileSystem final : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

    // Arms `faults` and sets every counter back to zero.
    void reset(FsFaults faults = {});

    // Steps seen since the last reset.
    int32_t creates = 0;
    int32_t writes = 0;
    int32_t syncs = 0;
    int32_t renames = 0;
    int32_t folders = 0; // the folders `createPath` set out to make
    uint64_t bytesWritten = 0;

    FileInfo info(const NativePath& path, bool followLinks = true) override {
        return base_.info(path, followLinks);
    }
    NativePath resolveLinks(const NativePath& path) override { return base_.resolveLinks(path); }
    NativePath readLink(const NativePath& path) override { return base_.readLink(path); }
    FsResult open(const NativePath& path, OpenMode mode, std::unique_ptr<File>& out) override;
    FsResult createFile(const NativePath& path, std::unique_ptr<File>& out) override;
    FsResult openOrCreate(const NativePath& path, std::unique_ptr<File>& out) override;
    bool lockedByAnother(const NativePath& path) override { return base_.lockedByAnother(path); }
    FsResult checkWritable(const NativePath& path) override { return base_.checkWritable(path); }
    bool isWritableFolder(const NativePath& folder) override {
        return base_.isWritableFolder(folder);
    }
    bool isExecutable(const NativePath& path) override { return base_.isExecutable(path); }
    FsResult rename(const NativePath& from, const NativePath& to) override;
    FsResult remove(const NativePath& path) override { return base_.remove(path); }
    FsResult removeFolder(const NativePath& folder) override { return base_.removeFolder(folder); }
    FsResult createDirectory(const NativePath& path, uint32_t mode = 0700) override {
        return base_.createDirectory(path, mode);
    }
    FsResult createPath(const NativePath& folder, uint32_t mode = 0700) override;
    FsResult setMode(const NativePath& path, uint32_t mode) override {
        return base_.setMode(path, mode);
    }
    std::vector<DirEntry> listDirectory(const NativePath& folder) override {
        return base_.listDirectory(folder);
    }
    void syncDirectory(const NativePath& folder) override { base_.syncDirectory(folder); }
    uint32_t newFileMode() override { return base_.newFileMode(); }
    NativePath currentFolder() override { return base_.currentFolder(); }
    FsResult setCurrentFolder(const NativePath& folder) override {
        return base_.setCurrentFolder(folder);
    }

private:
    friend class FaultyFile;
    FsResult beforeWrite(const NativePath& path, size_t count);
    FsResult beforeSync(const NativePath& path);

    void interfere();

    FileSystem& base_;
    FsFaults faults_;
};

} // namespace platform
