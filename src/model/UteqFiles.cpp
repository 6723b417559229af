/*
 * Finds folders, makes temporary and backup files, moves text in and out of files, keeps the
 * desktop's recent list and times steps. Reads from an open file run through readPieces and writes
 * through writeBytes; both advance the position kept in the FileCursor. Input/output failures that
 * the caller must handle leave as EInOutError, while the softer routines answer with false or an
 * empty text. The trash handler, the timing log, the replacement counter and the fallback
 * temporary folder are function-local statics shared by all callers. A timing run goes
 * ResetTimingLog, then marks, then FormatTimingLog.
 */
#include "model/UteqFiles.h"

#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace korva {

namespace {

// Largest step in which open files are read and written. It also bounds how far readPieces
// enlarges a text ahead of the bytes that have really arrived.
constexpr size_t kPiece = 8192;
// Larger text files are not read (a name of a huge file would otherwise exhaust memory).
constexpr uint64_t kMaxTextFileSize = uint64_t(256) << 20;

// Being a function-local static, the handler is constructed on first use, whatever the order in
// which globals are built. It starts out empty, and RecycleFile answers false for as long as it
// is.
std::function<bool(const std::string&)>& recycleHandler() {
    static std::function<bool(const std::string&)> handler;
    return handler;
}

// Removes every slash at the end but keeps the first character: "/home/u//" becomes "/home/u",
// while the root folder "/" stays as it is.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// HOME wins when it is set and not empty; otherwise the account's passwd entry is asked, and "/"
// is the last resort.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return withoutTrailingSlash(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// `rest` (starting with '/') under the home folder.
std::string underHome(const std::string& home, const std::string& rest) {
    // Joining "/" and "/Music" directly would give "//Music", so a root home is left out.
    return home == "/" ? rest : home + rest;
}

// A folder from the desktop's user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents" and the
// like), else the usual folder under the home folder.
std::string userDir(std::string_view key, std::string_view fallbackName) {
    const std::string home = homeFolder();
    // A missing or unreadable file loads as an empty text; the loop then does not run and the
    // fallback name applies.
    const std::string content = LoadTextFile(platform::userConfigFolder() + "user-dirs.dirs");
    size_t lineStart = 0;
    while (lineStart < content.size()) {
        size_t lineEnd = content.find('\n', lineStart);
        // The last line may lack its newline; it then ends where the content ends.
        if (lineEnd == std::string::npos) lineEnd = content.size();
        std::string_view line(content.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // The key must be followed directly by an equals sign and a quote. Comment lines beginning
        // with "#" and longer keys that merely start with this one are passed over.
        if (line.substr(0, key.size()) != key || line.substr(key.size(), 2) != "=\"") continue;
        line.remove_prefix(key.size() + 2);
        // The last quote of the line closes the value, so anything behind it, such as blanks, is
        // ignored.
        size_t quote = line.rfind('"');
        if (quote == std::string_view::npos) continue;
        std::string value(line.substr(0, quote));
        // Position 5 is just behind "$HOME": with the home folder "/home/u", the value
        // "$HOME/Music" becomes "/home/u/Music".
        if (value.rfind("$HOME", 0) == 0) value = underHome(home, value.substr(5));
        // Only an absolute path is accepted. After any other value the search goes on, and a later
        // line with the same key can still supply the folder.
        if (!value.empty() && value.front() == '/') return withoutTrailingSlash(value);
    }
    return underHome(home, "/" + std::string(fallbackName));
}

platform::FileSystem& disk() {
    return platform::fileSystem();
}

platform::NativePath native(const std::string& path) {
    return platform::NativePath(path);
}

// True only for a directory that belongs to the effective user and is closed to everyone else.
// Open permission bits are corrected rather than refused: mode 0755 leaves 0055 under the mask, so
// the folder is set to 0700, and only a failure to do so gives false.
bool isOurPrivateFolder(const std::string& folder) {
    const platform::FileInfo info = disk().info(native(folder), false);
    if (info.kind != platform::FileKind::Directory || info.owner != ::geteuid()) return false;
    if ((info.mode & 077) != 0 && !disk().setMode(native(folder), 0700)) return false;
    return true;
}

// A nonzero `err` adds the system's text for it to the message; 0 leaves the message alone.
// Because it does not return, callers can use a file pointer right after the null check that calls
// it.
[[noreturn]] void raise(const std::string& what, int err) {
    throw EInOutError(err ? what + ": " + std::strerror(err) : what, err);
}

// Sends 20,000 bytes as pieces of 8,192, 8,192 and 3,616. When a piece fails, the earlier ones are
// already in the file and the position stands behind them, so a raised error does not mean that
// nothing was written.
void writeBytes(platform::FileCursor* file, std::string_view bytes) {
    if (!file) raise("File not open", EBADF);
    while (!bytes.empty()) {
        const size_t piece = std::min(bytes.size(), kPiece);
        if (const platform::FsResult r = file->file.writeAt(file->position, bytes.data(), piece);
            !r)
            throw EInOutError(r.message, r.code);
        file->position += piece;
        bytes.remove_prefix(piece);
    }
}

// Appends up to `count` bytes to `text`. The bytes come in pieces, so that a damaged count
// cannot make us allocate more than the file holds; the first short piece (the end of the file)
// ends the reading. True when a read error ended it.
bool readPieces(platform::FileCursor& file, std::string& text, size_t count) {
    while (count > 0) {
        const size_t piece = std::min(count, kPiece);
        const size_t old = text.size();
        text.resize(old + piece);
        const int64_t n = file.file.readAt(file.position, text.data() + old, piece);
        // The text was enlarged before the read, so it is cut back to the bytes that arrived. An
        // error gives a negative `n`, which counts as zero here and keeps the earlier pieces.
        text.resize(old + static_cast<size_t>(std::max<int64_t>(n, 0)));
        if (n < 0) return true;
        file.position += static_cast<uint64_t>(n);
        // With 10,000 bytes wanted and 9,000 left, the first piece brings 8,192 bytes and the
        // second 808 of 1,808; that short piece ends the reading with 9,000 bytes in `text`.
        if (static_cast<size_t>(n) != piece) return false;
        count -= piece;
    }
    return false;
}

// Reads exactly `count` bytes or raises.
std::string readExactly(platform::FileCursor* file, size_t count) {
    if (!file) raise("File not open", EBADF);
    std::string result;
    if (readPieces(*file, result, count)) raise("Cannot read file", EIO);
    // Running out of file is not a system error, hence the error code 0. The position has moved
    // past the bytes that were read.
    if (result.size() != count) raise("Read beyond end of file", 0);
    return result;
}

// --- Recently used documents (freedesktop XBEL) ---

std::string fileUri(const std::string& path) {
    // A relative path is completed with the current folder, because a file URI needs an absolute
    // one. If the current folder is unknown, the path is used as given.
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        const platform::NativePath here = platform::fileSystem().currentFolder();
        if (!here.empty()) absolute = AddBackslash(here.bytes()) + absolute;
    }
    std::string uri = "file://";
    // Encoding works byte by byte, so a blank becomes "%20" and a multi-byte character one "%"
    // group per byte. Quotes, "&" and "<" are encoded too, which lets AddToRecentDocuments put the
    // result into an XML attribute without further escaping.
    for (unsigned char c : absolute) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            platform::appendHex(uri, c, 2);
        }
    }
    return uri;
}

