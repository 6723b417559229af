/*
 * Exercises loading, saving, copying and closing of element files against real files in a scratch
 * folder, with scripted answers in place of the user. A typical test writes an encoded fixture
 * element, loads it, changes it in memory, saves it and compares bytes on disk, folder contents,
 * the lock and the messages shown. Loading takes a lock on the file that the element keeps until
 * it is closed, so the order of loads and closes decides whether an element comes up writable or
 * read-only. Answers and passwords are queued before the call that asks for them and are used up
 * in that order. Faulty file systems and special streams stand in where a failure has to happen at
 * an exact step.
 */
#include "model/ElementStorage.h"

#include "fixtures/ElementFixtures.h"
#include "model/DeepCopy.h"
#include "model/ElementFile.h"
#include "model/ElementFileKey.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/UteqFiles.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korva;
using platform::ScriptedUi;

namespace {

// A file that is missing or cannot be opened reads as an empty string without an error, so a test
// that depends on absence uses Exists instead.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes it, so
// the bytes can be read back on return. An existing file is overwritten in place and keeps its
// hard links.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

platform::NativePath N(const std::string& path) {
    return platform::NativePath(path);
}

// lstat looks at the name itself, so a link whose target is gone still counts as existing. With
// stat such a link would look absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Names starting with a dot are kept, so a temporary file left by a save shows up in comparisons
// with the expected contents. A folder that cannot be opened gives an empty list.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order; sorting makes the list comparable with a literal vector.
    std::sort(names.begin(), names.end());
    return names;
}

class ElementStorage : public ::testing::Test {
protected:
    void SetUp() override {
        // These globals steer the code under test, so they are set before a fixture is written or
        // loaded. The virtual date and the seed make dates and random draws the same from run to
        // run.
        classifiedProcessing = true; // the fixtures carry a classification set-up
        gTestMode = true;
        gVirtualDate = kToday;
        platform::seedRandom(7);
        // The name ends in a slash so that tests can append file names directly.
        folder = testenv::makeScratchFolder() + "/";
        previousUi = platform::setUi(&ui);
        // Recycling is replaced by plain deletion, which keeps the tests out of the user's recycle
        // folder and lets them check that a file is really gone.
        setRecycleFileHandler([](const std::string& path) { return ::unlink(path.c_str()) == 0; });
        // The main window's key prompt: the password box.
        SecurityKeyPromptHook = [](const std::string& caption, const std::string& prompt,
                                   std::string& key) {
            // The user interface is looked up at the time of the call, so a prompt reaches the
            // scripted one installed for the running test.
            return platform::ui().passwordBox(caption, prompt, key);
        };
    }
    void TearDown() override {
        // The scripted interface is a member and dies with the fixture. The previous one has to be
        // put back first, or the global would point to a destroyed object.
        platform::setUi(previousUi);
        setRecycleFileHandler(nullptr);
        gTestMode = false;
    }

    // Writes a fixture element to `name` in the scratch folder with the file-format code.
    std::string writeFixture(const std::string& name, TElementShape shape = demoElementShape()) {
        // The element goes straight from encoder to disk without SaveElement. No backup, lock or
        // message arises, and a test of saving starts from a file that the save path did not
        // produce. prepareElementForWrite comes before encoding, in the same order as wherever a
        // fixture is edited by hand.
        auto element = makeFixtureElement(shape);
        prepareElementForWrite(*element);
        std::string image;
        EXPECT_EQ(encodeElementFile(*element, image).result, 0);
        WriteFile(folder + name, image);
        return folder + name;
    }

    std::unique_ptr<TElement> Load(const std::string& path, int32_t expected = kLoadOk) {
        std::unique_ptr<TElement> element;
        EXPECT_EQ(LoadElement(element, N(path)), expected) << lastElementFileError();
        // An element must come back exactly when the result is kLoadOk. On other results the
        // caller gets a null pointer. The checks do not stop the test, so code that uses the
        // element relies on the load having worked.
        EXPECT_EQ(element != nullptr, expected == kLoadOk);
        return element;
    }

    std::vector<std::string> messageTexts() const {
        // Password prompts are left out, so positions in this list differ from those in ui.calls()
        // when a test has both.
        std::vector<std::string> texts;
        for (const auto& call : ui.calls())
            if (call.type == ScriptedUi::Call::Type::Message) texts.push_back(call.text);
        return texts;
    }

    // Dates are plain day numbers: adding 10 to this value means ten days later.
    static constexpr int32_t kToday = 2460500;
    std::string folder;
    ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
};

TElementShape Shape(std::function<void(TElementShape&)> change) {
    // Starts from the demo shape, so a test names just the properties in which its element
    // differs.
    TElementShape shape = demoElementShape();
    change(shape);
    return shape;
}

} // namespace

// ---- Opening ----

TEST_F(ElementStorage, OpensAnElementFileIntoTheListWithItsRecordsLinked) {
    const std::string path = writeFixture("plan.K4e");
    ASSERT_EQ(OpenElementFile(N(path)), kLoadOk);
    ASSERT_EQ(gElementCount, 1);
    TElement& element = *gElements[0];
    EXPECT_EQ(element.listed, 1);
    EXPECT_EQ(element.fileName, path);
    EXPECT_EQ(element.openMode, kOpenModeWritable);
    EXPECT_EQ(element.modified, 0);
    EXPECT_EQ(element.overdueChecked, 1);
    EXPECT_TRUE(element.dataFile.IsOpen());
    // An ordinary open must not ask or report anything.
    EXPECT_TRUE(ui.calls().empty());

    for (const TRiskType& group : element.riskTypes) {
        // Top-level categories are numbered along their sibling chain.
        int32_t number = 0;
        // Links between categories count from 1, hence the c - 1 for the slot, and a value below 1
        // ends the chain. A chain 1, 3, end would number slots 0 and 2 as 1 and 2, whatever lies
        // in slot 1 between them.
        for (int32_t c = 1; c >= 1; c = group.categories.Get(c - 1)->nextIndex)
            EXPECT_EQ(group.categories.Get(c - 1)->idnum, ++number);
        EXPECT_GT(number, 0);
        for (int32_t c = 0; c < group.categoryCount; ++c) {
            const TCategory* category = group.categories.Get(c);
            EXPECT_EQ(category->owner, &element);
            for (int32_t k = 0; k < category->itemCount; ++k) {
                // firstItem counts from 1 too: with firstItem 4 and k 0 the item is in slot 3. The
                // items of a category lie next to each other in the block.
                const TItem* item = group.items.Get(category->firstItem - 1 + k);
                // The links back from item to category also count from 1, so category slot 0 is
                // stored as 1. A lookup by object id must lead to the very same object as the walk
                // through the category.
                EXPECT_EQ(item->catIndex, c + 1);
                EXPECT_EQ(item->catRef, c + 1);
                EXPECT_EQ(item->idnum, k + 1);
                EXPECT_EQ(item->owner, &element);
                EXPECT_EQ(FindObject(element, '*', item->objectId), item);
            }
        }
    }
}

