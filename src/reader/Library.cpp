/*
 * Builds the list of books from their file headers, orders its rows, scores and searches single
 * books, and turns column settings into bytes and back. A scan yields records that reset() takes
 * over; after that sorting moves only the indices in rowOrder, while records and scores keep their
 * places. A book search narrows a module set, checks the text of the modules left in it, and turns
 * the number of matches into a score of the kind that sorting and the comment column work with.
 */
#include "reader/Library.h"

#include "platform/ByteStream.h"
#include "platform/FileSystem.h"
#include "platform/JulianDay.h"
#include "platform/PlainText.h"
#include "reader/PageAssembly.h"
#include "reader/Qirn.h"
#include "reader/ReaderFiles.h"
#include "reader/Search.h"

#include <algorithm>

namespace reader {

// The key puts the year first, so comparing keys as text gives date order, which the month-first
// text would not. For 7 March 2009 the text is "03/09" and the key "20090307". The double
// remainder keeps a negative year within 0 to 99: -5 gives 95.
void libraryDateTexts(int32_t dayNumber, std::string& text, std::string& key) {
    text.clear();
    key.clear();
    if (dayNumber <= 0) return;
    int32_t y = 0, m = 0, d = 0;
    korva::DecodeJulian(dayNumber, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d", m, ((y % 100) + 100) % 100);
    text = buf;
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    key = buf;
}

std::string summaryDateText(int32_t dayNumber) {
    if (dayNumber <= 0) return "  /  /  ";
    int32_t y = 0, m = 0, d = 0;
    korva::DecodeJulian(dayNumber, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, ((y % 100) + 100) % 100);
    return buf;
}

LibraryScan ScanLibraryFolders(const std::vector<std::string>& folders) {
    LibraryScan scan;
    for (const auto& folder : folders) {
        auto entries = platform::fileSystem().listDirectory(platform::NativePath(folder));
        // Sorting by name makes the order of records and messages independent of the order in
        // which the file system lists a folder.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const auto& entry : entries) {
            const std::string& name = entry.name;
            // The length test must come first: for a shorter name, size() - 4 would wrap around.
            if (name.size() < 4 || platform::toAsciiUpper(name.substr(name.size() - 4)) != ".HB4")
                continue;
            // Folder and name are joined as they stand, so a folder must be passed with its
            // trailing separator.
            const std::string path = folder + name;
            std::string bytes;
            HandbookHeader header;
            const bool read =
                platform::fileSystem().readPrefix(platform::NativePath(path), 738, bytes).error ==
                platform::FsError::None;
            // The limit is tested before the signature, so once 1025 records are held each further
            // .HB4 file gives this message, whatever it contains. The limit also keeps record
            // indices within the 16 bits of rowOrder.
            if (!read || scan.records.size() >= static_cast<size_t>(kMaxLibraryBooks)) {
                scan.messages.push_back("Unable to open '" + name +
                                        "'. File is missing or corrupted!");
                continue;
            }
            const SignatureKind kind = CheckHandbookSignature(bytes, header);
            // Tested before the title, so an out-of-date book is reported even when its title is
            // blank.
            if (kind == SignatureKind::OutOfDate) {
                scan.messages.push_back("'" + path + "' is an out-of-date version!");
                continue;
            }
            const std::string title = platform::trimmed(header.title);
            if (kind != SignatureKind::Current || title.empty()) continue;
            LibraryRecord r;
            r.title = title.substr(0, 128);
            r.expertSystem = header.libraryTag == 1;
            r.documentId = platform::trimmed(header.documentId).substr(0, 32);
            r.subject = platform::trimmed(header.subject).substr(0, 64);
            r.author = platform::trimmed(header.author).substr(0, 64);
            libraryDateTexts(header.publicationDate, r.dateText, r.dateKey);
            r.fileName = path;
            r.summaryPos = header.summaryPos;
            scan.records.push_back(std::move(r));
        }
    }
    return scan;
}

// Row i shows record i until sort() is called; setting sortKind here does not order anything.
void LibraryList::reset(std::vector<LibraryRecord> recs) {
    records = std::move(recs);
    rowOrder.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) rowOrder[i] = static_cast<uint16_t>(i);
    scores.assign(records.size(), 0);
    shownCount = static_cast<int32_t>(records.size());
    sortKind = SortTitle;
}