// Gets UTC by turning the local clock fields into a time_t with mktime and splitting that again
// with gmtime_r. If either step fails, the start of 1970 is returned, so the stamp keeps its
// format.
std::string utcStampNow() {
    std::tm local = currentLocalTm();
    std::time_t t = std::mktime(&local);
    std::tm utc{};
    if (t == static_cast<std::time_t>(-1) || !::gmtime_r(&t, &utc)) return "1970-01-01T00:00:00Z";
    return ZeroPad(utc.tm_year + 1900, 4) + "-" + ZeroPad(utc.tm_mon + 1, 2) + "-" +
           ZeroPad(utc.tm_mday, 2) + "T" + ZeroPad(utc.tm_hour, 2) + ":" + ZeroPad(utc.tm_min, 2) +
           ":" + ZeroPad(utc.tm_sec, 2) + "Z";
}

// Sets attribute `name` inside the tag text to `value` when the tag has it.
void setAttribute(std::string& tag, const std::string& name, const std::string& value) {
    // The leading blank makes the name match as a whole: looking for "modified" does not hit an
    // attribute whose name only ends that way. The value goes in unescaped, so it must not contain
    // quotes or markup characters.
    const std::string start = " " + name + "=\"";
    size_t at = tag.find(start);
    if (at == std::string::npos) return;
    at += start.size();
    size_t end = tag.find('"', at);
    if (end != std::string::npos) tag.replace(at, end - at, value);
}

