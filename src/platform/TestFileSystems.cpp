/*
 * Implements a file system held in one sorted map from path to node, and a wrapper that counts
 * steps passing through it and fails chosen ones. An open in the memory system looks up a node and
 * hands out a file object sharing it, so reads, writes and locks act on the node and not on the
 * map. The wrapper forwards to its base and wraps the file it gets back, so that later writes and
 * flushes come back to the wrapper's counters before they reach the real file. Tests arm the
 * faults with a reset, run the code under test, then look at the counters and at the base.
 */
#include "platform/TestFileSystems.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {

// The contents and attributes behind one path. The map and the open files own it jointly, so a
// file that is removed or replaced stays readable through handles opened earlier. The path is not
// stored here: it is only the key in the map.
struct MemoryFileSystem::Node {
    FileKind kind = FileKind::Regular;
    std::string bytes;
    uint32_t mode = 0600;
    int64_t modified = 0;
    uint64_t inode = 0;
    // Stays at 0 or 1, because a lock is taken only when it is 0.
    int32_t lockHolders = 0;
};

namespace {

// Brings a path to the form used as map key: "/a/b//" becomes "/a/b", while "/" stays as it is
// because the last character is never removed. Every lookup must go through this, or the same
// folder written with a trailing slash would not be found.
std::string trimmed(const NativePath& path) {
    std::string p = path.bytes();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// An open file on a shared node. Several may exist for one node and see each other's changes at
// once, since none keeps a copy of the bytes.
class MemoryFile final : public File {
public:
    MemoryFile(std::shared_ptr<MemoryFileSystem::Node> node, NativePath path, bool writable)
        : node_(std::move(node)), path_(std::move(path)), writable_(writable) {}
    ~MemoryFile() override {
        // Closing the file gives up its lock. Only the object that took the lock lowers the count,
        // so closing a second handle on the same node does not free it.
        if (locked_) --node_->lockHolders;
    }
    uint64_t size() override { return node_->bytes.size(); }
    FileInfo info() override {
        FileInfo info;
        info.kind = FileKind::Regular;
        info.size = node_->bytes.size();
        info.modifiedSeconds = node_->modified;
        info.device = 1;
        info.inode = node_->inode;
        info.mode = node_->mode;
        info.links = 1;
        return info;
    }
    int64_t readAt(uint64_t offset, void* buffer, size_t count) override {
        // An offset at or past the end reads nothing; the check also keeps the subtraction below
        // from wrapping round. With 10 bytes held, reading 5 at offset 8 gives min(5, 2) = 2
        // bytes.
        if (offset >= node_->bytes.size()) return 0;
        const size_t n = std::min<size_t>(count, node_->bytes.size() - offset);
        std::memcpy(buffer, node_->bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    }
    FsResult writeAt(uint64_t offset, const void* buffer, size_t count) override {
        if (!writable_) return FsResult::fromErrno(EBADF, "Cannot write", path_);
        // A write past the end fills the gap with zero bytes: with 10 bytes held, writing 3 at
        // offset 12 grows the file to 15 and leaves bytes 10 and 11 zero. A write inside the file
        // never shortens it.
        if (node_->bytes.size() < offset + count) node_->bytes.resize(offset + count, '\0');
        // The buffer may be null when count is 0, and memcpy must not be given a null pointer even
        // then.
        if (count) std::memcpy(node_->bytes.data() + offset, buffer, count);
        node_->modified = static_cast<int64_t>(std::time(nullptr));
        return FsResult::ok();
    }
    FsResult truncate(uint64_t size) override {
        node_->bytes.resize(size, '\0');
        return FsResult::ok();
    }
    FsResult sync() override { return FsResult::ok(); }
    bool lockForWriting() override {
        // Asking again on the same object succeeds without counting twice, which keeps the single
        // decrement in the destructor right.
        if (locked_) return true;
        if (node_->lockHolders > 0) return false;
        ++node_->lockHolders;
        locked_ = true;
        return true;
    }
    // Owner and group are not modelled, so only the mode is kept.
    void setOwnerAndMode(uint32_t, uint32_t, uint32_t mode) override { setMode(mode); }
    // Keeps the permission, set-id and sticky bits and drops file type bits.
    void setMode(uint32_t mode) override { node_->mode = mode & 07777; }
    bool writable() const override { return writable_; }
    const NativePath& path() const override { return path_; }

private:
    std::shared_ptr<MemoryFileSystem::Node> node_;
    NativePath path_;
    bool writable_;
    bool locked_ = false;
};

} // namespace

MemoryFileSystem::MemoryFileSystem() {
    auto root = std::make_shared<Node>();
    root->kind = FileKind::Directory;
    root->mode = 0755;
    root->inode = nextInode_++;
    // The root is put in directly because createDirectory needs an existing parent, which the root
    // does not have.
    nodes_["/"] = root;
}

bool MemoryFileSystem::folderExists(const NativePath& folder) const {
    const auto it = nodes_.find(trimmed(folder));
    return it != nodes_.end() && it->second->kind == FileKind::Directory;
}

void MemoryFileSystem::putFile(const NativePath& path, std::string bytes) {
    const std::string p = trimmed(path);
    // Makes each parent from the top down: for "/a/b/c.txt" the slashes after the first yield "/a"
    // and then "/a/b". The result is ignored, since a folder that already exists reports EEXIST.
    for (size_t slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1))
        createDirectory(NativePath(p.substr(0, slash)), 0755);
    auto& node = nodes_[p];
    // An existing file keeps its node, and with it its inode, mode and open handles, which then
    // see the new bytes. Only a new entry gets a fresh inode and mode 0644.
    if (!node) {
        node = std::make_shared<Node>();
        node->inode = nextInode_++;
        node->mode = 0644;
    }
    node->bytes = std::move(bytes);
    node->modified = static_cast<int64_t>(std::time(nullptr));
}

std::string MemoryFileSystem::fileBytes(const NativePath& path) const {
    const auto it = nodes_.find(trimmed(path));
    return it == nodes_.end() ? std::string() : it->second->bytes;
}

void MemoryFileSystem::setModified(const NativePath& path, int64_t seconds) {
    if (const auto it = nodes_.find(trimmed(path)); it != nodes_.end())
        it->second->modified = seconds;
}

FileInfo MemoryFileSystem::info(const NativePath& path, bool) {
    const auto it = nodes_.find(trimmed(path));
    // A missing path gives a default FileInfo, not an error.
    if (it == nodes_.end()) return {};
    FileInfo info;
    info.kind = it->second->kind;
    info.size = it->second->bytes.size();
    info.modifiedSeconds = it->second->modified;
    info.device = 1;
    info.inode = it->second->inode;
    info.mode = it->second->mode;
    info.links = 1;
    return info;
}

FsResult MemoryFileSystem::open(const NativePath& path, OpenMode mode, std::unique_ptr<File>& out) {
    // Cleared first, so that a failed open never leaves the caller holding an earlier file.
    out.reset();
    const auto it = nodes_.find(trimmed(path));
    if (it == nodes_.end()) return FsResult::fromErrno(ENOENT, "Cannot open", path);
    if (it->second->kind != FileKind::Regular)
        return FsResult::failure(FsError::NotRegular, "\"" + pathText(path) + "\" is not a file.");
    const bool writable = mode != OpenMode::ReadOnly;
    auto file = std::make_unique<MemoryFile>(it->second, path, writable);
    // Only these two modes take the lock; ReadWrite gives a writable file without asking for it,
    // even while another handle holds it.
    if (mode == OpenMode::WritableLocked || mode == OpenMode::PreferWritable) {
        if (!file->lockForWriting()) {
            if (mode == OpenMode::WritableLocked)
                return FsResult::failure(FsError::Locked, "\"" + pathText(path) +
                                                              "\" is open for writing elsewhere.");
            // PreferWritable settles for a read-only file when the lock is taken. The object
            // dropped here never got the lock, so the holder's count is unchanged.
            file = std::make_unique<MemoryFile>(it->second, path, false);
        }
    }
    out = std::move(file);
    return FsResult::ok();
}

FsResult MemoryFileSystem::createFile(const NativePath& path, std::unique_ptr<File>& out) {
    out.reset();
    const std::string p = trimmed(path);
    if (nodes_.count(p)) return FsResult::fromErrno(EEXIST, "Cannot create", path);
    if (!folderExists(path.folder())) return FsResult::fromErrno(ENOENT, "Cannot create", path);
    // The mode stays at the node's default of 0600, unlike files made by putFile.
    auto node = std::make_shared<Node>();
    node->inode = nextInode_++;
    node->modified = static_cast<int64_t>(std::time(nullptr));
    nodes_[p] = node;
    out = std::make_unique<MemoryFile>(node, path, true);
    return FsResult::ok();
}

FsResult MemoryFileSystem::openOrCreate(const NativePath& path, std::unique_ptr<File>& out) {
    if (!nodes_.count(trimmed(path))) {
        if (FsResult r = createFile(path, out); !r) return r;
    }
    // For a new file this replaces the handle createFile gave with one from open, so both cases
    // end on the same path and report the same errors.
    return open(path, OpenMode::ReadWrite, out);
}

bool MemoryFileSystem::lockedByAnother(const NativePath& path) {
    const auto it = nodes_.find(trimmed(path));
    return it != nodes_.end() && it->second->lockHolders > 0;
}

FsResult MemoryFileSystem::checkWritable(const NativePath& path) {
    const auto it = nodes_.find(trimmed(path));
    if (it == nodes_.end()) return FsResult::fromErrno(ENOENT, "Cannot write", path);
    if (!(it->second->mode & 0200)) return FsResult::fromErrno(EACCES, "Cannot write", path);
    return FsResult::ok();
}

bool MemoryFileSystem::isWritableFolder(const NativePath& folder) {
    const auto it = nodes_.find(trimmed(folder));
    // Both owner bits are needed: mode 0500 & 0300 gives 0100, so a folder that can be searched
    // but not written does not count.
    return it != nodes_.end() && it->second->kind == FileKind::Directory &&
           (it->second->mode & 0300) == 0300;
}

bool MemoryFileSystem::isExecutable(const NativePath& path) {
    const auto it = nodes_.find(trimmed(path));
    return it != nodes_.end() && it->second->kind == FileKind::Regular &&
           (it->second->mode & 0100) != 0;
}

FsResult MemoryFileSystem::setCurrentFolder(const NativePath& folder) {
    if (!folderExists(folder))
        return FsResult::fromErrno(ENOENT, "Cannot enter the folder", folder);
    currentFolder_ = NativePath(trimmed(folder));
    return FsResult::ok();
}

FsResult MemoryFileSystem::rename(const NativePath& from, const NativePath& to) {
    const auto it = nodes_.find(trimmed(from));
    if (it == nodes_.end()) return FsResult::fromErrno(ENOENT, "Cannot replace", to);
    if (!folderExists(to.folder())) return FsResult::fromErrno(ENOENT, "Cannot replace", to);
    // Holds the node while its map entry is erased; otherwise erasing could destroy it before it
    // is stored under the new name.
    auto node = it->second;
    // Folders are not moved: their contents are keyed by full path and would stay behind under the
    // old name.
    if (node->kind == FileKind::Directory) return FsResult::fromErrno(EISDIR, "Cannot replace", to);
    if (const auto target = nodes_.find(trimmed(to));
        target != nodes_.end() && target->second->kind == FileKind::Directory)
        return FsResult::fromErrno(EISDIR, "Cannot replace", to);
    nodes_.erase(it);
    // Replaces a file already at the target. The moved node keeps its inode, so the target's inode
    // changes, while handles open on the replaced file keep the old bytes.
    nodes_[trimmed(to)] = node;
    return FsResult::ok();
}

FsResult MemoryFileSystem::remove(const NativePath& path) {
    const auto it = nodes_.find(trimmed(path));
    if (it == nodes_.end()) return FsResult::fromErrno(ENOENT, "Cannot delete", path);
    if (it->second->kind == FileKind::Directory)
        return FsResult::fromErrno(EISDIR, "Cannot delete", path);
    nodes_.erase(it);
    return FsResult::ok();
}

FsResult MemoryFileSystem::removeFolder(const NativePath& folder) {
    const std::string p = trimmed(folder);
    const auto it = nodes_.find(p);
    if (it == nodes_.end()) return FsResult::fromErrno(ENOENT, "Cannot delete the folder", folder);
    if (it->second->kind != FileKind::Directory)
        return FsResult::fromErrno(ENOTDIR, "Cannot delete the folder", folder);
    // Any name that starts with the folder and a '/' lies in it.
    const std::string inside = p + "/";
    // The first key not below "/a/" is the only one to check, since the map is sorted and names
    // inside the folder follow directly. A neighbour such as "/a-b" sorts before "/a/" and is not
    // mistaken for content.
    const auto next = nodes_.lower_bound(inside);
    if (next != nodes_.end() && next->first.starts_with(inside))
        return FsResult::fromErrno(ENOTEMPTY, "Cannot delete the folder", folder);
    nodes_.erase(it);
    return FsResult::ok();
}

FsResult MemoryFileSystem::createDirectory(const NativePath& path, uint32_t mode) {
    const std::string p = trimmed(path);
    if (nodes_.count(p)) return FsResult::fromErrno(EEXIST, "Cannot create the folder", path);
    if (!folderExists(path.folder()))
        return FsResult::fromErrno(ENOENT, "Cannot create the folder", path);
    auto node = std::make_shared<Node>();
    node->kind = FileKind::Directory;
    node->mode = mode;
    node->inode = nextInode_++;
    nodes_[p] = node;
    return FsResult::ok();
}

FsResult MemoryFileSystem::setMode(const NativePath& path, uint32_t mode) {
    const auto it = nodes_.find(trimmed(path));
    if (it == nodes_.end()) return FsResult::fromErrno(ENOENT, "Cannot change", path);
    it->second->mode = mode & 07777;
    return FsResult::ok();
}

std::vector<DirEntry> MemoryFileSystem::listDirectory(const NativePath& folder) {
    std::vector<DirEntry> entries;
    std::string prefix = trimmed(folder);
    // The root already ends in a slash; adding another would match none of its entries.
    if (prefix != "/") prefix += '/';
    for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
        // Keys sharing the prefix lie together in the sorted map, so the first one without it ends
        // the listing.
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        const std::string rest = it->first.substr(prefix.size());
        // Keeps direct children only: listing "/a", the key "/a/b" leaves "b" and is taken,
        // "/a/b/c" leaves "b/c" and is skipped. The empty rest is the root's own key when the root
        // is listed.
        if (rest.empty() || rest.find('/') != std::string::npos) continue;
        entries.push_back({rest, it->second->kind});
    }
    return entries;
}

