// The graph list (reading, look-up by plain name, safe extraction) and the memory file
// (counters, visits, decay, order, stamps, atomic and locked writes).
#include "HandbookWriter.h"
#include "reader/GraphList.h"
#include "reader/MemoryFile.h"
#include "reader/ReaderFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace reader;
using namespace reader::fixtures;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void putU32(std::string& file, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

} // namespace

TEST(GraphList, FindsByPlainNameAndExtractsIntoTheFolderOnly) {
    GraphList grf;
    std::string message;
    ASSERT_TRUE(
        grf.load(writeGraphList({{"FIG1.GIF", "one"}, {"fig1.gif", "two"}, {"pic two.png", "PNG"}}),
                 "b.GRF", message));
    ASSERT_EQ(grf.entries().size(), 3u);
    ASSERT_NE(grf.find("images\\fig1.gif"), nullptr);
    EXPECT_EQ(grf.data(*grf.find("images/fig1.gif")), "one"); // first match wins
    EXPECT_EQ(grf.find("fig2.gif"), nullptr);

    const std::string folder = testenv::makeScratchFolder();
    std::string written;
    ASSERT_TRUE(grf.extract("a/b/PIC TWO.PNG", platform::NativePath(folder), &written));
    EXPECT_EQ(written, folder + "/pic two.png");
    EXPECT_EQ(readAll(written), "PNG");
    EXPECT_FALSE(grf.extract("missing.gif", platform::NativePath(folder)));

    // Names in the list that reach out of the folder are written under their last part
    // only, and names that are no file name at all are refused.
    GraphList evil;
    ASSERT_TRUE(
        evil.load(writeGraphList({{"../../escape.gif", "x"}, {"..", "y"}, {"sub\\..\\a.gif", "z"}}),
                  "e.GRF", message));
    ASSERT_TRUE(evil.extract("escape.gif", platform::NativePath(folder), &written));
    EXPECT_EQ(written, folder + "/escape.gif");
    EXPECT_FALSE(exists(folder + "/../escape.gif"));
    EXPECT_FALSE(evil.extract("..", platform::NativePath(folder)));
    ASSERT_TRUE(evil.extract("a.gif", platform::NativePath(folder), &written));
    EXPECT_EQ(written, folder + "/a.gif");
}

TEST(GraphList, ReadErrorsKeepTheEntriesReadSoFar) {
    const std::string good = writeGraphList({{"a.gif", "AAAA"}, {"b.gif", "BB"}});
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        size_t kept;
    };
    const Case cases[] = {
        {"cut in the second entry", [](std::string& f) { f.resize(4 + 137 + 20); },
         0}, // and the data
        {"second entry's data beyond the end",
         [](std::string& f) { putU32(f, 4 + 137 + 129 + 4, 1000); }, 1},
        {"negative position", [](std::string& f) { putU32(f, 4 + 129, 0xFFFFFFF0u); }, 0},
        {"negative count", [](std::string& f) { putU32(f, 0, 0xFFFFFFFFu); }, 0},
        {"count above 1024", [](std::string& f) { putU32(f, 0, 5000); }, 2},
        {"empty file", [](std::string& f) { f.clear(); }, 0},
    };
    for (const Case& c : cases) {
        std::string file = good;
        c.damage(file);
        GraphList grf;
        std::string message;
        EXPECT_FALSE(grf.load(file, "x/b.GRF", message)) << c.what;
        EXPECT_EQ(message, "Error reading x/b.GRF") << c.what;
        EXPECT_EQ(grf.entries().size(), c.kept) << c.what;
    }
    EXPECT_EQ(graphListPath("/d/book.v2.hb4"), "/d/book.v2.GRF");
    EXPECT_EQ(graphListPath("/d.x/book"), "/d.x/book.GRF");
}

