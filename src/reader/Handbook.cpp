/*
 * Reads handbooks in two ways. Opening takes the whole file into memory and checks header,
 * directory, word index, summary and head block in that order, storing offsets into the buffer;
 * the open flag is set only after these checks, and a failure on the way closes the object again.
 * The look-up methods then slice the buffer by those offsets without testing them against its
 * size, so the buffer must not change while the book is open. The summary reader and the title
 * search near the end do without that state and test each range just before using it.
 */
#include "reader/Handbook.h"

#include "platform/ByteStream.h"
#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "reader/ReaderFiles.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace reader {

namespace {

// SS[n]: a length byte and n bytes; the length is clamped to the field.
std::string shortString(std::string_view file, size_t at, size_t size) {
    const size_t length = std::min<size_t>(static_cast<uint8_t>(file[at]), size);
    return std::string(file.substr(at + 1, length));
}

uint16_t u16At(std::string_view file, size_t at) {
    platform::ByteReader r(file.substr(at, 2));
    return r.u16();
}
int32_t i32At(std::string_view file, size_t at) {
    platform::ByteReader r(file.substr(at, 4));
    return r.i32();
}

// Whether [pos, pos + length) lies inside a file of `size` bytes.
bool fits(int64_t pos, int64_t length, size_t size) {
    // The length is compared with what remains after pos, which avoids a sum that could overflow.
    // With size 1000 and pos 990 a length of 10 fits and 11 does not; an empty range at the very
    // end fits.
    return pos >= 0 && length >= 0 && pos <= static_cast<int64_t>(size) &&
           length <= static_cast<int64_t>(size) - pos;
}

} // namespace

SignatureKind CheckHandbookSignature(std::string_view file, HandbookHeader& h) {
    h = HandbookHeader{};
    // This one test covers the fixed-offset reads below. The positions they yield are not checked
    // here; each user of the header has to do that.
    if (file.size() < format::kHeaderSize) return SignatureKind::NotHandbook;
    using namespace format;
    // The fields are filled before the verdict, so the header also holds data when the answer is
    // OutOfDate or NotHandbook. Only a file that is too short leaves the defaults.
    h.moduleCount = u16At(file, kModuleCountAt);
    h.rankedCount = u16At(file, kRankedCountAt);
    // The whole length-prefixed text must match: a longer length byte is another signature.
    const uint8_t sigLength = static_cast<uint8_t>(file[kSignatureAt]);
    h.signature =
        std::string(file.substr(kSignatureAt + 1, std::min<size_t>(sigLength, kSignatureSize)));
    h.documentId = shortString(file, kDocumentIdAt, kDocumentIdSize);
    h.title = shortString(file, kTitleAt, kTitleSize);
    h.subject = shortString(file, kSubjectAt, kSubjectSize);
    h.author = shortString(file, kAuthorAt, kAuthorSize);
    h.publicationDate = i32At(file, kPublicationDateAt);
    h.libraryTag = static_cast<int16_t>(u16At(file, kLibraryTagAt));
    h.wordIndexPos = i32At(file, kWordIndexPosAt);
    h.summaryPos = i32At(file, kSummaryPosAt);
    h.directoryPos = i32At(file, kDirectoryPosAt);
    h.memoryCeiling = u16At(file, kMemoryCeilingAt);
    h.memoryVisitBase = u16At(file, kMemoryVisitBaseAt);
    h.memoryVisitLevel = u16At(file, kMemoryVisitLevelAt);
    h.headerWord470 = u16At(file, kHeaderWord470At);
    h.memorySearchDecay = u16At(file, kMemoryDecayAt);
    h.editionStamp1 = i32At(file, kEditionStamp1At);
    h.editionStamp2 = i32At(file, kEditionStamp2At);
    h.headingColor = i32At(file, kHeadingColorAt);
    h.headBlockPos = i32At(file, kHeadBlockPosAt);
    if (sigLength > kSignatureSize) return SignatureKind::NotHandbook;
    if (h.signature == kSignatureCurrent) return SignatureKind::Current;
    if (h.signature == kSignatureOld1 || h.signature == kSignatureOld2)
        return SignatureKind::OutOfDate;
    return SignatureKind::NotHandbook;
}

