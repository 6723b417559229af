/*
 * Parses the whole text once into sections_, a list in file order of sections with their trimmed
 * lines and key entries, and answers queries by scanning that list. load() reads the bytes and
 * passes them to loadFromText(), which first discards the earlier content. Names are stored both
 * as spelled and in upper case: lookups compare the upper case, listings show the spelling.
 * Repeated sections and keys stay stored, but a lookup stops at the first.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PlainText.h"

#include <iterator>
#include <limits>

namespace platform {

namespace {

// Larger files are not INI files; refuse them rather than read gigabytes.
constexpr std::streamoff kMaxFileSize = 64 * 1024 * 1024;

// The size test keeps a lone quote from counting as both ends of a pair.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    return static_cast<bool>(fileSystem().readFile(NativePath(path), kMaxFileSize, bytes));
}

} // namespace

bool IniFile::load(const std::string& path) {
    std::string bytes;
    bool ok = readWholeFile(path, bytes);
    loadFromText(ok ? std::string_view(bytes) : std::string_view());
    // Set last, because loadFromText() clears path_; it is kept after a failed read too.
    path_ = path;
    return ok;
}

void IniFile::loadFromText(std::string_view bytes) {
    path_.clear();
    sections_.clear();
    std::string converted;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        // converted has to outlive the loop below, which reads through a view into it.
        converted = utf8ToCp1252(bytes.substr(3));
        bytes = converted;
    }

    // sections_.back() below relies on this element being there.
    sections_.push_back(Section{}); // lines before the first header
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = trimmedView(bytes.substr(pos, end - pos), kBlanksAndTabs);
        pos = end;
        // CR LF counts as one line end; a lone CR or LF also moves pos on, so the loop always
        // advances.
        if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;

        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // The last bracket closes the header, so [a]b] names a]b and anything after it is
            // ignored. Without a closing bracket the line is treated as an ordinary one, and [x=1
            // gives the key [x.
            size_t close = line.rfind(']');
            if (close != std::string_view::npos) {
                Section s;
                s.name = std::string(trimmedView(line.substr(1, close - 1), kBlanksAndTabs));
                s.upperName = toUpperCp1252(s.name);
                sections_.push_back(std::move(s));
                continue;
            }
        }
        Section& current = sections_.back();
        current.lines.emplace_back(line);
        // The first = divides the line, so a=b=c gives key a and value b=c.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        Entry e;
        e.key = std::string(trimmedView(line.substr(0, eq), kBlanksAndTabs));
        e.upperKey = toUpperCp1252(e.key);
        // Trimming comes before unquoting, so blanks inside the quotes survive.
        e.value = std::string(unquote(trimmedView(line.substr(eq + 1), kBlanksAndTabs)));
        current.entries.push_back(std::move(e));
    }
}

// The returned pointer leads into sections_ and holds only until the next load.
const IniFile::Section* IniFile::findSection(std::string_view section) const {
    const std::string upper = toUpperCp1252(trimmedView(section, kBlanksAndTabs));
    for (const Section& s : sections_)
        if (s.upperName == upper) return &s;
    return nullptr;
}

const IniFile::Entry* IniFile::findEntry(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) return nullptr;
    const std::string upper = toUpperCp1252(trimmedView(key, kBlanksAndTabs));
    for (const Entry& e : s->entries)
        if (e.upperKey == upper) return &e;
    return nullptr;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const Entry* e = findEntry(section, key);
    return e ? e->value : std::string(defaultValue);
}

int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                             int32_t defaultValue) const {
    const Entry* e = findEntry(section, key);
    if (!e) return defaultValue;
    std::string_view v = e->value;
    bool negative = false;
    if (!v.empty() && v.front() == '-') {
        negative = true;
        v.remove_prefix(1);
    }
    // A plus sign, a lone minus or an empty value ends here.
    if (v.empty() || v.front() < '0' || v.front() > '9') return defaultValue;
    int64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        // One past the maximum is let through so that -2147483648 can be read. Stopping here also
        // keeps n from overflowing 64 bits on a long run of digits.
        if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1) return defaultValue;
    }
    if (negative) n = -n;
    // Turns away 2147483648 without a minus, which the loop let through.
    if (n > std::numeric_limits<int32_t>::max()) return defaultValue;
    return static_cast<int32_t>(n);
}

bool IniFile::hasSection(std::string_view section) const {
    const Section* s = findSection(section);
    // The nameless part before the first header exists only when it holds something.
    return s && (!s->name.empty() || &sections_.front() != s || !s->lines.empty());
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    return findEntry(section, key) != nullptr;
}

std::vector<std::string> IniFile::sectionNames() const {
    std::vector<std::string> names;
    std::vector<const std::string*> seen;
    for (const Section& s : sections_) {
        if (s.name.empty()) continue;
        bool dup = false;
        for (const std::string* u : seen) dup = dup || *u == s.upperName;
        if (dup) continue;
        seen.push_back(&s.upperName);
        names.push_back(s.name);
    }
    return names;
}

std::vector<std::string> IniFile::keyNames(std::string_view section) const {
    std::vector<std::string> names;
    const Section* s = findSection(section);
    if (!s) return names;
    for (size_t i = 0; i < s->entries.size(); ++i) {
        bool dup = false;
        // Looks only at earlier entries, so the first spelling is the one kept.
        for (size_t j = 0; j < i && !dup; ++j)
            dup = s->entries[j].upperKey == s->entries[i].upperKey;
        if (!dup) names.push_back(s->entries[i].key);
    }
    return names;
}

std::vector<std::string> IniFile::sectionLines(std::string_view section) const {
    const Section* s = findSection(section);
    return s ? s->lines : std::vector<std::string>{};
}

} // namespace platform