// ---------------------------------------------------------------------------------------------

class FaultyFile final : public File {
public:
    // Keeps a reference to the file system for its counters, so that file system must outlive the
    // files it opened.
    FaultyFile(FaultyFileSystem& fs, std::unique_ptr<File> file)
        : fs_(fs), file_(std::move(file)) {}
    uint64_t size() override { return file_->size(); }
    FileInfo info() override { return file_->info(); }
    int64_t readAt(uint64_t offset, void* buffer, size_t count) override {
        return file_->readAt(offset, buffer, count);
    }
    FsResult writeAt(uint64_t offset, const void* buffer, size_t count) override {
        // The fault is decided before the real write, so a failed write leaves the wrapped file's
        // bytes as they were.
        if (FsResult r = fs_.beforeWrite(file_->path(), count); !r) return r;
        return file_->writeAt(offset, buffer, count);
    }
    FsResult truncate(uint64_t size) override { return file_->truncate(size); }
    FsResult sync() override {
        if (FsResult r = fs_.beforeSync(file_->path()); !r) return r;
        return file_->sync();
    }
    bool lockForWriting() override { return file_->lockForWriting(); }
    void setOwnerAndMode(uint32_t owner, uint32_t group, uint32_t mode) override {
        file_->setOwnerAndMode(owner, group, mode);
    }
    void setMode(uint32_t mode) override { file_->setMode(mode); }
    bool writable() const override { return file_->writable(); }
    const NativePath& path() const override { return file_->path(); }

private:
    FaultyFileSystem& fs_;
    std::unique_ptr<File> file_;
};