TEST_F(ElementStorage, AMissingFileGives4AndADamagedOne1) {
    std::unique_ptr<TElement> element;
    // A missing file has a result of its own, so a caller can tell it from one that is there but
    // cannot be read.
    EXPECT_EQ(LoadElement(element, N(folder + "none.K4e")), kLoadMissing);
    EXPECT_FALSE(element);

    const std::string path = writeFixture("cut.K4e");
    // The first 400 bytes still identify the file as an element file, so the result is kLoadFailed
    // for a damaged file and not kLoadForeign.
    WriteFile(path, ReadFile(path).substr(0, 400));
    EXPECT_EQ(LoadElement(element, N(path)), kLoadFailed);
    EXPECT_FALSE(element);
    EXPECT_EQ(gElementCount, 0);
}

// A folder, a pipe or a device where an element file was named: refused without waiting,
// and the reason says what the name is.
TEST_F(ElementStorage, ANameThatIsNoFileIsRefusedWithWhatItIs) {
    const std::string sub = folder + "sub.K4e";
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    const std::string fifo = folder + "pipe.K4e";
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so an open that did not guard against this would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {sub, "\"" + sub + "\" is a folder, not an element file"},
        {fifo, "\"" + fifo + "\" is a device, a pipe or a socket, not an element file"},
        {"/dev/null", "\"/dev/null\" is a device, a pipe or a socket, not an element file"},
    };
    for (const auto& [path, message] : cases) {
        EXPECT_EQ(OpenElementFile(N(path)), kLoadFailed) << path;
        EXPECT_EQ(lastElementFileError(), message);
    }
    EXPECT_EQ(gElementCount, 0);
}

TEST_F(ElementStorage, RefusesForeignVersionsAndFileTypesWithResult2) {
    // One byte of a good file is changed per case, so the refusal can come from that byte alone.
    // Byte 31 carries the format version: 7 is refused as foreign while 8, further down, is not.
    const std::string good = ReadFile(writeFixture("plan.K4e"));
    struct Case {
        size_t offset;
        char value;
        int32_t expected;
    };
    for (const Case& c : {Case{31, 7, kLoadForeign}, Case{32, 1, kLoadForeign},
                          Case{32, 5, kLoadForeign}, Case{6, 'X', kLoadForeign}}) {
        std::string bytes = good;
        bytes[c.offset] = c.value;
        WriteFile(folder + "patched.K4e", bytes);
        std::unique_ptr<TElement> element;
        EXPECT_EQ(LoadElement(element, N(folder + "patched.K4e")), c.expected) << c.offset;
    }
    // Version 8 is one of ours: whatever the body gives, it is not refused as foreign.
    std::string bytes = good;
    bytes[31] = 8;
    WriteFile(folder + "v8.K4e", bytes);
    std::unique_ptr<TElement> element;
    // The body was written for another format version, so it may well fail to decode. The test
    // therefore rules out just the one result and does not ask for success.
    EXPECT_NE(LoadElement(element, N(folder + "v8.K4e")), kLoadForeign);
}

// A stream that says it is huge and counts what is read from it.
class HugeStream final : public TElementStream {
public:
    HugeStream(std::string head, int64_t size) : head_(std::move(head)), size_(size) {}
    int64_t Size() const override { return size_; }
    size_t ReadAt(int64_t position, void* buffer, size_t count) noexcept override {
        // Counts the bytes asked for, not those backed by real content, so a reader that requests
        // the whole file is caught even though the data is made up.
        read += count;
        // A position past the head is pulled back to its end, which makes the copy length 0 there.
        // With a head of 1000 bytes, a read of 100 at 950 gives 50 bytes of the head and 50 zeros.
        const size_t from = static_cast<size_t>(std::min<int64_t>(position, head_.size()));
        const size_t n = std::min(count, head_.size() - from);
        std::memcpy(buffer, head_.data() + from, n);
        std::memset(static_cast<char*>(buffer) + n, 0, count - n);
        // The full count is returned, so the stream never looks cut short and a refusal cannot
        // come from a short read.
        return count;
    }
    void WriteAt(int64_t, const void*, size_t) override {}
    size_t read = 0;

private:
    std::string head_;
    int64_t size_;
};

TEST_F(ElementStorage, TheHeaderIsCheckedBeforeTheWholeFileIsRead) {
    const std::string good = ReadFile(writeFixture("plan.K4e"));
    // Ours but larger than any element: refused as damaged after reading the header only.
    HugeStream huge(good, int64_t(1900) << 20);
    std::unique_ptr<TElement> element;
    EXPECT_EQ(ReadElementStream(element, huge), kLoadFailed);
    // The claimed size is 1,992,294,400 bytes. Staying within the header size shows that the size
    // was judged before memory for the body was filled.
    EXPECT_LE(huge.read, static_cast<size_t>(kElementHeaderSize));
    EXPECT_NE(lastElementFileError().find("damaged"), std::string::npos) << lastElementFileError();
    // Not ours: refused as foreign, also without reading on.
    HugeStream foreign(std::string(400, 'x'), kMaxElementFileSize - 1);
    // This stream stays one byte below the size limit, so its size is no reason to refuse it; the
    // unknown header alone decides.
    EXPECT_EQ(ReadElementStream(element, foreign), kLoadForeign);
    EXPECT_LE(foreign.read, static_cast<size_t>(kElementHeaderSize));

    // The same for a sparse file on disk, through the open path.
    const std::string path = folder + "sparse.K4e";
    WriteFile(path, good);
    // Growing a file by truncate leaves a hole, so the file is one byte over the limit without
    // that much disk being written.
    ASSERT_EQ(::truncate(path.c_str(), kMaxElementFileSize + 1), 0);
    EXPECT_EQ(LoadElement(element, N(path)), kLoadFailed);
    EXPECT_NE(lastElementFileError().find("damaged"), std::string::npos);
}

TEST_F(ElementStorage, AClassifiedElementNeedsClassifiedProcessing) {
    const std::string path =
        writeFixture("secret.K4e", Shape([](auto& s) { s.classified = true; }));
    // Switched off after the fixture is written, so the refusal belongs to the load. The same file
    // opens again once the setting is back, which shows that the refusal left it unharmed.
    classifiedProcessing = false;
    Load(path, kLoadRefused);
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_EQ(messageTexts()[0], kClassifiedNotAllowedText);
    classifiedProcessing = true;
    EXPECT_TRUE(Load(path));
}

TEST_F(ElementStorage, AnElementOpenForWritingOpensReadOnlyASecondTime) {
    const std::string path = writeFixture("shared.K4e");
    auto first = Load(path);
    auto second = Load(path);
    // Both loads succeed: a file that is already held costs the second element its write access,
    // not its contents.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->openMode, kOpenModeWritable);
    EXPECT_EQ(second->openMode, kOpenModeReadOnly);
    EXPECT_TRUE(second->dataFile.readOnly);
    // Closing the writer releases the lock. The reader is still open at this point, so a read-only
    // element does not keep the next one from writing.
    CloseElement(first);
    auto third = Load(path);
    EXPECT_EQ(third->openMode, kOpenModeWritable);
}

TEST_F(ElementStorage, AReadOnlyFileOpensReadOnly) {
    // The superuser may write to a file whatever its mode bits say, so the load would come up
    // writable and the check would fail for no good reason.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string path = writeFixture("ro.K4e");
    ::chmod(path.c_str(), 0444);
    auto element = Load(path);
    EXPECT_EQ(element->openMode, kOpenModeReadOnly);
}

