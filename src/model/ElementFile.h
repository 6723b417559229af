#pragma once
// The binary element file: a clear header of 217 bytes and a body scrambled byte by byte under
// the file's scramble key, holding the element's records in a fixed order (server information,
// properties, pending transactions, milestones, group headers, persons, group data, the
// classification set-up, and whatever bytes follow as the element's trailing block). The
// layout is in ElementFileFormat.h; each record family is read and written in a file of its own
// (see ElementFileRecords.h).
//
// Reading and writing work on the whole file in memory: the reader takes the file's bytes,
// unscrambles the body once, a piece at a time just ahead of the parse so that the parse reads
// bytes still in the processor's cache, and parses it with every count, length, index and link
// checked;
// the writer builds the body in memory and scrambles it in one pass. Opening, saving, the
// security-key dialogue and the linking of the records after a read belong to the open/save
// code, which drives the reader in the steps below:
//
//   TElementFileReader reader(std::move(bytes));
//   ReadHeader -> 0 (go on), 2 (not ours / too old), 8 (previous generation), 1 (damaged)
//   useScrambleKey(element, element.fileKey); readProperties(element)
//   secured file (flag $02): tryKey(element, typed key) until it returns true or the user
//   gives up
//   readBody(element) -> 0 or 1
//
// Records read from the file are repaired as they are read (ranges, dates, item numbers,
// administrator messages kept in notes, status histories of older versions); fields beyond a
// record's stored length take their defaults, and the bytes after the fields this version knows
// are kept as the record's tail and written back unchanged.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "model/ElementFileFormat.h"

namespace korva {

class TElementStream;
namespace element_file {
struct BodyUnscrambling;
}

// Result codes of the reader (shared with the open code).
inline constexpr int32_t kElementReadOk = 0;
// The reason a read gives when memory ran out (the element is not opened).
inline constexpr const char* kElementMemoryMessage = "Not enough memory to read the element file";
// The reason a read gives when the file ends before the size it had when it was opened.
inline constexpr const char* kElementCutShortMessage =
    "The element file could not be read to its end.";
inline constexpr int32_t kElementReadFailed = 1;          // damaged file, no or wrong key
inline constexpr int32_t kElementReadForeign = 2;         // not ours, too old, wrong type
inline constexpr int32_t kElementReadWrongKey = 6;        // ReadElementImage only
inline constexpr int32_t kElementReadPreviousVersion = 8; // "KORVA 3": for the converter

// Outcome of reading the server information and properties records.
enum class TPropertiesRead {
    Applied,  // the records were read into the element
    WrongKey, // secured file: the body does not unscramble under this key; nothing applied
    Failed,   // the server information record is damaged (see LastError)
};

// A file's bytes in a buffer that is not cleared first: the file's read fills it, so clearing
// it before would only cost time.
class TFileBuffer {
public:
    TFileBuffer() = default;
    explicit TFileBuffer(size_t size) : bytes_(size ? new char[size] : nullptr), size_(size) {}

    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    // Keeps only the first `size` bytes (those the read filled).
    void shrink(size_t size) { size_ = std::min(size, size_); }

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0;
};

// How much of a larger element file is read before its reader starts: the header and the
// records read before the body (the server information and the properties) with room to spare.
inline constexpr size_t kElementFileFirstRead = size_t{256} << 10;

class TElementFileReader {
public:
    // Takes the whole file: the clear header and the scrambled body.
    explicit TElementFileReader(std::string fileBytes);
    // Takes a buffer of the whole file's size whose first `filled` bytes are the file's; the
    // rest is read from `source` as the reads reach it (a large body on the thread that
    // unscrambles it ahead of them). `source` must stay open while the reader reads.
    TElementFileReader(TFileBuffer fileBytes, size_t filled, TElementStream& source);

    // Reads the 153 header bytes into the element's header fields (kind 'E', identity 100).
    // 0: an element file of this format (versions 8 and later, file type 2 to 4); 2: not an
    // element file of this program, a version below 8 or another file type; 8: a file of the
    // previous generation ("KORVA 3"); 1: the header's body position lies outside the file.
    int32_t ReadHeader(TElement& element);

    // Makes `key` the element's scramble key and the one the body is unscrambled under (always
    // from the bytes as stored; the reads unscramble the body a piece at a time as they reach
    // it).
    void useScrambleKey(TElement& element, uint32_t key);

    // Reads the server information record (when the header announces it) and the properties
    // record from the start of the body. In a secured file a body that does not unscramble
    // under the current key gives WrongKey and changes nothing. A damaged properties record
    // clears the element's notes, key, expanded state and property tail and reading goes on.
    // The stored security key or verifier stays inside the reader until TryKey confirms it.
    TPropertiesRead readProperties(TElement& element);