void FaultyFileSystem::reset(FsFaults faults) {
    // Counting restarts here, so a test can prepare its files first and then number the steps from
    // the one it wants to fail.
    faults_ = faults;
    creates = writes = syncs = renames = folders = 0;
    bytesWritten = 0;
}

FsResult FaultyFileSystem::beforeWrite(const NativePath& path, size_t count) {
    // Counted before the comparison, so the first write is number 1 and a setting of 0 matches
    // none.
    ++writes;
    if (writes == faults_.failWrite) return FsResult::fromErrno(EIO, "Cannot write", path);
    if (bytesWritten + count > faults_.diskFullAfter) {
        // Once full, the disk stays full: with a limit of 100 and 80 written, a write of 30 fails
        // and the count jumps to 100, so a later write of 10, which would have fitted, fails too.
        bytesWritten = faults_.diskFullAfter;
        return FsResult::fromErrno(ENOSPC, "Cannot write", path);
    }
    bytesWritten += count;
    return FsResult::ok();
}

FsResult FaultyFileSystem::beforeSync(const NativePath& path) {
    ++syncs;
    if (syncs == faults_.failSync) return FsResult::fromErrno(EIO, "Cannot flush", path);
    return FsResult::ok();
}

void FaultyFileSystem::interfere() {
    if (!faults_.beforeFirstWrite) return;
    // Taken out and cleared before it runs, because the action may itself open or create files
    // through this file system and would otherwise start itself again. The explicit null is needed
    // since a moved-from std::function has no guaranteed state.
    const std::function<void()> act = std::move(faults_.beforeFirstWrite);
    faults_.beforeFirstWrite = nullptr;
    act();
}

