/*
 * Exercises positioned reads and writes on an element's stream, where bytes before the header
 * length stay clear and later ones are scrambled by their absolute position. A typical test builds
 * a file image with writeFile, attaches it to a new element with the same key, seeks, reads and
 * compares with the clear text. Direct and cached calls share the element's streamPos, so they can
 * be mixed. The cache switch is global rather than part of an element, so tests set it before
 * cached reads. Other tests cover stale cache contents, real files, failed writes and extreme
 * positions.
 */
#include "model/ScrambledAccess.h"
#include "model/Element.h"
#include "model/Scramble.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using namespace korva;

namespace {

constexpr int32_t kHeader = 217;

// A linear congruential generator, so a given seed always gives the same bytes. Bits 16 to 23 of
// the state are used because the lowest bits of such a generator repeat after very few steps.
std::string patternBytes(size_t count, uint32_t seed) {
    std::string bytes(count, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(x >> 16);
    }
    return bytes;
}

// An element set up the way the reader and writer leave it before touching the stream.
std::unique_ptr<TElement> makeElement(uint32_t key, std::shared_ptr<TElementStream> stream,
                                      const std::string& fileName = "plan.K4e") {
    // Key and header length must match those used for writing, or the body cannot be read back. No
    // position is set here, so callers seek before their first access.
    auto element = std::make_unique<TElement>();
    element->headerLength = kHeader;
    element->scrambleKey = key;
    element->fileName = platform::NativePath(fileName);
    setElementStream(*element, std::move(stream));
    return element;
}

// Writes a clear header and a body in one piece each, the way the element writer does.
std::string writeFile(uint32_t key, const std::string& header, const std::string& body) {
    auto stream = std::make_shared<TMemoryElementStream>();
    // The local stream pointer is kept alongside the element's so that the finished bytes can be
    // taken out at the end.
    auto element = makeElement(key, stream);
    ScrambledSeek(*element, 0);
    // Copies are passed to the writes, so the caller's header and body stay clear whatever happens
    // to the buffers.
    std::string h = header;
    ScrambledWrite(*element, h.data(), h.size());
    std::string b = body;
    ScrambledWrite(*element, b.data(), b.size());
    // Positions count from the start of the file, header included: a 217-byte header and a
    // 1000-byte body end at 1217.
    EXPECT_EQ(element->streamPos, static_cast<int32_t>(header.size() + body.size()));
    return stream->takeBytes();
}

class ScrambledAccess : public ::testing::Test {};

} // namespace

TEST_F(ScrambledAccess, HeaderStaysClearAndTheBodyIsScrambled) {
    const std::string header = patternBytes(kHeader, 1);
    const std::string body = patternBytes(1000, 2);
    const std::string file = writeFile(0xC0FFEEu, header, body);
    ASSERT_EQ(file.size(), header.size() + body.size());
    EXPECT_EQ(file.substr(0, kHeader), header);
    EXPECT_NE(file[kHeader], body[0]);
    std::string expected = body;
    // The keystream for the body starts at position 217, not at 0, because the header takes up
    // positions even though it is not scrambled.
    ScrambleBytes(0xC0FFEEu, kHeader, expected.data(), expected.size());
    EXPECT_EQ(file.substr(kHeader), expected);
}

TEST_F(ScrambledAccess, DirectReadsUnscrambleFromTheHeaderLengthOn) {
    const std::string header = patternBytes(kHeader, 3);
    const std::string body = patternBytes(5000, 4);
    auto element =
        makeElement(77, std::make_shared<TMemoryElementStream>(writeFile(77, header, body)));
    std::string readHeader(153, '\0');
    ScrambledSeek(*element, 0);
    EXPECT_EQ(ScrambledRead(*element, readHeader.data(), readHeader.size()), 153u);
    EXPECT_EQ(readHeader, header.substr(0, 153));

    // File position 227 is body offset 10. After 100 bytes the position is 327, which is the
    // header length plus 110.
    ScrambledSeek(*element, kHeader + 10);
    std::string piece(100, '\0');
    EXPECT_EQ(ScrambledRead(*element, piece.data(), piece.size()), 100u);
    EXPECT_EQ(piece, body.substr(10, 100));
    EXPECT_EQ(element->streamPos, kHeader + 110);
}

