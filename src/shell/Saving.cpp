/*
 * Saves open elements and the system file that lists them, and registers the commands and services
 * that start this. Save As and Make Copy go from a suggested name through promptSaveName, which
 * loops until a name is acceptable, to SaveElement or SaveElementCopy; the fields changed for the
 * write are then kept or put back. Saving a system first passes the open elements through
 * safeToCloseElement, so that their file names are settled before systemFileEntries collects them.
 * lastDialogAnswer_ carries the latest answer between methods: callers read it after saveElementAs
 * to tell a cancel from a save.
 */
#include "shell/Saving.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "controls/OptWarning.h"
#include "model/Element.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "shell/GridControl.h"
#include "shell/SystemFile.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

constexpr const char* kConvertQuestion = "Convert file back to normal (*.k4e) Element file?";
constexpr const char* kOverwriteQuestion =
    "The specified file already exists!\r\rDo you want to overwrite this file?";
constexpr const char* kCopyNote =
    "This option will save the current Element (as it currently \rexists in memory) to a new "
    "file with a different name, but \ryou will continue to edit the Element under it's "
    "original \rname; additional changes will be saved to the *original* file. \r\rUse this "
    "feature to save a \"snapshot\" of the Element as it \rexists at this point in time.";
constexpr const char* kCopyNeedsNewName =
    "This function is specifically intended to make a *copy* of the open file;\rYou must "
    "provide a new file name that is different from the existing one!";
constexpr const char* kSystemFilter = "Korva System File (*.ksf)|*.ksf";
constexpr const char* kSystemExtensionMessage =
    "KORVA System files must be saved with a \".ksf\" file extension!";

// The extension is lower case and has no dot: HasExtension adds the dot and compares in upper
// case, and replacePathExtension puts in the dot itself. The two messages, for Save As and for
// Make Copy, differ just in the capital of "Element".
constexpr SaveDialogKind kElementKind{
    "Korva 4.0 Element File (*.K4e)|*.K4e", "k4e",
    "KORVA Element files must be saved with a \".K4E\" file extension!",
    "KORVA element files must be saved with a \".K4E\" file extension!"};
constexpr SaveDialogKind kMasterKind{
    "Korva 4.0 Master File (*.K4m)|*.K4m", "k4m",
    "KORVA Master files must be saved with a \".K4M\" file extension!",
    "KORVA master files must be saved with a \".K4M\" file extension!"};
constexpr SaveDialogKind kExtractKind{
    "Korva 4.0 Extract File (*.K4x)|*.K4x", "k4x",
    "KORVA Extract files must be saved with a \".K4X\" file extension!",
    "KORVA extract files must be saved with a \".K4X\" file extension!"};

// In this open mode suggestedSaveName treats the file name as an address and keeps its last part,
// and safeToCloseElement asks for a new name instead of saving in place.
constexpr uint8_t kOpenModeInternet = 4;

// Shows the box with an empty title and returns the id of the pressed button, to be compared with
// platform::idYes, idNo, idCancel or idOk.
int Ask(MessageKind kind, std::string_view text, platform::MessageButtons set) {
    return platform::ui().messageBox(kind, text, "", set);
}

// Null for an index outside 0..gElementCount-1, and also for a slot in range that holds no
// element, so callers test the pointer and need no range check of their own. The element stays
// owned by gElements.
TElement* ElementAt(int32_t index) {
    if (index < 0 || index >= gElementCount) return nullptr;
    return gElements[static_cast<size_t>(index)].get();
}

// The search goes on behind the inserted text. Starting at its front would never end when `to`
// contains `from`, as with "&" and "&&". `from` must not be empty.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return platform::toUpperCp1252(a) == platform::toUpperCp1252(b);
}

// The name the dialog returned, as the user meant it: "a.K4E" in a dialog for "k4e" has the
// right extension; its case is made the dialog's.
bool HasExtension(std::string_view path, std::string_view extension) {
    // pathExtension returns the dot with the extension, hence the "." on the other side. Blanks
    // around it are dropped, so "plan.K4E " passes for "k4e", while "plan" yields "" and fails.
    return platform::toUpperCp1252(platform::trimmed(pathExtension(path), platform::kBlanks)) ==
           "." + platform::toUpperCp1252(extension);
}

// `path` cut after the last "." of its file name, with `extension` appended.
std::string withDefaultExtension(std::string_view path, std::string_view extension) {
    return replacePathExtension(path, extension);
}

