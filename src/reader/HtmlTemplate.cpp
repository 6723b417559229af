/*
 * Fills a page template in one pass from left to right: plain text is copied, directives give way
 * to the values the caller added, and conditions keep or drop the text after them. Names are
 * upper-cased both when added and when looked up, so their case does not matter. A name that was
 * not added leaves a bracketed message in the page instead of stopping the run. GetOutput drops
 * the values afterwards, so they must be added again before the next call, while the template text
 * stays.
 */
#include "reader/HtmlTemplate.h"

#include "platform/PlainText.h"
#include "reader/Handbook.h"
#include "reader/ReaderFiles.h"

#include <ctime>

namespace reader {

namespace {

// Character n of this string is replaced by character n of the one below, so their order matters:
// 'a' becomes 'Q' and '0' becomes '9'.
constexpr std::string_view kPlain =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:;\\.";
constexpr std::string_view kPermuted =
    "QWERTYUIOPasdfghjklZXCVBNMqwertyuiopASDFGHJKLzxcvbnm9876543210.\\;:";
// An index found in the first string is used on the second without a further check.
static_assert(kPlain.size() == kPermuted.size());

std::pair<std::string, std::string> nowText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Hours 0 and 12 both show as 12: 00:05 gives "12:05a" and 13:05 gives "1:05p".
    const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char time[32];
    std::snprintf(time, sizeof time, "%d:%02d%c", hour, tm.tm_min, tm.tm_hour < 12 ? 'a' : 'p');
    char date[64];
    std::strftime(date, sizeof date, "%A, %-d %b %Y", &tm);
    return {time, date};
}

} // namespace

std::string scrambleProvenance(std::string_view text) {
    std::string out(text);
    // Seven is the length of both comment marks together. They are left out of the substitution so
    // that the result is still an HTML comment; only the opening mark is tested, and the last
    // three characters are taken as the closing one.
    const bool comment = out.rfind("<!--", 0) == 0 && out.size() >= 7;
    const size_t from = comment ? 4 : 0;
    const size_t to = comment ? out.size() - 3 : out.size();
    for (size_t i = from; i < to; ++i) {
        const size_t at = kPlain.find(out[i]);
        if (at != std::string_view::npos) out[i] = kPermuted[at];
    }
    return out;
}

THtmlSpitTemplate::THtmlSpitTemplate(const platform::NativePath& file) {
    path_ = file.bytes();
    std::string bytes;
    const auto r = files::readFile(file, kMaxTemplateSize, bytes, &error_);
    if (r == files::ReadResult::Failed) {
        ok_ = false;
        // A failure that brings no message of its own is reported as a file over the size limit.
        if (error_.empty()) error_ = "Template file is too large: " + path_;
        return;
    }
    error_.clear();
    text_ = std::move(bytes);
}

THtmlSpitTemplate THtmlSpitTemplate::fromText(std::string text, std::string path) {
    THtmlSpitTemplate t;
    if (text.size() > kMaxTemplateSize) {
        t.ok_ = false;
        t.error_ = "Template file is too large: " + path;
        return t;
    }
    t.text_ = std::move(text);
    t.path_ = std::move(path);
    return t;
}

// Goes in at the front because token() returns the first match: a name added twice gives its later
// value.
void THtmlSpitTemplate::AddToken(std::string_view name, std::string value) {
    tokens_.insert(tokens_.begin(), {platform::toAsciiUpper(name), std::move(value)});
}

void THtmlSpitTemplate::AddStatusFlag(std::string_view name, bool flag) {
    flags_.insert(flags_.begin(), {platform::toAsciiUpper(name), flag ? "T" : "F"});
}

const std::string* THtmlSpitTemplate::token(const std::string& name) const {
    for (const auto& [n, v] : tokens_)
        if (n == name) return &v;
    return nullptr;
}

const std::string* THtmlSpitTemplate::flag(const std::string& name) const {
    for (const auto& [n, v] : flags_)
        if (n == name) return &v;
    return nullptr;
}

// A refused template gives an empty string, without the provenance lines, and its values are
// dropped all the same.
std::string THtmlSpitTemplate::GetOutput() {
    std::string out = ok_ ? Generate() : std::string();
    tokens_.clear();
    flags_.clear();
    return out;
}

