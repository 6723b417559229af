/*
 * Writes handbooks, graph lists and synonym files as byte strings in memory. A handbook is laid
 * out as header, directory, module texts, summary, optional head block and optional word index,
 * and the header's positions are patched in as each block is reached. The index is built before
 * anything is written, from the same tokeniser the search uses. Handbook and synonym output is
 * handed over only on success, so a failed call leaves it empty and reports through the optional
 * error string.
 */
#include "HandbookWriter.h"

#include "platform/ByteStream.h"
#include "platform/PlainText.h"
#include "reader/Handbook.h"
#include "reader/HandbookFormat.h"
#include "reader/Synonyms.h"
#include "reader/Tokeniser.h"

#include <algorithm>
#include <array>
#include <map>

namespace reader::fixtures {

namespace {

// Takes size + 1 bytes whatever the text: a length byte, the text and the filling. With size 5, ab
// gives the length 2, two letters and three fill bytes. Longer text is cut without an error, and
// size must fit the length byte.
void shortString(platform::ByteWriter& w, std::string_view text, size_t size) {
    text = text.substr(0, std::min(text.size(), size));
    w.u8(static_cast<uint8_t>(text.size()));
    w.bytes(text);
    w.fill(size - text.size());
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

} // namespace

bool writeHandbook(const BookSpec& spec, std::string& out, std::string* error, IndexStats* stats) {
    using namespace format;
    out.clear();
    const size_t count = spec.modules.size();
    if (count == 0 || count > 65535) {
        setError(error, "a handbook holds 1 to 65,535 modules");
        return false;
    }
    const uint16_t setSize = format::moduleSetSize(static_cast<uint16_t>(count));

    // Word index from the matcher's own tokeniser.
    std::map<std::string, std::vector<uint8_t>> index;
    IndexStats st;
    if (spec.withIndex) {
        std::string text;
        std::vector<int32_t> starts;
        for (size_t m = 0; m < count; ++m) {
            tokeniseHtml(platform::toAsciiUpper(spec.modules[m].html), text, starts);
            forEachWord(text, [&](std::string_view w) {
                // Long words with the same first kIndexWordSize bytes share one entry. The counter
                // goes up at every occurrence, not once per distinct word.
                if (w.size() > kIndexWordSize) {
                    w = w.substr(0, kIndexWordSize);
                    ++st.cutWords;
                }
                auto& set = index[std::string(w)];
                // The set is sized at a word's first occurrence and later ones only add bits;
                // module 3 sets 0x10 in byte 0.
                if (set.empty()) set.assign(setSize, 0);
                set[m / 8] = static_cast<uint8_t>(set[m / 8] | (0x80u >> (m % 8)));
            });
        }
        if (index.size() > kMaxIndexWords) {
            setError(error, "the book has " + std::to_string(index.size()) +
                                " distinct words; the word index holds at most 65,535");
            return false;
        }
        st.words = static_cast<uint32_t>(index.size());
    }
    if (stats) *stats = st;

    platform::ByteWriter w;
    // Header, patched with the positions once they are known.
    w.u16(static_cast<uint16_t>(count));
    // A negative count means that all modules are ranked.
    const int32_t ranked = spec.rankedCount < 0 ? static_cast<int32_t>(count) : spec.rankedCount;
    w.u16(static_cast<uint16_t>(ranked));
    shortString(w, spec.signature, kSignatureSize);
    shortString(w, spec.documentId, kDocumentIdSize);
    shortString(w, spec.title, kTitleSize);
    shortString(w, spec.subject, kSubjectSize);
    shortString(w, spec.author, kAuthorSize);
    // Fills up to the fixed place of the date. The fields before it must not reach beyond that
    // place.
    w.fill(kPublicationDateAt - w.position());
    w.i32(spec.publicationDate);
    w.i16(spec.libraryTag);
    // These positions hold their place until patched. The ones for the index and the head block
    // stay 0 when that block is not written.
    w.i32(0); // word index position
    w.i32(0); // summary position
    w.i32(0); // directory position
    w.u16(spec.memoryCeiling);
    w.u16(spec.memoryVisitBase);
    w.u16(spec.memoryVisitLevel);
    w.u16(0);
    w.u16(spec.memorySearchDecay);
    w.i32(spec.editionStamp1);
    w.i32(spec.editionStamp2);
    w.i32(spec.headingColor);
    w.i32(0); // head block position
    w.fill(kHeaderSize - w.position());

    const size_t directoryAt = w.position();
    w.patchU32(kDirectoryPosAt, static_cast<uint32_t>(directoryAt));

    // The directory, then the module texts it points at.
    uint64_t textAt = directoryAt + count * kDirEntrySize;
    for (size_t m = 0; m < count; ++m) {
        const size_t recordAt = w.position();
        const std::string& html = spec.modules[m].html;
        w.i32(static_cast<int32_t>(m));
        shortString(w, spec.modules[m].title, kDirTitleSize);
        w.u8(spec.modules[m].kind);
        w.u8(spec.modules[m].level);
        w.u8(0);
        w.u8(spec.modules[m].printLock);
        // The position is worked out ahead of the text: with texts of 100 and 50 bytes, the second
        // starts 100 after the first. An empty text is recorded at position 0 and adds nothing to
        // the total.
        w.i32(html.empty() ? 0 : static_cast<int32_t>(textAt));
        w.i32(static_cast<int32_t>(html.size()));
        w.fill(kDirEntrySize - (w.position() - recordAt));
        textAt += html.size();
        // Checked after each addition, so the next record's position still fits a signed 32-bit
        // field. The total is kept in 64 bits and cannot wrap.
        if (textAt > 0x7FFFFFFF) {
            setError(error, "the handbook would be larger than 2 GiB");
            return false;
        }
    }
    // Must follow the order of the directory, or the recorded positions would point into other
    // texts.
    for (const BookModule& m : spec.modules) w.bytes(m.html);

    w.patchU32(kSummaryPosAt, static_cast<uint32_t>(w.position()));
    w.lengthPrefixedString(spec.summary);
    if (!spec.headText.empty()) {
        w.patchU32(kHeadBlockPosAt, static_cast<uint32_t>(w.position()));
        w.lengthPrefixedString(spec.headText);
    }
    if (spec.withIndex) {
        w.patchU32(kWordIndexPosAt, static_cast<uint32_t>(w.position()));
        w.u16(static_cast<uint16_t>(index.size()));
        // The map yields the words in ascending byte order. Each record has a fixed size, the
        // padded word followed by its module set.
        for (const auto& [word, set] : index) {
            w.bytes(word);
            w.fill(kIndexWordSize - word.size());
            w.bytes(std::string_view(reinterpret_cast<const char*>(set.data()), set.size()));
        }
    }
    // A second check, since the summary, head block and index come after the texts counted above.
    if (w.position() > 0x7FFFFFFF) {
        setError(error, "the handbook would be larger than 2 GiB");
        return false;
    }
    out = w.take();
    return true;
}

// The data starts after the count and all entries, so every position is known before any data is
// written. Entries are not padded, so kGraphEntrySize must equal the name field with its length
// byte plus eight.
std::string writeGraphList(const std::vector<std::pair<std::string, std::string>>& files) {
    platform::ByteWriter w;
    w.i32(static_cast<int32_t>(files.size()));
    size_t dataAt = 4 + files.size() * format::kGraphEntrySize;
    for (const auto& [name, bytes] : files) {
        shortString(w, name, format::kGraphNameSize);
        w.i32(static_cast<int32_t>(dataAt));
        w.i32(static_cast<int32_t>(bytes.size()));
        dataAt += bytes.size();
    }
    for (const auto& file : files) w.bytes(file.second);
    return w.take();
}

// Gives each distinct word a numbered record and chains the words of a ring in a circle. A record
// has three links, so a word can be in three rings, and a selector telling which link of the next
// word carries the ring on.
bool writeSynonymsFile(const std::vector<std::vector<std::string>>& rings, uint32_t base,
                       std::string& out, std::string* error) {
    out.clear();
    std::vector<std::string> words;
    for (const auto& ring : rings)
        for (const std::string& word : ring)
            words.push_back(platform::toAsciiUpper(platform::trimmed(word)));
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // One record more than there are words, for the header, and all numbers must fit in 16 bits.
    if (words.size() + 1 > 65535) {
        setError(error, "too many words");
        return false;
    }
    auto recordOf = [&](const std::string& word) {
        // Numbers start at 1 because record 0 is the header. The search finds its word because the
        // list was built with the same trimming and upper-casing.
        return static_cast<uint16_t>(std::lower_bound(words.begin(), words.end(), word) -
                                     words.begin() + 1);
    };
    const size_t records = words.size() + 1;
    std::vector<std::array<uint16_t, 3>> links(records, {0, 0, 0});
    std::vector<uint8_t> selectors(records, 0);
    std::vector<int32_t> used(records, 0);
    for (const auto& ring : rings) {
        // A ring of one word makes no links, though the word still gets a record.
        if (ring.size() < 2) continue;
        std::vector<uint16_t> recs;
        std::vector<int32_t> slot;
        for (const std::string& word : ring) {
            const uint16_t rec = recordOf(platform::toAsciiUpper(platform::trimmed(word)));
            if (used[rec] >= 3) {
                setError(error, "a word is in more than three rings: " + word);
                return false;
            }
            recs.push_back(rec);
            slot.push_back(used[rec]++);
        }
        // Runs after the whole ring has its slots, because the last word links back to the first
        // and each selector needs the next word's slot. If A uses slot 0 and B, already in another
        // ring, uses slot 1, A's selector gets 1 in its lowest two bits and B's gets 0 in the next
        // two.
        for (size_t i = 0; i < recs.size(); ++i) {
            const size_t next = (i + 1) % recs.size();
            links[recs[i]][static_cast<size_t>(slot[i])] = recs[next];
            selectors[recs[i]] =
                static_cast<uint8_t>(selectors[recs[i]] | (slot[next] << (2 * slot[i])));
        }
    }
    platform::ByteWriter w;
    // Header record: the base value at bytes 5 to 8.
    w.fill(5);
    w.u32(base);
    w.fill(kSynonymRecordSize - 9);
    for (size_t r = 1; r < records; ++r) {
        const std::string& word = words[r - 1];
        if (word.size() > kSynonymWordSize) {
            setError(error, "a synonym is longer than 20 bytes: " + word);
            return false;
        }
        char chars[kSynonymWordSize];
        std::fill(std::begin(chars), std::end(chars), ' ');
        std::copy(word.begin(), word.end(), chars);
        // The record number goes into the scrambling, so the words must be in their final order by
        // now.
        scrambleSynonymWord(chars, static_cast<uint32_t>(r), base);
        w.u8(static_cast<uint8_t>(word.size()));
        w.bytes(std::string_view(chars, kSynonymWordSize));
        w.u8(selectors[r]);
        for (uint16_t l : links[r]) w.u16(l);
    }
    out = w.take();
    return true;
}

} // namespace reader::fixtures
