// Opening a damaged element file names the file and says what is wrong with it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/SampleElementBuilder.h"
#include "model/ElementFile.h"
#include "model/ElementFileFormat.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "platform/FileSystem.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "shell/Workspace.h"

using namespace korva;

namespace {

// Builds the undamaged bytes that every case starts from. References are rebuilt and the element
// prepared before encoding, so the image is made from a consistent element; result 0 means the
// encoding succeeded.
std::string soundImage() {
    std::unique_ptr<TElement> element = sample::Make();
    RebuildObjectRefs(*element);
    prepareElementForWrite(*element);
    std::string image;
    EXPECT_EQ(encodeElementFile(*element, image).result, 0);
    return image;
}

} // namespace

TEST(DamagedElementFile, TheMessageNamesTheFileAndWhatIsWrongWithIt) {
    const std::string sound = soundImage();
    // Guards the table's assumptions: cutting to 100 bytes must really shorten the image, and half
    // of it must still be longer than that first cut.
    ASSERT_GT(sound.size(), 1000u);
    using element_file::kFileTypeOffset;
    using element_file::kVersionOffset;
    struct Case {
        const char* what;
        // Changes a private copy of the sound image in place, so one case's damage does not reach
        // the next.
        std::function<void(std::string&)> damage;
        const char* first; // the message's first line after the quoted name
        const char* reason;
    };
    const Case cases[] = {
        {"cut inside the header", [](std::string& b) { b.resize(100); }, " could not be opened !",
         "The element file is damaged: its body would start at byte "},
        {"cut inside the body", [](std::string& b) { b.resize(b.size() / 2); },
         " could not be opened !", "The element file is damaged: "},
        {"another program's header", [](std::string& b) { b[1] = 'X'; },
         " is an incorrect element file !", "Its header is not that of an element file."},
        {"an old format version", [](std::string& b) { b[kVersionOffset] = 7; },
         " is an incorrect element file !",
         "Its format version 7 is older than the oldest this program reads (8)."},
        {"an unknown file type", [](std::string& b) { b[kFileTypeOffset] = 9; },
         " is an incorrect element file !",
         "Its header gives the file type 9, which is not an element, an extract or a master "
         "file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MemoryFileSystem memory;
        platform::ScopedFileSystem scoped{memory};
        // File system and user interface are new in each round, so the last recorded call belongs
        // to this case's file.
        platform::ScriptedUi ui;
        platform::setUi(&ui);
        memory.createDirectory(platform::NativePath("/d"));
        std::string bytes = sound;
        c.damage(bytes);
        ASSERT_TRUE(memory.writeFile(platform::NativePath("/d/plan.K4e"), bytes));
        {
            // The workspace lives in a block of its own and is gone before the checks on the
            // element count and the messages.
            MainWorkspace workspace;
            workspace.openElementList({platform::NativePath("/d/plan.K4e")}, false, 0, false);
        }
        EXPECT_EQ(gElementCount, 0);
        ASSERT_FALSE(ui.calls().empty());
        const std::string& text = ui.calls().back().text;
        // rfind with position 0 tests for a prefix. The text must open with the quoted path, the
        // case's first line and two carriage returns, for example: File "/d/plan.K4e" could not be
        // opened !
        EXPECT_EQ(text.rfind("File \"/d/plan.K4e\"" + std::string(c.first) + "\r\r", 0), 0u)
            << text;
        // Searched anywhere in the text, because the reasons for the cut files are only
        // beginnings; what follows them in the message is left open.
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // The file is left as it was.
        std::string after;
        ASSERT_TRUE(memory.readFile(platform::NativePath("/d/plan.K4e"), 1 << 24, after));
        EXPECT_EQ(after, bytes);
        // ui dies at the end of this round, so it is taken out of use first. The model state is
        // cleared so that the next round again starts with no element open.
        platform::setUi(nullptr);
        resetModelState();
    }
}