TEST_F(ElementStorage, AnExtractsCurrentUserIsThePersonItWasWrittenFor) {
    // writeFixture is not used because sourceId has to be set between building and encoding: it
    // carries the object id of the person the extract is for, and loading turns it into the list
    // of current users.
    auto fixture = makeFixtureElement(Shape([](auto& s) { s.fileType = kFileTypeExtract; }));
    const uint32_t person = fixture->personnel.Get(1)->objectId;
    fixture->sourceId = static_cast<int32_t>(person);
    prepareElementForWrite(*fixture);
    std::string image;
    ASSERT_EQ(encodeElementFile(*fixture, image).result, 0);
    WriteFile(folder + "ann.K4x", image);
    auto element = Load(folder + "ann.K4x");
    EXPECT_EQ(element->currentUserIds, std::vector<uint32_t>{person});
}

// ---- Security keys ----

class SecuredElement : public ElementStorage {
protected:
    void SetUp() override {
        // The base set-up must come first: it makes the folder the file is written to and installs
        // the prompt that these tests answer.
        ElementStorage::SetUp();
        path = writeFixture("locked.K4e", Shape([](auto& s) { s.securityKey = "Sesame"; }));
    }
    std::string path;
};

TEST_F(SecuredElement, TheRightKeyOpensItAndIsRemembered) {
    // The prompt runs inside the load, so its answer has to be waiting before the call.
    ui.queuePassword("Sesame");
    auto element = Load(path);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].caption, "Security Key Needed");
    EXPECT_EQ(ui.calls()[0].text, "Enter key:    [Demo element]");
    EXPECT_EQ(element->securityKey, "Sesame");
    // The key is kept twice in the element, in securityKey and in keyBuffer. Saving compares the
    // two, which a later test uses to provoke a mismatch.
    EXPECT_STREQ(element->keyBuffer.data(), "Sesame");
    EXPECT_EQ(lastSecurityKey(), "Sesame");
}

TEST_F(SecuredElement, AWrongKeyAsksAgainAfterOk) {
    // Differs from the real key in its first letter's case alone, so keys are compared with case.
    ui.queuePassword("sesame");
    ui.queueAnswer(platform::idOk);
    ui.queuePassword("Sesame");
    EXPECT_TRUE(Load(path));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Security key is not valid!"});
    // Call 0 is the first prompt and call 1 the error. OK leads to another prompt, and the message
    // offers Cancel as the way out.
    EXPECT_EQ(ui.calls()[1].buttons, platform::buttons::OKCancel);
}

TEST_F(SecuredElement, TheThirdWrongKeyIsTooManyEvenAfterOk) {
    // Each wrong key takes one password and one answer. The third OK does not lead to a fourth
    // prompt but to the closing message, whose single button is Cancel, so no answer is queued for
    // it.
    for (int i = 0; i < 3; ++i) {
        ui.queuePassword("wrong" + std::to_string(i));
        ui.queueAnswer(platform::idOk);
    }
    Load(path, kLoadRefused);
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{"Security key is not valid!", "Security key is not valid!",
                                        "Security key is not valid!", "Too many attempts!"}));
    EXPECT_EQ(ui.calls().back().buttons, platform::buttons::Cancel);
    EXPECT_EQ(ui.calls().back().kind, platform::MessageKind::Error);
}

TEST_F(SecuredElement, CancellingThePromptGives1AndCancellingTheErrorGives6) {
    // Two ways of giving up have different results: leaving the prompt is kLoadFailed, while
    // cancelling the message about a wrong key is kLoadRefused.
    ui.queuePasswordCancel();
    Load(path, kLoadFailed);
    SecurityKeyPromptHook = nullptr; // no prompt installed counts as cancelled
    Load(path, kLoadFailed);
    // The prompt was removed just above to test its absence. Without putting it back the wrong key
    // queued next would not be asked for.
    SecurityKeyPromptHook = [](const std::string& c, const std::string& p, std::string& k) {
        return platform::ui().passwordBox(c, p, k);
    };
    ui.queuePassword("wrong");
    ui.queueAnswer(platform::idCancel);
    Load(path, kLoadRefused);
}

TEST_F(SecuredElement, EverySecuredElementAsksForItsKey) {
    const std::string other =
        writeFixture("other.K4e", Shape([](auto& s) { s.securityKey = "Sesame"; }));
    // Both files have the same key, yet two prompts are expected: the key remembered from the
    // first load does not open the second one silently.
    ui.queuePassword("Sesame");
    ui.queuePassword("Sesame");
    auto first = Load(path);
    auto second = Load(other);
    EXPECT_EQ(ui.calls().size(), 2u);
}

TEST_F(SecuredElement, TheKeyIsStoredAsAVerifierAndSurvivesASave) {
    ui.queuePassword("Sesame");
    auto element = Load(path);
    element->modified = 1;
    ASSERT_EQ(SaveElement(*element, true), 0) << lastElementFileError();
    // The plain key must not be found anywhere in the file. The reload below shows that what is
    // stored instead still recognises it.
    EXPECT_EQ(ReadFile(path).find("Sesame"), std::string::npos);
    CloseElement(element);
    ui.queuePassword("Sesame");
    EXPECT_TRUE(Load(path));
}

TEST_F(SecuredElement, AKeyThatNoLongerMatchesItsCopyIsReplacedOrDroppedAtSave) {
    ui.queuePassword("Sesame");
    auto element = Load(path);
    // Changes just one of the two stored copies, so the save finds a key that no longer agrees
    // with its backup.
    element->securityKey = "tampered";

    // No: saved without a key.
    ui.clear();
    // The first answer closes the report of the mismatch, the second goes to the question whether
    // to enter a new key.
    ui.queueAnswer(platform::idOk);
    ui.queueAnswer(platform::idNo);
    ASSERT_EQ(SaveElement(*element, false), 0);
    EXPECT_EQ(messageTexts()[0], "Problem with security key!\r\rThe program has detected a master "
                                 "security key,\rbut it does not match the backup copy.");
    EXPECT_EQ(ui.calls()[1].buttons, platform::buttons::YesNoCancel);
    CloseElement(element);
    ui.clear();
    element = Load(path);
    // No prompt on the way in means that the file was written without a key, not merely that the
    // one in memory was cleared.
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_TRUE(element->securityKey.empty());

    // Yes: a new key entered twice, after one mismatch.
    element->flags |= kElementFlagSecurityKey;
    // The element has no key at this point. Setting the flag as well as a key that has no matching
    // copy brings the mismatch about again.
    element->securityKey = "x";
    ui.clear();
    ui.queueAnswer(platform::idOk);
    ui.queueAnswer(platform::idYes);
    // The two entries differ, so OK to the message starts the pair anew and the next two agree.
    // The calls are then numbered 0 report, 1 question, 2 and 3 the first pair, 4 the mismatch, 5
    // and 6 the second pair.
    ui.queuePassword("one");
    ui.queuePassword("two");
    ui.queueAnswer(platform::idOk); // "Keys do not match! Try again?"
    ui.queuePassword("Opened");
    ui.queuePassword("Opened");
    ASSERT_EQ(SaveElement(*element, false), 0);
    EXPECT_EQ(ui.calls()[2].caption, "Create Security Key [Demo element]");
    EXPECT_EQ(ui.calls()[2].text, "Enter key:");
    EXPECT_EQ(ui.calls()[3].text, "Re-enter key:");
    EXPECT_EQ(ui.calls()[4].text, "Keys do not match! Try again?");
    CloseElement(element);
    ui.clear();
    ui.queuePassword("Opened");
    EXPECT_TRUE(Load(path));

    // Cancel: nothing saved.
    auto again = std::move(element);
    ui.clear();
    ui.queuePassword("Opened");
    // The assignment closes what the pointer held before. The file is free by then, since the
    // element of the check above was a temporary that ended with its statement.
    again = Load(path);
    const std::string before = ReadFile(path);
    again->securityKey = "y";
    again->modified = 1;
    ui.queueAnswer(platform::idOk);
    ui.queueAnswer(platform::idCancel);
    // Cancel makes the save return 1, and the unchanged bytes show that the question comes before
    // anything is written.
    EXPECT_EQ(SaveElement(*again, true), 1);
    EXPECT_EQ(ReadFile(path), before);
}