// Takes a row, not a record index. Upper-casing makes the order ignore ASCII case, and an unknown
// kind falls back to the title.
std::string LibraryList::sortKey(int32_t r, uint8_t kind) const {
    const LibraryRecord& rec = row(r);
    const std::string* field = &rec.title;
    switch (kind) {
    case SortAuthor:
        field = &rec.author;
        break;
    case SortSubject:
        field = &rec.subject;
        break;
    case SortDocumentId:
        field = &rec.documentId;
        break;
    case SortDate:
        field = &rec.dateKey;
        break;
    default:
        break;
    }
    return platform::toAsciiUpper(kind <= SortDate ? SkipNonAlnumPrefix(*field) : *field);
}

void LibraryList::sort(uint8_t kind) {
    sortKind = kind;
    const int32_t n = shownCount;
    std::vector<std::string> keys;
    if (kind != SortScore) {
        keys.resize(records.size());
        // Keys are stored by record, not by row, because rows move during the sort while records
        // do not. Building them once avoids repeating the text work in each comparison.
        for (int32_t r = 0; r < n; ++r) keys[rowOrder[r]] = sortKey(r, kind);
    }
    // Shell sort with gap halving: the rows swap when the first compares greater (for the
    // score, when it is smaller, so that higher scores come first).
    auto greater = [&](int32_t a, int32_t b) {
        if (kind == SortScore) return scores[rowOrder[a]] < scores[rowOrder[b]];
        return keys[rowOrder[a]] > keys[rowOrder[b]];
    };
    // With 5 rows the gaps are 2 and then 1; the last pass at gap 1 is what guarantees full order.
    // Only the first shownCount rows take part, and with fewer than two the loop does not run.
    for (int32_t gap = n / 2; gap > 0; gap /= 2)
        for (int32_t i = gap; i < n; ++i)
            for (int32_t j = i - gap; j >= 0 && greater(j, j + gap); j -= gap)
                std::swap(rowOrder[j], rowOrder[j + gap]);
}

std::string commentText(const LibraryRecord& record, uint16_t score, int32_t phraseCount) {
    std::string out = " ";
    if (phraseCount > 0) {
        // The more phrases a search has, the lower the score needed: a score of 6 earns the mark
        // with two phrases but not with one. Without phrases there is no mark.
        const uint16_t threshold = phraseCount == 1 ? 8 : phraseCount == 2 ? 4 : 2;
        if (score >= threshold) out += "[Ap] ";
    }
    if (record.expertSystem) out += "[Es]";
    return out;
}

// The weight of a match falls as the book grows, at 5, 50 and 200 modules. Three matches in 60
// modules pass the steps 1, 5 and 50, so the weight is 2 and the score 6; in 10 modules they would
// give 15. The result is capped at 65535 to fit 16 bits.
uint16_t libraryScore(int32_t matches, int32_t moduleCount) {
    if (matches <= 0) return 0;
    int32_t steps = 0;
    for (int32_t t : {1, 5, 50, 200})
        if (t <= moduleCount) ++steps;
    static constexpr int32_t kWeight[] = {10, 10, 5, 2, 1};
    return static_cast<uint16_t>(std::min<int32_t>(matches * kWeight[steps], 0xFFFF));
}

bool SearchLibraryModule(std::string_view text, const TQIRNOptions& options) {
    TSearch matcher;
    matcher.prepareUpperCased(text);
    if (matcher.prepared().empty() || !matcher.FindPhraseWords(options)) return false;
    if (options.phraseCount < 2) return true;
    // The range is never less than the phrase count minus 2: five phrases with a range of 1 are
    // searched with 3.
    const int32_t range = std::max<int32_t>(options.range, options.phraseCount - 2);
    return matcher.FindRanges(options.phraseCount, range);
}