// --- Timing log ---

struct TimingLog {
    // Slot 0 holds the starting point and slots 1 to 64 the marks, hence 65 entries. Caption 0
    // stays unused.
    std::array<uint64_t, 65> counters{};
    std::array<std::string, 65> captions;
    // Index of the latest mark, from 0 to 64.
    int count = 0;
    // Matches a counter in nanoseconds, of which a millisecond has 1,000,000.
    double ticksPerMillisecond = 1e6;
};

// Constructed on first call. That matters because kTimerCalibrated already writes to the log while
// the globals of this unit are being initialized.
TimingLog& timingLog() {
    static TimingLog log;
    return log;
}

// While this is empty, ReadTimeStampCounter uses the real clock.
std::function<uint64_t()>& counterOverride() {
    static std::function<uint64_t()> counter;
    return counter;
}

// Exists for its side effect: initializing it sets the log's tick rate at program start. Passing
// false avoids the one-second busy wait as long as the stated frequency is not 0.
[[maybe_unused]] const bool kTimerCalibrated = (CalibrateTimer(false), true);

} // namespace

// --- Folders and file names ---

std::string AddBackslash(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != '/') result += '/';
    return result;
}

std::string ProgramFolder() {
    return platform::programFolder();
}

std::string SpecialFolderPath(int32_t folderId) {
    switch (folderId) {
    case 0x00: // desktop
    case 0x10: // desktop folder
        return userDir("XDG_DESKTOP_DIR", "Desktop");
    case 0x05:
        return userDir("XDG_DOCUMENTS_DIR", "Documents");
    case 0x0D:
        return userDir("XDG_MUSIC_DIR", "Music");
    case 0x0E:
        return userDir("XDG_VIDEOS_DIR", "Videos");
    case 0x1A:
        // The platform folders carry a trailing slash, which SpecialFolderPath promises not to
        // return.
        return withoutTrailingSlash(platform::userConfigFolder());
    case 0x1C:
        return withoutTrailingSlash(platform::userDataFolder());
    case 0x27:
        return userDir("XDG_PICTURES_DIR", "Pictures");
    case 0x28:
        return homeFolder();
    default:
        return {};
    }
}

std::string UserTempFolder() {
    const std::string base = platform::tempFolder();
    // The user number keeps the folders of different users apart: user 1000 gets a name ending in
    // "-1000".
    const std::string folder = base + "korva4-" + std::to_string(::getuid());
    const platform::FsResult made = disk().createDirectory(native(folder), 0700);
    // A folder that exists already is the normal case after the first use, but it may belong to
    // somebody else, so it must pass the ownership and mode check as well.
    if ((made || made.error == platform::FsError::Exists) && isOurPrivateFolder(folder))
        return folder + "/";

    // Someone else holds the usual name: use a fresh private folder for this run.
    static std::string fresh;
    // The remembered folder is checked on every call. It is replaced when the system's temporary
    // folder has changed, or when it was deleted or is no longer private to this user.
    if (fresh.empty() || fresh.rfind(base, 0) != 0 || !isOurPrivateFolder(fresh)) {
        platform::NativePath created;
        fresh =
            disk().createTemporaryFolder(folder + "-", created) ? created.bytes() : std::string();
    }
    return fresh.empty() ? base : fresh + "/";
}

