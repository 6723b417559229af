#include "model/ElementStorage.h"

#include "model/DueDates.h"
#include "model/ElementFile.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/ScrambledAccess.h"
#include "model/Settings.h"
#include "model/StatusHistory.h"
#include "model/UteqDates.h"
#include "model/UteqFiles.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korva {

bool gEmergencyHalt = false;
PreviousVersionConverter ConvertV3ElementHook;

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

std::string gLastSecurityKey;
std::string gLastError;
StorageFaultHook gFaultHook;

constexpr size_t kWritePiece = 65536;
constexpr int32_t kMaxKeyAttempts = 3;

const char* const kKeyCaption = "Security Key Needed";
const char* const kKeyInvalid = "Security key is not valid!";
const char* const kKeyTooManyAttempts = "Too many attempts!";
const char* const kKeyMismatchWarning =
    "Problem with security key!\r\rThe program has detected a master security key,\rbut it "
    "does not match the backup copy.";
const char* const kKeyDeletedQuestion =
    "The current security key has been deleted!\r\rThe program has deleted the existing "
    "security key;\rif you do not enter a new password, this file will\rno longer be "
    "secured!\r\rWould you like to enter a new security key now?";
const char* const kKeysDoNotMatch = "Keys do not match! Try again?";
const char* const kConvertedOlder =
    "This Version 3 file was previously converted to Version 4.\rHowever, the Version 3 file "
    "appears to be more recent.\r\rIf you convert again, you will lose any changes that may "
    "have\rbeen made to the Version 4 file after the previous conversion.\r\rContinue?";
const char* const kConvertedNewer =
    "This Version 3 file has already been converted to\rVersion 4.\xA0Since the Version 4 file "
    "appears to be\rmore recent, KORVA will open the Version 4 file.";
const char* const kCloseFailed = "error trying to close element";

// An input/output failure of one step of a write, with its reason.
class TStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool StepAllowed(TStorageStep step) {
    return !gFaultHook || gFaultHook(step);
}

std::string ErrnoText(int error) {
    return error ? std::string(std::strerror(error)) : std::string("input/output error");
}

// Runs a step: false from the fault hook counts as an input/output error.
void CheckStep(TStorageStep step, const std::string& what) {
    if (!StepAllowed(step)) throw TStorageError(what + ": " + ErrnoText(EIO));
}

// ---------------------------------------------------------------------------------------------
// Files and locks