// Overwrites the module set in `options` for each book, so its contents hold for the last book
// searched only. A result of 0 with an empty message means that the book was searched without a
// match.
uint16_t SearchLibraryBook(const platform::NativePath& file, TQIRN& qirn, TQIRNOptions& options,
                           std::string& message) {
    const std::string& fileName = file.bytes();
    message.clear();
    Handbook book;
    if (!book.open(file, message)) return 0;
    if (!book.hasWordIndex()) {
        message = "Wordlist not found in " + fileName + "Skip searching this book.";
        return 0;
    }
    options.moduleSetSize = book.moduleSetSize();
    // Start with every module in the set; the candidate search and the loop below work on this
    // set.
    options.resultSet.assign(book.moduleSetSize(), 0xFF);
    if (!qirn.FindCandidateModules(options, book)) return 0;
    int32_t matches = 0;
    for (uint32_t n = 0; n < book.moduleCount(); ++n) {
        if (!moduleInSet(options.resultSet, n)) continue;
        // Modules without a title are passed over and do not count as matches.
        if (book.directory()[n].title.empty()) continue;
        if (SearchLibraryModule(book.moduleText(n), options))
            ++matches;
        else
            removeModule(options.resultSet, n);
    }
    return libraryScore(matches, book.moduleCount());
}

// Byte 0 holds the caption length, bytes 1 to 20 the zero-padded caption, 21 to 24 the width with
// the low byte first, and 25 the visible flag. A width of 300 is stored as 2C 01 00 00. Longer
// captions are cut, and savedWidth is not stored.
std::string encodeLibraryColumn(const LibraryColumn& column) {
    std::string out(26, '\0');
    const std::string caption = column.caption.substr(0, 20);
    out[0] = static_cast<char>(caption.size());
    std::copy(caption.begin(), caption.end(), out.begin() + 1);
    const auto w = static_cast<uint32_t>(column.width);
    for (int i = 0; i < 4; ++i) out[21 + i] = static_cast<char>((w >> (8 * i)) & 0xFF);
    out[25] = column.visible ? 1 : 0;
    return out;
}

bool decodeLibraryColumn(std::string_view bytes, LibraryColumn& column) {
    if (bytes.size() != 26) return false;
    // Capping the length at 20 keeps a damaged length byte from pulling width bytes into the
    // caption.
    const size_t len = std::min<size_t>(static_cast<unsigned char>(bytes[0]), 20);
    column.caption = std::string(bytes.substr(1, len));
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[21 + i])) << (8 * i);
    // A stored value with the top bit set turns negative and ends as 0.
    column.width = std::clamp(static_cast<int32_t>(w), 0, 10000);
    column.visible = bytes[25] != 0;
    column.savedWidth = column.width;
    return true;
}

// The 270 is the sum of the three fixed widths, 150, 47 and 73. For a list of 800 the rest is 530,
// so Author gets 106, Subject 159 and Title the remaining 265, including what the percentages
// round off. Title keeps at least 50, so in a narrow list the columns may add up to more than the
// list width.
std::vector<LibraryColumn> defaultLibraryColumns(int32_t listWidth) {
    const int32_t rest = std::max(listWidth - 270, 0);
    std::vector<LibraryColumn> c = {{"Title", 0, true, 0},
                                    {"Author", rest * 20 / 100, true, 0},
                                    {"Subject", rest * 30 / 100, true, 0},
                                    {"Document ID", 150, true, 0},
                                    {"Date", 47, true, 0},
                                    {"Comment", 73, true, 0}};
    int32_t others = 0;
    for (size_t i = 1; i < c.size(); ++i) others += c[i].width;
    c[0].width = std::max(listWidth - others, 50);
    for (auto& col : c) col.savedWidth = col.width;
    return c;
}

} // namespace reader
