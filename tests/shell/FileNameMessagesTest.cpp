// Messages that name files: the name is the system's bytes (UTF-8), the message is code-page
// text, and every message converts the name once, so "Pläne" never shows as "PlÃ¤ne".
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/SampleElementBuilder.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "shell/OpenDispatch.h"
#include "shell/SystemFile.h"

using namespace korva;

TEST(FileNameMessages, PathTextDecodesTheSystemsBytesIntoTheCodePage) {
    struct Case {
        const char* native;
        const char* text;
    };
    // The two-byte Cyrillic letter becomes one question mark because it decodes to one character,
    // while FF FE gives two, one for each undecodable byte.
    const Case cases[] = {
        {"/home/a/plan.K4e", "/home/a/plan.K4e"},
        {"/d/Pl\xC3\xA4ne/x.K4e", "/d/Pl\xE4ne/x.K4e"}, // a-umlaut
        {"/d/\xE2\x82\xAC.K4e", "/d/\x80.K4e"},         // euro sign
        {"/d/\xD0\x96.K4e", "/d/?.K4e"},                // Cyrillic: not in the page
        {"/d/\xFF\xFE.K4e", "/d/??.K4e"},               // not UTF-8
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::pathText(platform::NativePath(c.native)), c.text) << c.native;
    }
}

TEST(FileNameMessages, EveryMessageNamesANonAsciiFileInTheCodePage) {
    platform::MemoryFileSystem memory;
    // Declared after memory, so it is destroyed first and the file system it refers to outlives
    // it.
    platform::ScopedFileSystem scoped{memory};
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    memory.createDirectory(platform::NativePath("/d"));
    const std::string name = "/d/Pl\xC3\xA4ne/x.K4e"; // its folder does not exist
    const std::string shown = "Pl\xE4ne";

    struct Case {
        const char* what;
        // Each message is produced by a callback run inside the loop, so the failing operations
        // happen one at a time and all results meet the same two checks.
        std::function<std::string()> message;
    };
    const Case cases[] = {
        {"file-system error",
         [&] {
             std::string bytes;
             return memory.readFile(platform::NativePath(name), 100, bytes).message;
         }},
        {"failed save",
         [&] {
             std::unique_ptr<TElement> element = sample::Make();
             RebuildObjectRefs(*element);
             element->fileName = platform::NativePath(name);
             // The save has to fail because the folder is missing; its message is then taken from
             // the last recorded dialog.
             EXPECT_NE(SaveElement(*element, false), 0);
             EXPECT_FALSE(ui.calls().empty());
             // The expectation above does not stop the test, and back() on an empty list is
             // undefined, hence the fallback to an empty string.
             return ui.calls().empty() ? std::string() : ui.calls().back().text;
         }},
        {"open failure", [&] { return openResultMessage(4, name); }},
        {"already open", [&] { return alreadyOpenMessage(name); }},
        {"damaged system file", [&] { return damagedSystemFileMessage(name, "Short."); }},
    };
    for (const Case& c : cases) {
        const std::string text = c.message();
        EXPECT_NE(text.find(shown), std::string::npos) << c.what << ": " << text;
        // C3 is the first UTF-8 byte of the a-umlaut. It would remain if the name were passed on
        // unconverted, so its absence together with the E4 byte above proves the conversion.
        EXPECT_EQ(text.find("\xC3"), std::string::npos) << c.what << ": " << text;
    }
    platform::setUi(nullptr);
    resetModelState();
}
