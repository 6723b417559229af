#include "platform/FileSystem.h"
#include "platform/TestFileSystems.h"

#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

std::vector<std::string> entries(FileSystem& fs, const NativePath& folder) {
    std::vector<std::string> names;
    for (const DirEntry& e : fs.listDirectory(folder)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::string read(FileSystem& fs, const NativePath& path) {
    std::string bytes;
    EXPECT_TRUE(fs.readFile(path, 1 << 20, bytes)) << path.bytes();
    return bytes;
}

struct PosixFs : ::testing::Test {
    FileSystem& fs = fileSystem();
    NativePath folder{testenv::makeScratchFolder()};
    void put(const NativePath& path, std::string_view bytes) {
        ASSERT_TRUE(fs.writeFile(path, bytes));
    }
};

} // namespace

TEST_F(PosixFs, ReadingRefusesWhatIsNoRegularFileWithoutBlocking) {
    const NativePath pipe = folder / "pipe.K4e";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string bytes = "stale";
    EXPECT_EQ(fs.readFile(pipe, 100, bytes).error, FsError::NotRegular); // would block on open
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(fs.readFile(folder, 100, bytes).error, FsError::NotRegular);
    EXPECT_EQ(fs.readFile(folder / "missing", 100, bytes).error, FsError::NotFound);
    EXPECT_FALSE(fs.isRegularFile(pipe));

    put(folder / "file", "0123456789");
    EXPECT_EQ(fs.readFile(folder / "file", 9, bytes).error, FsError::TooLarge);
    ASSERT_TRUE(fs.readFile(folder / "file", 10, bytes));
    EXPECT_EQ(bytes, "0123456789");
    ASSERT_TRUE(fs.readPrefix(folder / "file", 4, bytes));
    EXPECT_EQ(bytes, "0123");
}

TEST_F(PosixFs, WritingReplacesWholeKeepingModeOwnerAndBackup) {
    const NativePath path = folder / "settings.reg";
    put(path, std::string("one\0two", 7));
    EXPECT_EQ(read(fs, path), std::string("one\0two", 7));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    }

    WriteReport report;
    ASSERT_TRUE(fs.writeFile(path, "new", {.backup = folder / "settings.~reg"}, &report));
    EXPECT_TRUE(report.backupMade);
    EXPECT_EQ(read(fs, path), "new");
    EXPECT_EQ(read(fs, folder / "settings.~reg"), std::string("one\0two", 7));
    const FileInfo info = fs.info(path);
    EXPECT_EQ(info.mode, 0640u);
    if (root) {
        EXPECT_EQ(info.owner, 4321u);
        EXPECT_EQ(info.group, 4322u);
    }
    EXPECT_EQ(entries(fs, folder), (std::vector<std::string>{"settings.reg", "settings.~reg"}));
}

TEST_F(PosixFs, LinksKeepTheirShape) {
    // A symbolic link keeps pointing at its file, which gets the new bytes.
    ASSERT_TRUE(fs.createDirectory(folder / "real"));
    put(folder / "real/file", "old");
    ASSERT_EQ(::symlink("real/file", (folder / "link").c_str()), 0);
    put(folder / "link", "new");
    EXPECT_EQ(fs.info(folder / "link", false).kind, FileKind::SymbolicLink);
    EXPECT_EQ(read(fs, folder / "real/file"), "new");

    // A dangling link is refused, and nothing appears in its place.
    ASSERT_EQ(::symlink("real/nothing", (folder / "dangling").c_str()), 0);
    EXPECT_EQ(fs.writeFile(folder / "dangling", "x").error, FsError::NotRegular);
    EXPECT_FALSE(fs.exists(folder / "real/nothing"));
    EXPECT_EQ(fs.info(folder / "dangling", false).kind, FileKind::SymbolicLink);

    // A file with two hard links is rewritten in place: both names see the new bytes, and
    // the backup is a copy of the old ones.
    put(folder / "a", "first");
    ASSERT_EQ(::link((folder / "a").c_str(), (folder / "b").c_str()), 0);
    WriteReport report;
    ASSERT_TRUE(fs.writeFile(folder / "a", "second", {.backup = folder / "a~"}, &report));
    EXPECT_TRUE(report.inPlace);
    EXPECT_EQ(read(fs, folder / "b"), "second");
    EXPECT_EQ(read(fs, folder / "a~"), "first");
    EXPECT_TRUE(fs.sameFile(folder / "a", folder / "b"));
}

