/*
 * Fills a text template with named values. The caller adds tokens, flags and list values, and
 * Generate then makes one Run over the text, which copies plain passages and hands each
 * back-quoted token or tilde command to its handler. A handler returns the offset where the scan
 * goes on, so a loop repeats by returning to its start and a false condition returns a later
 * offset. Generate clears the values at its end, so they are added afresh for each output.
 */
#include "platform/SpitTemplate.h"
#include "platform/SaveTarget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

// A template larger than this is refused rather than read into memory whole.
constexpr uint64_t kMaxTemplateBytes = 64u * 1024u * 1024u;
// A token name must close within this many characters of its opening back-quotes.
constexpr size_t kCommandWindow = 128;

// Decides both where a command word ends and what a token name may hold. The parameter is unsigned
// because std::isalnum is undefined for negative char values.
bool isNameChar(unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == ',' || c == '-' || c == '.' || c == ':' ||
           c == '[' || c == ']' || c == '`';
}

bool isListName(const std::string& name) {
    return !name.empty() && name.back() == ']';
}

// The nesting level a list name selects: the commas after its last '['.
size_t listLevel(const std::string& name) {
    // ITEM[] has no comma and gives 0, the outermost open loop; ITEM[,] gives 1, the loop inside
    // it.
    const size_t open = name.rfind('[');
    if (open == std::string::npos) return 0;
    return static_cast<size_t>(
        std::count(name.begin() + static_cast<std::ptrdiff_t>(open), name.end(), ','));
}

// A fault of the template itself; the generation ends with its message.
struct TemplateFault {};

} // namespace

// One command as it stands in the template.
struct TSpitTemplate::Command {
    enum Kind { Other, Loop, Reset, If, IfNot, EndLoop, EndIf, Escape };
    Kind kind = Other;
    size_t begin = 0;
    size_t end = 0; // after the consumed end character
    std::string word;

    std::string raw(const std::string& text) const { return text.substr(begin, end - begin); }

    // Drops the keyword and the one character after it: ~loop:items loses six characters and gives
    // ITEMS. The upper case matches the stored names, so lookups can compare exactly.
    std::string name() const {
        auto cut = [this](size_t n) { return word.size() > n ? word.substr(n) : std::string(); };
        std::string rest;
        switch (kind) {
        case Loop:
            rest = cut(6);
            break;
        case Reset:
            rest = cut(7);
            break;
        case If:
            rest = cut(4);
            break;
        case IfNot:
            rest = cut(7);
            break;
        default:
            return {};
        }
        if (kind == Loop || kind == Reset) {
            rest.erase(std::remove(rest.begin(), rest.end(), '~'), rest.end());
        } else {
            while (!rest.empty() &&
                   (rest.back() == '\r' || rest.back() == '\n' || rest.back() == '~'))
                rest.pop_back();
        }
        return platform::toAsciiUpper(platform::trimmedView(rest));
    }
};

// With fromFile false the source is the template text itself. A failed read throws
// SpitFileNotFound, except for Veltrum, where a box is shown and the text stays empty.
TSpitTemplate::TSpitTemplate(bool fromFile, std::string_view source, SpitVariant variant)
    : variant_(variant) {
    if (!fromFile) {
        text_ = std::string(source);
        return;
    }
    std::string path(source);
    // C:\x has a colon at index 1 and is taken as it stands, while letter.txt gets the program
    // folder in front.
    const bool absolute =
        (!path.empty() && path[0] == '/') ||
        (path.size() > 1 && (path[1] == '/' || path[1] == ':' || path[1] == '\\'));
    if (!absolute) path = platform::programFolder() + path;
    fileName_ = path;
    std::string bytes;
    if (!platform::fileSystem().readFile(platform::NativePath(path), kMaxTemplateBytes, bytes)) {
        const std::string message = "File not found!\r\r[" + platform::pathText(path) + "]";
        if (variant_ == SpitVariant::Veltrum) {
            platform::ui().messageBox(platform::MessageKind::Error, message, "",
                                      platform::buttons::OK);
            return;
        }
        throw SpitFileNotFound(message);
    }
    text_ = std::move(bytes);
}