TEST_F(ScrambledAccess, ShortReadsLeaveTheRestOfTheBufferAndStillAdvance) {
    auto element = makeElement(5, std::make_shared<TMemoryElementStream>(
                                      writeFile(5, std::string(kHeader, 'h'), "abcdef")));
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "direct");
        setReadCacheEnabled(cached);
        // Only "ef" is left of the six body bytes, so two of the ten requested are delivered and
        // the other eight places keep their '#'.
        ScrambledSeek(*element, kHeader + 4);
        std::string buffer(10, '#');
        const size_t delivered = cached
                                     ? ScrambledReadCached(*element, buffer.data(), buffer.size())
                                     : ScrambledRead(*element, buffer.data(), buffer.size());
        EXPECT_EQ(delivered, 2u);
        EXPECT_EQ(buffer, "ef########");
        // The position moves by the requested length, not the delivered one: 221 plus 10 is 231,
        // although the data ends at 223. The next read therefore starts beyond the end and
        // delivers nothing.
        EXPECT_EQ(element->streamPos, kHeader + 14);
        EXPECT_EQ(ScrambledRead(*element, buffer.data(), 4), 0u);
    }
}

TEST_F(ScrambledAccess, CachedReadAcrossABlockBoundary) {
    const std::string body = patternBytes(200000, 5);
    auto element = makeElement(0x1234567u, std::make_shared<TMemoryElementStream>(writeFile(
                                               0x1234567u, std::string(kHeader, 'h'), body)));
    setReadCacheEnabled(true);
    // The ten bytes run from 65530 to 65539 and so cross the block edge at 65536: six come from
    // block 0 and four from block 1, which is the block left in the cache. The header shifts the
    // matching body offset to 65313.
    ScrambledSeekCached(*element, 65530);
    std::string ten(10, '\0');
    EXPECT_EQ(ScrambledReadCached(*element, ten.data(), ten.size()), 10u);
    EXPECT_EQ(ten, body.substr(65530 - kHeader, 10));
    EXPECT_EQ(cachedBlockNumber(), 1);
    EXPECT_EQ(element->streamPos, 65540);
}

// Field reads of every size, as the record readers do them, from the cache and directly.
TEST_F(ScrambledAccess, CachedFieldReadsMatchTheWrittenBody) {
    const std::string body = patternBytes(300000, 6);
    auto element = makeElement(0xFEDCBA98u, std::make_shared<TMemoryElementStream>(writeFile(
                                                0xFEDCBA98u, std::string(kHeader, 'h'), body)));
    setReadCacheEnabled(true);
    ScrambledSeek(*element, kHeader);
    // The sizes include one byte less than a block, exactly one block and two blocks. Together
    // they take 262175 bytes, which stays within the 300000-byte body, so each read must be
    // complete.
    const size_t sizes[] = {1, 2, 4, 4, 8, 3, 65535, 1, 65536, 7, 131072, 2};
    size_t offset = 0;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string field(size, '\0');
        ASSERT_EQ(ScrambledReadCached(*element, field.data(), size), size);
        ASSERT_EQ(field, body.substr(offset, size));
        offset += size;
    }
    // One read of the whole remaining body, far larger than a block.
    ScrambledSeekCached(*element, kHeader);
    std::string all(body.size(), '\0');
    EXPECT_EQ(ScrambledReadCached(*element, all.data(), all.size()), body.size());
    EXPECT_EQ(all, body);
    // The read ended exactly at the end of the stream, so nothing remains.
    EXPECT_EQ(scrambledRemaining(*element), 0);
}

TEST_F(ScrambledAccess, CachedReadOfTheHeaderIsClearToo) {
    const std::string header = patternBytes(kHeader, 7);
    const std::string body = patternBytes(100, 8);
    auto element =
        makeElement(99, std::make_shared<TMemoryElementStream>(writeFile(99, header, body)));
    setReadCacheEnabled(true);
    // A single read from 200 to 239 takes 17 clear header bytes and 23 scrambled body bytes, so
    // unscrambling has to begin in the middle of the request.
    ScrambledSeekCached(*element, 200);
    std::string across(40, '\0');
    EXPECT_EQ(ScrambledReadCached(*element, across.data(), across.size()), 40u);
    EXPECT_EQ(across, header.substr(200) + body.substr(0, 23));
}

