#pragma once
// A handbook file (.HB4): header, module directory, module texts, word index, summary and
// common head block. The whole file is held in memory; every position, count and length it
// holds is checked against the file size when the book is opened, so that later look-ups
// cannot leave the buffer. A handbook is only ever read here; tools/ holds the writer.
#include "platform/NativePath.h"
#include "platform/PlainText.h"
#include "reader/HandbookFormat.h"
#include "reader/ModuleSet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

struct HandbookHeader {
    uint16_t moduleCount = 0;
    uint16_t rankedCount = 0;
    std::string signature; // the length-prefixed text as stored
    std::string documentId;
    std::string title;
    std::string subject;
    std::string author;
    int32_t publicationDate = 0;
    int16_t libraryTag = 0;
    int32_t wordIndexPos = 0;
    int32_t summaryPos = 0;
    int32_t directoryPos = 0;
    uint16_t memoryCeiling = 0;
    uint16_t memoryVisitBase = 0;
    uint16_t memoryVisitLevel = 0;
    uint16_t headerWord470 = 0;
    uint16_t memorySearchDecay = 0;
    int32_t editionStamp1 = 0;
    int32_t editionStamp2 = 0;
    int32_t headingColor = 0; // as stored; 0 means white
    int32_t headBlockPos = 0;
};

enum class SignatureKind : uint8_t { NotHandbook = 0, OutOfDate = 1, Current = 2 };

// Reads the header from the start of `file` (the file's bytes, or at least its first 738) and
// classifies its signature. A file shorter than the header is not a handbook.
SignatureKind CheckHandbookSignature(std::string_view file, HandbookHeader& header);

struct ModuleDirEntry {
    int32_t moduleNo = 0;
    std::string title;
    uint8_t kind = 0; // 1 text, 2 heading, 3 heading with text, 4 text outside the chapters
    uint8_t level = 0;
    uint8_t printLock = 0;
    int32_t textPos = 0;
    int32_t textLength = 0;

    bool hasText() const { return textPos > 0 && textPos != format::kNoTextPos; }
    // The kind as the contents tree uses it: a heading with a text is kind 3, anything
    // without text kind 2.
    uint8_t normalisedKind() const {
        if (textPos == 0) return 2;
        if (kind == 2 && textPos > 0) return 3;
        return kind;
    }
};

class Handbook {
public:
    // Opens the handbook held in `bytes`. `fileName` is used in the messages only. On failure
    // `message` holds the text to show and the object stays closed.
    bool openBytes(std::string bytes, std::string_view fileName, std::string& message);
    // Reads the file (bounded) and opens it; the messages for a missing or empty name are
    // those the reading page shows.
    bool open(const platform::NativePath& file, std::string& message);
    void close();
    bool isOpen() const { return open_; }
    // Differs for every book opened (by any Handbook object) in this process.
    uint64_t generation() const { return generation_; }

    const std::string& fileName() const { return fileName_; }
    const HandbookHeader& header() const { return header_; }
    uint16_t moduleCount() const { return header_.moduleCount; }
    uint16_t moduleSetSize() const { return format::moduleSetSize(header_.moduleCount); }
    // The ranked count, clamped to the module count.
    uint16_t rankedCount() const { return rankedCount_; }
    // Trimmed header texts.
    const std::string& documentId() const { return documentId_; }
    const std::string& title() const { return title_; }
    const std::string& subject() const { return subject_; }
    const std::string& author() const { return author_; }
    // The heading colour with 0 read as white.
    int32_t headingColor() const {
        return header_.headingColor == 0 ? 0xFFFFFF : header_.headingColor;
    }

    const std::vector<ModuleDirEntry>& directory() const { return directory_; }
    // The module's HTML (up to its first NUL byte); empty for a module without text.
    std::string_view moduleText(uint32_t module) const;
    std::string_view summary() const {
        return std::string_view(bytes_).substr(summaryAt_, summaryLength_);
    }
    const std::string& headText() const { return headText_; }

    // The word index. Entries are sorted by their words; `indexWord` is cut at its first NUL
    // and trimmed of blanks, `indexSet` is the entry's module set of moduleSetSize() bytes.
    bool hasWordIndex() const { return header_.wordIndexPos != 0; }
    uint16_t indexEntryCount() const { return indexCount_; }
    std::string_view indexWord(uint32_t entry) const;
    std::string_view indexSet(uint32_t entry) const;

    // First module whose title equals `title` without regard to (ASCII) case, -1 when none.
    int32_t findModule(std::string_view title) const;

private:
    bool fail(std::string& message, std::string text);

    bool open_ = false;
    uint64_t generation_ = 0;
    std::string bytes_;
    std::string fileName_;
    HandbookHeader header_;
    uint16_t rankedCount_ = 0;
    std::string documentId_, title_, subject_, author_;
    std::vector<ModuleDirEntry> directory_;
    size_t summaryAt_ = 0; // positions, not views: a copied book keeps its own bytes
    size_t summaryLength_ = 0;
    std::string headText_;
    uint16_t indexCount_ = 0;
    size_t indexEntriesAt_ = 0;
    size_t indexEntrySize_ = 0;
};

// Looks a module up by title in another handbook's bytes without opening it as the current
// book: its module number when the file is a current handbook holding such a module.
bool FindHandbookModule(std::string_view file, std::string_view title, int32_t& moduleNo);

// The header and the summary block of a handbook file, read without the rest of the book (the
// library page shows the selected book's summary at every move of the selection). False when
// the file cannot be read or is not a current handbook; `summary` is empty when the book has
// no summary or one that does not fit in the file.
bool readHandbookSummary(const platform::NativePath& fileName, HandbookHeader& header,
                         std::string& summary);

// What the "Book Summary" window shows of a book: the texts of its header, trimmed, and its
// summary, read without the rest of the book, so that a book whose directory or modules are
// damaged still shows them. False, with the message that opening the book gives, when the file
// is missing or is no current handbook.
struct BookSummary {
    std::string title;
    std::string subject;
    std::string documentId;
    std::string author;
    int32_t publicationDate = 0;
    std::string summary;
};
bool readBookSummary(const platform::NativePath& fileName, BookSummary& out, std::string& message);

} // namespace reader