FsResult FaultyFileSystem::open(const NativePath& path, OpenMode mode, std::unique_ptr<File>& out) {
    // Runs before the base opens the file, so the open meets whatever the action changed.
    if (mode != OpenMode::ReadOnly) interfere();
    std::unique_ptr<File> file;
    FsResult r = base_.open(path, mode, file);
    if (r) out = std::make_unique<FaultyFile>(*this, std::move(file));
    return r;
}

FsResult FaultyFileSystem::createFile(const NativePath& path, std::unique_ptr<File>& out) {
    interfere();
    ++creates;
    // Fails without calling the base, so no file appears; the action above has run by then all the
    // same.
    if (creates == faults_.failCreate) return FsResult::fromErrno(EIO, "Cannot create", path);
    std::unique_ptr<File> file;
    FsResult r = base_.createFile(path, file);
    if (r) out = std::make_unique<FaultyFile>(*this, std::move(file));
    return r;
}

FsResult FaultyFileSystem::openOrCreate(const NativePath& path, std::unique_ptr<File>& out) {
    std::unique_ptr<File> file;
    FsResult r = base_.openOrCreate(path, file);
    // Wrapped like the others, so writes and flushes through this file are counted and can fail.
    if (r) out = std::make_unique<FaultyFile>(*this, std::move(file));
    return r;
}

FsResult FaultyFileSystem::createPath(const NativePath& folder, uint32_t mode) {
    // Only folders made through here are counted; a direct createDirectory call goes straight to
    // the base. With failFolder at 2 the first call makes its folder and the second is refused
    // before the base sees it.
    return createEachLevel(folder, mode, [this](const NativePath& level, uint32_t m) {
        ++folders;
        if (folders == faults_.failFolder)
            return FsResult::fromErrno(EACCES, "Cannot create the folder", level);
        return base_.createDirectory(level, m);
    });
}

FsResult FaultyFileSystem::rename(const NativePath& from, const NativePath& to) {
    ++renames;
    // A refused rename leaves both names as they were, so a test can check that the old file
    // survived.
    if (renames == faults_.failRename) return FsResult::fromErrno(EIO, "Cannot replace", to);
    return base_.rename(from, to);
}

} // namespace platform