// The write lock a writable element holds on its file. Open-file-description locks belong to
// the open file, not the process, so two elements of one program exclude each other as two
// programs do.
bool LockForWriting(int32_t fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when someone (another program, or another open file of this one) holds the write lock.
bool LockedByAnother(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

bool SameFile(int32_t fd, const std::string& path) {
    struct stat a {
    }, b{};
    return fd >= 0 && ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SamePath(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (a == b) return true;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The file a path finally names: a symbolic link is followed, so that saving replaces the
// linked file and the link stays.
std::string ResolvedPath(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// A file written beside its target and moved into place when complete.
class TTempFile {
public:
    TTempFile() = default;
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    ~TTempFile() { Discard(); }

    // Creates the file exclusively in the target's folder, with the target's permissions (or
    // those of a new file), writes the bytes in pieces and flushes them to disk.
    void Write(const std::string& target, std::string_view bytes, bool lock) {
        CheckStep(TStorageStep::CreateTemp, "Cannot create a file in \"" + FolderOf(target) + "\"");
        std::string name = FolderOf(target) + "/.";
        const size_t slash = target.find_last_of('/');
        name += slash == std::string::npos ? target : target.substr(slash + 1);
        name += ".XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0)
            throw TStorageError("Cannot create a file in \"" + FolderOf(target) +
                                "\": " + ErrnoText(errno));
        name_ = name;
        struct stat st {};
        const mode_t mode = ::stat(target.c_str(), &st) == 0
                                ? static_cast<mode_t>(st.st_mode & 07777)
                                : NewFileMode();
        ::fchmod(fd_, mode);
        if (lock && !LockForWriting(fd_))
            throw TStorageError("Cannot lock \"" + name_ + "\": " + ErrnoText(errno));

        while (!bytes.empty()) {
            const size_t piece = std::min(bytes.size(), kWritePiece);
            CheckStep(TStorageStep::Write, "Cannot write \"" + name_ + "\"");
            const ssize_t n = ::write(fd_, bytes.data(), piece);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw TStorageError("Cannot write \"" + name_ + "\": " + ErrnoText(errno));
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        CheckStep(TStorageStep::Sync, "Cannot flush \"" + name_ + "\"");
        if (::fsync(fd_) != 0)
            throw TStorageError("Cannot flush \"" + name_ + "\": " + ErrnoText(errno));
    }

    // Moves the file to `target`, replacing what is there. When that fails and the previous
    // file was renamed to `backup`, it is put back under its name.
    void MoveTo(const std::string& target, const std::string& backup = {}) {
        try {
            CheckStep(TStorageStep::Replace, "Cannot replace \"" + target + "\"");
            if (::rename(name_.c_str(), target.c_str()) != 0)
                throw TStorageError("Cannot replace \"" + target + "\": " + ErrnoText(errno));
        } catch (...) {
            if (!backup.empty() && !PathExists(target)) ::rename(backup.c_str(), target.c_str());
            throw;
        }
        name_.clear();
        SyncFolder(FolderOf(target));
    }

    // Hands over the open descriptor (after MoveTo).
    int32_t TakeDescriptor() { return std::exchange(fd_, -1); }

    void Discard() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!name_.empty()) ::unlink(name_.c_str());
        name_.clear();
    }

private:
    int32_t fd_ = -1;
    std::string name_;
};

// ---------------------------------------------------------------------------------------------
// Reading

// The stored key copy as text (up to its first zero).
std::string KeyCopy(const TElement& element) {
    const auto end = std::find(element.keyBuffer.begin(), element.keyBuffer.end(), '\0');
    return std::string(element.keyBuffer.begin(), end);
}

void StoreKeyCopy(TElement& element, std::string_view key) {
    element.keyBuffer.fill(0);
    std::copy_n(key.begin(), std::min(key.size(), kSecurityKeyCapacity), element.keyBuffer.begin());
}

// Asks for the key of a secured file until it is right (true) or the user gives up: `result`
// then holds 1 (prompt cancelled) or 6 (refused).
bool ConfirmSecurityKey(TElement& element, TElementFileReader& reader, int32_t& result) {
    for (int32_t attempt = 1;; ++attempt) {
        std::string key;
        if (!SecurityKeyPromptHook ||
            !SecurityKeyPromptHook(kKeyCaption, "Enter key:    [" + element.name + "]", key)) {
            result = kLoadFailed;
            return false;
        }
        if (key.size() > kSecurityKeyCapacity) key.resize(kSecurityKeyCapacity);
        if (!key.empty() && reader.TryKey(element, key)) {
            gLastSecurityKey = key;
            StoreKeyCopy(element, key);
            return true;
        }
        const int answer =
            platform::ui().messageBox(MessageKind::Error, kKeyInvalid, "", buttons::OKCancel);
        if (attempt >= kMaxKeyAttempts) {
            platform::ui().messageBox(MessageKind::Error, kKeyTooManyAttempts, "", buttons::Cancel);
            result = kLoadRefused;
            return false;
        }
        if (answer != platform::idOk) {
            result = kLoadRefused;
            return false;
        }
    }
}

// The links the file does not store: owners, category and item numbers, category weights.
void LinkRecords(TElement& element) {
    for (TRiskType& group : element.riskTypes) {
        const int32_t categories = std::min<int32_t>(group.categoryCount, kMaxCategories);
        for (int32_t i = 1; i <= categories; ++i) {
            TCategory* category = group.categories.Get(i - 1);
            if (!category) continue;
            category->owner = &element;
            category->totalWeight = 0;
            const size_t children =
                std::min<size_t>(category->childCount, category->children.size());
            for (size_t c = 0; c < children; ++c) {
                if (TCategory* child = group.categories.Get(category->children[c] - 1);
                    child && category->children[c] <= categories)
                    child->idnum = static_cast<int32_t>(c + 1);
            }
            for (int32_t k = 1; k <= category->itemCount; ++k) {
                const int32_t slot = category->firstItem - 1 + k - 1;
                if (slot < 0 || slot >= group.itemCount) break;
                TItem* item = group.items.Get(slot);
                if (!item) continue;
                item->catIndex = i;
                item->catRef = static_cast<int16_t>(i);
                item->idnum = k;
                item->owner = &element;
            }
        }
        for (int32_t i = 0; i < categories; ++i)
            if (TCategory* category = group.categories.Get(i)) SumCategoryWeights(group, *category);

        // The top-level categories are numbered along their sibling chain; a damaged chain
        // cannot make this run for ever.
        int32_t index = 1;
        for (int32_t number = 1; number <= categories && index >= 1 && index <= categories;
             ++number) {
            TCategory* category = group.categories.Get(index - 1);
            if (!category) break;
            category->idnum = number;
            index = category->nextIndex;
        }
    }
}

void ShiftDate(int32_t& date, int32_t delta) {
    if (date > 0) date += delta;
}

void ShiftActions(TActionItemList& actions, int32_t delta) {
    ShiftDate(actions.nextDueDate, delta);
    const size_t count = std::min<size_t>(actions.count, actions.items.size());
    for (size_t i = 0; i < count; ++i) {
        if (TActionItem* action = actions.items[i].get()) {
            ShiftDate(action->dueDate, delta);
            ShiftDate(action->completed, delta);
        }
    }
    FindNextDueAction(actions);
}

// A demonstration element moves its dates forward by the days since it was last saved.
void ShiftDemoDates(TElement& element) {
    const std::string& demo = element.demo;
    if (demo.size() < 12) return;
    const int32_t saved =
        TextToJulian(demo.substr(8, 2) + "/" + demo.substr(10, 2) + "/" + demo.substr(4, 4));
    // A marker without a valid date moves nothing (a wrong date would move every date by
    // decades).
    if (saved <= 0) return;
    const int32_t today = TodayJulian();
    const int32_t delta = today - saved;
    if (delta == 0) return;

    const size_t milestones = std::min(static_cast<size_t>(std::max(element.milestoneCount, 0)),
                                       element.milestones.size());
    for (size_t m = 0; m < milestones; ++m) ShiftDate(element.milestones[m].date, delta);

    for (size_t g = 0; g < element.riskTypes.size(); ++g) {
        TRiskType& group = element.riskTypes[g];
        const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
        for (int32_t i = 0; i < items; ++i) {
            TItem* item = group.items.Get(i);
            if (!item) continue;
            ShiftDate(item->lastUpdate, delta);
            ShiftDate(item->startDate, delta);
            ShiftDate(item->begActivityDate, delta);
            if (TProdRisk* risk = AsProdRisk(item)) ShiftActions(risk->actions, delta);
            if (TTemplate* templ = AsTemplate(item)) {
                for (int32_t q = 0; q < templ->questionCount; ++q) {
                    TQuestion* question = TemplateQuestion(group, *templ, q);
                    if (!question) continue;
                    ShiftDate(question->lastUpdate, delta);
                    if (question->lastUpdate == 0 && question->answer != kAnswerUnknown)
                        question->lastUpdate =
                            today - static_cast<int32_t>(platform::randomBelow(14));
                    ShiftActions(question->actions, delta);
                }
            }
        }
    }
}

void ShowReaderMessages(const std::vector<std::string>& messages, size_t& shown) {
    for (; shown < messages.size(); ++shown) ShowError(messages[shown]);
}

// The name a previous-version file is converted to: plan.kef gives plan.k4e.
std::string ConvertedName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".k4e";
    return path.substr(0, dot + 1) + "k4e";
}

bool NewerThan(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec) return sa.st_mtim.tv_sec > sb.st_mtim.tv_sec;
    return sa.st_mtim.tv_nsec > sb.st_mtim.tv_nsec;
}

// ---------------------------------------------------------------------------------------------
// Writing

// The header changes of a write and the complete file image.
bool BuildImage(TElement& element, std::string& image) {
    PrepareElementForWrite(element);
    const TElementFileReport report = EncodeElementFile(element, image);
    if (report.result != 0) {
        gLastError = "The element cannot be written: " + report.error;
        return false;
    }
    return true;
}

// Asks for a new security key twice. True with the key when both entries agree; false when
// the user cancels.
bool AskNewSecurityKey(const TElement& element, std::string& key) {
    const std::string caption = "Create Security Key [" + element.name + "]";
    while (true) {
        std::string first, second;
        if (!SecurityKeyPromptHook || !SecurityKeyPromptHook(caption, "Enter key:", first))
            return false;
        if (!SecurityKeyPromptHook(caption, "Re-enter key:", second)) return false;
        if (first == second) {
            key = first.substr(0, kSecurityKeyCapacity);
            return true;
        }
        if (platform::ui().messageBox(MessageKind::Warning, kKeysDoNotMatch, "",
                                      buttons::OKCancel) != platform::idOk)
            return false;
    }
}

// The key and its copy disagree: the key is dropped and the user may enter a new one. False
// when the save is to stop.
bool RepairSecurityKey(TElement& element) {
    platform::ui().messageBox(MessageKind::Warning, kKeyMismatchWarning, "", buttons::OK);
    element.securityKey.clear();
    element.keyBuffer.fill(0);
    element.flags &= static_cast<uint16_t>(~kElementFlagSecurityKey);
    const int answer = platform::ui().messageBox(MessageKind::Confirmation, kKeyDeletedQuestion, "",
                                                 buttons::YesNoCancel);
    if (answer == platform::idNo) return true;
    if (answer != platform::idYes) return false;
    std::string key;
    if (!AskNewSecurityKey(element, key)) return false;
    element.securityKey = key;
    StoreKeyCopy(element, key);
    if (!key.empty()) element.flags |= kElementFlagSecurityKey;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

const std::string& LastSecurityKey() {
    return gLastSecurityKey;
}

const std::string& LastElementFileError() {
    return gLastError;
}

std::unique_ptr<TElement> CreateElement() {
    auto element = std::make_unique<TElement>();
    InitElement(*element);
    element->keyBuffer.fill(0);
    AllocateMilestoneSlots(*element);
    return element;
}

int32_t OpenElementFile(const std::string& path) {
    std::unique_ptr<TElement> element;
    const int32_t result = LoadElement(element, path);
    if (result != kLoadOk) return result;
    if (!AppendOpenElement(element)) {
        ShowError(kOpenElementLimitMessage);
        CloseElement(element);
        return kLoadFailed;
    }
    return kLoadOk;
}

int32_t LoadElement(std::unique_ptr<TElement>& element, const std::string& path) {
    element = CreateElement();
    element->fileName = path;
    const int32_t result = OpenElementPath(element, path);
    if (result == kLoadOk && element && element->fileType == kFileTypeExtract)
        element->currentUserIds = {static_cast<uint32_t>(element->sourceId)};
    return result;
}

int32_t OpenElementPath(std::unique_ptr<TElement>& element, const std::string& path) {
    gLastError.clear();
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        element.reset();
        return kLoadMissing;
    }
    if (!element) element = CreateElement();
    element->fileName = path;
    if (!S_ISREG(st.st_mode)) {
        gLastError = "\"" + path + "\" is not a file";
        element.reset();
        return kLoadFailed;
    }

    // Writable and locked when we may, else read-only without a lock.
    TDataFile file;
    file.path = path;
    file.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file.fd >= 0 && LockForWriting(file.fd)) {
        file.openMode = 1;
        file.readOnly = false;
        element->openMode = kOpenModeWritable;
    } else {
        file.Close();
        file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file.fd < 0) {
            gLastError = "Cannot open \"" + path + "\": " + ErrnoText(errno);
            element.reset();
            return kLoadFailed;
        }
        file.openMode = 0;
        file.readOnly = true;
        element->openMode = kOpenModeReadOnly;
    }
    element->dataFile = std::move(file);

    int32_t result;
    {
        TFileElementStream stream(element->dataFile.fd);
        result = ReadElementStream(element, stream);
    }
    if (result != kLoadPreviousVersion) return result;

    // A previous-version file.
    const std::string converted = ConvertedName(path);
    // A previous-version file that already bears the converted name has no separate
    // conversion to compare with: opening "the converted file" would open itself again.
    if (PathExists(converted) && !SamePath(path, converted)) {
        if (NewerThan(path, converted)) {
            if (platform::ui().messageBox(MessageKind::Warning, kConvertedOlder, "",
                                          buttons::OKCancel) != platform::idOk) {
                element.reset();
                return kLoadCancelled;
            }
        } else {
            const int answer = platform::ui().messageBox(MessageKind::Warning, kConvertedNewer, "",
                                                         buttons::OKCancel);
            element.reset();
            if (answer != platform::idOk) return kLoadCancelled;
            element = CreateElement();
            return OpenElementPath(element, converted);
        }
    }
    element->fileName = converted;
    if (!ConvertV3ElementHook) {
        element.reset();
        return kLoadForeign;
    }
    TFileElementStream stream(element->dataFile.fd);
    SetElementStream(*element, nullptr);
    try {
        result = ConvertV3ElementHook(*element, stream);
    } catch (...) {
        result = kLoadFailed;
    }
    if (result != kLoadOk) element.reset();
    return result;
}