// A file the user named is checked before anything is asked or written, and written without
// following a link: a link at the name is named with where it leads and left as it is, a
// folder is no file, and a missing or ordinary file may be written.
TEST_F(PosixFs, AUsersFileIsNeverWrittenThroughALinkAtItsName) {
    put(folder / "victim", "theirs");
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (folder / "report.pdf").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (folder / "dangling.pdf").c_str()), 0);
    ASSERT_TRUE(fs.createDirectory(folder / "folder.pdf"));
    put(folder / "plain.pdf", "old");
    WriteOptions noLinks;
    noLinks.followLinks = false;
    for (const char* name : {"report.pdf", "dangling.pdf"}) {
        const FsResult checked = fs.checkSaveTarget(folder / name);
        EXPECT_EQ(checked.error, FsError::NotRegular) << name;
        const std::string to = name == std::string("report.pdf") ? (folder / "victim").bytes()
                                                                 : std::string("nowhere");
        EXPECT_NE(checked.message.find("is a link to \"" + to + "\""), std::string::npos)
            << checked.message;
        const FsResult written = fs.writeFile(folder / name, "new", noLinks);
        EXPECT_EQ(written.message, checked.message);
        EXPECT_EQ(fs.info(folder / name, false).kind, FileKind::SymbolicLink);
    }
    EXPECT_EQ(read(fs, folder / "victim"), "theirs");
    EXPECT_FALSE(fs.exists(folder / "nowhere"));
    EXPECT_EQ(fs.checkSaveTarget(folder / "folder.pdf").error, FsError::NotRegular);
    EXPECT_TRUE(fs.checkSaveTarget(folder / "plain.pdf"));
    EXPECT_TRUE(fs.checkSaveTarget(folder / "new.pdf"));
    EXPECT_TRUE(fs.writeFile(folder / "plain.pdf", "new", noLinks));
    EXPECT_EQ(read(fs, folder / "plain.pdf"), "new");
}

// Only temporary files this program can tell as its own go: a user's file that merely looks
// like one (the same prefix, letters in place of the random ones) stays, however old.
TEST_F(PosixFs, StaleTemporaryFilesOfAnEarlierWriteAreRemoved) {
    const NativePath path = folder / "plan.K4e";
    put(path, "old");
    const NativePath stale = folder / FileSystem::newTemporaryName("plan.K4e");
    const NativePath fresh = folder / FileSystem::newTemporaryName("plan.K4e"); // of this run
    const NativePath otherFile = folder / FileSystem::newTemporaryName("other.K4e");
    const std::vector<NativePath> users = {
        folder / ".plan.K4e.tmp-keep", folder / ".plan.K4e.tmp-notes1",
        folder / ".plan.K4e.tmp-Ab3xYzAb3xYzAb3x", // our length, not our check letters
    };
    std::string forged = std::string(stale.fileName());
    forged.back() = forged.back() == 'A' ? 'B' : 'A'; // one check letter off
    const NativePath altered = folder / forged;
    std::vector<NativePath> old = users;
    old.insert(old.end(), {stale, otherFile, altered});
    for (const NativePath& p : old) put(p, "partial");
    put(fresh, "partial");
    const struct timespec earlier[2] = {{1000000, 0}, {1000000, 0}};
    for (const NativePath& p : old) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), earlier, 0), 0);

    put(path, "new");
    EXPECT_FALSE(fs.exists(stale));
    EXPECT_TRUE(fs.exists(fresh));
    EXPECT_TRUE(fs.exists(otherFile)); // beside another file: left to that file's writes
    EXPECT_TRUE(fs.exists(altered));
    for (const NativePath& p : users) EXPECT_TRUE(fs.exists(p)) << p.bytes();

    // The clean-up of a whole folder (when an element of it is opened) tells them apart alike.
    fs.removeStaleTemporaryFiles(folder);
    EXPECT_FALSE(fs.exists(otherFile));
    EXPECT_TRUE(fs.exists(altered));
    for (const NativePath& p : users) EXPECT_TRUE(fs.exists(p)) << p.bytes();
}