// Returns false so that callers can report and leave in one statement. The book's bytes are gone
// afterwards, so views into them must not be used.
bool Handbook::fail(std::string& message, std::string text) {
    message = std::move(text);
    close();
    return false;
}

bool Handbook::open(const platform::NativePath& file, std::string& message) {
    // The name stays the book's own as the library, bookmarks and messages show it.
    const std::string& fileName = file.bytes();
    close();
    if (fileName.empty()) {
        message = fileName + " is not found";
        return false;
    }
    std::string bytes;
    const auto result = files::readFile(file, files::kMaxReaderFile, bytes);
    if (result == files::ReadResult::NotFound) {
        message = "Book '" + fileName + "' not found!";
        return false;
    }
    if (result != files::ReadResult::Ok) {
        message = fileName + " is not a valid v4.0 handbook!";
        return false;
    }
    return openBytes(std::move(bytes), fileName, message);
}

bool Handbook::openBytes(std::string bytes, std::string_view fileName, std::string& message) {
    close();
    bytes_ = std::move(bytes);
    fileName_ = std::string(fileName);
    const std::string_view file = bytes_;
    const std::string damaged = fileName_ + " is damaged and cannot be opened.";

    switch (CheckHandbookSignature(file, header_)) {
    case SignatureKind::NotHandbook:
        return fail(message, fileName_ + " is not a valid v4.0 handbook!");
    case SignatureKind::OutOfDate:
        return fail(message, fileName_ + " is an out-of-date version!");
    case SignatureKind::Current:
        break;
    }
    const HandbookHeader& h = header_;
    if (h.moduleCount == 0) return fail(message, damaged);
    rankedCount_ = std::min(h.rankedCount, h.moduleCount);
    documentId_ = platform::trimmed(h.documentId);
    title_ = platform::trimmed(h.title);
    subject_ = platform::trimmed(h.subject);
    author_ = platform::trimmed(h.author);

    // Module directory.
    if (h.directoryPos <= 0 ||
        !fits(h.directoryPos, int64_t{h.moduleCount} * format::kDirEntrySize, file.size()))
        return fail(message, damaged);
    directory_.resize(h.moduleCount);
    for (uint32_t i = 0; i < h.moduleCount; ++i) {
        const size_t at = static_cast<size_t>(h.directoryPos) + i * format::kDirEntrySize;
        ModuleDirEntry& e = directory_[i];
        e.moduleNo = i32At(file, at + format::kDirModuleNoAt);
        e.title = shortString(file, at + format::kDirTitleAt, format::kDirTitleSize);
        e.kind = static_cast<uint8_t>(file[at + format::kDirKindAt]);
        e.level = static_cast<uint8_t>(file[at + format::kDirLevelAt]);
        e.printLock = static_cast<uint8_t>(file[at + format::kDirPrintLockAt]);
        e.textPos = i32At(file, at + format::kDirTextPosAt);
        e.textLength = i32At(file, at + format::kDirTextLengthAt);
        // The record's place is its module number; a stored number that says otherwise
        // would index sets and counters out of range.
        if (e.moduleNo != static_cast<int32_t>(i)) return fail(message, damaged);
        // 0 and kNoTextPos mark a module without text, and its length is not looked at. hasText()
        // excludes the same two values, so moduleText() slices only ranges tested here.
        if (e.textPos != 0 && e.textPos != format::kNoTextPos &&
            !fits(e.textPos, e.textLength, file.size()))
            return fail(message, damaged);
    }

    // Word index.
    if (h.wordIndexPos != 0) {
        if (!fits(h.wordIndexPos, 2, file.size())) return fail(message, damaged);
        indexCount_ = u16At(file, static_cast<size_t>(h.wordIndexPos));
        // An entry is a word field followed by a set whose size depends on the module count, so
        // the stride can differ between books and header_ must be filled before this.
        indexEntrySize_ = format::kIndexWordSize + moduleSetSize();
        indexEntriesAt_ = static_cast<size_t>(h.wordIndexPos) + 2;
        if (!fits(static_cast<int64_t>(indexEntriesAt_),
                  static_cast<int64_t>(indexCount_) * static_cast<int64_t>(indexEntrySize_),
                  file.size()))
            return fail(message, damaged);
    }

    // Summary block: shown on request; a book with a bad one still opens.
    summaryAt_ = summaryLength_ = 0;
    if (h.summaryPos > 0 && fits(h.summaryPos, 4, file.size())) {
        const int32_t length = i32At(file, static_cast<size_t>(h.summaryPos));
        // The block is a 4-byte length and then the text. In a file of 1000 bytes a block at 900
        // may hold up to 96 bytes; with 97 both fields stay 0 and summary() is empty.
        if (fits(int64_t{h.summaryPos} + 4, length, file.size())) {
            summaryAt_ = static_cast<size_t>(h.summaryPos) + 4;
            summaryLength_ = static_cast<size_t>(length);
        }
    }

    // Common head block.
    if (h.headBlockPos > 0) {
        // Unlike the summary, a head block that does not fit refuses the book; a position of 0 or
        // below means there is none.
        if (!fits(h.headBlockPos, 4, file.size())) return fail(message, damaged);
        const int32_t length = i32At(file, static_cast<size_t>(h.headBlockPos));
        if (!fits(int64_t{h.headBlockPos} + 4, length, file.size())) return fail(message, damaged);
        headText_ = std::string(
            file.substr(static_cast<size_t>(h.headBlockPos) + 4, static_cast<size_t>(length)));
    }
    // Shared by all Handbook objects and counted from 1, because 0 stands for a closed book.
    // Opening the same file again gives a new number, so data kept under the old one can be
    // recognised as stale.
    static std::atomic<uint64_t> nextGeneration{1};
    generation_ = nextGeneration++;
    open_ = true;
    message.clear();
    return true;
}