int32_t ReadElementStream(std::unique_ptr<TElement>& element, TElementStream& stream) {
    if (!element) element = CreateElement();
    size_t shown = 0;
    std::vector<std::string> messages;
    const auto fail = [&](int32_t code) {
        ShowReaderMessages(messages, shown);
        element.reset();
        return code;
    };
    try {
        TElement& e = *element;
        e.riskTypeRefs = {&e.riskTypes[0], &e.riskTypes[1], &e.riskTypes[2]};
        e.rowCount = 0;
        e.firstRow = 0;
        e.expanded = 0;
        e.levelCounts = {};
        e.provisionalId = 0;
        e.overdueChecked = 1;
        ResetReadCache();

        const int64_t size = stream.Size();
        if (size < 0 || size > kMaxElementStreamSize) return fail(kLoadFailed);
        std::string bytes(static_cast<size_t>(size), '\0');
        if (stream.ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) return fail(kLoadFailed);

        TElementFileReader reader(std::move(bytes));
        const int32_t header = reader.ReadHeader(e);
        if (header == kLoadPreviousVersion) return kLoadPreviousVersion;
        if (header != kLoadOk) {
            gLastError = reader.LastError();
            return fail(header == kLoadForeign ? kLoadForeign : kLoadFailed);
        }
        if ((e.flags & kElementFlagClassified) && !classifiedProcessing) {
            ShowClassifiedNotAllowed();
            return fail(kLoadRefused);
        }
        reader.UseScrambleKey(e, e.fileKey);
        const TPropertiesRead properties = reader.ReadProperties(e);
        messages = reader.Messages();
        if (properties == TPropertiesRead::Failed) {
            gLastError = reader.LastError();
            return fail(kLoadFailed);
        }
        if (reader.Secured()) {
            int32_t result = kLoadFailed;
            if (!ConfirmSecurityKey(e, reader, result)) return fail(result);
        } else if (properties != TPropertiesRead::Applied) {
            gLastError = reader.LastError();
            return fail(kLoadFailed);
        }
        if (reader.ReadBody(e) != 0) {
            messages = reader.Messages();
            gLastError = reader.LastError();
            return fail(kLoadFailed);
        }
        messages = reader.Messages();

        LinkRecords(e);
        SortObjectRefs(e);
        if (e.riskTypes[0].maxLvlLow[0] == 0) SetDefaultLevelThresholds(e);
        e.modified = 0;
        if (e.demo.rfind("<D>", 0) == 0) ShiftDemoDates(e);
        SetElementStream(e, nullptr);
        ShowReaderMessages(messages, shown);
        return kLoadOk;
    } catch (...) {
        return fail(kLoadFailed);
    }
}

