// Opening handbooks: the header and its signature, the directory, texts, index, summary and
// head block, and refusal of every damaged count, position and length.
#include "HandbookWriter.h"
#include "reader/Handbook.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

using namespace reader;
using namespace reader::fixtures;

namespace {

BookSpec smallBook() {
    BookSpec spec;
    spec.title = "  Fire Safety  ";
    spec.author = "Norvex";
    spec.headText = "<STYLE>p{}</STYLE>";
    spec.modules = {
        {"Introduction", 1, 0, 0, "<HTML><BODY><P>Fire doors close.</P></BODY></HTML>"},
        {"Chapter", 2, 0, 0, ""},
        {"Doors", 1, 1, 1, "<HTML><BODY>Door rules &amp; exits</BODY></HTML>"},
    };
    return spec;
}

std::string bytesOf(const BookSpec& spec) {
    std::string out;
    EXPECT_TRUE(writeHandbook(spec, out));
    return out;
}

void putU32(std::string& file, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
void putU16(std::string& file, size_t at, uint16_t v) {
    file[at] = static_cast<char>(v);
    file[at + 1] = static_cast<char>(v >> 8);
}
uint32_t getU32(const std::string& file, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(file[at + static_cast<size_t>(i)]);
    return v;
}

} // namespace

TEST(HandbookFile, OpensAGoodBook) {
    Handbook book;
    std::string message;
    ASSERT_TRUE(book.openBytes(bytesOf(smallBook()), "fire.hb4", message)) << message;
    EXPECT_EQ(book.moduleCount(), 3);
    EXPECT_EQ(book.moduleSetSize(), 1);
    EXPECT_EQ(book.title(), "Fire Safety");
    EXPECT_EQ(book.author(), "Norvex");
    EXPECT_EQ(book.headText(), "<STYLE>p{}</STYLE>");
    EXPECT_EQ(book.summary(), "<HTML><BODY>Summary</BODY></HTML>");
    EXPECT_EQ(book.headingColor(), 0xFFFFFF);
    ASSERT_EQ(book.directory().size(), 3u);
    EXPECT_EQ(book.directory()[2].title, "Doors");
    EXPECT_EQ(book.directory()[2].level, 1);
    EXPECT_EQ(book.directory()[2].printLock, 1);
    EXPECT_EQ(book.directory()[1].normalisedKind(), 2);
    EXPECT_EQ(book.moduleText(0), "<HTML><BODY><P>Fire doors close.</P></BODY></HTML>");
    EXPECT_TRUE(book.moduleText(1).empty());
    EXPECT_TRUE(book.moduleText(99).empty());
    EXPECT_EQ(book.findModule("DOORS"), 2);
    EXPECT_EQ(book.findModule("Stairs"), -1);
    // The index is sorted and holds each word once; the last entry is reachable.
    ASSERT_TRUE(book.hasWordIndex());
    std::vector<std::string> words;
    for (uint32_t k = 0; k < book.indexEntryCount(); ++k) words.emplace_back(book.indexWord(k));
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    EXPECT_EQ(words.back(), "RULES");
    EXPECT_EQ(static_cast<uint8_t>(book.indexSet(book.indexEntryCount() - 1)[0]), 0x20); // module 2
}

TEST(HandbookFile, SignatureKinds) {
    struct Case {
        std::string signature;
        SignatureKind kind;
        const char* message;
    };
    const Case cases[] = {
        {"VlTm v4.01", SignatureKind::Current, ""},
        {"VlTm v4.02", SignatureKind::OutOfDate, "b.hb4 is an out-of-date version!"},
        {"VlTm v4.03", SignatureKind::OutOfDate, "b.hb4 is an out-of-date version!"},
        {"VlTm v4.1", SignatureKind::NotHandbook, "b.hb4 is not a valid v4.0 handbook!"},
        {"VlTm v4.01 ", SignatureKind::NotHandbook, "b.hb4 is not a valid v4.0 handbook!"},
        {"vltm v4.01", SignatureKind::NotHandbook, "b.hb4 is not a valid v4.0 handbook!"},
    };
    for (const Case& c : cases) {
        BookSpec spec = smallBook();
        spec.signature = c.signature;
        const std::string file = bytesOf(spec);
        HandbookHeader header;
        EXPECT_EQ(CheckHandbookSignature(file, header), c.kind) << c.signature;
        Handbook book;
        std::string message;
        EXPECT_EQ(book.openBytes(file, "b.hb4", message), c.kind == SignatureKind::Current);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(book.isOpen(), c.kind == SignatureKind::Current);
    }
    // A length byte past the field and a file shorter than the header.
    std::string file = bytesOf(smallBook());
    file[format::kSignatureAt] = 21;
    HandbookHeader header;
    EXPECT_EQ(CheckHandbookSignature(file, header), SignatureKind::NotHandbook);
    EXPECT_EQ(CheckHandbookSignature(bytesOf(smallBook()).substr(0, 737), header),
              SignatureKind::NotHandbook);
}

TEST(HandbookFile, ModuleSetSizes) {
    EXPECT_EQ(format::moduleSetSize(8), 1);
    EXPECT_EQ(format::moduleSetSize(9), 2);
    EXPECT_EQ(format::moduleSetSize(1), 1);
    ModuleSet set(2, 0);
    addModule(set, 8);
    EXPECT_EQ(set[1], 0x80);
    EXPECT_TRUE(moduleInSet(set, 8));
    EXPECT_FALSE(moduleInSet(set, 9));
    EXPECT_FALSE(moduleInSet(set, 4000)); // outside the set: not a member, no overrun
}

TEST(HandbookFile, RefusesEveryDamagedField) {
    const std::string good = bytesOf(smallBook());
    const uint32_t dir = getU32(good, format::kDirectoryPosAt);
    const uint32_t index = getU32(good, format::kWordIndexPosAt);
    const uint32_t head = getU32(good, format::kHeadBlockPosAt);
    const size_t size = good.size();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"no modules", [](std::string& f) { putU16(f, format::kModuleCountAt, 0); }},
        {"more modules than the directory",
         [](std::string& f) { putU16(f, format::kModuleCountAt, 60000); }},
        {"directory beyond the end",
         [&](std::string& f) {
             putU32(f, format::kDirectoryPosAt, static_cast<uint32_t>(size - 10));
         }},
        {"negative directory",
         [](std::string& f) { putU32(f, format::kDirectoryPosAt, 0x80000000u); }},
        {"text beyond the end",
         [&](std::string& f) {
             putU32(f, dir + format::kDirTextPosAt, static_cast<uint32_t>(size));
         }},
        {"text length beyond the end",
         [&](std::string& f) { putU32(f, dir + format::kDirTextLengthAt, 0x7FFFFFF0u); }},
        {"negative text length",
         [&](std::string& f) { putU32(f, dir + format::kDirTextLengthAt, 0xFFFFFFFFu); }},
        {"negative text position",
         [&](std::string& f) { putU32(f, dir + format::kDirTextPosAt, 0xFFFFFF00u); }},
        {"module number out of place",
         [&](std::string& f) { putU32(f, dir + format::kDirEntrySize, 7); }},
        {"index beyond the end",
         [&](std::string& f) {
             putU32(f, format::kWordIndexPosAt, static_cast<uint32_t>(size - 1));
         }},
        {"index count too large", [&](std::string& f) { putU16(f, index, 65535); }},
        {"head block beyond the end",
         [&](std::string& f) {
             putU32(f, format::kHeadBlockPosAt, static_cast<uint32_t>(size + 5));
         }},
        {"head length too large", [&](std::string& f) { putU32(f, head, 0x7FFFFFFFu); }},
        {"negative head length", [&](std::string& f) { putU32(f, head, 0xFFFFFFFEu); }},
        {"cut short", [&](std::string& f) { f.resize(size - 3); }},
    };
    for (const Case& c : cases) {
        std::string file = good;
        c.damage(file);
        Handbook book;
        std::string message;
        EXPECT_FALSE(book.openBytes(file, "d.hb4", message)) << c.what;
        EXPECT_EQ(message, "d.hb4 is damaged and cannot be opened.") << c.what;
        EXPECT_FALSE(book.isOpen());
    }
}

