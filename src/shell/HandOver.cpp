/*
 * Both ends of passing a command line to a running program. The sending side makes the arguments
 * absolute, joins them into one text and wraps that in a length-prefixed message. The receiving
 * side feeds arriving bytes to a decoder until it reports Complete, then splits the text into
 * names and sorts them into files to open and files to report as missing. Relative names have to
 * be resolved before the joining, since the text carries no folder.
 */
#include "shell/HandOver.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "shell/StartupFiles.h"

#include <algorithm>
#include <filesystem>

namespace korva {

namespace {

// Shifting fixes the byte order whatever the host's own is: 0xAFAF goes out as AF AF 00 00.
void putUint32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Needs at least four bytes. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended into the higher bits.
uint32_t getUint32(std::string_view bytes) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    }
    return value;
}

} // namespace

std::string buildHandOverText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        text += argument;
        text += ';';
    }
    return text;
}

std::vector<std::string> absoluteHandOverArguments(const std::vector<std::string>& arguments,
                                                   const std::string& currentFolder) {
    std::vector<std::string> result;
    result.reserve(arguments.size());
    for (const auto& argument : arguments) {
        // An empty argument stays empty; joined, it would turn into the folder itself.
        if (argument.empty() || argument.front() == '/') {
            result.push_back(argument);
            continue;
        }
        // Works on the text alone, so the file need not exist: "../b" in "/home/a" becomes
        // "/home/b".
        const std::filesystem::path joined =
            (std::filesystem::path(currentFolder) / argument).lexically_normal();
        result.push_back(joined.string());
    }
    return result;
}

std::string encodeHandOverMessage(std::string_view text) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    // Leaves room for the NUL, so the announced length never exceeds what the decoder accepts.
    if (text.size() + 1 > kMaxHandOverDataSize) text = text.substr(0, kMaxHandOverDataSize - 1);
    std::string message;
    putUint32(message, kHandOverDataTag);
    if (text.empty()) {
        putUint32(message, 0);
        return message;
    }
    putUint32(message, static_cast<uint32_t>(text.size() + 1));
    message.append(text);
    message.push_back('\0');
    return message;
}

HandOverDecoder::State HandOverDecoder::Feed(std::string_view bytes) {
    if (state_ != State::NeedMore) return state_;
    // Only the bytes of this message are kept; whatever follows it is ignored.
    if (!haveHeader_) {
        // The header may arrive in pieces, say 3 bytes and then 5; only what is still missing is
        // taken here.
        const size_t take = std::min(bytes.size(), kHandOverHeaderSize - buffer_.size());
        buffer_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (buffer_.size() < kHandOverHeaderSize) return state_;
        // The tag is not looked at: the receiver takes any message on its socket as a
        // hand-over.
        dataSize_ = getUint32(std::string_view(buffer_).substr(4, 4));
        // The buffer is reused for the data, so it must be empty before its size is compared with
        // dataSize_.
        std::string().swap(buffer_);
        if (dataSize_ > kMaxHandOverDataSize) return state_ = State::Invalid;
        haveHeader_ = true;
    }
    // A length of 0 passes straight through here and completes in the same call with an empty
    // text.
    buffer_.append(bytes.substr(0, std::min<size_t>(bytes.size(), dataSize_ - buffer_.size())));
    if (buffer_.size() < dataSize_) return state_;
    std::string_view data(buffer_.data(), dataSize_);
    const size_t nul = data.find('\0');
    text_.assign(nul == std::string_view::npos ? data : data.substr(0, nul));
    std::string().swap(buffer_);
    return state_ = State::Complete;
}

// "a;b;;c;" gives "a" and "b": the empty name ends the list.
std::vector<std::string> handOverNames(std::string_view text) {
    std::vector<std::string> names;
    for (;;) {
        const size_t semicolon = text.find(';');
        if (semicolon == std::string_view::npos || semicolon == 0) break;
        names.emplace_back(text.substr(0, semicolon));
        text.remove_prefix(semicolon + 1);
    }
    return names;
}

namespace {

// The sender joins every relative argument to its folder, options and web addresses too: an
// option shows as the last part of such a name, an address as a part that begins "http:".
bool isHandOverOption(const platform::NativePath& name) {
    const std::string& bytes = name.bytes();
    if (isCommandLineOption(bytes) || isCommandLineOption(name.fileName())) return true;
    // Normalising a joined name shrinks "//" to "/", so the search stops at the colon.
    const std::string upper = platform::toUpperCp1252(bytes);
    return upper.starts_with("HTTP:") || upper.find("/HTTP:") != std::string::npos;
}

} // namespace

HandOverFiles handOverFilesToOpen(std::string_view text,
                                  const std::function<bool(const platform::NativePath&)>& isFile) {
    HandOverFiles files;
    for (auto& name : handOverNames(text)) {
        // The sender's command-line bytes, unchanged: they name the file.
        platform::NativePath file(std::move(name));
        // The file test comes first, so an existing file that is named like an option is still
        // opened.
        if (isFile && isFile(file))
            files.open.push_back(std::move(file));
        else if (!isHandOverOption(file))
            files.missing.push_back(std::move(file));
    }
    return files;
}

} // namespace korva