int32_t WriteElementStream(TElement& element, TElementStream& stream, uint16_t mode) {
    try {
        std::string image;
        if (!BuildImage(element, image)) return 1;
        stream.WriteAt(0, image.data(), image.size());
    } catch (const std::exception& e) {
        gLastError = e.what();
        return 1;
    }
    if (!(mode & kWriteCopy)) element.modified = 0;
    return 0;
}

int32_t SaveElement(TElement& element, bool makeBackup) {
    gLastError.clear();
    if ((element.flags & kElementFlagSecurityKey) && element.securityKey != KeyCopy(element)) {
        if (!RepairSecurityKey(element)) return 1;
    }
    TakeStatusSnapshots(element);

    const std::string& fileName = element.fileName;
    const auto failed = [&](const std::string& reason) {
        gLastError = "Unable to save \"" + fileName + "\":\r" + reason;
        ShowError(gLastError);
        return 1;
    };
    if (fileName.empty()) return failed("The element has no file name.");
    const std::string target = ResolvedPath(fileName);
    const bool exists = PathExists(target);
    const bool heldByUs = !element.dataFile.readOnly && SameFile(element.dataFile.fd, target);
    if (exists && !heldByUs) {
        // The file is not ours to replace when another program writes it or we may not write
        // it ourselves.
        if (LockedByAnother(target)) return failed("The file is open for writing elsewhere.");
        if (::access(target.c_str(), W_OK) != 0) return failed(ErrnoText(errno));
    }

    const bool wantBackup = exists && element.modified && makeBackup && !IsServerElement(element);
    std::string image;
    if (!BuildImage(element, image)) return failed(gLastError);

    TTempFile temp;
    std::string backup;
    try {
        temp.Write(target, image, true);
        if (wantBackup) {
            CheckStep(TStorageStep::Backup, "Cannot rename \"" + target + "\"");
            if (MakeBackupFile(target)) backup = BackupFileName(target);
        }
        temp.MoveTo(target, backup);
    } catch (const std::exception& e) {
        return failed(e.what());
    }

    // The element now holds the new file (locked); the previous one is its backup.
    TDataFile file;
    file.fd = temp.TakeDescriptor();
    file.path = fileName;
    file.openMode = 1;
    file.readOnly = false;
    element.dataFile = std::move(file);
    SetElementStream(element, nullptr);
    element.modified = 0;
    return 0;
}