TEST_F(PosixFs, AWritePastTheFileSizeLimitFailsAndLeavesTheFileAsItWas) {
    // In a child process, which the limit's signal would otherwise end.
    const NativePath path = folder / "plan.K4e";
    put(path, "old");
    const auto writeMuch = [&] {
        const FsResult r = fs.writeFile(path, std::string(1 << 20, 'x'));
        return r ? 1 : r.error == FsError::NoSpace ? 0 : 2;
    };
    EXPECT_EQ(testenv::runUnderFileSizeLimit(4096, writeMuch), 0);
    EXPECT_EQ(read(fs, path), "old");
    EXPECT_EQ(entries(fs, folder), std::vector<std::string>{"plan.K4e"});
}

TEST_F(PosixFs, TheWriteLockExcludesOtherWriters) {
    const NativePath path = folder / "plan.K4e";
    put(path, "bytes");
    std::unique_ptr<File> writer, second, preferred, temp;
    ASSERT_TRUE(fs.open(path, OpenMode::WritableLocked, writer));
    EXPECT_TRUE(fs.lockedByAnother(path));
    EXPECT_EQ(fs.open(path, OpenMode::WritableLocked, second).error, FsError::Locked);
    ASSERT_TRUE(fs.open(path, OpenMode::PreferWritable, preferred));
    EXPECT_FALSE(preferred->writable());
    writer.reset();
    EXPECT_FALSE(fs.lockedByAnother(path));

    NativePath created;
    ASSERT_TRUE(fs.createTemporaryFile(folder, "k4-", ".tmp", created, &temp));
    EXPECT_EQ(fs.info(created).mode, 0600u);
    EXPECT_EQ(fs.createFile(created, second).error, FsError::Exists);
}

// A file written piece by piece goes to a new temporary file beside the target and replaces
// the target only on a commit that finds every byte written.
TEST_F(PosixFs, APendingFileReplacesItsTargetOnlyWhenComplete) {
    const NativePath path = folder / "report.pdf";
    put(path, "old");
    const auto begin = [&](std::unique_ptr<PendingFile>& pending) {
        ASSERT_TRUE(fs.beginWrite(path, {}, pending));
        const std::string temp(pending->temporaryPath().fileName());
        EXPECT_EQ(pending->temporaryPath().folder(), folder);
        EXPECT_EQ(temp.rfind(".report.pdf.tmp-", 0), 0u) << temp;
        EXPECT_EQ(fs.info(pending->temporaryPath(), false).kind, FileKind::Regular);
        ASSERT_TRUE(pending->file().writeAt(0, "new bytes", 9));
    };
    std::unique_ptr<PendingFile> pending;
    begin(pending);
    pending.reset(); // never committed
    EXPECT_EQ(read(fs, path), "old");
    EXPECT_EQ(entries(fs, folder), std::vector<std::string>{"report.pdf"});

    begin(pending);
    EXPECT_EQ(pending->commit(10).error, FsError::NoSpace); // one byte went missing
    EXPECT_EQ(read(fs, path), "old");
    EXPECT_EQ(entries(fs, folder), std::vector<std::string>{"report.pdf"});

    begin(pending);
    ASSERT_TRUE(pending->commit(9));
    EXPECT_EQ(read(fs, path), "new bytes");
    EXPECT_EQ(entries(fs, folder), std::vector<std::string>{"report.pdf"});

    // A link at the name is refused when links are not to be followed, and left as it is.
    ASSERT_EQ(::symlink("report.pdf", (folder / "link.pdf").c_str()), 0);
    WriteOptions noLinks;
    noLinks.followLinks = false;
    EXPECT_EQ(fs.beginWrite(folder / "link.pdf", noLinks, pending).error, FsError::NotRegular);
    EXPECT_EQ(fs.info(folder / "link.pdf", false).kind, FileKind::SymbolicLink);
}

// Every step of a write failing leaves the old file and no temporary; a disk that fills up
// part way as well. Run on the in-memory file system under the fault injector.
TEST(FaultyFs, AWriteFailingAtAnyStepLeavesTheOldFile) {
    MemoryFileSystem memory;
    FaultyFileSystem fs(memory);
    const NativePath path("/data/plan.K4e");
    memory.putFile(path, "old bytes");
    const std::string large(200000, 'x'); // four pieces
    using F = FsFaults;
    for (const F& faults :
         {F{.failCreate = 1}, F{.failWrite = 1}, F{.failWrite = 3}, F{.failSync = 1},
          F{.failRename = 1}, F{.failRename = 2}, F{.diskFullAfter = 100000}}) {
        fs.reset(faults);
        const FsResult r = fs.writeFile(path, large, {.backup = NativePath("/data/plan.~K4e")});
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(memory.fileBytes(path), "old bytes");
        EXPECT_EQ(entries(memory, NativePath("/data")), std::vector<std::string>{"plan.K4e"});
    }
    fs.reset({.diskFullAfter = 100000});
    EXPECT_EQ(fs.writeFile(path, large).error, FsError::NoSpace);

    // A backup that may fail does not stop the write.
    fs.reset({.failRename = 1});
    WriteReport report;
    ASSERT_TRUE(fs.writeFile(
        path, "new", {.backup = NativePath("/data/plan.~K4e"), .backupRequired = false}, &report));
    EXPECT_TRUE(report.backupFailed);
    EXPECT_EQ(memory.fileBytes(path), "new");
}

