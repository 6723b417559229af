#pragma once
// The message with which a second start of Korva4 hands its command line to the running one.
//
// The text is every argument of the second start, in order, each followed by ";" (empty with no
// argument). On the wire the message is two little-endian 32-bit numbers, the data tag
// (0xAFAF) and the data length, followed by that many bytes: the text and its terminating NUL.
// An empty text travels with length 0 and no bytes.
//
// Names are native file-system paths (bytes as the command line gave them). The sender makes
// relative names absolute against its own current folder, so the receiver never resolves a
// name against a folder of its own; the receiver uses them unchanged.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativePath.h"

namespace korva {

inline constexpr uint32_t kHandOverDataTag = 0xAFAF;
// Header bytes before the data: the tag and the length.
inline constexpr size_t kHandOverHeaderSize = 8;
// The longest data the receiver accepts; a longer announced length is refused unread.
inline constexpr uint32_t kMaxHandOverDataSize = 1u << 20;

// Every argument followed by ";".
std::string buildHandOverText(const std::vector<std::string>& arguments);

// The arguments with every non-empty name that is not absolute joined to `currentFolder`
// (an absolute native folder) and normalised ("." and ".." resolved by their text).
std::vector<std::string> absoluteHandOverArguments(const std::vector<std::string>& arguments,
                                                   const std::string& currentFolder);

// The message bytes for a text. A text holding a NUL is cut there, as the receiver would.
std::string encodeHandOverMessage(std::string_view text);

// Collects the bytes of one message as they arrive.
class HandOverDecoder {
public:
    enum class State { NeedMore, Complete, Invalid };

    // Appends bytes. Once Complete or Invalid, further bytes are ignored.
    State Feed(std::string_view bytes);
    State state() const { return state_; }
    // The text up to its first NUL (empty when the data length was 0); valid once Complete.
    const std::string& text() const { return text_; }
    // Bytes held for an incomplete message (none once Complete or Invalid).
    size_t bufferedSize() const { return buffer_.size(); }

private:
    State state_ = State::NeedMore;
    std::string buffer_;
    uint32_t dataSize_ = 0;
    bool haveHeader_ = false;
    std::string text_;
};

// The names of a received text, in order: the text before each ";" until there is no further
// ";" or a ";" begins the rest (an empty name). Text after the last ";" is ignored.
std::vector<std::string> handOverNames(std::string_view text);

struct HandOverFiles {
    // Existing files, opened in order.
    std::vector<platform::NativePath> open;
    // Names of files that are not there (or are no file), for the running window to report;
    // options and web addresses are not among them.
    std::vector<platform::NativePath> missing;
};

// The names of a received text: those that name existing files (`isFile`) to open, in order,
// and those that name nothing the program can open. An option ("PROGID=...", "/X", "$LAST", a
// hidden switch) is skipped silently, also when the sender joined it to its folder, and so
// is a web address.
HandOverFiles handOverFilesToOpen(std::string_view text,
                                  const std::function<bool(const platform::NativePath&)>& isFile);

} // namespace korva