std::string THtmlSpitTemplate::Generate() {
    // 128 blanks after the text, so that a directive at the very end can always be read whole.
    const std::string text = text_ + std::string(128, ' ');
    const size_t end = text_.size();
    std::string out;
    out.reserve(end + 256);
    size_t i = 0;
    // Takes the name between the directive's key and "-->": with a key length of 17, "<!--#parse
    // token=title-->" gives "TITLE". The key lengths passed below must match the literals they
    // follow.
    auto nameOf = [&](std::string_view window, size_t keyLength) {
        const size_t close = window.find("-->", keyLength);
        const std::string_view name =
            window.substr(keyLength, close == std::string_view::npos ? std::string_view::npos
                                                                     : close - keyLength);
        return platform::toAsciiUpper(platform::trimmed(name));
    };
    // Without a further `c` this gives the end of the padded text, which also ends the scan.
    auto skipPast = [&](size_t from, char c) {
        const size_t at = text.find(c, from);
        return at == std::string::npos ? text.size() : at + 1;
    };
    size_t pumped = 0;
    while (i < end) {
        // Measured in template characters consumed; `i` only grows, so the unsigned difference
        // cannot wrap.
        if (pump && i - pumped > 4096) {
            pump();
            pumped = i;
        }
        const bool comment = text.compare(i, 2, "<!") == 0;
        const bool backquotes = text.compare(i, 2, "``") == 0;
        if (!comment && !backquotes) {
            out += text[i++];
            continue;
        }
        const std::string_view window = std::string_view(text).substr(i, 128);
        const std::string low = platform::toAsciiLower(window);
        if (backquotes) {
            const size_t close = window.find("``", 2);
            // The closing pair must lie within the 128-character window; otherwise this one
            // backquote is plain text and the scan goes on at the next character.
            if (close == std::string_view::npos) {
                out += text[i++];
                continue;
            }
            std::string name(window.substr(2, close - 2));
            const size_t extent = i + close + 2;
            name = platform::trimmed(name);
            if (name.size() >= 2 && name.compare(name.size() - 2, 2, "[]") == 0) {
                out.append(text, i, extent - i); // inline block token: only inside a block
            } else {
                const std::string upper = platform::toAsciiUpper(name);
                const std::string* v = token(upper);
                // The value goes straight to the output and is not scanned, so directives inside
                // it are not carried out.
                out += v ? *v : "[Token " + upper + " not found!]";
            }
            i = extent;
            continue;
        }
        const size_t extent = skipPast(i, '>');
        auto starts = [&](std::string_view key) { return low.rfind(key, 0) == 0; };
        // Must be tested before the general condition key, which would match it too and look for a
        // flag named "END".
        if (starts("<!--#parse condition_block=end")) {
            // nothing written
        } else if (starts("<!--#parse condition_block=")) {
            const std::string name = nameOf(window, 27);
            const std::string* f = flag(name);
            // A true flag only drops the directive, and the text after it is scanned as usual.
            // There is no nesting count: a skip stops at the first condition end, whichever
            // condition that belongs to.
            if (!f || *f != "T") {
                if (!f) out += "[StatusFlag " + name + " not found!]";
                // Skip up to and including the next condition end.
                size_t at = extent;
                size_t next = std::string::npos;
                while ((at = text.find("<!", at)) != std::string::npos && at < end) {
                    if (platform::toAsciiLower(std::string_view(text).substr(at, 30)) ==
                        "<!--#parse condition_block=end") {
                        next = at;
                        break;
                    }
                    ++at;
                }
                // With no condition end left, the rest of the template is dropped, but the
                // provenance lines still follow.
                i = next == std::string::npos ? end : skipPast(next, '>');
                continue;
            }
        } else if (starts("<!--#parse block=end") || starts("<!--#parse tokens=") ||
                   starts("<!--#parse blocktoken=")) {
            out.append(text, i, extent - i);
        } else if (starts("<!--#parse block=begin")) {
            out += "[Block " + nameOf(window, 22) + " not found!]";
        } else if (starts("<!--#parse token=")) {
            const std::string name = nameOf(window, 17);
            const std::string* v = token(name);
            out += v ? *v : "[Token " + name + " not found!]";
        } else {
            // Other comments and declarations such as a DOCTYPE are copied up to their first '>';
            // what follows is scanned again as ordinary text.
            out.append(text, i, extent - i);
        }
        i = extent;
    }
    const auto [time, date] = timeAndDate ? timeAndDate() : nowText();
    out += "\r\n\r\n";
    out += scrambleProvenance("<!-- this file was automatically generated by " +
                              platform::toAsciiUpper(programName) + " -->") +
           "\r\n";
    out +=
        scrambleProvenance("<!-- run by user " + userName + " at " + platform::toAsciiUpper(time) +
                           " on " + platform::toAsciiUpper(date) + " -->") +
        "\r\n";
    out += scrambleProvenance("<!-- from the template file " + platform::toAsciiUpper(path_) +
                              " -->") +
           "\r\n";
    return out;
}

} // namespace reader