TEST_F(PosixFs, WritableFoldersAndExecutablesAreToldApart) {
    put(folder / "tool", "#!/bin/sh\n");
    put(folder / "data", "text");
    ASSERT_EQ(::chmod((folder / "tool").c_str(), 0700), 0);
    EXPECT_TRUE(fs.isWritableFolder(folder));
    EXPECT_FALSE(fs.isWritableFolder(folder / "tool")); // a file is no folder
    EXPECT_FALSE(fs.isWritableFolder(folder / "missing"));
    EXPECT_TRUE(fs.isExecutable(folder / "tool"));
    EXPECT_FALSE(fs.isExecutable(folder)); // a folder may be searched, not run
    EXPECT_FALSE(fs.isExecutable(folder / "missing"));
    if (::geteuid() != 0) {
        EXPECT_FALSE(fs.isExecutable(folder / "data"));
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
        EXPECT_FALSE(fs.isWritableFolder(folder));
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    }
}

TEST_F(PosixFs, RelativeNamesAreMadeAbsoluteAgainstTheCurrentFolder) {
    const NativePath before = fs.currentFolder();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(fs.setCurrentFolder(folder));
    EXPECT_EQ(fs.absolutePath(NativePath("a/b.K4e")), fs.resolveLinks(folder) / "a/b.K4e");
    EXPECT_EQ(fs.absolutePath(NativePath("/x/y")), "/x/y");
    EXPECT_TRUE(fs.absolutePath(NativePath()).empty());
    EXPECT_EQ(fs.setCurrentFolder(folder / "missing").error, FsError::NotFound);
    ASSERT_TRUE(fs.setCurrentFolder(before));
}

// A folder goes only once it is empty, on disk and in memory alike; a file is no folder.
TEST_F(PosixFs, OnlyAnEmptyFolderIsRemovedAsAFolder) {
    MemoryFileSystem memory;
    for (FileSystem* each : {&fs, static_cast<FileSystem*>(&memory)}) {
        const NativePath root = each == &fs ? folder : NativePath("/m");
        const NativePath inner = root / "images";
        if (each == &memory) {
            ASSERT_TRUE(memory.createDirectory(root));
        }
        ASSERT_TRUE(each->createDirectory(inner));
        // A neighbour whose name sorts between the folder and its contents changes nothing.
        ASSERT_TRUE(each->writeFile(root / "images-old", "n"));
        ASSERT_TRUE(each->writeFile(inner / "plan.png", "x"));
        EXPECT_FALSE(each->removeFolder(inner));
        EXPECT_FALSE(each->removeFolder(inner / "plan.png"));
        ASSERT_TRUE(each->remove(inner / "plan.png"));
        EXPECT_TRUE(each->removeFolder(inner));
        EXPECT_EQ(each->info(inner).kind, FileKind::Missing);
        EXPECT_EQ(read(*each, root / "images-old"), "n");
    }
}