// Checks that a file can be created in the folder of `path` (or that the existing file may be
// written): 0, -3 access denied, -2 insufficient space. Nothing stays behind.
// The element's own file, which it holds, is not tested: saving replaces it whole.
int32_t writeTest(const platform::NativePath& path) {
    platform::FileSystem& fs = platform::fileSystem();
    // Links are followed first, so that the checks and the probe concern the folder in which the
    // file really lies, not the one holding the link.
    const platform::NativePath target = fs.resolveLinks(path);
    if (fs.exists(target)) {
        // A folder or other special file at the name, or a file another holder has locked, is
        // reported as access denied before anything is created.
        if (!fs.isRegularFile(target) || fs.lockedByAnother(target)) return -3;
        if (!fs.checkWritable(target)) return -3;
    }
    platform::NativePath probe;
    std::unique_ptr<platform::File> file;
    // The probe gets a temporary name of its own beside the target, so an existing target is not
    // touched. Creating it shows whether the folder accepts new files, which the rights on the
    // target alone do not tell.
    const platform::FsResult created =
        fs.createTemporaryFile(target.folder(), ".korva-save-", ".tmp", probe, &file);
    if (!created) return created.error == platform::FsError::NoSpace ? -2 : -3;
    // Writing a header's worth of bytes lets a full disk show itself, since an empty file may
    // still be created on one. A longer element can run out of room later all the same, which is
    // why saveElementAs looks at the failure of the real write too.
    const std::string block(kElementHeaderSize, '\0');
    const platform::FsResult written = file->writeAt(0, block.data(), block.size());
    // The probe is closed before it is removed, and removed before the write result is looked at,
    // so it goes away on failure as well as on success.
    file.reset();
    fs.remove(probe);
    if (!written) return written.error == platform::FsError::NoSpace ? -2 : -3;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rules

const SaveDialogKind& saveDialogKindOf(uint8_t fileType) {
    // The extract kind is the fallback: a file type that is neither element nor master gets its
    // filter and messages.
    if (fileType == kFileTypeElement) return kElementKind;
    if (fileType == kFileTypeMaster) return kMasterKind;
    return kExtractKind;
}

namespace {

// Asks for a file name until the user gives one with the right extension and, when it exists,
// agrees to overwrite it. `answer` ends as Yes with the name, else Cancel (or No) and "".
// A copy (`copyOf` set) must not be saved over the file it copies.
platform::NativePath promptSaveName(const SavingHooks& hooks, SaveNameRequest& request,
                                    std::string_view extension, std::string_view extensionMessage,
                                    const platform::NativePath* copyOf, int32_t& answer) {
    platform::NativePath name;
    // No stands for "ask again" here: the loop runs while it holds, and the overwrite question
    // gives the same value when the user declines. Yes and Cancel end the loop.
    answer = platform::idNo;
    while (answer == platform::idNo) {
        const platform::NativePath chosen =
            hooks.chooseFileName ? hooks.chooseFileName(request) : platform::NativePath();
        // An empty path means the dialog was cancelled; a missing chooseFileName hook gives the
        // same result, so without a dialog nothing is saved.
        if (chosen.empty()) {
            answer = platform::idCancel;
            break;
        }
        // Names are compared without regard to letter case, so "Plan.k4e" is refused for a copy of
        // "plan.k4e" even where these are two files. sameFile then catches the original reached by
        // another path, such as a link.
        if (copyOf != nullptr && (sameNameIgnoringCase(chosen.bytes(), copyOf->bytes()) ||
                                  platform::fileSystem().sameFile(chosen, *copyOf))) {
            if (Ask(MessageKind::Warning, kCopyNeedsNewName, buttons::OKCancel) ==
                platform::idCancel)
                answer = platform::idCancel;
            // After OK the answer is still No and the dialog returns; after Cancel this `continue`
            // meets the loop's condition and ends it.
            continue;
        }
        if (!HasExtension(chosen.fileName(), extension)) {
            if (Ask(MessageKind::Warning, extensionMessage, buttons::OKCancel) ==
                platform::idCancel) {
                answer = platform::idCancel;
                break;
            }
            // The corrected name is proposed, not taken: "plan.txt" comes back in the dialog as
            // "plan.k4e", and the user has to confirm it there. That way the overwrite question
            // below is asked about the final name.
            request.fileName =
                platform::NativePath(withDefaultExtension(chosen.bytes(), extension));
            continue;
        }
        name = chosen; // the extension's letter case is the user's: it names the file
        answer = platform::idYes;
        // A name not yet in use is accepted at once. For an existing file, No keeps the loop going
        // with that name proposed again, and Cancel leaves it.
        if (platform::fileSystem().exists(name)) {
            answer = Ask(MessageKind::Warning, kOverwriteQuestion, buttons::YesNoCancel);
            request.fileName = name;
        }
    }
    // `name` may still hold a file whose overwriting was refused, so it is handed out on Yes
    // alone.
    return answer == platform::idYes ? name : platform::NativePath();
}

} // namespace

// The dot is part of the result: "docs/plan.K4e" gives ".K4e" and "plan." gives ".". A dot in a
// folder name does not count, so "v1.2/plan" gives "". Only "/" separates folders here.
std::string pathExtension(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || dot < start) return {};
    return std::string(path.substr(dot));
}