TEST_F(ScrambledAccess, TwoElementsNeverShareCachedBytes) {
    const std::string bodyA = patternBytes(1000, 9);
    const std::string bodyB = patternBytes(1000, 10);
    auto a = makeElement(11, std::make_shared<TMemoryElementStream>(
                                 writeFile(11, std::string(kHeader, 'a'), bodyA)));
    // Key, header length and read position equal those of the first element, so a cache that told
    // its contents apart by these alone would return bodyA here.
    auto b = makeElement(
        11, std::make_shared<TMemoryElementStream>(writeFile(11, std::string(kHeader, 'b'), bodyB)),
        "other.K4e");
    setReadCacheEnabled(true);
    std::string field(50, '\0');
    ScrambledSeek(*a, kHeader);
    ScrambledReadCached(*a, field.data(), field.size());
    EXPECT_EQ(field, bodyA.substr(0, 50));
    // The second element is positioned without the cached seek: the cache still notices.
    ScrambledSeek(*b, kHeader);
    ScrambledReadCached(*b, field.data(), field.size());
    EXPECT_EQ(field, bodyB.substr(0, 50));
}

TEST_F(ScrambledAccess, ANewKeyReadsFreshBytes) {
    const std::string body = patternBytes(500, 12);
    const std::string file = writeFile(0xAAAA5555u, std::string(kHeader, 'h'), body);
    auto element = makeElement(0x12345678u, std::make_shared<TMemoryElementStream>(file));
    setReadCacheEnabled(true);
    std::string field(64, '\0');
    ScrambledSeekCached(*element, kHeader);
    ScrambledReadCached(*element, field.data(), field.size());
    EXPECT_NE(field, body.substr(0, 64)); // wrong key
    // The stream and position stay the same and only the key changes. A block unscrambled with the
    // former key must not be served again.
    element->scrambleKey = 0xAAAA5555u;
    ScrambledSeekCached(*element, kHeader);
    ScrambledReadCached(*element, field.data(), field.size());
    EXPECT_EQ(field, body.substr(0, 64));
}

TEST_F(ScrambledAccess, WritingDropsTheCachedCopy) {
    auto stream = std::make_shared<TMemoryElementStream>(
        writeFile(3, std::string(kHeader, 'h'), std::string(100, 'x')));
    auto element = makeElement(3, stream);
    setReadCacheEnabled(true);
    std::string field(4, '\0');
    ScrambledSeekCached(*element, kHeader);
    ScrambledReadCached(*element, field.data(), 4);
    EXPECT_EQ(field, "xxxx");
    // The cache already holds this block with "xxxx". The write goes to the same place, so the
    // cached read after it shows whether the old copy was dropped.
    ScrambledSeek(*element, kHeader);
    std::string update = "abcd";
    ScrambledWrite(*element, update.data(), update.size());
    ScrambledSeekCached(*element, kHeader);
    ScrambledReadCached(*element, field.data(), 4);
    EXPECT_EQ(field, "abcd");
}

TEST_F(ScrambledAccess, DisabledCacheReadsDirectly) {
    const std::string body = patternBytes(70000, 13);
    auto element = makeElement(
        21, std::make_shared<TMemoryElementStream>(writeFile(21, std::string(kHeader, 'h'), body)));
    // This test does not switch the cache off itself; it needs it to be off on entry.
    ASSERT_FALSE(readCacheEnabled());
    // Covers positions 65217 to 67216 and so crosses 65536. The cached calls still work with the
    // cache off, but leave no block loaded, which the -1 below confirms.
    ScrambledSeekCached(*element, kHeader + 65000);
    std::string field(2000, '\0');
    EXPECT_EQ(ScrambledReadCached(*element, field.data(), field.size()), 2000u);
    EXPECT_EQ(field, body.substr(65000, 2000));
    EXPECT_EQ(cachedBlockNumber(), -1);
}

