// The block the element reader copies texts into: copies read as their sources, never move
// while more are added, and the blocks are no larger than what the source can still hold.
#include "model/TextStore.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace korva;

namespace {

// Copies every piece of `source` (given as lengths, one after another) the way the reader does:
// what may still come is the source from the piece's start to its end.
std::vector<std::pair<const char*, std::string_view>>
CopyPieces(TextStore& store, std::string_view source, const std::vector<size_t>& lengths) {
    std::vector<std::pair<const char*, std::string_view>> copies;
    size_t at = 0;
    for (const size_t length : lengths) {
        const std::string_view piece = source.substr(at, length);
        copies.emplace_back(store.copy(piece, source.size() - at), piece);
        at += length;
    }
    return copies;
}

} // namespace

TEST(TextStore, CopiesReadAsTheirSourcesAndStayPutAsMoreAreAdded) {
    std::string source;
    for (int i = 0; source.size() < 3 * TextStore::kBlockBytes; ++i)
        source += "text " + std::to_string(i) + (i % 7 == 0 ? std::string(40, 'x') : "") + ";";
    // Short pieces, pieces of exactly and just over the short copy's length, one longer than a
    // block, and the last bytes of the source in pieces shorter than a short copy.
    std::vector<size_t> lengths;
    size_t total = 0;
    const size_t kinds[] = {1, 5, 31, 32, 33, 17, 200, 3};
    for (size_t k = 0; total + 2 * TextStore::kBlockBytes < source.size(); ++k) {
        lengths.push_back(kinds[k % std::size(kinds)]);
        total += lengths.back();
    }
    lengths.push_back(TextStore::kBlockBytes + 10);
    total += lengths.back();
    while (total + 3 < source.size()) {
        lengths.push_back(3);
        total += 3;
    }
    lengths.push_back(source.size() - total);

    TextStore store;
    const auto copies = CopyPieces(store, source, lengths);
    for (const auto& [copy, piece] : copies) {
        ASSERT_NE(copy, piece.data());
        ASSERT_EQ(std::string_view(copy, piece.size()), piece);
    }
}

TEST(TextStore, BlocksAreNoLargerThanWhatTheSourceStillHolds) {
    const std::string source = "a short element's only text";
    TextStore store;
    CopyPieces(store, source, {5, 6, source.size() - 11});
    EXPECT_EQ(store.reserved(), source.size());

    // A large source takes blocks of the largest size until its end is near, then one of what
    // is left (pieces that fill the blocks exactly leave nothing unused).
    constexpr size_t kPiece = 1024;
    static_assert(TextStore::kBlockBytes % kPiece == 0);
    const std::string large(5 * TextStore::kBlockBytes / 2, 'y');
    TextStore more;
    CopyPieces(more, large, std::vector<size_t>(large.size() / kPiece, kPiece));
    EXPECT_EQ(more.reserved(), large.size());

    // A piece that does not fit what is left of a block starts a new one.
    TextStore third;
    const std::string two(2 * TextStore::kBlockBytes, 'z');
    CopyPieces(third, two, {TextStore::kBlockBytes - 1, 2});
    EXPECT_EQ(third.reserved(), 2 * TextStore::kBlockBytes);
}