// Cuts exactly what pathExtension found, from the last dot on: "plan.old" with "k4e" becomes
// "plan.k4e", and "v1.2/plan", where nothing is cut, becomes "v1.2/plan.k4e". `extension` is
// passed without its dot.
std::string replacePathExtension(std::string_view path, std::string_view extension) {
    const std::string current = pathExtension(path);
    std::string result(path.substr(0, path.size() - current.size()));
    return result + "." + std::string(extension);
}

// Starts from the file name and falls back on the element's name when there is none. The open mode
// and server state are read from the element, so it has to be called before saveElementAs or
// copyElementAsCommand changes them for the write.
std::string suggestedSaveName(const TElement& element, bool forSaveAs,
                              std::string_view defaultExtension) {
    std::string name = element.fileName.bytes();
    ReplaceAll(name, "%20", " ");
    // Backslashes become slashes first, so that one search finds the last separator of either
    // sort; what follows it is the name offered.
    if (element.openMode == kOpenModeInternet) {
        std::replace(name.begin(), name.end(), '\\', '/');
        if (const size_t slash = name.find_last_of('/'); slash != std::string::npos)
            name = name.substr(slash + 1);
    }
    // What stands up to the first "]" is a prefix and is cut with it, then blanks and the
    // extension go: "[x] plan.k4e" is offered as "plan". Save As puts the extension back further
    // down; Make Copy leaves it off.
    if (IsServerElement(element)) {
        if (const size_t bracket = name.find(']'); bracket != std::string::npos)
            name.erase(0, bracket + 1);
        name = platform::trimmed(name, platform::kBlanks);
        if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
    }
    if (element.fileName.empty()) {
        // The element's name is code-page text; the name offered is a file name.
        name = element.name;
        // Works on single bytes, which is right while the text is in the one-byte code page; the
        // conversion to UTF-8 therefore comes after the loop. "A/B: plan" becomes "A-B- plan".
        for (char& c : name) {
            switch (c) {
            case '/':
            case '\\':
            case '+':
            case '*':
            case ':':
            case ';':
            case '>':
            case '<':
                c = '-';
                break;
            case '"':
                c = '\'';
                break;
            case '|':
            case '?':
                if (forSaveAs) c = '-';
                break;
            default:
                break;
            }
        }
        name = platform::cp1252ToUtf8(name);
    }
    if (forSaveAs) {
        // Takes off the first and last character, so "<plan>" gives "plan". A "<" from the
        // element's name has already become "-", so this concerns names taken from the file name.
        // The size test keeps a lone "<" from making size() - 2 wrap round.
        if (!name.empty() && name.front() == '<')
            name = name.size() >= 2 ? name.substr(1, name.size() - 2) : "";
        // An extension that differs only in letter case stays: on this file system it names
        // another file.
        if (!HasExtension(name, defaultExtension))
            name = replacePathExtension(name, defaultExtension);
    }
    return name;
}

// For "docs/plan.K4e" with just "docs/plan.k4e" on disk, the result is "docs/plan.k4e". The stem
// has to match exactly; only the extension is compared without regard to case. A name without an
// extension comes back unchanged.
std::string existingSpellingOf(const std::string& proposed) {
    const size_t slash = proposed.find_last_of('/');
    // The slash stays on the folder, so a file directly under "/" is looked for in "/" and the
    // result can be joined by plain appending. A bare name is looked for in "." but returned
    // without a folder.
    const std::string folder = slash == std::string::npos ? "." : proposed.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? proposed : proposed.substr(slash + 1);
    const std::string extension = pathExtension(name);
    if (extension.empty()) return proposed;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
    auto& fs = platform::fileSystem();
    // An exact match wins over a differently spelled neighbour, and saves reading the folder.
    if (fs.exists(platform::NativePath(proposed))) return proposed;
    for (const platform::DirEntry& entry : fs.listDirectory(platform::NativePath(folder))) {
        // With equal lengths, the part of the entry behind the stem is as long as the extension,
        // so the two substr calls below stay in range. Links and folders are passed over.
        if (entry.kind != platform::FileKind::Regular || entry.name.size() != name.size()) continue;
        const std::string_view other = entry.name;
        if (other.substr(0, stem.size()) == stem &&
            platform::equalsIgnoringAsciiCase(other.substr(stem.size()), extension))
            return slash == std::string::npos ? entry.name : folder + entry.name;
    }
    return proposed;
}

