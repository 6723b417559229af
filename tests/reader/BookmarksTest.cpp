// The bookmark list and its file of 420-byte records.
#include "reader/Bookmarks.h"

#include "platform/TestFileSystems.h"
#include "reader/BookmarkFormat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "support/TestEnv.h"

using namespace reader;

namespace {

std::string record(std::string_view description, std::string_view book, std::string_view id,
                   int16_t module) {
    BookmarkList one;
    one.add(module, description, book, id);
    return one.bytes();
}

std::vector<std::string> descriptions(const BookmarkList& list) {
    std::vector<std::string> out;
    for (const auto& b : list.items()) out.push_back(b.description);
    return out;
}

TEST(Bookmarks, RecordIsWrittenByteForByte) {
    const std::string r = record("Pumps", "/books/a.hb4", "DOC-1", -254);
    ASSERT_EQ(r.size(), 420u);
    std::string expected(420, '\0');
    expected[0] = 5;
    expected.replace(1, 5, "Pumps");
    expected[256] = 12;
    expected.replace(257, 12, "/books/a.hb4");
    expected[385] = 5;
    expected.replace(386, 5, "DOC-1");
    expected[418] = '\x02';
    expected[419] = '\xFF';
    EXPECT_EQ(r, expected);
    BookmarkList back;
    back.loadBytes(r);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.items()[0].module, -254);
    EXPECT_EQ(back.bytes(), r);
}

TEST(Bookmarks, ReadingCountsWholeRecordsAndClampsLengths) {
    BookmarkList list;
    list.loadBytes("");
    EXPECT_EQ(list.size(), 0u);
    // A partial record after one whole one is ignored.
    std::string bytes = record("one", "b", "d", 1) + std::string(419, 'x');
    list.loadBytes(bytes);
    EXPECT_EQ(descriptions(list), std::vector<std::string>{"one"});
    // Length bytes above their field sizes are taken as the field size.
    std::string wild(420, 'z');
    wild[0] = '\xFF';
    wild[256] = '\xFF';
    wild[385] = '\xFF';
    list.loadBytes(wild);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.items()[0].description.size(), 255u);
    EXPECT_EQ(list.items()[0].bookFile.size(), 128u);
    EXPECT_EQ(list.items()[0].documentId.size(), 32u);
}

TEST(Bookmarks, SortedByDescriptionAndDuplicatesRefused) {
    BookmarkList list;
    EXPECT_EQ(list.add(1, "beta", "/a.hb4", "A"), BookmarkList::AddResult::Added);
    EXPECT_EQ(list.add(2, "Alpha", "/a.hb4", "A"), BookmarkList::AddResult::Added);
    EXPECT_EQ(list.add(3, "_under", "/a.hb4", "A"), BookmarkList::AddResult::Added);
    // "_" (95) sorts after the capitals (65-90): descriptions compare in upper case.
    EXPECT_EQ(descriptions(list), (std::vector<std::string>{"Alpha", "beta", "_under"}));
    EXPECT_EQ(list.add(1, "another text", "/a.hb4", "A"), BookmarkList::AddResult::Duplicate);
    // The same module of a book opened from another path is another bookmark.
    EXPECT_EQ(list.add(1, "other path", "/b/a.hb4", "A"), BookmarkList::AddResult::Added);
    EXPECT_EQ(list.size(), 4u);
    list.remove(3);
    list.remove(0);
    EXPECT_EQ(descriptions(list), (std::vector<std::string>{"beta", "other path"}));
    ASSERT_NE(list.findByDescription("beta"), nullptr);
    EXPECT_EQ(list.findByDescription("Beta"), nullptr);
}

TEST(Bookmarks, AtMost2048AreKeptOrAdded) {
    std::string bytes;
    BookmarkList list;
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(list.add(static_cast<int16_t>(i), "m" + std::to_string(i), "/a", "A"),
                  BookmarkList::AddResult::Added);
    EXPECT_EQ(list.add(5000, "one more", "/a", "A"), BookmarkList::AddResult::Full);
    // A file of 2049 records reads as its first 2048.
    bytes = list.bytes() + record("extra", "/a", "A", 9999);
    BookmarkList read;
    read.loadBytes(bytes);
    EXPECT_EQ(read.size(), 2048u);
    EXPECT_EQ(read.findByDescription("extra"), nullptr);
}

TEST(Bookmarks, SavingWritesWholeAndReportsAFailure) {
    platform::MemoryFileSystem memory;
    platform::FaultyFileSystem faulty(memory);
    platform::ScopedFileSystem scope(faulty);
    memory.createDirectory(platform::NativePath("/data"));
    const platform::NativePath path(std::string("/data/") + format::kBookmarkFileName);
    BookmarkList list;
    list.add(1, "kept", "/a", "A");
    ASSERT_TRUE(list.save(path));
    EXPECT_EQ(memory.fileBytes(path), list.bytes());

    list.add(2, "lost", "/a", "A");
    faulty.reset({.failWrite = 1});
    std::string error;
    EXPECT_FALSE(list.save(path, &error));
    EXPECT_FALSE(error.empty());
    // The file of the last good save is untouched.
    BookmarkList again;
    again.load(path);
    EXPECT_EQ(descriptions(again), std::vector<std::string>{"kept"});
    // Deleting all leaves a file of 0 bytes.
    faulty.reset();
    again.clear();
    ASSERT_TRUE(again.save(path));
    EXPECT_TRUE(memory.fileBytes(path).empty());
    again.load(platform::NativePath("/data/missing.bmf"));
    EXPECT_EQ(again.size(), 0u);
}

// Bookmarks kept in a folder others may write are not written through a link planted at their
// name; the error says where it leads.
TEST(Bookmarks, SavingDoesNotWriteThroughALink) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string victim = folder + "/victim", link = folder + "/book.bmf";
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(victim), "theirs"));
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    BookmarkList list;
    list.add(1, "mine", "/a", "A");
    std::string error;
    EXPECT_FALSE(list.save(platform::NativePath(link), &error));
    EXPECT_NE(error.find("is a link to"), std::string::npos) << error;
    std::string bytes;
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(victim), 100, bytes));
    EXPECT_EQ(bytes, "theirs");
}

} // namespace