// ---- Saving ----

TEST_F(ElementStorage, SavingAModifiedElementKeepsThePreviousFileAsItsBackup) {
    const std::string path = writeFixture("plan.K4e");
    const std::string before = ReadFile(path);
    auto element = Load(path);
    // Key and counter are noted before the save because writing changes them in the element
    // itself, not just in the file.
    const uint32_t fileKey = element->fileKey;
    const int32_t updates = element->UpdateCounter;
    element->name = "Renamed";
    element->modified = 1;
    ASSERT_EQ(SaveElement(*element, true), 0) << lastElementFileError();
    EXPECT_EQ(element->modified, 0);
    EXPECT_NE(element->fileKey, fileKey); // every write draws a new file key
    EXPECT_EQ(element->UpdateCounter, updates + 1);
    EXPECT_EQ(ReadFile(folder + "plan.~K4e"), before);
    // The exact list also proves that no temporary file stays behind after a save that succeeds.
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"plan.K4e", "plan.~K4e"}));
    // The element holds the new file, still excluding other writers.
    auto other = Load(path);
    // The second load sees the new name, so the new contents are under the path, and read-only, so
    // the first element holds the new file and not the one that became the backup.
    EXPECT_EQ(other->name, "Renamed");
    EXPECT_EQ(other->openMode, kOpenModeReadOnly);
}

// A file without an extension keeps its backup beside it with "~" appended, also in a folder
// whose name holds a dot: the backup is never the file itself nor a file of another folder.
TEST_F(ElementStorage, AFileWithoutAnExtensionGetsItsBackupWithATildeAppended) {
    // The dot in the folder name is the trap: looking for the last dot in the whole path of
    // v1.2/plan would take "2/plan" for the extension and name a backup outside the folder.
    std::filesystem::create_directory(folder + "v1.2");
    const std::string path = writeFixture("v1.2/plan");
    const std::string before = ReadFile(path);
    auto element = Load(path);
    element->modified = 1;
    ASSERT_EQ(SaveElement(*element, true), 0) << lastElementFileError();
    EXPECT_EQ(ReadFile(folder + "v1.2/plan~"), before);
    EXPECT_EQ(folderEntries(folder + "v1.2"), (std::vector<std::string>{"plan", "plan~"}));
    // The parent folder must hold nothing new, which is where a wrongly built backup name would
    // land.
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"v1.2"});
}

TEST_F(ElementStorage, NoBackupWithoutChangesWithoutTheWishOrForAServerElement) {
    const std::string path = writeFixture("plan.K4e");
    auto element = Load(path);
    // Backup is wished for, but nothing was changed. The next save reverses this: changed, but no
    // wish. A backup needs both, and for the server element further down even both together give
    // none.
    ASSERT_EQ(SaveElement(*element, true), 0);
    EXPECT_FALSE(Exists(folder + "plan.~K4e"));
    element->modified = 1;
    ASSERT_EQ(SaveElement(*element, false), 0);
    EXPECT_FALSE(Exists(folder + "plan.~K4e"));

    const std::string cached = writeFixture("plan.k4c", Shape([](auto& s) { s.server = true; }));
    auto server = Load(cached);
    ASSERT_EQ(server->openMode, kOpenModeServer);
    server->modified = 1;
    ASSERT_EQ(SaveElement(*server, true), 0) << lastElementFileError();
    EXPECT_FALSE(Exists(folder + "plan.~k4c"));
}

TEST_F(ElementStorage, ASaveFailingAtAnyStepLeavesThePreviousFileIntact) {
    // Long notes make the file span several written pieces.
    const std::string path =
        writeFixture("plan.K4e", Shape([](auto& s) { s.longTextBytes = 150000; }));
    // The file is put back to these bytes after each case, so the cases do not depend on each
    // other.
    const std::string before = ReadFile(path);
    // Every step of the write fails once: creating the temporary file, its first and third
    // pieces, flushing it, renaming the old file to its backup, moving the new one in.
    platform::FaultyFileSystem faulty(platform::fileSystem());
    // The faulty file system wraps the real one and is installed for the whole test, so loads go
    // through it as well. That is why the fault is set after the load and taken away again right
    // after the save.
    platform::ScopedFileSystem installed(faulty);
    using platform::FaultyFileSystem;
    struct Case {
        platform::FsFaults faults;
        // Points to the counter of the step that the case makes fail, so that one check serves all
        // the kinds of step.
        int32_t FaultyFileSystem::*counter;
    };
    using F = platform::FsFaults;
    for (const Case& c : {Case{F{.failCreate = 1}, &FaultyFileSystem::creates},
                          Case{F{.failWrite = 1}, &FaultyFileSystem::writes},
                          Case{F{.failWrite = 3}, &FaultyFileSystem::writes},
                          Case{F{.failSync = 1}, &FaultyFileSystem::syncs},
                          Case{F{.failRename = 1}, &FaultyFileSystem::renames},
                          Case{F{.failRename = 2}, &FaultyFileSystem::renames}}) {
        // One field is set per case, so the sum is simply its value: failWrite 3 gives 3, the
        // third write.
        const int32_t occurrence =
            c.faults.failCreate + c.faults.failWrite + c.faults.failSync + c.faults.failRename;
        SCOPED_TRACE(occurrence);
        auto element = Load(path);
        element->name = "Changed";
        element->modified = 1;
        faulty.reset(c.faults);
        ui.clear();
        EXPECT_EQ(SaveElement(*element, true), 1);
        // Guards against a case that passes without its fault: if the save made fewer than three
        // writes, the third could not fail and the test would prove nothing.
        EXPECT_GE(faulty.*c.counter, occurrence); // the step was reached (a backup is put back)
        faulty.reset();
        // The change is still unsaved, so the flag must survive; clearing it would let the element
        // be closed without a further save.
        EXPECT_EQ(element->modified, 1);
        EXPECT_FALSE(lastElementFileError().empty());
        // The failure is reported once, with the same text that lastElementFileError gives.
        ASSERT_EQ(messageTexts().size(), 1u);
        EXPECT_EQ(messageTexts()[0], lastElementFileError());
        // The file keeps its contents under its name; no stray file is left behind.
        EXPECT_EQ(ReadFile(path), before);
        // The exact list shows that the temporary file is gone and, where the old file had already
        // been renamed to its backup, that it was moved back.
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"plan.K4e"});
        // The element still holds its file and can be saved once the fault is gone.
        ASSERT_EQ(SaveElement(*element, false), 0);
        EXPECT_EQ(Load(path, kLoadOk) == nullptr, false); // readable (opened read-only)
        CloseElement(element);
        WriteFile(path, before);
    }
}