TEST(HandbookFile, ToleratesWhatTheReaderDoesNotNeed) {
    std::string file = bytesOf(smallBook());
    const uint32_t dir = getU32(file, format::kDirectoryPosAt);
    // A bad summary leaves the book readable without its summary; "no text" positions; a
    // ranked count above the module count is clamped; a NUL ends a module's text.
    putU32(file, format::kSummaryPosAt, 0x7FFFFFF0u);
    putU32(file, dir + format::kDirEntrySize + format::kDirTextPosAt, format::kNoTextPos);
    putU16(file, format::kRankedCountAt, 9);
    file[getU32(file, dir + format::kDirTextPosAt) + 5] = '\0';
    putU32(file, format::kHeadBlockPosAt, 0xFFFFFFFFu); // negative: no head block
    Handbook book;
    std::string message;
    ASSERT_TRUE(book.openBytes(file, "t.hb4", message)) << message;
    EXPECT_TRUE(book.summary().empty());
    EXPECT_TRUE(book.moduleText(1).empty());
    EXPECT_EQ(book.rankedCount(), 3);
    EXPECT_EQ(book.moduleText(0), "<HTML");
    EXPECT_TRUE(book.headText().empty());
}

TEST(HandbookFile, FindsModulesInOtherBooksAndMissingFiles) {
    const std::string file = bytesOf(smallBook());
    int32_t no = -1;
    EXPECT_TRUE(FindHandbookModule(file, "doors", no));
    EXPECT_EQ(no, 2);
    EXPECT_FALSE(FindHandbookModule(file, "Nothing", no));
    EXPECT_EQ(no, 0);
    std::string cut = file.substr(0, getU32(file, format::kDirectoryPosAt) + 200);
    EXPECT_FALSE(FindHandbookModule(cut, "Doors", no)); // directory runs past the end

    Handbook book;
    std::string message;
    EXPECT_FALSE(book.open(platform::NativePath(""), message));
    EXPECT_EQ(message, " is not found");
    EXPECT_FALSE(book.open(platform::NativePath("/nonexistent/x.hb4"), message));
    EXPECT_EQ(message, "Book '/nonexistent/x.hb4' not found!");
}