// The opening text takes 14 characters, so the cut at 78 leaves 64 for the name. The closing "]
// As..." adds 7 and brings the longest title to exactly 85, which means a long name loses its own
// end and not the bracket.
std::string saveAsTitle(std::string_view elementName) {
    std::string title = ("Save Element [" + std::string(elementName)).substr(0, 78);
    return (title + "] As...").substr(0, 85);
}

// Leaves the same 64 characters for the name as saveAsTitle: 22 of opening text make 86, and the 7
// of the ending make 93.
std::string copyAsTitle(std::string_view elementName) {
    std::string title = ("Save Copy of Element [" + std::string(elementName)).substr(0, 86);
    return (title + "] As...").substr(0, 93);
}

namespace {
// Days from 1 January 1970 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so that the leap day falls at its end and January and
    // February belong to the year before. For 1 January 2005 this gives y = 2004, era = 5, yoe =
    // 4, doy = 306 and doe = 1767; 5 * 146097 + 1767 - 719468 = 12784 days after 1 January 1970.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 first to round down;
    // yoe then stays within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
} // namespace

// The day count sits above the low 20 bits and the time of day within them, so a later moment on
// the same day never gives a smaller id. Noon on 2 January 2005: 1 day is 1048576, half a day is
// 524287, together 1572863. The shift keeps the low 12 bits of the day count.
uint32_t masterFileId(const platform::LocalDateTime& now) {
    const int64_t days =
        daysFromCivil(now.year, static_cast<unsigned>(now.month), static_cast<unsigned>(now.day)) -
        daysFromCivil(2005, 1, 1);
    const double msOfDay =
        ((now.hour * 60.0 + now.minute) * 60.0 + now.second) * 1000.0 + now.millisecond;
    const double fraction = msOfDay / 86400000.0;
    // While the time is below 24 hours the fraction is below 1, so the product stays under 1048575
    // and cannot carry into the day bits.
    const uint32_t dayPart = static_cast<uint32_t>(fraction * 1048575.0);
    return (static_cast<uint32_t>(days) << 20) + dayPart;
}

void SetMasterFileId(TElement& element) {
    // The bits are kept as they are: an id whose top bit is set, as on day 2048, is held as a
    // negative number.
    element.serverFileId = static_cast<int32_t>(masterFileId(platform::currentLocalTime()));
}

