/*
 * Loads element files into memory, writes them back as saves or copies, and closes them. An
 * opening goes from OpenElementFile through LoadElement and OpenElementPath, which opens the file
 * and hands it as a stream to ReadElementStream; a previous-version file takes a detour through
 * ConvertV3ElementHook. SaveElement, SaveElementCopy and WriteElementStream all encode the
 * complete image in memory before writing, so an element that cannot be encoded leaves the file on
 * disk untouched. An element keeps its file open in dataFile between load and save, and
 * SaveElement uses that handle and the recorded kind of name to decide whether the file may be
 * replaced. Results travel as codes, with the reason text in gLastError, shared by the functions
 * here and so only good until the next operation.
 */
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
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace korva {

// While set, a failure inside CloseElement is swallowed without a message box.
bool gEmergencyHalt = false;
// Must be set before previous-version files can be opened: while it is empty, OpenElementPath
// answers kLoadForeign for them.
PreviousVersionConverter ConvertV3ElementHook;

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

// Set by confirmSecurityKey once a key has opened a file, or from outside through
// setLastSecurityKey; a refused key never gets here.
std::string gLastSecurityKey;
std::string gLastError;
// Filled only when the writability check or the write itself fails in SaveElement. Its other
// refusals, such as a locked file or a missing name, leave it at ok, so an ok value here does not
// prove that the save worked.
platform::FsResult gLastWriteFailure;
constexpr int32_t kMaxKeyAttempts = 3;

// Why an element is not saved over a name that became something else since it was opened.
std::string nameChangedKindText(platform::FileKind now) {
    const char* what = now == platform::FileKind::SymbolicLink ? "a link"
                       : now == platform::FileKind::Directory  ? "a folder"
                       : now == platform::FileKind::Regular    ? "a file"
                                                               : "something that is not a file";
    return std::string("Since the element was opened, its file has been replaced by ") + what +
           ". Nothing was written; save the element under another name.";
}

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
// The \xA0 is a single code-page byte, a non-breaking space. A hex escape runs on for as long as
// hex digits follow; it ends here because S is not one. A next word starting with A to F would be
// swallowed into the escape.
const char* const kConvertedNewer =
    "This Version 3 file has already been converted to\rVersion 4.\xA0Since the Version 4 file "
    "appears to be\rmore recent, KORVA will open the Version 4 file.";
const char* const kCloseFailed = "error trying to close element";

platform::FileSystem& Fs() {
    return platform::fileSystem();
}

std::string Quoted(const platform::NativePath& path) {
    return "\"" + platform::pathText(path) + "\"";
}

// ---------------------------------------------------------------------------------------------
// Reading

// The stored key copy as text (up to its first zero).
std::string KeyCopy(const TElement& element) {
    // Without a zero in the buffer, the search ends at the buffer's end and the whole buffer is
    // the key.
    const auto end = std::find(element.keyBuffer.begin(), element.keyBuffer.end(), '\0');
    return std::string(element.keyBuffer.begin(), end);
}

// The buffer is zeroed first because KeyCopy stops at the first zero: writing "ABC" over "ABCDEF"
// would otherwise still read back as "ABCDEF". A key longer than kSecurityKeyCapacity is cut.
void storeKeyCopy(TElement& element, std::string_view key) {
    element.keyBuffer.fill(0);
    std::copy_n(key.begin(), std::min(key.size(), kSecurityKeyCapacity), element.keyBuffer.begin());
}

// Asks for the key of a secured file until it is right (true) or the user gives up: `result`
// then holds 1 (prompt cancelled) or 6 (refused).
bool confirmSecurityKey(TElement& element, TElementFileReader& reader, int32_t& result) {
    // With a limit of 3, wrong entries 1 and 2 go round again if the user answers OK. The third
    // shows both messages and is refused whichever button was pressed, as the attempt count is
    // tested before the answer.
    for (int32_t attempt = 1;; ++attempt) {
        std::string key;
        if (!SecurityKeyPromptHook ||
            !SecurityKeyPromptHook(kKeyCaption, "Enter key:    [" + element.name + "]", key)) {
            result = kLoadFailed;
            return false;
        }
        // Cut before the trial, so that the key tried, the one remembered and the copy stored in
        // the element are the same text.
        if (key.size() > kSecurityKeyCapacity) key.resize(kSecurityKeyCapacity);
        // An empty entry is not passed to the reader, but it uses up an attempt like a wrong key.
        if (!key.empty() && reader.tryKey(element, key)) {
            gLastSecurityKey = key;
            storeKeyCopy(element, key);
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
void linkRecords(TElement& element) {
    // Category and item references in the records count from 1, while Get counts from 0, hence the
    // many "- 1" below. Counts come from the file and are limited before they are used as loop
    // bounds.
    for (TRiskType& group : element.riskTypes) {
        const int32_t categories = std::min<int32_t>(group.categoryCount, kMaxCategories);
        for (int32_t i = 1; i <= categories; ++i) {
            TCategory* category = group.categories.Get(i - 1);
            if (!category) continue;
            category->owner = &element;
            category->totalWeight = 0;
            const size_t children =
                std::min<size_t>(category->childCount, category->children.size());
            // Children are numbered by their place in the parent's list: a list of 5, 9 gives
            // category 5 idnum 1 and category 9 idnum 2. An entry beyond the category count gets
            // no number.
            for (size_t c = 0; c < children; ++c) {
                if (TCategory* child = group.categories.Get(category->children[c] - 1);
                    child && category->children[c] <= categories)
                    child->idnum = static_cast<int32_t>(c + 1);
            }
            for (int32_t k = 1; k <= category->itemCount; ++k) {
                // With firstItem 11, k = 1 gives slot 10 and k = 3 gives slot 12. Slots only grow
                // with k, so the first one past itemCount ends the category. A firstItem of 0
                // gives slot -1 and links no items at all.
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
        // A separate pass, so that each category has had its weight zeroed and its items linked
        // before the first sum is made.
        for (int32_t i = 0; i < categories; ++i)
            if (TCategory* category = group.categories.Get(i)) SumCategoryWeights(group, *category);

        // The top-level categories are numbered along their sibling chain; a damaged chain
        // cannot make this run for ever.
        int32_t index = 1;
        // The chain starts at category 1. If nextIndex leads from 1 to 4 to 2 and then to 0, these
        // three get numbers 1, 2 and 3, and the 0 ends the loop.
        for (int32_t number = 1; number <= categories && index >= 1 && index <= categories;
             ++number) {
            TCategory* category = group.categories.Get(index - 1);
            if (!category) break;
            category->idnum = number;
            index = category->nextIndex;
        }
    }
}

// Zero or less stands for no date and has to stay that way; adding the delta would turn an empty
// date into a real-looking one.
void shiftDate(int32_t& date, int32_t delta) {
    if (date > 0) date += delta;
}

// The stored count may exceed the slots in the list, so the smaller of the two is used, and empty
// slots are passed over.
void shiftActions(TActionItemList& actions, int32_t delta) {
    shiftDate(actions.nextDueDate, delta);
    const size_t count = std::min<size_t>(actions.count, actions.items.size());
    for (size_t i = 0; i < count; ++i) {
        if (TActionItem* action = actions.items[i].get()) {
            shiftDate(action->dueDate, delta);
            shiftDate(action->completed, delta);
        }
    }
    // Runs last because the dates of the single actions must be in place before the next due one
    // is looked for.
    FindNextDueAction(actions);
}

// A demonstration element moves its dates forward by the days since it was last saved.
void shiftDemoDates(TElement& element) {
    const std::string& demo = element.demo;
    // The marker is "<D> " followed by eight digits, 12 characters in all; a shorter one would
    // make the substr calls below throw or return partial text. "<D> 20180301" is rearranged to
    // "03/01/2018" for TextToJulian.
    if (demo.size() < 12) return;
    const int32_t saved =
        TextToJulian(demo.substr(8, 2) + "/" + demo.substr(10, 2) + "/" + demo.substr(4, 4));
    // A marker without a valid date moves nothing (a wrong date would move every date by
    // decades).
    if (saved <= 0) return;
    const int32_t today = TodayJulian();
    // Negative when the marker lies after today's date; the dates then move back instead of
    // forward.
    const int32_t delta = today - saved;
    if (delta == 0) return;

    const size_t milestones = std::min(static_cast<size_t>(std::max(element.milestoneCount, 0)),
                                       element.milestones.size());
    for (size_t m = 0; m < milestones; ++m) shiftDate(element.milestones[m].date, delta);

    for (size_t g = 0; g < element.riskTypes.size(); ++g) {
        TRiskType& group = element.riskTypes[g];
        const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
        for (int32_t i = 0; i < items; ++i) {
            TItem* item = group.items.Get(i);
            if (!item) continue;
            shiftDate(item->lastUpdate, delta);
            shiftDate(item->startDate, delta);
            shiftDate(item->begActivityDate, delta);
            if (TProdRisk* risk = asProdRisk(item)) shiftActions(risk->actions, delta);
            if (TTemplate* templ = asTemplate(item)) {
                for (int32_t q = 0; q < templ->questionCount; ++q) {
                    TQuestion* question = templateQuestion(group, *templ, q);
                    if (!question) continue;
                    shiftDate(question->lastUpdate, delta);
                    // shiftDate leaves a zero date at zero, so an answered question without a date
                    // is still recognised here. It gets a date counted back from today by a random
                    // number of days below 14, and delta plays no part in it.
                    if (question->lastUpdate == 0 && question->answer != kAnswerUnknown)
                        question->lastUpdate =
                            today - static_cast<int32_t>(platform::randomBelow(14));
                    shiftActions(question->actions, delta);
                }
            }
        }
    }
}

// The caller keeps the index between calls, so a message already shown is not shown again even
// when the list has been replaced by a longer one with the same start.
void showReaderMessages(const std::vector<std::string>& messages, size_t& shown) {
    for (; shown < messages.size(); ++shown) ShowError(messages[shown]);
}

// The name a previous-version file is converted to: plan.kef gives plan.k4e.
platform::NativePath convertedName(const platform::NativePath& path) {
    const std::string& bytes = path.bytes();
    const size_t slash = bytes.find_last_of('/');
    const size_t dot = bytes.rfind('.');
    // A dot in a folder name is not an extension: /data.v3/plan becomes /data.v3/plan.k4e, whereas
    // cutting at that dot would give /data.k4e.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return platform::NativePath(bytes + ".k4e");
    return platform::NativePath(bytes.substr(0, dot + 1) + "k4e");
}

// ---------------------------------------------------------------------------------------------
// Writing

// The header changes of a write and the complete file image.
bool buildImage(TElement& element, std::string& image) {
    // This changes the element itself, not just the image, and it runs for copies as well as for
    // real saves.
    prepareElementForWrite(element);
    const TElementFileReport report = encodeElementFile(element, image);
    if (report.result != 0) {
        gLastError = "The element cannot be written: " + report.error;
        return false;
    }
    return true;
}

// Asks for a new security key twice. True with the key when both entries agree; false when
// the user cancels.
bool askNewSecurityKey(const TElement& element, std::string& key) {
    const std::string caption = "Create Security Key [" + element.name + "]";
    while (true) {
        std::string first, second;
        if (!SecurityKeyPromptHook || !SecurityKeyPromptHook(caption, "Enter key:", first))
            return false;
        if (!SecurityKeyPromptHook(caption, "Re-enter key:", second)) return false;
        // Compared in full and cut only afterwards, so two entries that differ beyond the capacity
        // still count as a mismatch. Two empty entries agree and give an empty key, which callers
        // have to expect.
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
bool repairSecurityKey(TElement& element) {
    platform::ui().messageBox(MessageKind::Warning, kKeyMismatchWarning, "", buttons::OK);
    // Key, copy and flag are dropped together, because SaveElement compares key and copy only
    // while the flag is set. They are dropped before the question is asked, and a Cancel stops the
    // save without bringing them back.
    element.securityKey.clear();
    element.keyBuffer.fill(0);
    element.flags &= static_cast<uint16_t>(~kElementFlagSecurityKey);
    const int answer = platform::ui().messageBox(MessageKind::Confirmation, kKeyDeletedQuestion, "",
                                                 buttons::YesNoCancel);
    if (answer == platform::idNo) return true;
    if (answer != platform::idYes) return false;
    std::string key;
    if (!askNewSecurityKey(element, key)) return false;
    element.securityKey = key;
    storeKeyCopy(element, key);
    // An empty key agreed on twice leaves the flag clear, and the save goes on just as after the
    // answer No.
    if (!key.empty()) element.flags |= kElementFlagSecurityKey;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

const std::string& lastSecurityKey() {
    return gLastSecurityKey;
}

void setLastSecurityKey(std::string key) {
    gLastSecurityKey = std::move(key);
}

const platform::FsResult& lastElementWriteFailure() {
    return gLastWriteFailure;
}

const std::string& lastElementFileError() {
    return gLastError;
}

void setLastElementFileError(std::string reason) {
    gLastError = std::move(reason);
}

// Every load starts from such an element. The zeroed key buffer makes KeyCopy return an empty
// text, which matches a new element's empty key.
std::unique_ptr<TElement> CreateElement() {
    auto element = std::make_unique<TElement>();
    InitElement(*element);
    element->keyBuffer.fill(0);
    allocateMilestoneSlots(*element);
    return element;
}

int32_t OpenElementFile(const platform::NativePath& path) {
    std::unique_ptr<TElement> element;
    const int32_t result = LoadElement(element, path);
    if (result != kLoadOk) return result;
    // The list of open elements can be full. The element is then closed through CloseElement
    // rather than just dropped, so that its file and any auto-save copy are dealt with too.
    if (!appendOpenElement(element)) {
        ShowError(kOpenElementLimitMessage);
        CloseElement(element);
        return kLoadFailed;
    }
    return kLoadOk;
}

int32_t LoadElement(std::unique_ptr<TElement>& element, const platform::NativePath& path) {
    element = CreateElement();
    element->fileName = path;
    const int32_t result = OpenElementPath(element, path);
    // The pointer is looked at again because OpenElementPath may have emptied it or put another
    // element in its place, as when it goes on to the converted file.
    if (result == kLoadOk && element && element->fileType == kFileTypeExtract)
        element->currentUserIds = {static_cast<uint32_t>(element->sourceId)};
    return result;
}

int32_t OpenElementPath(std::unique_ptr<TElement>& element, const platform::NativePath& path) {
    gLastError.clear();
    // An empty path is not handed to the file system; a default FileInfo takes its place. This
    // first look follows links, so the answer is about the file a link leads to.
    const platform::FileInfo info = path.empty() ? platform::FileInfo{} : Fs().info(path);
    if (!info.exists()) {
        element.reset();
        return kLoadMissing;
    }
    if (!element) element = CreateElement();
    element->fileName = path;
    // A save of an element of this folder cut off in an earlier run (a file-size limit ends
    // the process) left its temporary file: it goes now rather than at that file's next save.
    Fs().removeStaleTemporaryFiles(path.folder());

    // Writable and locked when we may, else read-only without a lock. Anything but a regular
    // file is refused without waiting on it.
    TDataFile file;
    file.path = path;
    // The kind of the name itself, without following a link. SaveElement compares it with what it
    // finds under the name later, to notice that the file was swapped for a link or a folder.
    file.nameKind = Fs().info(path, false).kind;
    if (const platform::FsResult r = Fs().open(path, platform::OpenMode::PreferWritable, file.file);
        !r) {
        gLastError = r.message;
        if (r.error == platform::FsError::NotRegular) {
            // notAFileMessage can come back empty, so a plain sentence is kept in reserve and the
            // user still gets a reason.
            gLastError = platform::notAFileMessage(path, "an element file");
            if (gLastError.empty()) gLastError = Quoted(path) + " is not a file";
        }
        element.reset();
        return kLoadFailed;
    }
    file.readOnly = !file.file->writable();
    file.openMode = file.readOnly ? 0 : 1;
    element->openMode = file.readOnly ? kOpenModeReadOnly : kOpenModeWritable;
    // From here the element owns the open file, so each element.reset() below gives up the handle
    // as well.
    element->dataFile = std::move(file);

    int32_t result;
    {
        TFileElementStream stream(*element->dataFile.file);
        result = ReadElementStream(element, stream);
    }
    // Previous version is the one result other than success for which ReadElementStream keeps the
    // element. Its open file is needed below for the conversion.
    if (result != kLoadPreviousVersion) return result;

    // A previous-version file.
    const platform::NativePath converted = convertedName(path);
    // A previous-version file that already bears the converted name has no separate
    // conversion to compare with: opening "the converted file" would open itself again.
    if (Fs().exists(converted) && !Fs().sameFile(path, converted)) {
        // A Version 3 file that is newer than its conversion is converted again only after the
        // user agrees. Otherwise the existing Version 4 file is opened in its place.
        if (Fs().newerThan(path, converted)) {
            if (platform::ui().messageBox(MessageKind::Warning, kConvertedOlder, "",
                                          buttons::OKCancel) != platform::idOk) {
                element.reset();
                return kLoadCancelled;
            }
        } else {
            const int answer = platform::ui().messageBox(MessageKind::Warning, kConvertedNewer, "",
                                                         buttons::OKCancel);
            // Dropped before the second opening, so the old file's handle is gone by then. The
            // recursion goes one step at most: plan.k4e has itself as converted name, and the
            // sameFile test above then skips this branch.
            element.reset();
            if (answer != platform::idOk) return kLoadCancelled;
            element = CreateElement();
            return OpenElementPath(element, converted);
        }
    }
    // The element takes the new name while dataFile.path still holds the old one. A save therefore
    // goes to the .k4e name and leaves the Version 3 file as it is.
    element->fileName = converted;
    if (!ConvertV3ElementHook) {
        element.reset();
        return kLoadForeign;
    }
    TFileElementStream stream(*element->dataFile.file);
    setElementStream(*element, nullptr);
    try {
        // The hook may throw; the exception becomes kLoadFailed here, so that callers only have to
        // deal with result codes.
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
    // Shows the reader's messages so far and then drops the element, so a caller that gets one of
    // these codes holds a null pointer.
    const auto fail = [&](int32_t code) {
        showReaderMessages(messages, shown);
        element.reset();
        return code;
    };
    try {
        TElement& e = *element;
        // These point into the element's own array. They stay valid when the unique_ptr is moved,
        // but copying or moving the element object itself would leave them pointing at the old
        // one.
        e.riskTypeRefs = {&e.riskTypes[0], &e.riskTypes[1], &e.riskTypes[2]};
        e.rowCount = 0;
        e.firstRow = 0;
        e.expanded = 0;
        e.levelCounts = {};
        e.provisionalId = 0;
        e.overdueChecked = 1;
        ResetReadCache();

        // The header is checked before the whole file is read: a file that is not ours, or
        // larger than any element can be, costs no more than its first bytes.
        const int64_t size = stream.Size();
        {
            std::string head(static_cast<size_t>(std::clamp<int64_t>(size, 0, kElementHeaderSize)),
                             '\0');
            // Cut to the bytes really read, then padded with zeros to a full header. A file
            // shorter than a header can thus be judged by ReadHeader without reading past the end.
            head.resize(stream.ReadAt(0, head.data(), head.size()));
            head.resize(kElementHeaderSize, '\0');
            TElementFileReader probe(std::move(head));
            const int32_t header = probe.ReadHeader(e);
            // Returned directly and not through fail, as the caller still needs the element and
            // its file. Results other than these two are not decided here: the full reader below
            // reads the header again.
            if (header == kLoadPreviousVersion) return kLoadPreviousVersion;
            if (header == kLoadForeign) {
                gLastError = probe.LastError();
                return fail(kLoadForeign);
            }
        }
        // Has to come before the buffer is made: a negative size cast to size_t would ask for an
        // enormous block.
        if (size < 0 || size > kMaxElementFileSize) {
            gLastError = "The element file is damaged: it holds " + std::to_string(size) +
                         " bytes, more than any element can";
            return fail(kLoadFailed);
        }
        // A large file's first part is read here, its last byte to see that it is all there,
        // and the rest as the reader reaches it (a large body on the thread that unscrambles
        // it ahead of the reads).
        TFileBuffer bytes(static_cast<size_t>(size));
        const size_t first = std::min(bytes.size(), kElementFileFirstRead);
        // When the file fits in the first part, that one read is enough and the right side is not
        // evaluated further. For a longer file, reading the byte at size - 1 shows that the end
        // exists without reading what lies between.
        const bool whole = stream.ReadAt(0, bytes.data(), first) == first &&
                           (first == bytes.size() ||
                            stream.ReadAt(size - 1, bytes.data() + bytes.size() - 1, 1) == 1);
        if (!whole) {
            gLastError = kElementCutShortMessage;
            return fail(kLoadFailed);
        }

        TElementFileReader reader(std::move(bytes), first, stream);
        const int32_t header = reader.ReadHeader(e);
        if (header == kLoadPreviousVersion) return kLoadPreviousVersion;
        if (header != kLoadOk) {
            gLastError = reader.LastError();
            return fail(header == kLoadForeign ? kLoadForeign : kLoadFailed);
        }
        // Tested before the properties are read and before any key is asked for, so a refused file
        // does not first prompt the user for its key.
        if ((e.flags & kElementFlagClassified) && !classifiedProcessing) {
            ShowClassifiedNotAllowed();
            return fail(kLoadRefused);
        }
        reader.useScrambleKey(e, e.fileKey);
        const TPropertiesRead properties = reader.readProperties(e);
        messages = reader.Messages();
        if (properties == TPropertiesRead::Failed) {
            gLastError = reader.LastError();
            return fail(kLoadFailed);
        }
        // For a secured file, properties that are not yet applied are no error: the right key is
        // still to come, and confirmSecurityKey settles it through tryKey. Without a key, anything
        // but Applied means that the file cannot be used.
        if (reader.Secured()) {
            int32_t result = kLoadFailed;
            if (!confirmSecurityKey(e, reader, result)) return fail(result);
        } else if (properties != TPropertiesRead::Applied) {
            gLastError = reader.LastError();
            return fail(kLoadFailed);
        }
        if (reader.readBody(e) != 0) {
            messages = reader.Messages();
            gLastError = reader.LastError();
            return fail(kLoadFailed);
        }
        messages = reader.Messages();

        linkRecords(e); // the reader left the object index sorted
        // A zero in the first group's first low threshold is taken to mean that the file brought
        // no thresholds.
        if (e.riskTypes[0].maxLvlLow[0] == 0) SetDefaultLevelThresholds(e);
        e.modified = 0;
        // shiftDemoDates does not set modified, so the moved dates alone do not mark the element
        // as changed. The marker stays as read, and a file closed unsaved is shifted from the same
        // day at its next opening.
        if (e.demo.rfind("<D>", 0) == 0) shiftDemoDates(e);
        setElementStream(e, nullptr);
        showReaderMessages(messages, shown);
        return kLoadOk;
    } catch (const std::bad_alloc&) {
        // The file's bytes did not fit: the reason says so, and a batch of openings stops.
        gLastError = kElementMemoryMessage;
        return fail(kLoadFailed);
    } catch (...) {
        return fail(kLoadFailed);
    }
}

int32_t WriteElementStream(TElement& element, TElementStream& stream, uint16_t mode) {
    try {
        std::string image;
        if (!buildImage(element, image)) return 1;
        stream.WriteAt(0, image.data(), image.size());
    } catch (const std::exception& e) {
        gLastError = e.what();
        return 1;
    }
    // A copy leaves the element marked as changed, since its own file still lacks the changes.
    if (!(mode & kWriteCopy)) element.modified = 0;
    return 0;
}

int32_t SaveElement(TElement& element, bool makeBackup) {
    gLastError.clear();
    gLastWriteFailure = platform::FsResult::ok();
    // When the user stops the repair, the save ends with 1 and no further message; gLastError is
    // empty in that case.
    if ((element.flags & kElementFlagSecurityKey) && element.securityKey != KeyCopy(element)) {
        if (!repairSecurityKey(element)) return 1;
    }
    // Comes before buildImage, so that the snapshots are part of the image written by this same
    // save.
    TakeStatusSnapshots(element);

    const platform::NativePath& fileName = element.fileName;
    const auto failed = [&](const std::string& reason) {
        // The reason may be gLastError itself, as after a failed buildImage. The new text is built
        // completely before it is assigned, so the old one is still intact while being read.
        gLastError = "Unable to save " + Quoted(fileName) + ":\r" + reason;
        ShowError(gLastError);
        return 1;
    };
    if (fileName.empty()) return failed("The element has no file name.");
    // A name opened as a regular file is replaced itself, never a file that a link put in its
    // place points to; a name opened through a link keeps its link.
    const platform::FileKind openedAs =
        element.dataFile.path == fileName ? element.dataFile.nameKind : platform::FileKind::Missing;
    const platform::FileKind kindNow = Fs().info(fileName, false).kind;
    // Missing on either side lets the save through: the element was not opened under this name, or
    // its file has since gone. A name opened as a regular file that is now a link is refused.
    if (openedAs != platform::FileKind::Missing && kindNow != platform::FileKind::Missing &&
        kindNow != openedAs)
        return failed(nameChangedKindText(kindNow));
    const bool followLinks = openedAs != platform::FileKind::Regular;
    const platform::NativePath target = followLinks ? Fs().resolveLinks(fileName) : fileName;
    const bool exists = Fs().exists(target);
    bool heldByUs = false;
    if (!element.dataFile.readOnly && element.dataFile.IsOpen()) {
        // Device and inode are compared, not names: if another program has put a new file under
        // the same name, our handle still belongs to the old one, and the checks below must run.
        const platform::FileInfo held = element.dataFile.file->info();
        const platform::FileInfo there = Fs().info(target);
        heldByUs = held.exists() && there.exists() && held.device == there.device &&
                   held.inode == there.inode;
    }
    if (exists && !heldByUs) {
        // The file is not ours to replace when another program writes it or we may not write
        // it ourselves.
        if (Fs().lockedByAnother(target)) return failed("The file is open for writing elsewhere.");
        if (const platform::FsResult r = Fs().checkWritable(target); !r) {
            gLastWriteFailure = r;
            return failed(r.message);
        }
    }

    // An unmodified element gets no new backup, so saving twice in a row does not replace the last
    // useful backup with a file of the same contents.
    const bool wantBackup = exists && element.modified && makeBackup && !IsServerElement(element);
    std::string image;
    if (!buildImage(element, image)) return failed(gLastError);

    platform::WriteOptions options;
    std::unique_ptr<platform::File> kept;
    options.keepOpen = &kept;
    options.followLinks = followLinks;
    try {
        // When freeBackupName returns false, the save carries on without a backup; only an
        // exception here stops it.
        if (wantBackup && freeBackupName(target))
            options.backup = platform::NativePath(backupFileName(target.bytes()));
    } catch (const std::exception& e) {
        return failed(e.what());
    }
    if (const platform::FsResult r = Fs().writeFile(target, image, options); !r) {
        gLastWriteFailure = r;
        return failed(r.message);
    }

    // The element now holds the new file (locked); the previous one is its backup. A file
    // rewritten in place is locked again once the element's earlier handle is closed.
    TDataFile file;
    // writeFile hands back the new file still open through keepOpen, so the element does not have
    // to open it again by name.
    file.file = std::move(kept);
    file.path = fileName;
    // Read afresh, so the next save compares against the name as this one left it.
    file.nameKind = Fs().info(fileName, false).kind;
    file.openMode = 1;
    file.readOnly = false;
    element.dataFile = std::move(file);
    element.dataFile.file->lockForWriting();
    setElementStream(element, nullptr);
    // Reached only after a successful write; every earlier return leaves the element marked as
    // changed.
    element.modified = 0;
    return 0;
}

bool SaveElementCopy(TElement& element, const platform::NativePath& path) {
    return SaveElementCopy(element, path, CopyWriteOptions{});
}

bool SaveElementCopy(TElement& element, const platform::NativePath& path,
                     const CopyWriteOptions& copyOptions) {
    // The element keeps its own file name, handle and modified mark. Failures are left in
    // gLastError for the caller to show; only trouble with the backup brings up a message box.
    gLastError.clear();
    if (path.empty()) {
        gLastError = "No file name given.";
        return false;
    }
    const platform::FileInfo link = Fs().info(path, false);
    if (link.kind == platform::FileKind::SymbolicLink && !copyOptions.followLinks) {
        gLastError = Quoted(path) + " is a symbolic link; it is not written through.";
        return false;
    }
    // Even when links may be followed, one that leads nowhere is refused, so no file is created at
    // its far end.
    if (link.kind == platform::FileKind::SymbolicLink && !Fs().info(path).exists()) {
        gLastError = Quoted(path) + " is a link to a file that does not exist.";
        return false;
    }
    const platform::NativePath target = Fs().resolveLinks(path);
    if (Fs().exists(target) && Fs().lockedByAnother(target)) {
        gLastError = Quoted(path) + " is open for writing elsewhere.";
        return false;
    }
    std::string image;
    if (!buildImage(element, image)) return false;

    platform::WriteOptions options;
    // A backup that fails does not stop the copy; writeFile notes it in the report and the user is
    // told after the write.
    options.backupRequired = false;
    options.followLinks = copyOptions.followLinks;
    if (copyOptions.keepBackup && Fs().exists(target)) {
        const platform::NativePath backupName(backupFileName(target.bytes()));
        // The old backup must go first. If it cannot be removed, the user is told, options.backup
        // stays empty and the copy is written all the same.
        if (Fs().exists(backupName) && !Fs().remove(backupName))
            platform::ui().messageBox(MessageKind::Error,
                                      "Unable to delete old backup file!\rA new backup will "
                                      "not be created.",
                                      "", buttons::OK);
        if (!Fs().exists(backupName)) options.backup = backupName;
    }
    platform::WriteReport report;
    if (const platform::FsResult r = Fs().writeFile(target, image, options, &report); !r) {
        gLastError = r.message;
        return false;
    }
    if (report.backupFailed)
        platform::ui().messageBox(MessageKind::Error, "Unable to create backup file!", "",
                                  buttons::OK);
    return true;
}

void removeAutoSaveCopy(const platform::NativePath& path) {
    if (path.empty()) return;
    if (Fs().exists(path)) Fs().remove(path);
    const platform::NativePath backup(backupFileName(path.bytes()));
    const platform::FileInfo info = Fs().info(backup, false);
    // The backup's name is derived, not recorded, so it is deleted only when it is a regular file,
    // not a link, and belongs to the effective user.
    if (info.kind == platform::FileKind::Regular && info.owner == ::geteuid()) Fs().remove(backup);
}

int32_t CloseElement(std::unique_ptr<TElement>& element) {
    try {
        if (element) {
            // Removes the auto-save copy with the element. If this throws, the handler below still
            // drops the element, and the function returns 1 on that path too.
            if (!element->tempFileName.empty()) removeAutoSaveCopy(element->tempFileName);
            if (!element->fileName.empty()) {
                element->dataFile.Close();
                setElementStream(*element, nullptr);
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
                // A slot outside the item table is skipped and not taken as the end, so the
                // category's remaining items are still numbered.
                TItem* item = slot >= 0 && slot < kMaxItems ? group.items.Get(slot) : nullptr;
                if (!item) continue;
                item->position = static_cast<uint16_t>(slot);
                // Only templates of the first group add to the count, because the numbering below
                // runs over that group's question table.
                if (const TTemplate* templ = asTemplate(item); templ && g == 0)
                    questions += templ->questionCount;
            }
        }
    }
    questions = std::min(questions, kMaxQuestions);
    // Numbers equal the slots from 0; an empty slot leaves a gap. Two templates with 3 and 5
    // questions give numbers 0 to 7 and a return value of 9. The count is capped, so the result is
    // at most kMaxQuestions + 1.
    for (int32_t slot = 0; slot < questions; ++slot)
        if (TQuestion* question = element.riskTypes[0].questions.Get(slot))
            question->number = static_cast<uint16_t>(slot);
    return questions + 1;
}

bool ReferenceExists(const std::string& path) {
    if (platform::isRegularFile(path)) return true;
    const std::string upper = platform::toUpperCp1252(path);
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".K4C") == 0) return true;
    return upper.rfind("HTTP://", 0) == 0;
}

void ShowError(std::string_view text) {
    platform::ui().messageBox(MessageKind::Error, text, "", buttons::OK);
}

void createStartupFolder() {
    // The two texts are joined as they stand, so UserTempFolder has to end in a slash for this to
    // name a folder inside it. Mode 0700 gives access to the owner alone.
    Fs().createDirectory(platform::NativePath(UserTempFolder() + "KORVA"), 0700);
}

// gLastWriteFailure is not touched here; SaveElement sets it back to ok at its own start.
void resetElementStorageState() {
    gLastSecurityKey.clear();
    gLastError.clear();
    gEmergencyHalt = false;
    ConvertV3ElementHook = nullptr;
}

} // namespace korva