TEST(MemoryFile, CountersVisitsDecayAndOrder) {
    BookMemory mem;
    mem.reset(6);
    mem.counters() = {90, 3, 12, 7, 2, 7};
    mem.visit(0, 10, 30, 100);
    EXPECT_EQ(mem.counters()[0], 100); // 90 + 20 stops at the ceiling
    mem.visit(1, 30, 10, 65535);       // level below base: an unsigned 16-bit step, no wrap-around
    EXPECT_EQ(mem.counters()[1], 3 + 65516);
    mem.visit(1, 30, 10, 65535);
    EXPECT_EQ(mem.counters()[1], 65535);
    mem.counters()[1] = 3;
    mem.visit(99, 0, 1, 5); // no such module: nothing
    ModuleSet found(1, 0);
    addModule(found, 3);
    mem.decay(found, 5);
    EXPECT_EQ(mem.counters(), (std::vector<uint16_t>{95, 0, 7, 7, 0, 2}));
    EXPECT_EQ(mem.order({1, 2, 3, 5}), (std::vector<uint16_t>{2, 3, 5, 1}));
    EXPECT_EQ(mem.ranking(4), (std::vector<uint16_t>{0, 2, 3, 1, 4, 5}));
    EXPECT_EQ(memoryFilePath("/m", "/books/Fire.Safety.hb4"), "/m/Fire.Safety.MEM");
}

TEST(MemoryFile, RoundTripStampsAndReadOnly) {
    const std::string folder = testenv::makeScratchFolder();
    const platform::NativePath path = memoryFilePath(folder, "book.hb4");
    MemoryStore store;
    store.memory.reset(3);
    store.memory.counters() = {1, 500, 65535};
    EXPECT_EQ(store.save(path, 7, 8), "");
    EXPECT_TRUE(store.memory.counters().empty()); // released
    EXPECT_EQ(readAll(path.bytes()).size(), 8u + 6u);

    BookMemory loaded;
    loaded.reset(3);
    loaded.load(path, 7, 8);
    EXPECT_EQ(loaded.counters(), (std::vector<uint16_t>{1, 500, 65535}));
    // A file shorter than the book keeps what it has; the rest stay 0.
    BookMemory longer;
    longer.reset(5);
    longer.load(path, 7, 8);
    EXPECT_EQ(longer.counters(), (std::vector<uint16_t>{1, 500, 65535, 0, 0}));
    // Another edition's file is deleted and the counters start at 0.
    BookMemory other;
    other.reset(3);
    other.load(path, 7, 9);
    EXPECT_EQ(other.counters(), (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_FALSE(exists(path.bytes()));

    // A folder that cannot be written: one warning, then read-only for the run.
    MemoryStore ro;
    ro.memory.reset(2);
    const platform::NativePath bad(folder + "/no/such/folder/book.MEM");
    EXPECT_EQ(ro.save(bad, 1, 2), kMemoryReadOnlyWarning);
    EXPECT_TRUE(ro.readOnly);
    ro.memory.reset(2);
    EXPECT_EQ(ro.save(path, 1, 2), "");
    EXPECT_FALSE(exists(path.bytes())); // read-only writes nothing
    MemoryStore quiet;
    quiet.memory.reset(1);
    EXPECT_EQ(quiet.save(bad, 1, 2, true), "");
    EXPECT_TRUE(quiet.readOnly);
}

TEST(MemoryFile, ConcurrentWritersNeverLeaveADamagedFile) {
    const platform::NativePath path = memoryFilePath(testenv::makeScratchFolder(), "book.hb4");
    constexpr int kModules = 2000;
    auto writer = [&](uint16_t value) {
        for (int round = 0; round < 20; ++round) {
            BookMemory mem;
            mem.reset(kModules);
            std::fill(mem.counters().begin(), mem.counters().end(), value);
            EXPECT_TRUE(mem.save(path, 1, 2));
            BookMemory check;
            check.reset(kModules);
            check.load(path, 1, 2);
            // Whole files only: every counter comes from one writer.
            const uint16_t first = check.counters()[0];
            EXPECT_TRUE(first == 1 || first == 2);
            EXPECT_EQ(std::count(check.counters().begin(), check.counters().end(), first),
                      kModules);
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();
    EXPECT_EQ(readAll(path.bytes()).size(), 8u + 2u * kModules);
}

TEST(MemoryFile, AWriterWaitsForTheLockAndGivesUpCleanly) {
    const platform::NativePath path = memoryFilePath(testenv::makeScratchFolder(), "book.hb4");
    files::FileLock other(path, 0); // another reader is writing
    ASSERT_TRUE(other.locked());
    MemoryStore store;
    store.memory.reset(2);
    EXPECT_EQ(store.save(path, 1, 2), kMemoryReadOnlyWarning);
    EXPECT_TRUE(store.readOnly);
    EXPECT_FALSE(exists(path.bytes()));
}