TEST_F(ElementStorage, AnElementThatCannotBeWrittenBackLeavesTheFileAlone) {
    const std::string path = writeFixture("plan.K4e");
    const std::string before = ReadFile(path);
    auto element = Load(path);
    element->modified = 1;
    // The count is changed in memory alone and points far beyond the items that exist. The save
    // has to notice this before it touches the folder, so there is neither a backup nor a
    // temporary file.
    element->riskTypes[1].categories[0]->itemCount = 60000; // links the file could not hold
    EXPECT_EQ(SaveElement(*element, true), 1);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"plan.K4e"});
}

TEST_F(ElementStorage, SavingIsRefusedWhileAnotherHoldsTheFileForWriting) {
    const std::string path = writeFixture("plan.K4e");
    const std::string before = ReadFile(path);
    auto writer = Load(path);
    auto reader = Load(path);
    ASSERT_EQ(reader->openMode, kOpenModeReadOnly);
    reader->modified = 1;
    // The lock belongs to the other element. Writing anyway would replace the file under an
    // element that counts on being its sole writer.
    EXPECT_EQ(SaveElement(*reader, true), 1);
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(ElementStorage, SaveElementCopyLeavesTheElementAndItsFileAsTheyWere) {
    const std::string path = writeFixture("plan.K4e");
    const std::string before = ReadFile(path);
    auto element = Load(path);
    element->modified = 1;
    // The address of the open file object is compared afterwards, which tells an untouched handle
    // from one closed and opened again under the same name.
    const platform::File* file = element->dataFile.file.get();

    ASSERT_TRUE(SaveElementCopy(*element, N(folder + "copy.K4e")));
    EXPECT_EQ(element->modified, 1);
    EXPECT_EQ(element->fileName, path);
    EXPECT_EQ(element->dataFile.file.get(), file);
    EXPECT_EQ(ReadFile(path), before);
    // There was no earlier copy, so there is nothing to back up.
    EXPECT_FALSE(Exists(folder + "copy.~K4e"));
    const std::string firstCopy = ReadFile(folder + "copy.K4e");

    // Over an existing copy: that copy becomes the backup (an older backup is dropped).
    WriteFile(folder + "copy.~K4e", "old backup");
    ASSERT_TRUE(SaveElementCopy(*element, N(folder + "copy.K4e")));
    // The copy written first becomes the backup and takes the place of the text "old backup", so
    // at most one older state is kept.
    EXPECT_EQ(ReadFile(folder + "copy.~K4e"), firstCopy);
    auto copy = Load(folder + "copy.K4e");
    EXPECT_EQ(copy->name, element->name);
}

TEST_F(ElementStorage, ALinkedFileIsSavedInPlaceAndADanglingLinkIsNoCopyTarget) {
    // A file with a second hard link: both names keep one file with the new contents, the
    // backup is a copy of the old one, and the element still holds the file for writing.
    const std::string path = writeFixture("plan.K4e");
    const std::string before = ReadFile(path);
    // Replacing a file by a rename would give the name a new file and leave the other link with
    // the old contents. That is why a file with two links has to be rewritten in place.
    ASSERT_EQ(::link(path.c_str(), (folder + "other.K4e").c_str()), 0);
    auto element = Load(path);
    element->name = "Renamed";
    element->modified = 1;
    ASSERT_EQ(SaveElement(*element, true), 0) << lastElementFileError();
    EXPECT_EQ(ReadFile(folder + "other.K4e"), ReadFile(path));
    // The backup must be a copy made before the writing: a renamed or linked one would be the same
    // file and change along with it.
    EXPECT_EQ(ReadFile(folder + "plan.~K4e"), before);
    EXPECT_TRUE(platform::fileSystem().sameFile(N(path), N(folder + "other.K4e")));
    EXPECT_TRUE(platform::fileSystem().lockedByAnother(N(path)));
    EXPECT_EQ(Load(folder + "other.K4e")->name, "Renamed");

    // A link to a file that does not exist is refused, and nothing appears where it points.
    ASSERT_EQ(::symlink("missing.K4e", (folder + "link.K4e").c_str()), 0);
    // Writing through the link would create a file at a place the caller did not name, so the copy
    // is refused.
    EXPECT_FALSE(SaveElementCopy(*element, N(folder + "link.K4e")));
    EXPECT_NE(lastElementFileError().find("does not exist"), std::string::npos);
    EXPECT_FALSE(Exists(folder + "missing.K4e"));
}

TEST_F(ElementStorage, ANameSwappedForALinkSinceOpeningIsNotSavedThrough) {
    // Another writer of the folder replaces the element's name by a link to another file.
    const std::string path = writeFixture("plan.K4e");
    WriteFile(folder + "victim.txt", "the user's other file");
    auto element = Load(path);
    element->name = "Renamed";
    element->modified = 1;
    // The element still holds its file, which is now called aside.K4e, while its path leads to the
    // text file. The two no longer agree, and the save has to find that out before it writes.
    ASSERT_EQ(::rename(path.c_str(), (folder + "aside.K4e").c_str()), 0);
    ASSERT_EQ(::symlink("victim.txt", path.c_str()), 0);
    EXPECT_NE(SaveElement(*element, true), 0);
    EXPECT_NE(lastElementFileError().find("replaced by a link"), std::string::npos);
    EXPECT_EQ(ReadFile(folder + "victim.txt"), "the user's other file");
    struct stat st {};
    // The link itself has to be looked at, since stat would follow it to the text file. It must
    // still be there: a refused save does not tidy up the name either.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // An element the user opened through a link is saved where the link points, link kept.
    const std::string real = writeFixture("real.K4e");
    ASSERT_EQ(::symlink("real.K4e", (folder + "via.K4e").c_str()), 0);
    // The link was there when the element was opened, so following it at save is what the user
    // chose. This is the difference from the case above, where the link came later.
    auto linked = Load(folder + "via.K4e");
    linked->name = "Through the link";
    linked->modified = 1;
    ASSERT_EQ(SaveElement(*linked, false), 0) << lastElementFileError();
    ASSERT_EQ(::lstat((folder + "via.K4e").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    linked.reset();
    // Reading by the real name shows that the contents went to the target and not into a new file
    // in place of the link.
    EXPECT_EQ(Load(real)->name, "Through the link");
}

TEST_F(ElementStorage, ANameSwappedForALinkDuringTheSaveNeverGetsTheLinkedFileWritten) {
    // The swap comes after the save examined the name, as it opens or creates its first file.
    struct Case {
        bool hardLinked; // rewritten in place instead of replaced
        bool saved;
    };
    // With a single name the new file is moved over the name, which replaces the link itself, so
    // the save succeeds. With a hard link the name is opened for writing, which would follow the
    // link, so the save must fail.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.hardLinked ? "hard-linked" : "single name");
        const std::string sub = folder + (c.hardLinked ? "h/" : "s/");
        ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
        const std::string path = sub + "plan.K4e";
        // Each case gets a folder of its own, since the swapped names of the first would be in the
        // way of the second.
        WriteFile(path, ReadFile(writeFixture("source.K4e")));
        if (c.hardLinked) {
            ASSERT_EQ(::link(path.c_str(), (sub + "other.K4e").c_str()), 0);
        }
        const std::string before = ReadFile(path);
        WriteFile(sub + "victim.txt", "the user's other file");
        auto element = Load(path);
        element->name = "Renamed";
        element->modified = 1;
        {
            platform::FaultyFileSystem faulty(platform::fileSystem());
            platform::ScopedFileSystem installed(faulty);
            // The callback runs inside the save just before its first write, the moment after the
            // name was examined. The ASSERT macros in it leave just the callback, not the test.
            faulty.reset({.beforeFirstWrite = [&] {
                ASSERT_EQ(::rename(path.c_str(), (sub + "aside.K4e").c_str()), 0);
                ASSERT_EQ(::symlink("victim.txt", path.c_str()), 0);
            }});
            // Compares success with what the case expects, so both outcomes are covered by one
            // line.
            EXPECT_EQ(SaveElement(*element, false) == 0, c.saved) << lastElementFileError();
        }
        EXPECT_EQ(ReadFile(sub + "victim.txt"), "the user's other file");
        if (c.hardLinked) {
            // The other hard link still leads to the original file. Unchanged bytes mean that the
            // refused save had not begun to overwrite it.
            EXPECT_EQ(ReadFile(sub + "other.K4e"), before);
        }
        if (c.saved) {
            // The name itself was replaced: the link is gone, the new element is there.
            element.reset();
            EXPECT_EQ(Load(path)->name, "Renamed");
        }
    }
}

TEST_F(ElementStorage, ASaveCutOffByTheFileSizeLimitLeavesNothingOnceTheFolderIsOpened) {
    const std::string path = writeFixture("plan.K4e");
    const std::string before = ReadFile(path);
    // An earlier run ended in the middle of a save (here by the file-size limit's signal).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::FileSystem& fs = platform::fileSystem(); // which ignores the signal
        // The order matters: fetching the file system sets the signal to be ignored, so the
        // default action has to be restored afterwards. Otherwise the write would return an error
        // and the child would end normally.
        std::signal(SIGXFSZ, SIG_DFL);
        // Writing stops at 4096 bytes while the child tries to write 1,048,576, so the signal
        // arrives in the middle of the temporary file.
        const struct rlimit limit { 4096, 4096 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        (void)fs.writeFile(N(path), std::string(1 << 20, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Ending by this signal is a precondition for the rest: it proves that the child had no chance
    // to remove its temporary file.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::vector<std::string> left;
    for (const std::string& name : folderEntries(folder))
        if (name.rfind(".plan.K4e.tmp-", 0) == 0) left.push_back(name);
    ASSERT_EQ(left.size(), 1u);
    // An access and change time of 1,000,000 seconds after the epoch makes the file decades old,
    // so it cannot be taken for a save still going on.
    const struct timespec earlier[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder + left[0]).c_str(), earlier, 0), 0);
    // A save of another element of the folder in progress now (another instance) is left alone.
    const std::string inProgress = platform::FileSystem::newTemporaryName("other.K4e");
    WriteFile(folder + inProgress, "being written");
    // A user's own file that only looks like a temporary file stays, however old.
    WriteFile(folder + ".plan.K4e.tmp-notes1", "the user's notes");
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder + ".plan.K4e.tmp-notes1").c_str(), earlier, 0), 0);

    // The load is what clears the folder. Just the old leftover goes; the other two files and the
    // element's own file stay.
    auto element = Load(path);
    EXPECT_FALSE(Exists(folder + left[0]));
    EXPECT_TRUE(Exists(folder + inProgress));
    EXPECT_EQ(ReadFile(folder + ".plan.K4e.tmp-notes1"), "the user's notes");
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(ElementStorage, AFailedCopyLeavesTheExistingFile) {
    const std::string path = writeFixture("plan.K4e");
    auto element = Load(path);
    // The content is no element file, which does not matter for a target: it must survive as it is
    // when the copy fails.
    WriteFile(folder + "copy.K4e", "existing");
    {
        platform::FaultyFileSystem faulty(platform::fileSystem());
        platform::ScopedFileSystem installed(faulty);
        // The first fault hits before the target is touched. The second comes after the target was
        // renamed to its backup, so it tests that the rename is taken back.
        faulty.reset({.failWrite = 1});
        EXPECT_FALSE(SaveElementCopy(*element, N(folder + "copy.K4e")));
        // The copy's backup is the first rename, the move into place the second.
        faulty.reset({.failRename = 2});
        EXPECT_FALSE(SaveElementCopy(*element, N(folder + "copy.K4e")));
    }
    EXPECT_EQ(ReadFile(folder + "copy.K4e"), "existing");
    // Along with the unchanged target this shows that the backup was moved back and not copied.
    EXPECT_FALSE(Exists(folder + "copy.~K4e"));
    EXPECT_FALSE(SaveElementCopy(*element, N(folder + "nofolder/copy.K4e")));
}

// A file cut short by someone else while it is read: its size says more than its reads give
// once `readsBefore` reads have been answered whole.
class CutWhileReadStream final : public TElementStream {
public:
    CutWhileReadStream(std::string bytes, size_t cut, int readsBefore)
        : bytes_(std::move(bytes)), cut_(cut), readsLeft_(readsBefore) {}
    // The size stays that of the whole content even after the cut, as for a reader that asked for
    // the size before the file was shortened.
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    size_t ReadAt(int64_t position, void* buffer, size_t count) noexcept override {
        // fetch_sub gives the value before the subtraction: starting from 3 it yields 3, 2, 1 for
        // the first three reads, which see everything, and 0 for the fourth, which sees the cut.
        // Starting from 0, the first read is already cut.
        const size_t end = readsLeft_.fetch_sub(1) > 0 ? bytes_.size() : cut_;
        const size_t from = std::min(static_cast<size_t>(position), end);
        // A read across the cut gives the bytes before it and reports their number; one that
        // starts behind it gives 0. With the cut at 1000, a read of 100 at 950 returns 50.
        const size_t n = std::min(count, end - from);
        std::memcpy(buffer, bytes_.data() + from, n);
        return n;
    }
    void WriteAt(int64_t, const void*, size_t) override {}

private:
    std::string bytes_;
    size_t cut_;
    // Atomic because reads may come from two threads at once; a plain counter would be a data race
    // and could let too many reads see the whole file.
    std::atomic<int> readsLeft_;
};

// A large file's reads go on while its records are read (on a second thread when there is a
// second processor). A file cut short before it is opened, or while it is read, wherever the
// cut falls, is refused with the same message on one processor and on two, and a damaged file
// cut short says it was cut; the whole file reads.
TEST_F(ElementStorage, AFileCutShortBeforeOrWhileItIsReadIsRefusedAndSaysSo) {
    std::string image;
    ASSERT_EQ(encodeElementFile(*makeFixtureElement(maximumElementShape()), image).result, 0);
    std::string damaged = image;
    // Overwrites 64 bytes so that the records cannot be decoded. In the case that uses it the file
    // is also cut, and the cut has to win as the reason reported.
    std::memset(damaged.data() + 100000, 0xFF, 64); // inside the first part read
    struct Case {
        std::string name;
        // A pointer, so the cases share the two images and do not each keep a copy of a very large
        // file.
        const std::string* bytes;
        size_t cut;
        int readsBefore;
        int32_t result;
    };
    const size_t size = image.size();
    // In the whole file the cut equals the size, so it takes nothing away even with no reads
    // before it. The other cuts lie in the first part, just behind it, in the middle and close to
    // the end, where an incomplete read is easiest to miss.
    const std::vector<Case> cases = {
        {"whole", &image, size, 0, kLoadOk},
        {"cut before the open, in the first part", &image, 100000, 0, kLoadFailed},
        {"cut before the open, near its end", &image, size - 10, 0, kLoadFailed},
        {"cut while read, after the first part", &image, kElementFileFirstRead + 1000, 3,
         kLoadFailed},
        {"cut while read, in the middle", &image, size / 2 + 70000, 3, kLoadFailed},
        {"cut while read, before its last byte", &image, size - 1, 3, kLoadFailed},
        {"damaged and cut while read", &damaged, size - 4096, 3, kLoadFailed},
    };
    const auto readAll = [&] {
        std::vector<std::string> results;
        for (const Case& c : cases) {
            // A new stream for each case, because reading uses up the counter that decides when
            // the cut takes effect.
            CutWhileReadStream stream(*c.bytes, c.cut, c.readsBefore);
            std::unique_ptr<TElement> element;
            const int32_t result = ReadElementStream(element, stream);
            // Result and message are joined into one string so that the two runs can be compared
            // as lists, including the exact wording.
            results.push_back(std::to_string(result) + " " +
                              (result == kLoadOk ? "" : lastElementFileError()));
            EXPECT_EQ(result, c.result) << c.name << ": " << lastElementFileError();
            EXPECT_EQ(element != nullptr, result == kLoadOk) << c.name;
            if (result != kLoadOk) {
                EXPECT_EQ(lastElementFileError(), "The element file could not be read to its end.")
                    << c.name;
            }
        }
        return results;
    };
    const std::vector<std::string> onTwo = readAll();
    std::vector<std::string> onOne;
    // The same cases run again with one processor, where the reads are not spread over two
    // threads. Equal lists mean that the way of reading does not show in the outcome.
    ASSERT_TRUE(testenv::onOneProcessor([&] { onOne = readAll(); }));
    EXPECT_EQ(onTwo, onOne);
}

TEST_F(ElementStorage, StreamsRoundTripAndACopyKeepsTheModifiedFlag) {
    auto element = makeFixtureElement(demoElementShape());
    element->modified = 1;
    TMemoryElementStream stream;
    // Writing with kWriteCopy leaves the flag alone, since a copy does not save the element
    // itself. The second write, with no flags, counts as a save and clears it.
    ASSERT_EQ(WriteElementStream(*element, stream, kWriteCopy), 0);
    EXPECT_EQ(element->modified, 1);
    ASSERT_EQ(WriteElementStream(*element, stream, 0), 0);
    EXPECT_EQ(element->modified, 0);

    std::unique_ptr<TElement> read;
    ASSERT_EQ(ReadElementStream(read, stream), kLoadOk);
    EXPECT_EQ(read->name, element->name);
    EXPECT_EQ(read->UpdateCounter, element->UpdateCounter);

    TMemoryElementStream garbage(std::string(300, 'x'));
    // The pointer still holds the element from the read before, so the check below shows that a
    // failed read empties it and does not leave an old element to be taken for the new one.
    EXPECT_EQ(ReadElementStream(read, garbage), kLoadForeign);
    EXPECT_FALSE(read);
}

// ---- Closing ----

TEST_F(ElementStorage, ClosingDeletesTheAutosaveFileButACopyNeverTouchesTheOriginals) {
    const std::string path = writeFixture("plan.K4e");
    auto element = Load(path);
    // The autosave file is recorded in the element, and closing goes by that record. It is created
    // by hand here because no autosave runs in the test.
    element->tempFileName = N(folder + "KORVA_AutoSave_1.KSV4");
    WriteFile(element->tempFileName.bytes(), "autosave");

    std::unique_ptr<TElement> copy;
    DeepCopyElement(true, *element, copy);
    // The copy is closed first, while the autosave file still exists. If the copy carried the name
    // along, closing it would delete the file of an element that is still open.
    EXPECT_EQ(CloseElement(copy), 1);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(Exists(folder + "KORVA_AutoSave_1.KSV4"));

    EXPECT_EQ(CloseElement(element), 1);
    EXPECT_FALSE(element);
    EXPECT_FALSE(Exists(folder + "KORVA_AutoSave_1.KSV4"));
    // Closing removes the autosave file but not the element's own file.
    EXPECT_TRUE(Exists(path));
    // The file is no longer held.
    EXPECT_EQ(Load(path)->openMode, kOpenModeWritable);
}

// ---- Demonstration elements ----

TEST_F(ElementStorage, ADemonstrationElementMovesItsDatesByTheDaysSinceItsLastSave) {
    gVirtualDate = kToday;
    const std::string path = writeFixture("demo.K4e", Shape([](auto& s) { s.demo = true; }));
    // Loaded on the day it was written, so nothing has moved yet and its dates serve as the base
    // for the comparisons. It stays open, which makes the loads in the loop read-only.
    auto original = Load(path);
    ASSERT_EQ(original->demo.substr(0, 4), "<D> ");

    const auto firstRisk = [](TElement& e) { return asProdRisk(e.riskTypes[1].items.Get(0)); };
    gVirtualDate = kToday + 10;
    // The moved element is closed without saving, so the second pass starts from the same dates in
    // the file. Both passes must give 10 days; dates shifted twice would be off by 20.
    for (int pass = 0; pass < 2; ++pass) {
        auto moved = Load(path);
        EXPECT_EQ(moved->milestones[0].date, original->milestones[0].date + 10);
        const TProdRisk* a = firstRisk(*original);
        const TProdRisk* b = firstRisk(*moved);
        EXPECT_EQ(b->lastUpdate, a->lastUpdate + 10);
        // A start date of 0 stays 0: moving an unset date would turn it into day 10.
        EXPECT_EQ(b->startDate, a->startDate > 0 ? a->startDate + 10 : 0);
        // Not all dates move: the end of activity and the beginning of an action keep their values
        // while the due date next to them goes forward.
        EXPECT_EQ(b->endActivityDate, a->endActivityDate);
        ASSERT_GT(b->actions.count, 0);
        EXPECT_EQ(b->actions.items[0]->dueDate, a->actions.items[0]->dueDate + 10);
        EXPECT_EQ(b->actions.items[0]->beginDate, a->actions.items[0]->beginDate);
        const TQuestion* qa = original->riskTypes[0].questions.Get(0);
        const TQuestion* qb = moved->riskTypes[0].questions.Get(0);
        if (qa->lastUpdate > 0) {
            EXPECT_EQ(qb->lastUpdate, qa->lastUpdate + 10);
        }
        CloseElement(moved);
    }

    // Saved on the later day and opened that day again: nothing moves.
    CloseElement(original);
    // The first element was closed just before, so this one is writable and can be saved.
    auto moved = Load(path);
    const int32_t milestone = moved->milestones[0].date;
    moved->modified = 1;
    ASSERT_EQ(SaveElement(*moved, false), 0);
    CloseElement(moved);
    // The save recorded the later day, so no days lie between it and today. Without that record,
    // the dates would move another 10 days at each opening.
    EXPECT_EQ(Load(path)->milestones[0].date, milestone);
}

// ---- Previous-version files ----

TEST_F(ElementStorage, APreviousVersionFileGoesToTheConverterOrOpensItsNewerConversion) {
    std::string bytes(400, '\0');
    bytes[0] = 7;
    bytes.replace(1, 7, "KORVA 3");
    WriteFile(folder + "plan.kef", bytes);
    std::unique_ptr<TElement> element;
    EXPECT_EQ(LoadElement(element, N(folder + "plan.kef")), kLoadForeign); // no converter

    int32_t conversions = 0;
    ConvertV3ElementHook = [&](TElement& e, TElementStream& stream) {
        ++conversions;
        EXPECT_EQ(stream.Size(), 400);
        // The element already has the name of the converted file when the converter is called, so
        // a later save does not go over the old file.
        EXPECT_EQ(e.fileName, folder + "plan.k4e");
        e.name = "Converted";
        return kLoadOk;
    };
    element = Load(folder + "plan.kef");
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(element->name, "Converted");
    CloseElement(element);

    // A newer conversion is opened instead after the note, or nothing on Cancel.
    writeFixture("plan.k4e");
    // Both times of the old file are set far back, which makes the converted file the newer one of
    // the two. Otherwise both would have been written within moments of each other.
    struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
    ::utimensat(AT_FDCWD, (folder + "plan.kef").c_str(), times, 0);
    ui.queueAnswer(platform::idOk);
    element = Load(folder + "plan.kef");
    EXPECT_EQ(element->name, "Demo element");
    EXPECT_EQ(element->fileName, folder + "plan.k4e");
    // The counter has not moved, so the existing file was opened and not converted a second time.
    EXPECT_EQ(conversions, 1);
    // The text has carriage returns as line breaks and the single byte 0xA0 before "Since". It is
    // compared byte for byte, so an editor that changes the encoding of the text would break the
    // match.
    EXPECT_EQ(
        messageTexts().back(),
        "This Version 3 file has already been converted to\rVersion 4.\xA0Since the Version 4 "
        "file appears to be\rmore recent, KORVA will open the Version 4 file.");
    CloseElement(element);
    // Cancel has its own result, so a caller can tell a user's decision from a failure and need
    // not report it.
    ui.queueAnswer(platform::idCancel);
    Load(folder + "plan.kef", kLoadCancelled);
}

TEST_F(ElementStorage, APreviousVersionFileNamedLikeItsConversionIsConvertedOnce) {
    // plan.k4e holds a previous-version file: it is its own "converted name", and opening the
    // converted file in its place would open it again and again.
    std::string bytes(400, '\0');
    bytes[0] = 7;
    bytes.replace(1, 7, "KORVA 3");
    WriteFile(folder + "plan.k4e", bytes);
    int32_t conversions = 0;
    ConvertV3ElementHook = [&](TElement& e, TElementStream&) {
        ++conversions;
        e.name = "Converted";
        // Just the first conversion succeeds. If the loader opened its own result again, the
        // second would fail and the load would not return kLoadOk.
        return conversions == 1 ? kLoadOk : kLoadFailed;
    };
    // Spare answers for notes that should not come up: with them a repeated opening would run on
    // and show in the counter and the message list.
    for (int i = 0; i < 4; ++i) ui.queueAnswer(platform::idOk);
    std::unique_ptr<TElement> element = Load(folder + "plan.k4e");
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(element->fileName, folder + "plan.k4e");
    EXPECT_TRUE(messageTexts().empty());
    CloseElement(element);
}

// ---- Small operations ----

TEST_F(ElementStorage, RenumberingFollowsTheCategoryOrder) {
    auto element = makeFixtureElement(demoElementShape());
    // 999 is a value the result must not contain, so an item that the renumbering skips is
    // noticed.
    for (TRiskType& group : element->riskTypes)
        for (int32_t i = 0; i < group.itemCount; ++i) group.items[i]->position = 999;
    for (int32_t q = 0; q < element->riskTypes[0].questionCount; ++q)
        element->riskTypes[0].questions[q]->number = 999;
    // The return value is one more than the number of questions in group 0: with 5 questions it is
    // 6.
    EXPECT_EQ(RenumberElementItems(*element), element->riskTypes[0].questionCount + 1);
    for (const TRiskType& group : element->riskTypes)
        for (int32_t i = 0; i < group.itemCount; ++i) EXPECT_EQ(group.items.Get(i)->position, i);
    // The numbers count from 0, so the third question has number 2. Positions start anew at 0 in
    // each group.
    EXPECT_EQ(element->riskTypes[0].questions.Get(2)->number, 2);
}

TEST_F(ElementStorage, ReferenceExistsForFilesCachedServerNamesAndWebAddresses) {
    WriteFile(folder + "here.K4e", "x");
    EXPECT_TRUE(ReferenceExists(folder + "here.K4e"));
    // No such file exists here. A name with a bracketed prefix and this extension is accepted by
    // its form alone, as is the web address below, whose scheme may be in capitals. Nothing is
    // fetched to check either.
    EXPECT_TRUE(ReferenceExists("[dom] gone.K4C"));
    EXPECT_TRUE(ReferenceExists("HTTP://server/plan.K4e"));
    EXPECT_FALSE(ReferenceExists(folder + "gone.K4e"));
    // The folder exists, but it is not a file that could be opened, so it does not count.
    EXPECT_FALSE(ReferenceExists(folder));
}

TEST_F(ElementStorage, AFullListOfOpenElementsRefusesTheNextOne) {
    const std::string path = writeFixture("plan.K4e");
    // Fills the list with new elements that have no file, so the one lock in play is that of the
    // file opened next.
    for (int32_t i = 0; i < kMaxOpenElements; ++i) {
        auto filler = CreateElement();
        appendOpenElement(filler);
    }
    EXPECT_EQ(OpenElementFile(N(path)), kLoadFailed);
    EXPECT_EQ(gElementCount, kMaxOpenElements);
    EXPECT_EQ(messageTexts().back(), kOpenElementLimitMessage);
    // The file was opened before the list refused the element. Had the refusal kept the lock, this
    // load would come up read-only.
    EXPECT_EQ(Load(path)->openMode, kOpenModeWritable); // released again
}

TEST_F(ElementStorage, CreateElementGivesAnEmptyElementWithMilestoneSlots) {
    auto element = CreateElement();
    // CreateElement allocates the milestone slots, which a plain TElement lacks, so milestones can
    // be added to its result at once.
    EXPECT_EQ(element->milestones.size(), 32u);
    EXPECT_EQ(element->keyBuffer[0], 0);
    EXPECT_EQ(element->kind, kKindElement);
    createStartupFolder();
    EXPECT_TRUE(Exists(UserTempFolder() + "KORVA"));
}