TEST_F(ScrambledAccess, WorksOverAFile) {
    const std::string path = testenv::makeScratchFolder() + "/plan.K4e";
    // Both elements' streams are built on this file, so it is declared before them and outlives
    // them.
    std::unique_ptr<platform::File> file;
    ASSERT_TRUE(platform::fileSystem().createFile(platform::NativePath(path), file));
    const std::string header = patternBytes(kHeader, 14);
    const std::string body = patternBytes(150000, 15);
    {
        // The writing element ends with this scope, so the read below starts from a fresh element
        // that knows only the key, the header length and the file.
        auto element = makeElement(0x5EED, std::make_shared<TFileElementStream>(*file), path);
        ScrambledSeek(*element, 0);
        std::string h = header;
        ScrambledWrite(*element, h.data(), h.size());
        std::string b = body;
        ScrambledWrite(*element, b.data(), b.size());
    }
    auto element = makeElement(0x5EED, std::make_shared<TFileElementStream>(*file), path);
    EXPECT_EQ(getElementStream(*element)->Size(), static_cast<int64_t>(kHeader + body.size()));
    setReadCacheEnabled(true);
    ScrambledSeek(*element, 0);
    std::string h(kHeader, '\0');
    ScrambledRead(*element, h.data(), h.size());
    EXPECT_EQ(h, header);
    std::string b(body.size(), '\0');
    // No seek is needed: the direct header read left streamPos at 217, and the cached read carries
    // on from there.
    EXPECT_EQ(ScrambledReadCached(*element, b.data(), b.size()), body.size());
    EXPECT_EQ(b, body);
    // The file holds exactly what the memory stream holds.
    std::string raw(kHeader + body.size(), '\0');
    ASSERT_EQ(file->readAt(0, raw.data(), raw.size()), static_cast<int64_t>(raw.size()));
    EXPECT_EQ(raw, writeFile(0x5EED, header, body));
}

TEST_F(ScrambledAccess, FailedWritesAreReported) {
    const std::string path = testenv::makeScratchFolder() + "/readonly.K4e";
    // The file has to exist before it can be opened read-only, so an empty one is written first.
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(path), ""));
    std::unique_ptr<platform::File> file;
    ASSERT_TRUE(platform::fileSystem().open(platform::NativePath(path),
                                            platform::OpenMode::ReadOnly, file));
    auto element = makeElement(1, std::make_shared<TFileElementStream>(*file));
    std::string bytes = "data";
    ScrambledSeek(*element, 0);
    EXPECT_THROW(ScrambledWrite(*element, bytes.data(), bytes.size()), TStreamError);

    // An element without a stream treats the two directions differently: a write throws, while a
    // read reports zero bytes and leaves the buffer alone.
    auto detached = makeElement(1, nullptr);
    EXPECT_THROW(ScrambledWrite(*detached, bytes.data(), bytes.size()), TStreamError);
    EXPECT_EQ(ScrambledRead(*detached, bytes.data(), bytes.size()), 0u);
    EXPECT_EQ(bytes, "data");
}

TEST_F(ScrambledAccess, NegativeOrHugePositionsReadNothing) {
    auto element = makeElement(1, std::make_shared<TMemoryElementStream>(std::string(300, 'z')));
    std::string buffer(4, '#');
    for (bool cached : {false, true}) {
        setReadCacheEnabled(cached);
        ScrambledSeekCached(*element, -5);
        EXPECT_EQ(ScrambledReadCached(*element, buffer.data(), buffer.size()), 0u);
        // Adding the four requested bytes would overflow a signed 32-bit position. The read
        // delivers nothing and the position stops at INT32_MAX instead of wrapping to a negative
        // value.
        ScrambledSeekCached(*element, INT32_MAX - 1);
        EXPECT_EQ(ScrambledReadCached(*element, buffer.data(), buffer.size()), 0u);
        EXPECT_EQ(element->streamPos, INT32_MAX);
        EXPECT_EQ(buffer, "####");
    }
    ScrambledSeek(*element, INT32_MAX - 1);
    // A write whose end would pass the largest position must throw, since dropping the data
    // quietly would look like success.
    EXPECT_THROW(ScrambledWrite(*element, buffer.data(), buffer.size()), TStreamError);
}