    // One attempt of the security-key dialogue: unscrambles the body under the CRC-32 register
    // of `candidate`, reads the server information and properties again and checks the
    // candidate against the stored verifier (or the plain key of an older file). True: the
    // element's security key (and its key copy) is the candidate and ReadBody may follow.
    bool tryKey(TElement& element, std::string_view candidate);

    // True when the header announced a secured file.
    bool Secured() const { return secured_; }

    // Reads everything after the properties record: pending transactions, milestones, group
    // headers, persons, group data, the classification set-up and the trailing block. The
    // element's groups, persons, pending transactions and object index are replaced; the index
    // is sorted. 0 read; 1 damaged (LastError says what and where). The records are left
    // unlinked (the open code links them); after a failure the element holds partial records
    // and must be released by the caller. The records' texts point into copies their arena
    // keeps, so the body may go with the reader.
    int32_t readBody(TElement& element);

    // Why the last step failed, with the byte position in the file; empty after success.
    const std::string& LastError() const { return error_; }
    // Texts the open code shows to the user through its error box ("Invalid serverType!...").
    const std::vector<std::string>& Messages() const { return messages_; }

private:
    TPropertiesRead readPrelude(TElement& element);
    // Gives `body` the source of the file's bytes not read yet.
    void attachSource(element_file::BodyUnscrambling& body);
    std::string_view scrambled() const {
        return fromBuffer_ ? std::string_view(buffer_.data(), buffer_.size())
                           : std::string_view(scrambled_);
    }
    char* scrambledData() { return fromBuffer_ ? buffer_.data() : scrambled_.data(); }

    // The file, in one of these two; once haveClear_, the first clearEnd_ bytes of its body
    // unscrambled under clearKey_ (the reads unscramble the rest as they reach it).
    std::string scrambled_;
    TFileBuffer buffer_;
    bool fromBuffer_ = false;
    // Without a source every byte of the file is in place; with one, the first readEnd_.
    TElementStream* source_ = nullptr;
    size_t readEnd_ = 0;
    uint32_t clearKey_ = 0;
    bool haveClear_ = false;
    size_t clearEnd_ = 0;
    int32_t headerLength_ = 0;
    bool secured_ = false;
    bool serverInfo_ = false;
    bool propertiesRead_ = false;
    size_t bodyPosition_ = 0; // in the body, after the properties record
    std::string storedKey_;   // the key field of a secured file's properties
    std::string error_;
    std::vector<std::string> messages_;
};

// Result of the one-call reader and of the writer.
struct TElementFileReport {
    int32_t result = 0;
    std::string error;                 // why it failed
    std::vector<std::string> messages; // texts for the user's error box
};

// Reads a whole file image into a freshly created element: header, properties, the key check
// with `securityKey` as the only candidate for a secured file, and body (records stay
// unlinked). Results as ReadHeader and ReadBody, plus 1 for a secured file
// without a candidate and kElementReadWrongKey for a wrong one. On any result other than 0 and
// 8 the element is reset to its initial state.
TElementFileReport readElementImage(TElement& element, std::string fileBytes,
                                    std::string_view securityKey = {});

// The header changes of a write: signature "KORVA 4", version 13, header length 217, the save
// date in a demonstration marker (else an empty marker), the name trimmed, the update counter
// raised by one, a new random file key, the security flag set exactly when a key is set, and
// the scramble key (the key's CRC-32 register, else the file key).
void prepareElementForWrite(TElement& element);

// The complete file image of the element as it stands: the header from the element's fields
// (signature, version and header length of this format; the security flag by the key; the
// server flag for an element held by a server that has its server information) and the body
// scrambled under the key's CRC-32 register, or under `fileKey` when no key is set. An extract
// (file type 3) writes placeholders for the items and questions outside its selection. Does not
// change the element. Result 0 written (image filled), 1 refused: the element's links or counts
// would give a file that cannot be read back (error says which; the image is untouched). The
// image's capacity is reused, so a caller that keeps its buffer saves without regrowing it.
TElementFileReport encodeElementFile(const TElement& element, std::string& image);

// The body alone, unscrambled (result and error as EncodeElementFile).
TElementFileReport encodeElementBody(const TElement& element, std::string& body);

// Checks what the reader checks of the records' links: counts within their blocks; category
// children, parents and siblings inside the group and free of cycles; category item ranges
// inside the item block and not overlapping; template question ranges inside the question
// block, not overlapping and covering it. Empty when sound, else what is wrong.
std::string checkElementLinks(const TElement& element);

} // namespace korva