std::string NewTempFileName(std::string_view prefix) {
    std::string safePrefix(prefix);
    // A slash in the prefix would turn part of it into a folder name.
    for (char& c : safePrefix)
        if (c == '/') c = '_';
    const std::string folder = UserTempFolder();
    // The clock only picks where the search begins; uniqueness comes from createFile. At tick
    // 1,000,000 the first number is 1,000,001, written as "000F4241".
    uint32_t number = static_cast<uint32_t>(TicksSinceMidnight()) + 1;
    std::string name;
    for (int attempt = 0; attempt < 100000; ++attempt, ++number) {
        name = folder + safePrefix + LongToHex(number) + ".tmp";
        std::unique_ptr<platform::File> file;
        // Creating the file claims the name in the same step. Testing for existence first would
        // let another process take the name in between.
        const platform::FsResult r = disk().createFile(native(name), file);
        if (r) return name;
        if (r.error != platform::FsError::Exists) break; // the caller's own write will report it
    }
    return name;
}

std::string backupFileName(std::string_view path) {
    std::string result(path);
    // Marks where the file name begins, so that a dot in a folder name is not taken for the
    // extension: "/a.b/plan" has its dot at 2 and its name at 5, which gives "/a.b/plan~".
    const size_t nameStart = result.rfind('/') == std::string::npos ? 0 : result.rfind('/') + 1;
    const size_t dot = result.rfind('.');
    if (dot != std::string::npos && dot >= nameStart)
        result.insert(dot + 1, "~");
    else
        result += '~';
    return result;
}

bool freeBackupName(const platform::NativePath& path) {
    const std::string backup = backupFileName(path.bytes());
    // The old backup goes to the trash and is not overwritten. Without an installed trash handler
    // RecycleFile is false, so an existing backup then leads to the error box.
    if (disk().exists(native(backup)) && !RecycleFile(backup)) {
        platform::ui().messageBox(platform::MessageKind::Error,
                                  "Unable to delete old backup file!\rA new backup will not be "
                                  "created.",
                                  "", platform::buttons::OK);
        return false;
    }
    return true;
}

bool MakeBackupFile(const std::string& path) {
    // Checked before the backup name is cleared; otherwise a wrong path would cost the user the
    // old backup without making a new one.
    if (!disk().isRegularFile(native(path))) raise("Cannot find file \"" + path + "\"", ENOENT);
    if (!freeBackupName(native(path))) return false;
    const std::string backup = backupFileName(path);
    // After this rename nothing is left under `path` until the caller writes the file anew.
    if (const platform::FsResult r = disk().rename(native(path), native(backup)); !r)
        throw EInOutError(r.message, r.code);
    return true;
}

bool RecycleFile(const std::string& path) {
    if (!disk().isRegularFile(native(path)) || !recycleHandler()) return false;
    return recycleHandler()(path);
}

void setRecycleFileHandler(std::function<bool(const std::string&)> handler) {
    recycleHandler() = std::move(handler);
}