// A folder several levels below what exists is made whole, each new level private; what was
// there keeps its mode, and whatever blocks a level fails the whole with that level named.
TEST_F(PosixFs, CreatePathMakesEveryMissingLevelPrivate) {
    MemoryFileSystem memory;
    memory.putFile(NativePath("/m/keep"), "");
    ASSERT_TRUE(memory.setMode(NativePath("/m"), 0755));
    ASSERT_TRUE(fs.setMode(folder, 0755));
    for (FileSystem* each : {&fs, static_cast<FileSystem*>(&memory)}) {
        const NativePath root = each == &fs ? folder : NativePath("/m");
        const NativePath deep = root / "share/korva4/KORVA";
        ASSERT_TRUE(each->createPath(deep));
        for (const NativePath& level : {root / "share", root / "share/korva4", deep}) {
            EXPECT_EQ(each->info(level).kind, FileKind::Directory) << level.bytes();
            EXPECT_EQ(each->info(level).mode & 0777, 0700u) << level.bytes();
        }
        EXPECT_EQ(each->info(root).mode & 0777, 0755u);
        // Already there, and named with doubled and trailing slashes: nothing to do.
        EXPECT_TRUE(each->createPath(deep));
        EXPECT_TRUE(each->createPath(NativePath(root.bytes() + "//share/korva4/")));

        ASSERT_TRUE(each->writeFile(root / "file", "x"));
        const FsResult blocked = each->createPath(root / "file/korva4/KORVA");
        EXPECT_EQ(blocked.error, FsError::NotRegular);
        EXPECT_NE(blocked.message.find("\"" + (root / "file").bytes() + "\" is not a folder"),
                  std::string::npos)
            << blocked.message;
        EXPECT_EQ(read(*each, root / "file"), "x");
        EXPECT_FALSE(each->createPath(NativePath()));
    }
    // A dangling link at a level is not followed to make a folder where it points.
    ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), (folder / "link").c_str()), 0);
    EXPECT_EQ(fs.createPath(folder / "link/KORVA").error, FsError::NotRegular);
    EXPECT_FALSE(fs.exists(folder / "elsewhere"));
    // A link to a folder is a folder.
    ASSERT_EQ(::symlink((folder / "share").c_str(), (folder / "shared").c_str()), 0);
    EXPECT_TRUE(fs.createPath(folder / "shared/korva4/more"));
    EXPECT_TRUE(fs.isDirectory(folder / "share/korva4/more"));
}

// A level that cannot be made stops the walk there with the system's reason, naming it.
TEST(FaultyFs, CreatePathStopsAtTheLevelThatFails) {
    MemoryFileSystem memory;
    FaultyFileSystem faulty(memory);
    faulty.reset({.failFolder = 2});
    const FsResult r = faulty.createPath(NativePath("/a/b/c"));
    EXPECT_EQ(r.error, FsError::AccessDenied);
    EXPECT_NE(r.message.find("\"/a/b\""), std::string::npos) << r.message;
    EXPECT_TRUE(memory.isDirectory(NativePath("/a")));
    EXPECT_FALSE(memory.exists(NativePath("/a/b")));
    EXPECT_FALSE(memory.exists(NativePath("/a/b/c")));
    faulty.reset();
    EXPECT_TRUE(faulty.createPath(NativePath("/a/b/c")));
    EXPECT_EQ(faulty.folders, 2); // "/a" was there already
}

TEST(MemoryFs, FolderRightsExecutablesAndCurrentFolderFollowTheModes) {
    MemoryFileSystem memory;
    FaultyFileSystem faulty(memory); // passes the questions through unchanged
    memory.putFile(NativePath("/p/tool"), "x");
    for (FileSystem* fs : {static_cast<FileSystem*>(&memory), static_cast<FileSystem*>(&faulty)}) {
        ASSERT_TRUE(fs->setMode(NativePath("/p"), 0755));
        ASSERT_TRUE(fs->setMode(NativePath("/p/tool"), 0644));
        EXPECT_TRUE(fs->isWritableFolder(NativePath("/p")));
        EXPECT_FALSE(fs->isWritableFolder(NativePath("/p/tool")));
        EXPECT_FALSE(fs->isExecutable(NativePath("/p/tool")));
        ASSERT_TRUE(fs->setMode(NativePath("/p"), 0555));
        ASSERT_TRUE(fs->setMode(NativePath("/p/tool"), 0755));
        EXPECT_FALSE(fs->isWritableFolder(NativePath("/p")));
        EXPECT_TRUE(fs->isExecutable(NativePath("/p/tool")));
        EXPECT_FALSE(fs->isExecutable(NativePath("/p")));

        EXPECT_EQ(fs->absolutePath(NativePath("tool")), "/tool");
        ASSERT_TRUE(fs->setCurrentFolder(NativePath("/p/")));
        EXPECT_EQ(fs->absolutePath(NativePath("tool")), "/p/tool");
        EXPECT_FALSE(fs->setCurrentFolder(NativePath("/p/tool")));
        ASSERT_TRUE(fs->setCurrentFolder(NativePath("/")));
    }
}