TEST(HandbookFile, ACopiedBookReadsItsOwnBytes) {
    Handbook copy;
    {
        Handbook book;
        std::string message;
        ASSERT_TRUE(book.openBytes(bytesOf(smallBook()), "c.hb4", message));
        copy = book;
    }
    EXPECT_EQ(copy.summary(), "<HTML><BODY>Summary</BODY></HTML>");
    EXPECT_EQ(copy.moduleText(2), "<HTML><BODY>Door rules &amp; exits</BODY></HTML>");
    EXPECT_EQ(copy.indexWord(copy.indexEntryCount() - 1), "RULES");
}

TEST(HandbookFile, ReadsTheSummaryAloneFromTheHeader) {
    const std::string folder = testenv::makeScratchFolder();
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        return folder + "/" + name;
    };
    const std::string good = bytesOf(smallBook());
    // The directory is not needed for the summary: a book whose directory runs past its end
    // still shows it.
    std::string noDirectory = good;
    putU32(noDirectory, format::kDirectoryPosAt, 0x7FFFFFF0u);
    std::string badPos = good;
    putU32(badPos, format::kSummaryPosAt, 0x7FFFFFF0u);
    std::string longSummary = good;
    putU32(longSummary, getU32(good, format::kSummaryPosAt), 0x00FFFFFFu);
    std::string oldSignature = good;
    oldSignature[format::kSignatureAt + 10] = '3'; // "VlTm v4.03"

    struct Case {
        std::string name;
        std::string bytes;
        bool read;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"good.hb4", good, true, "<HTML><BODY>Summary</BODY></HTML>"},
        {"nodir.hb4", noDirectory, true, "<HTML><BODY>Summary</BODY></HTML>"},
        {"badpos.hb4", badPos, true, ""},
        {"long.hb4", longSummary, true, ""},
        {"short.hb4", good.substr(0, 700), false, ""},
        {"old.hb4", oldSignature, false, ""},
    };
    for (const Case& c : cases) {
        HandbookHeader header;
        std::string summary = "stale";
        EXPECT_EQ(
            readHandbookSummary(platform::NativePath(write(c.name, c.bytes)), header, summary),
            c.read)
            << c.name;
        EXPECT_EQ(summary, c.summary) << c.name;
        if (c.read) {
            EXPECT_EQ(header.title, "  Fire Safety  ") << c.name;
        }
    }
    HandbookHeader header;
    std::string summary;
    EXPECT_FALSE(
        readHandbookSummary(platform::NativePath(folder + "/missing.hb4"), header, summary));
    EXPECT_FALSE(readHandbookSummary(platform::NativePath(""), header, summary));
    EXPECT_FALSE(readHandbookSummary(platform::NativePath(folder), header, summary)); // a folder
}

// The book summary window reads the header and summary alone: it shows what the opened book
// shows, also for a book whose directory is damaged, and refuses other files with the message
// of opening them.
TEST(HandbookFile, TheBookSummaryShowsWhatTheOpenBookShowsAndRefusesWithItsMessages) {
    const std::string folder = testenv::makeScratchFolder();
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        return folder + "/" + name;
    };
    const std::string good = bytesOf(smallBook());
    Handbook opened;
    std::string message;
    ASSERT_TRUE(opened.open(platform::NativePath(write("good.hb4", good)), message)) << message;
    BookSummary shown;
    ASSERT_TRUE(readBookSummary(platform::NativePath(folder + "/good.hb4"), shown, message));
    EXPECT_EQ(shown.title, opened.title());
    EXPECT_EQ(shown.subject, opened.subject());
    EXPECT_EQ(shown.documentId, opened.documentId());
    EXPECT_EQ(shown.author, opened.author());
    EXPECT_EQ(shown.publicationDate, opened.header().publicationDate);
    EXPECT_EQ(shown.summary, std::string(opened.summary()));
    EXPECT_EQ(shown.title, "Fire Safety");

    std::string noDirectory = good;
    putU32(noDirectory, format::kDirectoryPosAt, 0x7FFFFFF0u);
    ASSERT_TRUE(
        readBookSummary(platform::NativePath(write("nodir.hb4", noDirectory)), shown, message));
    EXPECT_EQ(shown.summary, "<HTML><BODY>Summary</BODY></HTML>");

    std::string oldSignature = good;
    oldSignature[format::kSignatureAt + 10] = '3';
    const struct {
        std::string file;
        std::string message;
    } refused[] = {
        {folder + "/missing.hb4", "Book '" + folder + "/missing.hb4' not found!"},
        {write("old.hb4", oldSignature), folder + "/old.hb4 is an out-of-date version!"},
        {write("short.hb4", good.substr(0, 700)),
         folder + "/short.hb4 is not a valid v4.0 handbook!"},
    };
    for (const auto& c : refused) {
        message.clear();
        EXPECT_FALSE(readBookSummary(platform::NativePath(c.file), shown, message)) << c.file;
        EXPECT_EQ(message, c.message);
    }
}