void AddToRecentDocuments(const std::string& path) {
    static constexpr std::string_view kBookmarkNs =
        "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"";
    static constexpr std::string_view kMimeNs =
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"";
    if (path.empty()) return;
    const std::string listFile = platform::userDataFolder() + "recently-used.xbel";
    const std::string uri = fileUri(path);
    const std::string stamp = utcStampNow();

    std::string content;
    if (disk().exists(native(listFile))) {
        // A list that exists but cannot be loaded comes back empty, fails the test for "<xbel" and
        // is left as it is. Both namespace declarations must be present with exactly these
        // prefixes, since the new entry uses them.
        content = LoadTextFile(listFile);
        // Only a list we can read and extend without breaking it is touched.
        if (content.find("<xbel") == std::string::npos ||
            content.find(kBookmarkNs) == std::string::npos ||
            content.find(kMimeNs) == std::string::npos)
            return;
    } else {
        content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n      " +
                  std::string(kBookmarkNs) + "\n      " + std::string(kMimeNs) + "\n>\n</xbel>\n";
    }
    // The last closing tag is the place where a new entry goes; a list without one is incomplete
    // and is not changed.
    const size_t close = content.rfind("</xbel>");
    if (close == std::string::npos) return;

    // The closing quote belongs to the search text, so the entry of "/a/plan" is not mistaken for
    // that of "/a/plan2".
    const std::string hrefStart = "<bookmark href=\"" + uri + "\"";
    if (size_t at = content.find(hrefStart); at != std::string::npos) {
        size_t tagEnd = content.find('>', at);
        if (tagEnd == std::string::npos) return;
        // Only the opening tag is cut out, without its ">", so that the stamps of nested elements
        // are not changed. A known document gets new modified and visited times but keeps its
        // added time.
        std::string tag = content.substr(at, tagEnd - at);
        setAttribute(tag, "modified", stamp);
        setAttribute(tag, "visited", stamp);
        content.replace(at, tagEnd - at, tag);
    } else {
        const std::string entry =
            "  " + hrefStart + " added=\"" + stamp + "\" modified=\"" + stamp + "\" visited=\"" +
            stamp +
            "\">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
            "        <mime:mime-type type=\"application/octet-stream\"/>\n"
            "        <bookmark:applications>\n"
            "          <bookmark:application name=\"Korva4\" exec=\"&apos;korva4 %u&apos;\" "
            "modified=\"" +
            stamp +
            "\" count=\"1\"/>\n        </bookmark:applications>\n      </metadata>\n"
            "    </info>\n  </bookmark>\n";
        content.insert(close, entry);
    }
    // The data folder may not exist yet when the first list is written.
    disk().createDirectory(native(platform::userDataFolder()), 0700);
    disk().writeFile(native(listFile), content);
}

// --- Text files and text blocks ---

void WriteTextBlock(platform::FileCursor* file, std::string_view text) {
    writeBytes(file, text);
}

void ReadTextBlock(platform::FileCursor* file, std::string& text, int32_t count) {
    text.clear();
    // A missing file gives an empty text here, whereas ReadTextBlockCounted raises for it.
    if (!file || count <= 0) return;
    readPieces(*file, text, static_cast<size_t>(count));
}

void WriteCountedText(platform::FileCursor* file, std::string_view text) {
    // The limit is the signed maximum, although the field has 32 bits: ReadCountedText takes the
    // length as signed and would read a larger one as an empty text.
    if (text.size() > static_cast<size_t>(INT32_MAX))
        raise("Text too long for its length field", EOVERFLOW);
    const uint32_t length = static_cast<uint32_t>(text.size());
    // Shifting fixes the byte order whatever the processor uses: length 300 is written as 2C 01 00
    // 00.
    const char bytes[4] = {static_cast<char>(length), static_cast<char>(length >> 8),
                           static_cast<char>(length >> 16), static_cast<char>(length >> 24)};
    writeBytes(file, std::string_view(bytes, 4));
    writeBytes(file, text);
}