bool SaveElementCopy(TElement& element, const std::string& path) {
    gLastError.clear();
    const std::string target = ResolvedPath(path);
    if (path.empty()) {
        gLastError = "No file name given.";
        return false;
    }
    if (PathExists(target) && LockedByAnother(target)) {
        gLastError = "\"" + path + "\" is open for writing elsewhere.";
        return false;
    }
    std::string image;
    if (!BuildImage(element, image)) return false;

    TTempFile temp;
    std::string backup;
    try {
        temp.Write(target, image, false);
        if (PathExists(target)) {
            const std::string backupName = BackupFileName(target);
            if (PathExists(backupName) && ::unlink(backupName.c_str()) != 0)
                platform::ui().messageBox(MessageKind::Error,
                                          "Unable to delete old backup file!\rA new backup will "
                                          "not be created.",
                                          "", buttons::OK);
            if (!PathExists(backupName)) {
                if (StepAllowed(TStorageStep::Backup) &&
                    ::rename(target.c_str(), backupName.c_str()) == 0)
                    backup = backupName;
                else
                    platform::ui().messageBox(MessageKind::Error, "Unable to create backup file!",
                                              "", buttons::OK);
            }
        }
        temp.MoveTo(target, backup);
    } catch (const std::exception& e) {
        gLastError = e.what();
        return false;
    }
    return true;
}

