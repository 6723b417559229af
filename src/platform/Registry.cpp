#include "platform/Registry.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <time.h>

#include <limits>
#include <map>

namespace platform {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr size_t kMaxFileSize = 64 * 1024 * 1024;
// How long a write waits for another process's lock: 1000 tries, 10 ms apart.
constexpr int kLockAttempts = 1000;

// ---------------------------------------------------------------- the in-memory tree

enum class Kind { Dword, String, Binary };

struct Value {
    std::string name;
    std::string upper;
    Kind kind = Kind::String;
    uint32_t dword = 0;
    std::string data;
    // For binary values: -1 for "hex:", else the type number of "hex(n):", written back as read.
    int32_t hexType = -1;
};

struct Key {
    std::string path; // as first spelled, without a leading "\"
    std::vector<Value> values;

    Value* find(const std::string& upperName) {
        for (Value& v : values)
            if (v.upper == upperName) return &v;
        return nullptr;
    }
};

// Orders "\" before every other byte so that a key is followed directly by its subkeys.
struct PathLess {
    bool operator()(const std::string& a, const std::string& b) const {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            if (a[i] == b[i]) continue;
            auto rank = [](char c) { return c == '\\' ? -1 : static_cast<unsigned char>(c); };
            return rank(a[i]) < rank(b[i]);
        }
        return a.size() < b.size();
    }
};

using Tree = std::map<std::string, Key, PathLess>; // by upper-cased path; "" is the root

struct KeyPath {
    std::string path;
    std::string upper;
};

// The limits of what this registry keeps, on reading a file as on writing. A damaged or hostile
// file must not make a settings write slow, large or impossible; settings never come near them.
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxKeyNameLength = 1024;
constexpr size_t kMaxKeyPathLength = 4096;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxValueDataSize = 1024 * 1024;
// A write never makes the file larger than this multiple of what was read, plus what the
// changes themselves need.
constexpr size_t kMaxGrowthFactor = 2;