void ReadCountedText(platform::FileCursor* file, std::string& text) {
    const std::string lengthBytes = readExactly(file, 4);
    const auto* b = reinterpret_cast<const unsigned char*>(lengthBytes.data());
    // The bytes are widened to unsigned before shifting, so a high byte does not spread its sign.
    // A length with the top bit set turns negative and is treated as empty below.
    const auto length = static_cast<int32_t>(
        static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    // The bytes are read piece by piece, so a damaged length cannot make us allocate more than
    // the file actually holds.
    text = length < 1 ? std::string() : readExactly(file, static_cast<size_t>(length));
}

void ReadTextBlockCounted(platform::FileCursor* file, std::string& text, int32_t count,
                          int32_t& bytesRead) {
    bytesRead = 0;
    text.clear();
    if (!file) raise("File not open", EBADF);
    // The error is held back until `bytesRead` is set, so a caller that catches the exception
    // still finds the bytes read so far and their number.
    const bool failed = readPieces(*file, text, count > 0 ? static_cast<size_t>(count) : 0);
    bytesRead = static_cast<int32_t>(text.size());
    if (failed) raise("Cannot read file", EIO);
}

bool SaveTextFile(std::string_view text, const std::string& fileName) {
    if (const platform::FsResult r = disk().writeFile(native(fileName), text); !r)
        throw EInOutError(r.message, r.code);
    return true;
}

std::string LoadTextFile(const std::string& fileName) {
    std::string text;
    // Unreadable, oversized and truly empty files all give the same empty text.
    if (!disk().readFile(native(fileName), kMaxTextFileSize, text)) return {};
    return text;
}

// --- Platform questions ---

std::string ReadRegistryText(platform::Hive root, std::string_view keyPath,
                             std::string_view valueName) {
    return platform::registry().readString(root, keyPath, valueName).value_or(std::string());
}

// --- Timing log ---

void ResetTimingLog() {
    TimingLog& log = timingLog();
    log.counters.fill(0);
    for (std::string& caption : log.captions) caption.clear();
    log.count = 0;
    // Read last, so that the time spent clearing the captions does not count towards the first
    // mark.
    log.counters[0] = ReadTimeStampCounter();
}

void AddTimingMark(std::string_view caption) {
    TimingLog& log = timingLog();
    // Stays at 64 once the log is full. A 65th mark overwrites slot 64, and its line then shows
    // the time since mark 63.
    if (log.count < 64) ++log.count;
    log.counters[static_cast<size_t>(log.count)] = ReadTimeStampCounter();
    log.captions[static_cast<size_t>(log.count)] = std::string(caption);
}

std::string FormatTimingLog() {
    const TimingLog& log = timingLog();
    const double perMs = log.ticksPerMillisecond > 0 ? log.ticksPerMillisecond : 1e6;
    std::string result;
    // Each line needs the counter before its own, so the loop starts at 1 and slot 0 serves as the
    // predecessor of the first mark. A difference of 1,500,000 ticks at 1,000,000 per millisecond
    // prints as "   1.50". The signed cast shows a counter that ran backwards as a negative time
    // and not as a huge one.
    for (int n = 1; n <= log.count; ++n) {
        const auto i = static_cast<size_t>(n);
        const double ms =
            static_cast<double>(static_cast<int64_t>(log.counters[i] - log.counters[i - 1])) /
            perMs;
        // Fixed notation without the locale's decimal separator.
        char digits[64];
        auto [end, ec] =
            std::to_chars(digits, digits + sizeof digits, ms, std::chars_format::fixed, 2);
        std::string number = ec == std::errc() ? std::string(digits, end) : "0.00";
        // Pads to seven characters; longer numbers are kept whole and only shift the line.
        if (number.size() < 7) number.insert(0, 7 - number.size(), ' ');
        result += std::to_string(n) + ": " + number + " ms  " + log.captions[i] + "\r\n";
    }
    return result;
}

// Affects only how FormatTimingLog converts ticks, so marks taken earlier are shown with the new
// rate too.
void CalibrateTimer(bool measure) {
    uint64_t ticksPerSecond = CpuHzFromRegistry();
    if (measure || ticksPerSecond == 0) ticksPerSecond = MeasureTicksPerSecond();
    timingLog().ticksPerMillisecond =
        ticksPerSecond > 0 ? static_cast<double>(ticksPerSecond) / 1000.0 : 1e6;
}

uint64_t CpuHzFromRegistry() {
    // The counter is the monotonic clock in nanoseconds, whose rate is known exactly.
    return 1000000000ULL;
}

uint64_t MeasureTicksPerSecond() {
    int64_t start = platform::monotonicMilliseconds();
    int64_t now;
    // Waits for the millisecond clock to step, so that the measured second begins at a step and
    // not somewhere inside a millisecond.
    while ((now = platform::monotonicMilliseconds()) == start) {}
    const uint64_t first = ReadTimeStampCounter();
    while (platform::monotonicMilliseconds() - now < 1000) {}
    return ReadTimeStampCounter() - first;
}

uint64_t ReadTimeStampCounter() {
    // The replacement serves every reader of the counter, including MeasureTicksPerSecond, whose
    // waiting still follows the platform's millisecond clock.
    if (counterOverride()) return counterOverride()();
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void setTimeStampCounterForTests(std::function<uint64_t()> counter) {
    counterOverride() = std::move(counter);
}

} // namespace korva
