#pragma once
// Turns the update server's chunk pages back into files. Each page carries a piece of the file
// in base64 between "[sof]" and "[eof]": header lines ("FILE-TIME-STAMP:", "CONTENT-TYPE:" with
// the file's name in double quotes), an empty line, the body lines and an empty line.
//
// The decoder writes only to the local path its caller gives: a page naming another file is
// refused. The file's bytes are gathered in memory and written whole when the last chunk has
// arrived, never beyond the caller's cap; when a run stops part way, closePartial keeps what
// arrived in the partial file beside it (`partialPath`), and a complete older copy stays.
#include "platform/NativePath.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

// The bytes of one base64 group of four characters: every character counts its place in the
// standard alphabet (any other, "=" too, counts 0); "=" third keeps one byte, "=" fourth two.
std::string decodeBase64Group(std::string_view four);

// A page's text made ready for decoding: line feeds as carriage return + line feed, and a
// carriage return followed by character 30 as one too. A page sent with CR LF line ends is
// taken as if it had line feeds alone.
std::string preparePageText(std::string_view page);

// Reads a page's text line by line as the decoder needs it: lines end at CR LF, a line without
// one is cut at 249 characters, the end flag is set once nothing is left.
class PageLineReader {
public:
    explicit PageLineReader(std::string_view page) : page_(page) {}
    std::string next();
    bool atEnd() const { return end_; }

private:
    std::string_view page_;
    size_t position_ = 0;
    std::string pending_;
    bool end_ = false;
};

class ChunkDecoder {
public:
    enum class Result {
        Ok,
        BadTimeStamp,  // "FILE-TIME-STAMP:" not eight hexadecimal digits
        NoContentType, // the page ends before its "CONTENT-TYPE:" line
        ForeignName,   // the page names another file than the one listed
        TooLarge,      // more bytes than the cap
        WriteFailed,   // the file could not be written
    };

    // Decodes chunk `k` of `count` for the file at `localPath`. Chunk 1 starts the file anew;
    // the last chunk writes it, with its time stamp as last-write time where that can be set.
    Result decodePage(std::string_view preparedPage, int32_t k, int32_t count,
                      const platform::NativePath& localPath, uint64_t maxBytes);

    // Writes the bytes decoded so far beside the file begun by chunk 1 (a run that stops part
    // way).
    void closePartial();

    // The text of the last failure ("Invalid Hex String (Length must be 8 chars)", ...).
    const std::string& errorText() const { return error_; }
    // The time stamp of the last page that had one.
    uint32_t timeStamp() const { return timeStamp_; }
    bool fileOpen() const { return open_; }

private:
    Result fail(Result result, std::string text);
    bool writeFile();

    platform::NativePath target_;
    std::string bytes_;
    std::string error_;
    uint32_t timeStamp_ = 0;
    bool hasTimeStamp_ = false;
    bool open_ = false;
};

// Sets the last-write time of `path` to a DOS date-time in local time; false when it cannot.
bool setFileDosTime(const platform::NativePath& path, uint32_t dosDateTime);

} // namespace korva