int32_t CloseElement(std::unique_ptr<TElement>& element) {
    try {
        if (element) {
            if (!element->tempFileName.empty() && PathExists(element->tempFileName))
                ::unlink(element->tempFileName.c_str());
            if (!element->fileName.empty()) {
                element->dataFile.Close();
                SetElementStream(*element, nullptr);
            }
        }
        element.reset();
    } catch (...) {
        element.reset();
        if (!gEmergencyHalt) ShowError(kCloseFailed);
    }
    return 1;
}

int32_t RenumberElementItems(TElement& element) {
    int32_t questions = 0;
    for (size_t g = 0; g < element.riskTypes.size(); ++g) {
        TRiskType& group = element.riskTypes[g];
        const int32_t categories = std::min<int32_t>(group.categoryCount, kMaxCategories);
        for (int32_t c = 0; c < categories; ++c) {
            const TCategory* category = group.categories.Get(c);
            if (!category) continue;
            for (int32_t k = 0; k < category->itemCount; ++k) {
                const int32_t slot = category->firstItem - 1 + k;
                TItem* item = slot >= 0 && slot < kMaxItems ? group.items.Get(slot) : nullptr;
                if (!item) continue;
                item->position = static_cast<uint16_t>(slot);
                if (const TTemplate* templ = AsTemplate(item); templ && g == 0)
                    questions += templ->questionCount;
            }
        }
    }
    questions = std::min(questions, kMaxQuestions);
    for (int32_t slot = 0; slot < questions; ++slot)
        if (TQuestion* question = element.riskTypes[0].questions.Get(slot))
            question->number = static_cast<uint16_t>(slot);
    return questions + 1;
}

bool ReferenceExists(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    const std::string upper = platform::toUpperCp1252(path);
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".K4C") == 0) return true;
    return upper.rfind("HTTP://", 0) == 0;
}

void ShowError(std::string_view text) {
    platform::ui().messageBox(MessageKind::Error, text, "", buttons::OK);
}

void CreateStartupFolder() {
    const std::string folder = UserTempFolder() + "KORVA";
    ::mkdir(folder.c_str(), 0700);
}

void SetStorageFaultHookForTests(StorageFaultHook hook) {
    gFaultHook = std::move(hook);
}

void ResetElementStorageState() {
    gLastSecurityKey.clear();
    gLastError.clear();
    gFaultHook = nullptr;
    gEmergencyHalt = false;
    ConvertV3ElementHook = nullptr;
}

} // namespace korva