// Everything but fileName_ is reset, so fileName() still gives the name last passed to
// openBytes(). The zero index count makes indexWord() and indexSet() answer with empty views.
void Handbook::close() {
    open_ = false;
    generation_ = 0;
    bytes_.clear();
    bytes_.shrink_to_fit();
    header_ = HandbookHeader{};
    rankedCount_ = 0;
    documentId_.clear();
    title_.clear();
    subject_.clear();
    author_.clear();
    directory_.clear();
    summaryAt_ = summaryLength_ = 0;
    headText_.clear();
    indexCount_ = 0;
    indexEntriesAt_ = indexEntrySize_ = 0;
}

std::string_view Handbook::moduleText(uint32_t module) const {
    if (!open_ || module >= directory_.size()) return {};
    const ModuleDirEntry& e = directory_[module];
    if (!e.hasText()) return {};
    // The view points into bytes_, so it must not be used after the next close or opening.
    std::string_view text = std::string_view(bytes_).substr(static_cast<size_t>(e.textPos),
                                                            static_cast<size_t>(e.textLength));
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

std::string_view Handbook::indexWord(uint32_t entry) const {
    if (entry >= indexCount_) return {};
    std::string_view w = std::string_view(bytes_).substr(indexEntriesAt_ + entry * indexEntrySize_,
                                                         format::kIndexWordSize);
    // Cut before trimming, as blanks in front of the NUL are only then at the end: " ab  " with
    // NULs behind it gives "ab".
    const size_t nul = w.find('\0');
    if (nul != std::string_view::npos) w = w.substr(0, nul);
    while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
    while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
    return w;
}

// The set is binary and zero bytes are part of it, so it is returned at its full size without a
// cut.
std::string_view Handbook::indexSet(uint32_t entry) const {
    if (entry >= indexCount_) return {};
    return std::string_view(bytes_).substr(
        indexEntriesAt_ + entry * indexEntrySize_ + format::kIndexWordSize, moduleSetSize());
}

// The index found is also the module number, since openBytes() refuses a directory where the two
// differ.
int32_t Handbook::findModule(std::string_view title) const {
    for (size_t i = 0; i < directory_.size(); ++i)
        if (platform::equalsIgnoringAsciiCase(directory_[i].title, title))
            return static_cast<int32_t>(i);
    return -1;
}

bool readHandbookSummary(const platform::NativePath& fileName, HandbookHeader& header,
                         std::string& summary) {
    summary.clear();
    header = HandbookHeader{};
    std::unique_ptr<platform::File> file;
    if (fileName.empty() ||
        !platform::fileSystem().open(fileName, platform::OpenMode::ReadOnly, file))
        return false;
    const uint64_t size = file->size();
    std::string head(static_cast<size_t>(std::min<uint64_t>(size, format::kHeaderSize)), '\0');
    if (file->readAt(0, head.data(), head.size()) != static_cast<int64_t>(head.size()) ||
        CheckHandbookSignature(head, header) != SignatureKind::Current)
        return false;
    // From here the book is known to be a current one, so trouble with the summary returns true
    // with an empty text.
    const int64_t at = header.summaryPos;
    char lengthBytes[4];
    if (at <= 0 || !fits(at, 4, size) ||
        file->readAt(static_cast<uint64_t>(at), lengthBytes, 4) != 4)
        return true;
    const int32_t length = i32At(std::string_view(lengthBytes, 4), 0);
    // Testing the length against the file size before the resize keeps a wrong length from asking
    // for up to 2 GB.
    if (length <= 0 || !fits(at + 4, length, size)) return true;
    summary.resize(static_cast<size_t>(length));
    // A short read drops the text rather than returning one padded with zeros.
    if (file->readAt(static_cast<uint64_t>(at) + 4, summary.data(), summary.size()) != length)
        summary.clear();
    return true;
}

bool readBookSummary(const platform::NativePath& fileName, BookSummary& out, std::string& message) {
    out = BookSummary{};
    HandbookHeader header;
    if (!readHandbookSummary(fileName, header, out.summary)) {
        // The reasons a file is refused, in the words of opening it (rare: the command is
        // offered for the open book).
        Handbook book;
        // Opening supplies the message, which the quick read does not set. If the book opens after
        // all, its header and summary are used; both are copied because the local book ends with
        // this block.
        if (!book.open(fileName, message)) return false;
        header = book.header();
        out.summary = std::string(book.summary());
    }
    out.title = platform::trimmed(header.title);
    out.subject = platform::trimmed(header.subject);
    out.documentId = platform::trimmed(header.documentId);
    out.author = platform::trimmed(header.author);
    out.publicationDate = header.publicationDate;
    return true;
}

bool FindHandbookModule(std::string_view file, std::string_view title, int32_t& moduleNo) {
    // 0 is also a valid module number, so only the return value tells whether the title was found.
    moduleNo = 0;
    HandbookHeader h;
    if (CheckHandbookSignature(file, h) != SignatureKind::Current) return false;
    for (uint32_t i = 0; i < h.moduleCount; ++i) {
        const int64_t at = int64_t{h.directoryPos} + int64_t{i} * format::kDirEntrySize;
        // Entries are tested one by one, so a title standing before the end of a cut-off directory
        // is still found; the search fails at the first entry outside the file.
        if (!fits(at, format::kDirEntrySize, file.size())) return false;
        const size_t pos = static_cast<size_t>(at);
        if (platform::equalsIgnoringAsciiCase(
                shortString(file, pos + format::kDirTitleAt, format::kDirTitleSize), title)) {
            moduleNo = i32At(file, pos + format::kDirModuleNoAt);
            return true;
        }
    }
    return false;
}

} // namespace reader