// Elements are taken in list order, which becomes the order of the entries. On false, `entries`
// holds those gathered before the failing name, so the caller must not write it.
bool systemFileEntries(std::vector<std::string>& entries, std::string& tooLong) {
    entries.clear();
    std::vector<std::string> seen;
    for (int32_t index = 0; index < gElementCount; ++index) {
        const TElement* element = ElementAt(index);
        if (element == nullptr) continue;
        const std::string& native = element->fileName.bytes();
        const std::string stored = platform::utf8ToCp1252(native);
        // The length is measured on the stored form, in which an accented letter takes one byte
        // instead of two. Converting back and comparing finds characters the code page lacks: the
        // name would come back different and lead to another file.
        if (stored.size() > kSystemEntryCapacity || platform::cp1252ToUtf8(stored) != native) {
            tooLong = native;
            return false;
        }
        // The key serves the comparison alone; the entry keeps the spelling met first. With
        // "Plan.k4e" and then "plan.k4e" open, one entry "Plan.k4e" is written.
        const std::string key = platform::toUpperCp1252(stored);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        entries.push_back(stored);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Operations

Saving::Saving(MainWorkspace& workspace, SavingHooks hooks)
    : workspace_(workspace), hooks_(std::move(hooks)) {}

// The hook replaces the plain grid focus when it is set. Exceptions end here because the command's
// work is already done or given up by the time this is called.
void Saving::focusGrid() {
    try {
        if (hooks_.focusGrid)
            hooks_.focusGrid();
        else
            workspace_.grid().Focus();
    } catch (...) {
        // The focus is a courtesy; losing it is no failure of the command.
    }
}

// Does nothing when no such service is registered, so saving does not depend on a list of recent
// files being there.
void Saving::addRecentFile(const platform::NativePath& path) {
    if (const auto add = workspace_.services().find(service::kAddRecentFile)) add(path);
}

// A missing service counts as not connected, which makes safeToCloseElement ask about modified
// server elements too.
bool Saving::serverConnected() const {
    const auto connected = workspace_.services().find<bool()>(service::kServerConnected);
    return connected && connected();
}

void Saving::serverLogout() {
    if (const auto logout = workspace_.services().find<void()>(service::kServerLogout)) logout();
}

// Asks for the type and the name first, then changes the element's fields, tests the place and
// writes; a failure puts the fields back and returns the code. Along with the result,
// lastDialogAnswer_ is set for callers, except when there is no element at `index`.
int32_t Saving::saveElementAs(int32_t index, bool asMaster) {
    TElement* element = ElementAt(index);
    if (element == nullptr) return -1;
    const bool wasServer = IsServerElement(*element);
    uint8_t targetType = asMaster ? kFileTypeMaster : element->fileType;
    if (!asMaster && element->fileType == kFileTypeMaster) {
        const int answer = Ask(MessageKind::Confirmation, kConvertQuestion, buttons::YesNoCancel);
        if (answer == platform::idCancel) {
            lastDialogAnswer_ = platform::idCancel;
            return -1;
        }
        // On No the master stays a master and is saved under the master extension; Yes switches
        // the dialog, the extension and the written type together.
        if (answer == platform::idYes) targetType = kFileTypeElement;
    }

    const SaveDialogKind& kind = saveDialogKindOf(targetType);
    SaveNameRequest request;
    request.title = saveAsTitle(element->name);
    request.filter = kind.filter;
    request.defaultExtension = kind.extension;
    // A file beside whose extension differs only in letter case is offered by its own name, so
    // that saving there asks before it replaces that file instead of making a second one.
    request.fileName =
        platform::NativePath(existingSpellingOf(suggestedSaveName(*element, true, kind.extension)));
    // No `copyOf` is given, so the element's own file may be chosen, after the overwrite question.
    // The answer goes straight into lastDialogAnswer_.
    const platform::NativePath name = promptSaveName(
        hooks_, request, kind.extension, kind.saveAsMessage, nullptr, lastDialogAnswer_);
    if (lastDialogAnswer_ != platform::idYes) return -1;

    // The element keeps holding its former file until the new one is in place: a failure
    // anywhere leaves it, and that file, as they were.
    const platform::NativePath& newName = name;
    const platform::NativePath formerName = element->fileName;
    const uint8_t formerMode = element->openMode;
    const uint8_t formerType = element->fileType;
    const int32_t formerServerFileId = element->serverFileId;
    std::unique_ptr<TSvrInfo> formerServerInfo;
    // Works on the same locals by reference, so it must run before formerServerInfo is reset. The
    // server info is put back only if it was taken, which leaves other elements' svrInfo
    // untouched.
    const auto restore = [&] {
        element->fileName = formerName;
        element->openMode = formerMode;
        element->fileType = formerType;
        element->serverFileId = formerServerFileId;
        if (formerServerInfo) element->svrInfo = std::move(formerServerInfo);
    };
    // SaveElement is given no path or type, just the element, so the fields must describe the new
    // file before the write. The server info is moved out, not copied, which makes the element an
    // ordinary writable one meanwhile.
    element->fileType = targetType;
    if (wasServer) formerServerInfo = std::move(element->svrInfo);
    if (asMaster) SetMasterFileId(*element);
    element->openMode = kOpenModeWritable;
    // Without an open data file, or without a former name, the chosen name goes through writeTest
    // like that of a stranger. The empty test also keeps sameFile from being asked about an empty
    // path.
    const bool ownFile = !formerName.empty() && element->dataFile.IsOpen() &&
                         platform::fileSystem().sameFile(formerName, newName);
    int32_t result = ownFile ? 0 : writeTest(newName);
    std::string reason;
    if (result == 0) {
        element->fileName = newName;
        try {
            result = SaveElement(*element, false) == 0 ? 0 : 1;
        } catch (const std::exception& error) {
            result = 1;
            reason = error.what();
        }
        // A write that failed after the test says why: a full disk as the test would have said
        // it, any other failure in the system's words.
        if (result == 1) {
            // Consulted only after a failed SaveElement, because a failed writeTest has already
            // chosen its code. A system error replaces the text of a caught exception; if the
            // record is empty, that text stays.
            const platform::FsResult& failure = lastElementWriteFailure();
            if (failure.error == platform::FsError::NoSpace) {
                result = -2;
            } else if (failure.error == platform::FsError::AccessDenied) {
                result = -3;
            } else if (failure.code != 0) {
                reason = std::strerror(failure.code);
            } else if (!failure.message.empty()) {
                reason = failure.message;
            }
        }
    }
    if (result != 0) {
        const std::string text = result == -3     ? "Unable to save file! (Access Denied)"
                                 : result == -2   ? "Unable to save file! (Insufficient Space)"
                                 : reason.empty() ? "Unable to save file! (reason unknown)"
                                                  : "Unable to save file! (" + reason + ")";
        Ask(MessageKind::Warning, text, buttons::OK);
        restore();
        return result;
    }
    // From here the save is final: the server info is dropped for good and restore() could no
    // longer bring it back.
    formerServerInfo.reset();
    addRecentFile(name);
    workspace_.setCurrentElement(workspace_.grid().Row(), kCallerGrid);
    element->openMode = kOpenModeWritable;

    // wasServer was read at the start, since the element no longer counts as a server element now.
    // The scan finds whether another one still needs the connection; the logout comes with the
    // last of them.
    if (wasServer && serverConnected()) {
        bool anyServer = false;
        for (int32_t i = 0; i < gElementCount; ++i)
            if (const TElement* other = ElementAt(i); other && other->openMode == kOpenModeServer)
                anyServer = true;
        if (!anyServer) serverLogout();
    }
    workspace_.recomputeAllElements();
    workspace_.grid().Repaint();
    return result;
}

// The result rests on the last answer: No closes without saving, Cancel keeps the element open,
// and Yes leads to a save whose failure is put as a second question. Unmodified elements, and
// server elements while connected, pass without a question.
bool Saving::safeToCloseElement(int32_t index) {
    TElement* element = ElementAt(index);
    if (element == nullptr) return true;
    if ((IsServerElement(*element) && serverConnected()) || element->modified == 0) return true;
    std::string shown = element->name;
    ReplaceAll(shown, "&", "&&");
    lastDialogAnswer_ =
        Ask(MessageKind::Warning,
            "Element [" + shown + "] has been modified!\r\rDo you want to save your changes?",
            buttons::YesNoCancel);
    if (lastDialogAnswer_ == platform::idYes) {
        int32_t result = 0;
        // These elements have no file that can be written in place, so the save goes through the
        // name dialog. Cancelling that dialog returns -1 and thus leads to the question below, not
        // straight back.
        if (element->openMode == kOpenModeReadOnly || element->openMode == kOpenModeInternet ||
            element->fileName.empty()) {
            result = saveElementAs(index, false);
        } else {
            result = SaveElement(*element, true);
        }
        if (result != 0) {
            // Overwrites the earlier Yes, or the Cancel from the name dialog: OK here lets the
            // element close unsaved, Cancel keeps it.
            lastDialogAnswer_ =
                Ask(MessageKind::Warning,
                    "Unable to save element file!\r\rClose Element anyway? (Changes will be lost!)",
                    buttons::OKCancel);
        }
    }
    return lastDialogAnswer_ != platform::idCancel;
}

void Saving::saveElementCommand() {
    const int32_t index = workspace_.currentElementIndex();
    TElement* element = workspace_.currentElement();
    if (element == nullptr) return;
    if (element->fileName.empty()) {
        saveElementAs(index, false);
        // A failed Save As puts the empty name back, so the second test catches failures that were
        // not a cancel. Past this point the element has a file name for SaveElement.
        if (lastDialogAnswer_ == platform::idCancel || element->fileName.empty()) return;
    }
    // Copied before the save, because the test afterwards is about the program id the element had
    // before it was written.
    const std::string programId = element->programID;
    if (SaveElement(*element, true) != 0) {
        Ask(MessageKind::Warning, "Could not save element file . ", buttons::OK);
    } else if (programId == "KORVA 3") {
        addRecentFile(element->fileName);
    }
    workspace_.recomputeAllElements();
    workspace_.refresh(false);
    focusGrid();
}

void Saving::saveElementAsCommand() {
    saveElementAs(workspace_.currentElementIndex(), false);
    focusGrid();
}

void Saving::saveAsMasterCommand() {
    saveElementAs(workspace_.currentElementIndex(), true);
}

void Saving::copyElementAsCommand() {
    TElement* element = workspace_.currentElement();
    if (element == nullptr) return;
    if (ShowOptionalWarning(kCopyNote, MessageKind::Information, buttons::OKCancel,
                            gWarningFlags[1]) != platform::idOk)
        return;
    const SaveDialogKind& kind = saveDialogKindOf(element->fileType);
    SaveNameRequest request;
    request.title = copyAsTitle(element->name);
    request.filter = kind.filter;
    request.defaultExtension = kind.extension;
    request.fileName = platform::NativePath(suggestedSaveName(*element, false, kind.extension));
    const platform::NativePath name = promptSaveName(
        hooks_, request, kind.extension, kind.copyMessage, &element->fileName, lastDialogAnswer_);
    if (lastDialogAnswer_ != platform::idYes) return;

    // The copy is written as an ordinary writable element without server info, then both are put
    // back, since the user goes on editing the original. The element's fileName is not touched;
    // the new path goes to SaveElementCopy alone.
    const uint8_t formerMode = element->openMode;
    std::unique_ptr<TSvrInfo> formerServerInfo = std::move(element->svrInfo);
    element->openMode = kOpenModeWritable;
    const bool copied = SaveElementCopy(*element, name);
    element->openMode = formerMode;
    element->svrInfo = std::move(formerServerInfo);
    if (!copied) Ask(MessageKind::Warning, "Unable to save file!", buttons::Cancel);
}

// ---------------------------------------------------------------------------------------------
// System files

bool Saving::saveSystem() {
    // One element or none, with no system file named, does not make a system: the method returns
    // before safeToCloseElement is called.
    if (workspace_.systemFileName().empty() && gElementCount <= 1) return true;
    for (int32_t index = 0; index < gElementCount; ++index) {
        // Comes before the system file is written because a save here may give an element a new
        // file name, which the entries must show. The first cancel stops everything; elements
        // saved by then stay saved.
        if (!safeToCloseElement(index)) return false;
    }
    // For a read-only system the elements have been dealt with, but the list itself is left
    // unwritten, and this counts as success.
    if (workspace_.systemReadOnly()) return true;
    if (!workspace_.systemFileName().empty()) {
        // The question is for a modified system only; an unmodified one goes on to writeSystemFile
        // without asking. saveAsSystemCommand relies on this.
        if (workspace_.systemModified()) {
            const int answer = Ask(MessageKind::Confirmation, " Save changes to system file ? ",
                                   buttons::YesNoCancel);
            if (answer == platform::idNo) return true;
            if (answer == platform::idCancel) return false;
        }
    } else {
        const int answer = Ask(MessageKind::Confirmation,
                               "Do you want to save all of these elements as a single system?",
                               buttons::YesNoCancel);
        if (answer == platform::idNo) return true;
        if (answer == platform::idCancel) return false;
        SaveNameRequest request;
        request.title = "Save System As..";
        request.filter = kSystemFilter;
        request.defaultExtension = "ksf";
        request.initialFolder = platform::NativePath(".");
        platform::NativePath chosen;
        // Repeats until the name ends in .ksf in whatever letter case and the target is allowed.
        // The extension is tested first, so saveTargetAllowed is asked only about names that pass
        // it.
        do {
            chosen =
                hooks_.chooseFileName ? hooks_.chooseFileName(request) : platform::NativePath();
            if (chosen.empty()) return false;
            // A link or a folder at the chosen name is said, and another name is asked for.
        } while (platform::toUpperCp1252(platform::trimmed(pathExtension(chosen.fileName()),
                                                           platform::kBlanks)) != ".KSF" ||
                 !platform::saveTargetAllowed(chosen));
        workspace_.setSystemFile(chosen, workspace_.systemModified(), false);
    }
    return writeSystemFile();
}

bool Saving::writeSystemFile() {
    if (workspace_.systemModified() && gElementCount == 0 &&
        Ask(MessageKind::Warning, "This system will not have any elements in it!\r\rContinue?",
            buttons::OKCancel) == platform::idCancel)
        return false;
    const platform::NativePath path = workspace_.systemFileName();
    std::vector<std::string> entries;
    std::string tooLong;
    if (!systemFileEntries(entries, tooLong)) {
        // An entry is never cut: a cut path would open another file, or none, next time.
        Ask(MessageKind::Warning,
            "The system file cannot be saved: the file name\r\r" + platform::utf8ToCp1252(tooLong) +
                "\r\ris longer than a system file can hold (127 characters).",
            buttons::OK);
        return false;
    }
    // The system's name is a label and may be cut to fit, unlike the entries, which have to lead
    // back to files.
    const std::string systemName =
        platform::pathText(path.fileName()).substr(0, kSystemNameCapacity);
    std::string image;
    // Starts as a failure, so that an image which cannot be encoded takes the same path as a
    // failed write and no file is touched.
    platform::FsResult written = platform::FsResult::failure(platform::FsError::Io, "");
    if (encodeSystemFile(systemName, entries, image)) {
        written = platform::fileSystem().writeFile(path, image);
    }
    if (!written) {
        Ask(MessageKind::Warning, "File Access Denied. Cannot save system file to this location !",
            buttons::OK);
        // Forgetting the name makes the next saveSystem ask for another place if several elements
        // are open. The modified flag is kept, as the changes are still unsaved.
        workspace_.setSystemFile({}, workspace_.systemModified(), false);
        return false;
    }
    addRecentFile(path);
    workspace_.setSystemModified(false);
    return true;
}

void Saving::saveAsSystemCommand() {
    SaveNameRequest request;
    request.title = "Save System As..";
    request.filter = kSystemFilter;
    request.defaultExtension = "ksf";
    request.initialFolder = platform::NativePath(".");
    platform::NativePath chosen;
    for (;;) {
        chosen = hooks_.chooseFileName ? hooks_.chooseFileName(request) : platform::NativePath();
        if (chosen.empty()) {
            focusGrid();
            return;
        }
        const std::string extension = pathExtension(chosen.fileName());
        if (platform::toUpperCp1252(platform::trimmed(extension, platform::kBlanks)) == ".KSF")
            break;
        if (Ask(MessageKind::Warning, kSystemExtensionMessage, buttons::OKCancel) ==
            platform::idCancel)
            return;
        // The extension is the tail of the whole path too, so its length can be cut from there.
        // "set.txt" is proposed again as "set.ksf", and the loop checks the user's next choice
        // afresh.
        request.fileName = platform::NativePath(
            chosen.bytes().substr(0, chosen.size() - extension.size()) + ".ksf");
    }
    const platform::NativePath formerName = workspace_.systemFileName();
    const bool formerModified = workspace_.systemModified();
    const bool formerReadOnly = workspace_.systemReadOnly();
    // The chosen name is set as unmodified and writable before saveSystem runs: that skips both
    // its question about changes and its read-only exit, so it goes on to write the file once the
    // elements are settled.
    workspace_.setSystemFile(chosen, false, false);
    if (saveSystem()) {
        workspace_.enableSystemCommands(true);
    } else {
        // Also undoes the empty name that writeSystemFile sets after a failed write, so a
        // cancelled or failed attempt leaves the former system in place.
        workspace_.setSystemFile(formerName, formerModified, formerReadOnly);
    }
}

// ---------------------------------------------------------------------------------------------
// Registration

std::shared_ptr<Saving> registerSavingCommands(MainWorkspace& workspace, SavingHooks hooks) {
    // The handlers and services below hold shared pointers to this object, which keeps it alive
    // while they are registered. It refers to the workspace without owning it, so the workspace
    // has to outlive the registration.
    auto saving = std::make_shared<Saving>(workspace, std::move(hooks));
    using WS = const Workspace&;
    CommandRegistry& commands = workspace.commands();
    const auto hasElement = [](WS w) { return w.currentElement() != nullptr; };
    commands.add(
        {.id = std::string(command::kSaveElement),
         .caption = "&Save Element",
         .shortcut = "Ctrl+S",
         .hint = "Save element",
         .enabled =
             [](WS w) { return w.currentElement() != nullptr && w.commandStates().saveElement; },
         .handler = [saving] { saving->saveElementCommand(); }});
    commands.add({.id = std::string(command::kSaveElementAs),
                  .caption = "Save Element &As",
                  .shortcut = "F12",
                  .enabled = hasElement,
                  .handler = [saving] { saving->saveElementAsCommand(); }});
    commands.add({.id = std::string(command::kCopyElementAs),
                  .caption = "&Make Copy of Element",
                  .enabled = hasElement,
                  .handler = [saving] { saving->copyElementAsCommand(); }});
    // With no element open the entry is visible but disabled; with one, its visibility and its
    // enabling come from two separate command states.
    commands.add(
        {.id = std::string(command::kSaveAsMaster),
         .caption = "&Save Element as Master File",
         .enabled =
             [](WS w) { return w.currentElement() != nullptr && w.commandStates().saveAsMaster; },
         .handler = [saving] { saving->saveAsMasterCommand(); },
         .visible =
             [](WS w) {
                 return w.currentElement() == nullptr || w.commandStates().masterCommandsVisible;
             }});
    // Asks the captured main workspace instead of the argument. This state does not depend on a
    // current element; saveAsSystemCommand switches it on after a successful save.
    commands.add({.id = std::string(command::kSaveAsSystem),
                  .caption = "Save As S&ystem",
                  .shortcut = "Ctrl+Y",
                  .hint = "Save all currently open elements as a single system",
                  .enabled = [ws = &workspace](WS) { return ws->systemCommandsEnabled(); },
                  .handler = [saving] { saving->saveAsSystemCommand(); }});
    // These services let other code close and save without knowing the Saving class; they return
    // the same results as the methods they call.
    workspace.services().provide<bool(int32_t)>(
        service::kSafeToCloseElement,
        [saving](int32_t index) { return saving->safeToCloseElement(index); });
    workspace.services().provide<bool()>(service::kSaveSystem,
                                         [saving] { return saving->saveSystem(); });
    workspace.services().provide<int32_t(int32_t, bool)>(
        service::kSaveElementAs,
        [saving](int32_t index, bool asMaster) { return saving->saveElementAs(index, asMaster); });
    return saving;
}

// Has to cover the same ids and services as registerSavingCommands, because one left behind would
// keep its shared pointer, and with it the Saving object and its reference to the workspace.
void unregisterSavingCommands(MainWorkspace& workspace) {
    CommandRegistry& commands = workspace.commands();
    for (const std::string_view id :
         {command::kSaveElement, command::kSaveElementAs, command::kCopyElementAs,
          command::kSaveAsMaster, command::kSaveAsSystem})
        commands.remove(id);
    workspace.services().withdraw(service::kSafeToCloseElement);
    workspace.services().withdraw(service::kSaveSystem);
    workspace.services().withdraw(service::kSaveElementAs);
}

} // namespace korva
