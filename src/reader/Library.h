#pragma once
// The library of handbooks: one record per book found in the book folders, the row order and
// scores of the list shown, sorting by a column, the column records stored in the registry,
// and the library search that ranks the books in which a search occurs.
#include "reader/Handbook.h"
#include "reader/QirnOptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace reader {

inline constexpr int32_t kMaxLibraryBooks = 1025;

struct LibraryRecord {
    std::string title;
    bool expertSystem = false;
    std::string documentId;
    std::string subject;
    std::string author;
    std::string dateText; // "MM/YY", empty without a date
    std::string dateKey;  // "YYYYMMDD"
    std::string fileName;
    int32_t summaryPos = 0;
};

enum LibrarySortKind : uint8_t {
    SortTitle = 0,
    SortAuthor = 1,
    SortSubject = 2,
    SortDocumentId = 3,
    SortDate = 4,
    SortScore = 5
};

// "MM/YY" and "YYYYMMDD" of a Julian day number; both empty for 0 or less.
void libraryDateTexts(int32_t dayNumber, std::string& text, std::string& key);
// "MM/DD/YY" of a Julian day number, "  /  /  " for 0 or less.
std::string summaryDateText(int32_t dayNumber);

struct LibraryScan {
    std::vector<LibraryRecord> records;
    std::vector<std::string> messages; // information boxes to show, in order
};

// Scans the folders in order: every "*.HB4" file (any case) of each. Out-of-date books and
// unreadable files give their messages; non-handbooks and empty titles are skipped silently.
LibraryScan ScanLibraryFolders(const std::vector<std::string>& folders);

// The library list shown: row order, scores and the sort kind.
struct LibraryList {
    std::vector<LibraryRecord> records;
    std::vector<uint16_t> rowOrder; // record of each row
    std::vector<uint16_t> scores;   // per record
    int32_t shownCount = 0;
    uint8_t sortKind = SortTitle;

    void reset(std::vector<LibraryRecord> recs);
    const LibraryRecord& row(int32_t r) const { return records[rowOrder[r]]; }
    std::string sortKey(int32_t row, uint8_t kind) const;
    // Shell sort of the shown rows by the kind (score: highest first). Not stable.
    void sort(uint8_t kind);
};

// The "Comment" column of a row: " [Ap] " when the score reaches the threshold of the phrase
// count of the last search, "[Es]" for an expert system.
std::string commentText(const LibraryRecord& record, uint16_t score, int32_t phraseCount);

// The score of a book of `moduleCount` modules in which `matches` modules matched.
uint16_t libraryScore(int32_t matches, int32_t moduleCount);

// Whether a module text holds the search (all phrases; for two or more within the range).
bool SearchLibraryModule(std::string_view text, const TQIRNOptions& options);

class TQIRN;
// Searches one book: its score (0 when it does not match). `message` is set for a book
// without a word index or one that cannot be opened.
uint16_t SearchLibraryBook(const platform::NativePath& fileName, TQIRN& qirn, TQIRNOptions& options,
                           std::string& message);

// A library-search tab: the list as it was, with its search.
struct LibraryTabRecord {
    std::vector<uint16_t> rowOrder;
    std::vector<uint16_t> scores;
    int32_t shownCount = 0;
    std::string searchText;
    bool fuzzy = false;
    MatchCondition condition = MatchCondition::PartialFromLeft;
    uint8_t sortKind = SortTitle;
    int32_t selectedRow = 0;
    int32_t topRow = 0;
};

// The six library columns.
struct LibraryColumn {
    std::string caption;
    int32_t width = 0;
    bool visible = true;
    int32_t savedWidth = 0;
};
// The 26-byte registry form: caption (length-prefixed, 21 bytes), width (int32), visible.
std::string encodeLibraryColumn(const LibraryColumn& column);
bool decodeLibraryColumn(std::string_view bytes, LibraryColumn& column);
std::vector<LibraryColumn> defaultLibraryColumns(int32_t listWidth);

} // namespace reader