// "\A\B" and "A\B\" name the key A\B; an empty name between separators makes the path invalid,
// and so does a line break (the file gives each key path one line), a path deeper than
// kMaxKeyDepth or longer than kMaxKeyPathLength, or a name longer than kMaxKeyNameLength.
std::optional<KeyPath> normalizeKey(std::string_view key) {
    if (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    if (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    if (!key.empty()) {
        if (key.size() > kMaxKeyPathLength) return std::nullopt;
        if (key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string_view::npos)
            return std::nullopt;
        if (key.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
        size_t levels = 0;
        for (size_t start = 0;; ++levels) {
            const size_t slash = key.find('\\', start);
            const size_t end = slash == std::string_view::npos ? key.size() : slash;
            if (end - start > kMaxKeyNameLength || levels >= kMaxKeyDepth) return std::nullopt;
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
    }
    return KeyPath{std::string(key), toUpperCp1252(key)};
}

// A key exists when the tree holds it or any key below it: the keys between the root and a key
// are not stored, so that a deep key never costs a copy of its path for each level.
void ensureKey(Tree& tree, const KeyPath& key) {
    if (tree.count(key.upper)) return;
    tree.emplace(key.upper, Key{key.path, {}});
}

// The first key below `upper` ("" for the root), or end.
Tree::const_iterator firstBelow(const Tree& tree, const std::string& upper) {
    if (upper.empty()) {
        auto it = tree.begin();
        while (it != tree.end() && it->first.empty()) ++it;
        return it;
    }
    const std::string prefix = upper + "\\";
    auto it = tree.lower_bound(prefix);
    if (it != tree.end() && it->first.compare(0, prefix.size(), prefix) == 0) return it;
    return tree.end();
}

bool keyPresent(const Tree& tree, const std::string& upper) {
    return tree.count(upper) != 0 || firstBelow(tree, upper) != tree.end();
}

void emptyTree(Tree& tree) {
    tree.clear();
    ensureKey(tree, KeyPath{});
}

// Removes the key and its subkeys; false when it did not exist.
bool eraseKey(Tree& tree, const std::string& upper) {
    if (!keyPresent(tree, upper)) return false;
    tree.erase(upper);
    const std::string prefix = upper + "\\";
    auto it = tree.lower_bound(prefix);
    auto end = it;
    while (end != tree.end() && end->first.compare(0, prefix.size(), prefix) == 0) ++end;
    tree.erase(it, end);
    return true;
}

// ---------------------------------------------------------------- changes

struct Change {
    enum Type { CreateKey, DeleteKey, SetValue, DeleteValue } type;
    KeyPath key;
    Value value; // SetValue: the value; DeleteValue: its name
};

// Applies one change; false when it found nothing to delete.
bool applyChange(Tree& tree, const Change& c) {
    switch (c.type) {
    case Change::CreateKey:
        ensureKey(tree, c.key);
        return true;
    case Change::DeleteKey:
        return eraseKey(tree, c.key.upper);
    case Change::SetValue: {
        ensureKey(tree, c.key);
        Key& k = tree.at(c.key.upper);
        if (Value* v = k.find(c.value.upper)) {
            std::string name = std::move(v->name); // a value keeps its first spelling
            *v = c.value;
            v->name = std::move(name);
        } else {
            k.values.push_back(c.value);
        }
        return true;
    }
    case Change::DeleteValue: {
        auto it = tree.find(c.key.upper);
        if (it == tree.end()) return false;
        auto& values = it->second.values;
        for (auto v = values.begin(); v != values.end(); ++v) {
            if (v->upper == c.value.upper) {
                values.erase(v);
                return true;
            }
        }
        return false;
    }
    }
    return false;
}

// ---------------------------------------------------------------- file text

void appendQuoted(std::string& out, std::string_view cp1252) {
    out += '"';
    for (char c : cp1252) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

// Reads a quoted text at the start of s (UTF-8 file text); gives the Windows-1252 text and
// moves s past the closing quote. Nothing when the quote is not closed.
std::optional<std::string> takeQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string utf8;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return utf8ToCp1252(utf8);
        }
        if (c == '\\' && i + 1 < s.size()) {
            char e = s[++i];
            switch (e) {
            case 'r':
                utf8 += '\r';
                break;
            case 'n':
                utf8 += '\n';
                break;
            case '0':
                utf8 += '\0';
                break;
            case '\\':
            case '"':
                utf8 += e;
                break;
            default: // not ours: keep it as it stands
                utf8 += '\\';
                utf8 += e;
            }
            continue;
        }
        utf8 += c;
    }
    return std::nullopt;
}

// "01,ab, ff" into bytes; nothing when a piece is not one or two hex digits.
std::optional<std::string> parseHexList(std::string_view s) {
    std::string bytes;
    s = trimmedView(s, kBlanksAndTabs);
    if (s.empty()) return bytes;
    while (true) {
        size_t comma = s.find(',');
        std::string_view piece = trimmedView(s.substr(0, comma), kBlanksAndTabs);
        if (piece.empty() || piece.size() > 2) return std::nullopt;
        int value = 0;
        for (char c : piece) {
            int d = hexDigitValue(c);
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        bytes.push_back(static_cast<char>(value));
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return bytes;
}

// One value line (with its continuation lines for hex data); nothing when it is damaged or
// is not a value we keep (a deletion "=-").
std::optional<Value> parseValueLine(const std::vector<std::string_view>& lines, size_t& index) {
    std::string_view line = trimmedView(lines[index], kBlanksAndTabs);
    Value v;
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else {
        auto name = takeQuoted(line);
        if (!name || name->size() > kMaxValueNameLength) return std::nullopt;
        v.name = std::move(*name);
    }
    v.upper = toUpperCp1252(v.name);
    line = trimmedView(line, kBlanksAndTabs);
    if (line.empty() || line.front() != '=') return std::nullopt;
    line = trimmedView(line.substr(1), kBlanksAndTabs);

    if (!line.empty() && line.front() == '"') {
        auto text = takeQuoted(line);
        if (!text || !trimmedView(line, kBlanksAndTabs).empty() || text->size() > kMaxValueDataSize)
            return std::nullopt;
        v.kind = Kind::String;
        v.data = std::move(*text);
        return v;
    }
    if (startsWithIgnoringCaseCp1252(line, "dword:")) {
        std::string_view digits = trimmedView(line.substr(6), kBlanksAndTabs);
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        uint32_t n = 0;
        for (char c : digits) {
            int d = hexDigitValue(c);
            if (d < 0) return std::nullopt;
            n = n * 16 + static_cast<uint32_t>(d);
        }
        v.kind = Kind::Dword;
        v.dword = n;
        return v;
    }
    if (startsWithIgnoringCaseCp1252(line, "hex")) {
        std::string_view rest = line.substr(3);
        int32_t hexType = -1;
        if (!rest.empty() && rest.front() == '(') {
            size_t close = rest.find(')');
            if (close == std::string_view::npos || close == 1 || close > 9) return std::nullopt;
            uint32_t type = 0; // eight digits may exceed what the signed field holds
            for (char c : rest.substr(1, close - 1)) {
                int d = hexDigitValue(c);
                if (d < 0) return std::nullopt;
                type = type * 16 + static_cast<uint32_t>(d);
            }
            if (type > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
                return std::nullopt;
            hexType = static_cast<int32_t>(type);
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':') return std::nullopt;
        rest.remove_prefix(1);
        // A long list continues on the next lines after a trailing backslash.
        std::string list(trimmedView(rest, kBlanksAndTabs));
        while (!list.empty() && list.back() == '\\' && index + 1 < lines.size()) {
            list.pop_back();
            list += trimmedView(lines[++index], kBlanksAndTabs);
            if (list.size() > 4 * kMaxValueDataSize) return std::nullopt;
        }
        auto bytes = parseHexList(list);
        if (!bytes || bytes->size() > kMaxValueDataSize) return std::nullopt;
        v.kind = Kind::Binary;
        v.hexType = hexType;
        v.data = std::move(*bytes);
        return v;
    }
    return std::nullopt;
}

void parseFile(std::string_view text, std::string_view rootName, Tree& tree) {
    emptyTree(tree);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }

    Key* current = nullptr; // null: no section yet, or one we do not keep
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = trimmedView(lines[i], kBlanksAndTabs);
        if (line.empty() || line.front() == ';' || line == kHeader || line == "REGEDIT4") continue;
        if (line.front() == '[') {
            current = nullptr;
            if (line.back() != ']') continue;
            std::string path = utf8ToCp1252(line.substr(1, line.size() - 2));
            if (!startsWithIgnoringCaseCp1252(path, rootName))
                continue; // another hive, or "[-...]"
            std::string_view rest = std::string_view(path).substr(rootName.size());
            if (!rest.empty() && rest.front() != '\\') continue;
            auto key = normalizeKey(rest);
            if (!key) continue;
            ensureKey(tree, *key);
            current = &tree.at(key->upper);
            continue;
        }
        if (!current || (line.front() != '"' && line.front() != '@')) continue;
        auto value = parseValueLine(lines, i);
        if (!value) continue;
        if (Value* old = current->find(value->upper)) {
            std::string name = std::move(old->name);
            *old = std::move(*value);
            old->name = std::move(name);
        } else {
            current->values.push_back(std::move(*value));
        }
    }
}

std::string formatFile(const Tree& tree, std::string_view rootName) {
    std::string out(kHeader);
    out += "\n\n";
    for (const auto& [upper, key] : tree) {
        if (upper.empty() && key.values.empty()) continue;
        out += '[';
        out += rootName;
        if (!key.path.empty()) {
            out += '\\';
            out += cp1252ToUtf8(key.path);
        }
        out += "]\n";
        for (const Value& v : key.values) {
            if (v.name.empty()) {
                out += '@';
            } else {
                std::string quoted;
                appendQuoted(quoted, v.name);
                out += cp1252ToUtf8(quoted);
            }
            out += '=';
            switch (v.kind) {
            case Kind::Dword: {
                out += "dword:";
                appendHex(out, v.dword, 8, HexLetters::lower);
                break;
            }
            case Kind::String: {
                std::string quoted;
                appendQuoted(quoted, v.data);
                out += cp1252ToUtf8(quoted);
                break;
            }
            case Kind::Binary: {
                out += "hex";
                if (v.hexType >= 0) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "(%x)", static_cast<unsigned>(v.hexType));
                    out += buf;
                }
                out += ':';
                for (size_t i = 0; i < v.data.size(); ++i) {
                    if (i) out += ',';
                    appendHex(out, static_cast<uint8_t>(v.data[i]), 2, HexLetters::lower);
                }
                break;
            }
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

// ---------------------------------------------------------------- files

struct Stamp {
    bool exists = false;
    uint64_t dev = 0;
    uint64_t ino = 0;
    uint64_t size = 0;
    int64_t mtimeNs = 0;

    bool operator==(const Stamp&) const = default;

    static Stamp of(const FileInfo& info) {
        if (!info.exists()) return Stamp{};
        return Stamp{true, info.device, info.inode, info.size,
                     info.modifiedSeconds * 1000000000 + info.modifiedNanoseconds};
    }
};

bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
    const FsResult r = fileSystem().writeFile(NativePath(path), bytes);
    if (!r) error = r.message;
    return static_cast<bool>(r);
}

Stamp stampOf(const std::string& path) {
    if (path.empty()) return Stamp{};
    return Stamp::of(fileSystem().info(NativePath(path)));
}

// Reads a whole file with the stamp of what was read (the same before and after the read, so
// that a file replaced meanwhile is read again). A missing file is an empty one.
bool readFile(const std::string& path, std::string& bytes, Stamp& stamp, std::string& error) {
    bytes.clear();
    stamp = Stamp{};
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Stamp before = stampOf(path);
        const FsResult r = fileSystem().readFile(NativePath(path), kMaxFileSize, bytes);
        if (!r) {
            bytes.clear();
            if (r.error == FsError::NotFound) return true;
            error = r.error == FsError::TooLarge || r.error == FsError::NotRegular
                        ? "cannot read \"" + path + "\""
                        : "cannot open \"" + path + "\": " + std::strerror(r.code ? r.code : EIO);
            return false;
        }
        stamp = stampOf(path);
        if (stamp == before) return true;
    }
    return true;
}

bool makeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
        const FsResult made = fileSystem().createDirectory(NativePath(part), 0700);
        if (!made && made.error != FsError::Exists) return false;
        if (slash == std::string::npos) return true;
    }
}

// An exclusive advisory lock on a sibling file, held for one read-modify-write.
class FileLock {
public:
    explicit FileLock(const std::string& lockPath) {
        if (const FsResult r = fileSystem().openOrCreate(NativePath(lockPath), file_); !r) {
            error_ = "cannot open the lock file \"" + lockPath + "\": " + r.message;
            return;
        }
        for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
            if (file_->lockForWriting()) {
                locked_ = true;
                return;
            }
            timespec pause{0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        error_ = "cannot lock \"" + lockPath + "\"";
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return locked_; }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<File> file_;
    bool locked_ = false;
    std::string error_;
};

} // namespace

// ---------------------------------------------------------------- the registry

struct HiveState {
    std::string rootName;
    std::vector<std::string> candidates; // files, first existing wins; one for a writable hive
    bool writable = false;
    std::string currentFile;
    Stamp stamp;
    bool loaded = false;
    Tree tree;
    std::string reported; // the read error last reported for this hive
};

struct Registry::Impl {
    HiveState user;
    HiveState machine;
    std::string lastError;
    int batchDepth = 0;
    std::vector<Change> pending; // held back by a batch, in order

    HiveState& state(Hive hive) { return hive == Hive::CurrentUser ? user : machine; }

    // Brings the hive's tree up to date with its file (and the held-back changes).
    HiveState& refresh(Hive hive) {
        HiveState& s = state(hive);
        std::string file;
        for (const std::string& candidate : s.candidates) {
            if (s.writable || stampOf(candidate).exists) {
                file = candidate;
                break;
            }
        }
        const Stamp now = stampOf(file);
        if (s.loaded && file == s.currentFile && now == s.stamp) return s;
        reload(s, file, hive == Hive::CurrentUser);
        return s;
    }

    void reload(HiveState& s, const std::string& file, bool withPending) {
        std::string bytes;
        Stamp stamp;
        std::string error;
        if (file.empty() || !readFile(file, bytes, stamp, error)) {
            if (!error.empty()) {
                lastError = error;
                reportUnreadable(s, error);
            }
            bytes.clear();
            stamp = stampOf(file);
        } else {
            s.reported.clear();
        }
        parseFile(bytes, s.rootName, s.tree);
        if (withPending)
            for (const Change& c : pending) applyChange(s.tree, c);
        s.currentFile = file;
        s.stamp = stamp;
        s.loaded = true;
    }

    // Tells the user once that a settings file cannot be read: the program then runs on its
    // defaults and never replaces that file.
    static void reportUnreadable(HiveState& s, const std::string& error) {
        if (s.reported == error) return;
        s.reported = error;
        ui().messageBox(MessageKind::Warning,
                        "The settings cannot be read: " + error +
                            ".\rThe program uses its default settings and leaves the file as it "
                            "is; settings changed now are not saved.",
                        "", buttons::OK);
    }

    const Key* findKey(Hive hive, std::string_view key) {
        auto path = normalizeKey(key);
        if (!path) return nullptr;
        HiveState& s = refresh(hive);
        auto it = s.tree.find(path->upper);
        if (it != s.tree.end()) return &it->second;
        // A key that only holds keys below it.
        static const Key implied{};
        return firstBelow(s.tree, path->upper) != s.tree.end() ? &implied : nullptr;
    }

    const Value* findValue(Hive hive, std::string_view key, std::string_view name) {
        const Key* k = findKey(hive, key);
        if (!k) return nullptr;
        const std::string upper = toUpperCp1252(name);
        for (const Value& v : k->values)
            if (v.upper == upper) return &v;
        return nullptr;
    }

    bool change(Hive hive, Change c) {
        if (hive != Hive::CurrentUser) {
            lastError = "the machine-wide registry is read-only";
            return false;
        }
        HiveState& s = refresh(hive);
        if (!applyChange(s.tree, c)) {
            lastError = c.type == Change::DeleteKey ? "no such key" : "no such value";
            return false;
        }
        pending.push_back(std::move(c));
        return batchDepth > 0 ? true : flush();
    }

    // Sets a value of one kind (a DWORD or the bytes of a text or a block), making its key.
    bool setValue(Hive hive, std::string_view key, std::string_view name, Kind kind, uint32_t dword,
                  std::string_view data) {
        auto path = normalizeKey(key);
        if (!path) {
            lastError = "invalid key path";
            return false;
        }
        if (name.size() > kMaxValueNameLength || data.size() > kMaxValueDataSize) {
            lastError = "value name or data too long";
            return false;
        }
        Value v;
        v.name = std::string(name);
        v.upper = toUpperCp1252(name);
        v.kind = kind;
        v.dword = dword;
        v.data = std::string(data);
        return change(hive, Change{Change::SetValue, std::move(*path), std::move(v)});
    }

    // Writes the held-back changes: under the lock, over what the file holds now.
    bool flush() {
        if (pending.empty()) return true;
        std::vector<Change> changes = std::move(pending);
        pending.clear();
        HiveState& s = user;
        const std::string& file = s.candidates.front();
        const size_t slash = file.rfind('/');
        bool ok = true;
        if (slash != std::string::npos && slash > 0 && !makeFolders(file.substr(0, slash))) {
            lastError = "cannot create the folder of \"" + file + "\": " + std::strerror(errno);
            ok = false;
        }
        if (ok) {
            FileLock lock(file + ".lock");
            std::string bytes;
            Stamp stamp;
            std::string error;
            if (!lock.locked()) {
                lastError = lock.error();
                ok = false;
            } else if (!readFile(file, bytes, stamp, error)) {
                // Never replace a file we could not read: its values would be lost.
                lastError = error;
                ok = false;
            } else {
                Tree fresh;
                parseFile(bytes, s.rootName, fresh);
                size_t allowance = kMaxGrowthFactor * bytes.size() + 4096;
                for (const Change& c : changes) {
                    applyChange(fresh, c);
                    // Escapes, UTF-8 and hex digits take at most four bytes for each byte.
                    allowance +=
                        4 * (c.key.path.size() + c.value.name.size() + c.value.data.size()) + 64;
                }
                std::string text = formatFile(fresh, s.rootName);
                if (text.size() > allowance) {
                    // Whatever made it so, the file that was read is kept as it is.
                    lastError = "the settings file \"" + file + "\" would grow too large";
                    ok = false;
                } else if (text != bytes && !writeWhole(file, text, error)) {
                    lastError = error;
                    ok = false;
                } else {
                    s.tree = std::move(fresh);
                    s.currentFile = file;
                    s.stamp = stampOf(file);
                    s.loaded = true;
                }
            }
        }
        // After a failure show what the file holds, without the changes that were not saved.
        if (!ok) s.loaded = false;
        return ok;
    }
};

Registry::Registry() : Registry(userConfigFolder() + "norvex/HKEY_CURRENT_USER.reg", {}) {
    std::string local = findProgramFile("HKEY_LOCAL_MACHINE.reg");
    d->machine.candidates = {local.empty() ? programFolder() + "HKEY_LOCAL_MACHINE.reg" : local,
                             "/etc/xdg/norvex/HKEY_LOCAL_MACHINE.reg"};
}

Registry::Registry(std::string userFile, std::vector<std::string> machineFiles)
    : d(std::make_unique<Impl>()) {
    d->user.rootName = "HKEY_CURRENT_USER";
    d->user.candidates = {std::move(userFile)};
    d->user.writable = true;
    d->machine.rootName = "HKEY_LOCAL_MACHINE";
    d->machine.candidates = std::move(machineFiles);
}

Registry::~Registry() {
    if (d->batchDepth > 0) d->flush();
}

bool Registry::keyExists(Hive hive, std::string_view key) {
    return d->findKey(hive, key) != nullptr;
}

bool Registry::createKey(Hive hive, std::string_view key) {
    auto path = normalizeKey(key);
    if (!path) {
        d->lastError = "invalid key path";
        return false;
    }
    if (d->findKey(hive, key)) return true;
    return d->change(hive, Change{Change::CreateKey, std::move(*path), {}});
}

bool Registry::deleteKey(Hive hive, std::string_view key) {
    auto path = normalizeKey(key);
    if (!path || path->upper.empty()) {
        d->lastError = "invalid key path";
        return false;
    }
    return d->change(hive, Change{Change::DeleteKey, std::move(*path), {}});
}

bool Registry::deleteValue(Hive hive, std::string_view key, std::string_view name) {
    auto path = normalizeKey(key);
    if (!path) {
        d->lastError = "invalid key path";
        return false;
    }
    Value v;
    v.upper = toUpperCp1252(name);
    return d->change(hive, Change{Change::DeleteValue, std::move(*path), std::move(v)});
}

RegistryValueType Registry::valueType(Hive hive, std::string_view key, std::string_view name) {
    const Value* v = d->findValue(hive, key, name);
    if (!v) return RegistryValueType::None;
    switch (v->kind) {
    case Kind::Dword:
        return RegistryValueType::Dword;
    case Kind::String:
        return RegistryValueType::String;
    case Kind::Binary:
        return RegistryValueType::Binary;
    }
    return RegistryValueType::None;
}

std::optional<uint32_t> Registry::readDword(Hive hive, std::string_view key,
                                            std::string_view name) {
    const Value* v = d->findValue(hive, key, name);
    if (!v || v->kind != Kind::Dword) return std::nullopt;
    return v->dword;
}

std::optional<std::string> Registry::readString(Hive hive, std::string_view key,
                                                std::string_view name) {
    const Value* v = d->findValue(hive, key, name);
    if (!v || v->kind != Kind::String) return std::nullopt;
    return v->data;
}

std::optional<std::string> Registry::readBinary(Hive hive, std::string_view key,
                                                std::string_view name) {
    const Value* v = d->findValue(hive, key, name);
    if (!v || v->kind != Kind::Binary) return std::nullopt;
    return v->data;
}

bool Registry::writeDword(Hive hive, std::string_view key, std::string_view name, uint32_t value) {
    return d->setValue(hive, key, name, Kind::Dword, value, {});
}

bool Registry::writeString(Hive hive, std::string_view key, std::string_view name,
                           std::string_view value) {
    return d->setValue(hive, key, name, Kind::String, 0, value);
}

bool Registry::writeBinary(Hive hive, std::string_view key, std::string_view name,
                           std::string_view value) {
    return d->setValue(hive, key, name, Kind::Binary, 0, value);
}

std::vector<std::string> Registry::subKeyNames(Hive hive, std::string_view key) {
    std::vector<std::string> names;
    auto path = normalizeKey(key);
    if (!path) return names;
    HiveState& s = d->refresh(hive);
    const std::string prefix = path->upper.empty() ? std::string() : path->upper + "\\";
    std::string lastUpper;
    for (auto it = firstBelow(s.tree, path->upper);
         it != s.tree.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        // The name of the direct child this key is or lies below; the keys below one child
        // follow it directly.
        const size_t slash = it->first.find('\\', prefix.size());
        const size_t length =
            slash == std::string::npos ? std::string::npos : slash - prefix.size();
        std::string upper = it->first.substr(prefix.size(), length);
        if (!names.empty() && upper == lastUpper) continue;
        names.push_back(it->second.path.substr(prefix.size(), length));
        lastUpper = std::move(upper);
    }
    return names;
}

std::vector<std::string> Registry::valueNames(Hive hive, std::string_view key) {
    std::vector<std::string> names;
    if (const Key* k = d->findKey(hive, key))
        for (const Value& v : k->values) names.push_back(v.name);
    return names;
}

const std::string& Registry::lastError() const {
    return d->lastError;
}

std::string Registry::filePath(Hive hive) const {
    const HiveState& s = d->state(hive);
    if (s.writable) return s.candidates.front();
    for (const std::string& candidate : s.candidates)
        if (stampOf(candidate).exists) return candidate;
    return {};
}

void Registry::beginBatch() {
    ++d->batchDepth;
}

bool Registry::endBatch() {
    if (d->batchDepth == 0) return true;
    if (--d->batchDepth > 0) return true;
    return d->flush();
}

RegistryBatch::RegistryBatch(Registry& registry) : registry_(&registry) {
    registry_->beginBatch();
}

RegistryBatch::RegistryBatch() : RegistryBatch(registry()) {}

RegistryBatch::~RegistryBatch() {
    commit();
}

bool RegistryBatch::commit() {
    if (!open_) return true;
    open_ = false;
    return registry_->endBatch();
}

namespace {
std::unique_ptr<Registry>& processRegistry() {
    static std::unique_ptr<Registry> instance;
    return instance;
}
} // namespace

Registry& registry() {
    auto& instance = processRegistry();
    if (!instance) instance = std::make_unique<Registry>();
    return *instance;
}

void resetRegistryForTests() {
    processRegistry().reset();
}

} // namespace platform