// A name added twice keeps both entries and token() takes the first, so a later value does not
// replace an earlier one.
void TSpitTemplate::AddToken(std::string_view name, std::string_view value) {
    if (variant_ == SpitVariant::Veltrum) return;
    tokens_.emplace_back(platform::toAsciiUpper(name), std::string(value));
}

void TSpitTemplate::AddStatusFlag(std::string_view name, bool value) {
    if (variant_ == SpitVariant::Veltrum) return;
    flags_.emplace_back(platform::toAsciiUpper(name), value);
}

int32_t TSpitTemplate::findLoop(const std::string& name) const {
    if (lastLoop_ >= 0 && lastLoop_ < static_cast<int32_t>(loops_.size()) &&
        loops_[static_cast<size_t>(lastLoop_)].name == name)
        return lastLoop_;
    for (size_t i = 0; i < loops_.size(); ++i)
        if (loops_[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t TSpitTemplate::loopFor(const std::string& name) {
    int32_t loop = findLoop(name);
    if (loop < 0) {
        loops_.push_back({name, false});
        loop = static_cast<int32_t>(loops_.size()) - 1;
    }
    lastLoop_ = loop;
    return loop;
}

// Finds the header by loop, kind and name, or appends it, so a flag and a text of the same name
// stay apart. The index stays good until Clear, as headers are otherwise only appended.
int32_t TSpitTemplate::headerFor(int32_t loop, const std::string& name, bool isFlag) {
    const auto matches = [&](size_t i) {
        const ListHeader& h = headers_[i];
        return h.loop == loop && h.isFlag == isFlag && h.name == name;
    };
    const size_t count = headers_.size();
    // Consecutive values of one list cost no search: the last header is tried first.
    const size_t start = (!isFlag && lastHeader_ >= 0) ? static_cast<size_t>(lastHeader_) : 0;
    // The search wraps round: with 5 headers and a start of 3 it tries 3, 4, 0, 1, 2.
    for (size_t n = 0; n < count; ++n) {
        const size_t i = (start + n) % count;
        if (matches(i)) return static_cast<int32_t>(i);
    }
    ListHeader header;
    header.name = name;
    header.loop = loop;
    header.isFlag = isFlag;
    header.values.reserve(4);
    headers_.push_back(std::move(header));
    return static_cast<int32_t>(headers_.size()) - 1;
}

// The returned id serves as parentId for values of a nested list, so a parent has to be added
// before its children. Adding a child marks the parent's hasChildren, which later lets the nested
// loop run for that item.
int32_t TSpitTemplate::AddListToken(std::string_view loopName, std::string_view tokenName,
                                    std::string_view value, int32_t parentId) {
    const int32_t loop = loopFor(platform::toAsciiUpper(loopName));
    const int32_t h = headerFor(loop, platform::toAsciiUpper(tokenName), false);
    lastHeader_ = h;
    ListHeader& header = headers_[static_cast<size_t>(h)];
    const int32_t id = nextId_++;
    header.values.push_back({std::string(value), false, id, parentId, false});
    if (itemRefs_.size() < static_cast<size_t>(id)) itemRefs_.resize(static_cast<size_t>(id) + 64);
    itemRefs_[static_cast<size_t>(id) - 1] = {h, static_cast<int32_t>(header.values.size()) - 1};
    if (parentId > 0 && static_cast<size_t>(parentId) <= itemRefs_.size()) {
        const ItemRef ref = itemRefs_[static_cast<size_t>(parentId) - 1];
        // A reference left over from before Clear names a header that no longer holds it.
        if (ref.header >= 0 && ref.header < static_cast<int32_t>(headers_.size())) {
            auto& values = headers_[static_cast<size_t>(ref.header)].values;
            if (ref.value >= 0 && ref.value < static_cast<int32_t>(values.size()) &&
                values[static_cast<size_t>(ref.value)].id == parentId)
                values[static_cast<size_t>(ref.value)].hasChildren = true;
        }
    }
    return id;
}

// Flags take ids from the same counter but are not entered in itemRefs_; the parent of a nested
// list is therefore a text value, not a flag.
int32_t TSpitTemplate::AddListFlag(std::string_view loopName, std::string_view flagName, bool value,
                                   int32_t parentId) {
    const int32_t loop = loopFor(platform::toAsciiUpper(loopName));
    const int32_t h = headerFor(loop, platform::toAsciiUpper(flagName), true);
    const int32_t id = nextId_++;
    headers_[static_cast<size_t>(h)].values.push_back({{}, value, id, parentId, false});
    return id;
}

// nextId_ and itemRefs_ are left alone: ids go on rising, so an id kept from before cannot match a
// value added afterwards.
void TSpitTemplate::Clear() {
    tokens_.clear();
    flags_.clear();
    headers_.clear();
    loops_.clear();
    lastLoop_ = -1;
    lastHeader_ = -1;
}

void TSpitTemplate::ResetLists() {
    for (ListHeader& header : headers_) header.current = 0;
}

// One generation: the scan over the template, the open loops and the output.
class TSpitTemplate::Run {
public:
    Run(TSpitTemplate& t, std::string& out) : t_(t), text_(t.text_), out_(out) {}

    void go() {
        out_.clear();
        out_.reserve(kInitialOutput);
        capacity_ = kInitialOutput;
        t_.ResetLists();
        size_t pos = 0;
        const size_t end = text_.size();
        while (pos < end && !t_.Cancelled) {
            const size_t next = nextStart(pos);
            write(std::string_view(text_).substr(pos, next - pos));
            pos = next;
            if (pos >= end) break;
            if (text_[pos] == '`') {
                pos = token(pos);
            } else {
                pos = command(pos);
            }
            if (t_.Cancelled) out_.clear();
        }
        if (t_.Cancelled) out_.clear();
    }

    size_t position = 0;

private:
    size_t nextStart(size_t pos) const {
        const size_t end = text_.size();
        while (pos < end) {
            if (text_[pos] == '~') return pos;
            if (text_[pos] == '`' && pos + 1 < end && text_[pos + 1] == '`') return pos;
            ++pos;
        }
        return end;
    }

    Command parse(size_t pos) const {
        const size_t end = text_.size();
        Command c;
        c.begin = pos;
        if (pos + 1 < end && text_[pos + 1] == '~') {
            c.kind = Command::Escape;
            c.end = pos + 2;
            return c;
        }
        size_t q = pos + 1;
        while (q < end && isNameChar(static_cast<unsigned char>(text_[q]))) ++q;
        c.word = text_.substr(pos, q - pos);
        c.end = q;
        // One terminator belongs to the command: CR LF, a line feed, a space or a tilde. An ~endif
        // alone on its line thus leaves no blank line behind.
        if (q < end) {
            if (text_[q] == '\r' && q + 1 < end && text_[q + 1] == '\n') {
                c.end = q + 2;
            } else if (text_[q] == '\n' || text_[q] == ' ' || text_[q] == '~') {
                c.end = q + 1;
            }
        }
        const std::string lower = platform::toAsciiLower(c.word);
        const auto starts = [&](std::string_view p) { return lower.rfind(p, 0) == 0; };
        c.kind = Command::Other;
        // Later tests overrule earlier ones: ~ifnot also starts with ~if, so its test has to come
        // after.
        if (starts("~loop")) c.kind = Command::Loop;
        if (starts("~reset")) c.kind = Command::Reset;
        if (starts("~if")) c.kind = Command::If;
        if (starts("~ifnot")) c.kind = Command::IfNot;
        if (starts("~endloop")) c.kind = Command::EndLoop;
        if (starts("~endif")) c.kind = Command::EndIf;
        return c;
    }

    // A missing name is written into the output as a visible note; a token that does not close in
    // time or holds a foreign character ends the generation.
    size_t token(size_t pos) {
        position = pos;
        const size_t close = text_.find("``", pos + 2);
        // The window counts both pairs of back-quotes, so at most 124 characters fit between them.
        if (close == std::string::npos || close + 2 - pos > kCommandWindow) throw TemplateFault{};
        const std::string name = platform::toAsciiUpper(
            platform::trimmedView(std::string_view(text_).substr(pos + 2, close - pos - 2)));
        for (const char c : name)
            if (!isNameChar(static_cast<unsigned char>(c))) throw TemplateFault{};
        const size_t after = close + 2;
        if (!isListName(name)) {
            for (const auto& [tokenName, value] : t_.tokens_) {
                if (tokenName == name) {
                    write(value);
                    return after;
                }
            }
            write("[Token " + name + " not found!]");
            return after;
        }
        if (stack_.empty()) {
            write(std::string_view(text_).substr(pos, after - pos));
            return after;
        }
        ListHeader* header = selectHeader(name, false);
        if (header == nullptr) {
            write("[ListToken " + name + " not found!]");
            return after;
        }
        if (header->current < header->values.size()) {
            const ListValue& value = header->values[header->current];
            write(value.text);
            // The mark is set nowhere else, so a nested loop runs only after a token of the parent
            // item that has children was written in the same pass.
            if (value.hasChildren) stack_[listLevel(name)].parentHasChildren = true;
        }
        return after;
    }

    // The level counts open loops from the outermost, so a token inside a nested loop can still
    // name the outer item with []. Gives null when too few loops are open or the loop has no such
    // list.
    ListHeader* selectHeader(const std::string& name, bool isFlag) {
        const size_t level = listLevel(name);
        if (level >= stack_.size()) return nullptr;
        const int32_t loop = stack_[level].loop;
        for (ListHeader& header : t_.headers_)
            if (header.loop == loop && header.isFlag == isFlag && header.name == name)
                return &header;
        return nullptr;
    }

    size_t command(size_t pos) {
        position = pos;
        const Command c = parse(pos);
        switch (c.kind) {
        case Command::Escape:
            write("~");
            return c.end;
        case Command::Other:
            write(c.raw(text_));
            return c.end;
        // A passage whose condition held simply runs on to here; no stack of conditions is kept.
        case Command::EndIf:
            return c.end;
        case Command::If:
        case Command::IfNot:
            return conditional(c);
        case Command::Loop:
            return loop(c);
        case Command::EndLoop:
            return endLoop(c);
        case Command::Reset: {
            const std::string name = c.name();
            if (t_.findLoop(name) >= 0) {
                t_.ResetLists();
            } else {
                write("[List " + name + " not found!]");
            }
            return c.end;
        }
        }
        return c.end;
    }

    // A true condition goes on after the command, a false one jumps past the matching ~endif. An
    // unknown flag writes a note and lets the passage through, for ~if and ~ifnot alike.
    size_t conditional(const Command& c) {
        const std::string name = c.name();
        const bool negate = c.kind == Command::IfNot;
        bool condition = true;
        bool found = false;
        if (isListName(name)) {
            if (ListHeader* header = selectHeader(name, true)) {
                found = true;
                condition =
                    header->current < header->values.size() && header->values[header->current].flag;
            } else if (!t_.flags_.empty() && (name == "TRUE]" || name == "FALSE]")) {
                found = true;
                condition = name == "TRUE]";
            }
        } else {
            for (const auto& [flagName, value] : t_.flags_) {
                if (flagName == name) {
                    found = true;
                    condition = value;
                    break;
                }
            }
            if (!found && !t_.flags_.empty() && (name == "TRUE" || name == "FALSE")) {
                found = true;
                condition = name == "TRUE";
            }
        }
        if (!found) {
            write("[StatusFlag " + name + " not found!]");
            return c.end;
        }
        if (negate) condition = !condition;
        return condition ? c.end : skipTo(c.end, Command::If, Command::EndIf, false);
    }

    // The position after the command that closes the passage starting at `pos`.
    size_t skipTo(size_t pos, Command::Kind open, Command::Kind close, bool mustClose) {
        const size_t end = text_.size();
        // Depth counts openings inside the passage. After ~if_A, the text ~if_B x ~endif y ~endif
        // raises it to 1, the first ~endif takes it back to 0 and the second returns.
        int32_t depth = 0;
        while (pos < end) {
            const size_t tilde = text_.find('~', pos);
            if (tilde == std::string::npos) break;
            const Command c = parse(tilde);
            const bool opens = c.kind == open || (open == Command::If && c.kind == Command::IfNot);
            if (opens) {
                ++depth;
            } else if (c.kind == close) {
                if (depth == 0) return c.end;
                --depth;
            }
            pos = c.end;
        }
        if (mustClose) {
            position = end;
            throw TemplateFault{};
        }
        return end;
    }

    // Skips the passage when no list was added under the name, or when the enclosing loop's
    // current item has shown no children. Otherwise the start offset is kept for endLoop.
    size_t loop(const Command& c) {
        const int32_t loop = t_.findLoop(c.name());
        if (loop < 0 || (!stack_.empty() && !stack_.back().parentHasChildren))
            return skipTo(c.end, Command::Loop, Command::EndLoop, true);
        stack_.push_back({loop, false, c.end});
        return c.end;
    }

    // The entry is taken off first so that the stack's top is the parent loop. It goes back on
    // unless the loop is finished, and returning its start runs the body for the next item.
    size_t endLoop(const Command& c) {
        if (stack_.empty()) {
            write(c.raw(text_));
            return c.end;
        }
        OpenLoop entry = stack_.back();
        stack_.pop_back();
        const bool advance = stack_.empty() || stack_.back().parentHasChildren;
        LoopInfo& info = t_.loops_[static_cast<size_t>(entry.loop)];
        if (advance) {
            advanceLoop(entry.loop);
        } else {
            // Nothing moves this loop on: one pass is all it gets.
            info.finished = true;
        }
        // The next item has to show its own children; otherwise a nested loop would run for a
        // childless item too.
        entry.parentHasChildren = false;
        if (info.finished) {
            // Cleared for the next use of this loop, such as under the following parent item.
            info.finished = false;
            return c.end;
        }
        stack_.push_back(entry);
        return entry.start;
    }

    // Moves all lists of the loop one step together; the first to run out ends the loop, even if
    // others have values left.
    void advanceLoop(int32_t loop) {
        LoopInfo& info = t_.loops_[static_cast<size_t>(loop)];
        bool any = false;
        for (ListHeader& header : t_.headers_) {
            if (header.loop != loop) continue;
            any = true;
            const size_t count = header.values.size();
            if (header.isFlag) {
                ++header.current;
                if (header.current >= count) info.finished = true;
                continue;
            }
            const int32_t parent =
                header.current < count ? header.values[header.current].parentId : 0;
            ++header.current;
            // A nested loop ends where the parent changes. With parentIds 1, 1, 2 the first pass
            // moves from index 0 to 1, the second to 2, where the parent differs. The index stays
            // at 2, so the run under the next parent starts at its first child.
            if (header.current >= count || header.values[header.current].parentId != parent)
                info.finished = true;
        }
        if (!any) info.finished = true;
    }

    // capacity_ is a counter, not the string's real capacity; each step of kOutputGrowth can call
    // OnProgress once, with the size in units of 1024. A cancel is only noted here: the piece is
    // still appended and go() clears the output afterwards.
    void write(std::string_view piece) {
        if (piece.empty()) return;
        const size_t needed = out_.size() + piece.size();
        while (needed > capacity_) {
            capacity_ += kOutputGrowth;
            if (t_.variant_ == SpitVariant::Korva4 && t_.OnProgress) {
                bool cancel = t_.Cancelled;
                t_.OnProgress(static_cast<int32_t>(capacity_ / 1024), cancel);
                if (cancel) t_.Cancelled = true;
            }
        }
        out_.append(piece);
    }

    TSpitTemplate& t_;
    const std::string& text_;
    std::string& out_;
    size_t capacity_ = 0;
    std::vector<OpenLoop> stack_;
};

// Gives false on a template fault or a failed file write; a cancel shows in Cancelled, not in the
// result.
bool TSpitTemplate::Generate(std::string& output, const std::string& fileName) {
    Cancelled = false;
    Run run(*this, output);
    bool ok = true;
    size_t used = 0;
    try {
        run.go();
    } catch (const TemplateFault&) {
        used = output.size();
        output.clear();
        ok = false;
    }
    if (!ok && OnFault) {
        OnFault(run.position);
    } else if (!ok) {
        char message[128];
        std::snprintf(message, sizeof message, "Error when IX=%zu / %zu   Output size=%zu",
                      run.position + 1, text_.size(), used);
        platform::ui().messageBox(platform::MessageKind::Information, message, "",
                                  platform::buttons::OK);
    }
    if (!fileName.empty()) {
        if (!platform::fileSystem().writeFile(platform::NativePath(fileName), output,
                                              platform::userFileWrite()))
            ok = false;
    }
    // The template text is kept, so the object can generate again once its values are added anew.
    Clear();
    return ok;
}

// A template fault gives an empty string, after OnFault or the message box has told of it.
std::string TSpitTemplate::GenerateToString() {
    std::string out;
    Generate(out, {});
    return out;
}

} // namespace korva
