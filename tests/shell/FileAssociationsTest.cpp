// Capture File Associations written into the test's private data folder.
#include "shell/FileAssociations.h"

#include <cstdlib>

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

// Reads at most 1 MiB (1 << 20 bytes). The status of the read is dropped, so a failure can show
// only through the text that the caller then searches.
std::string Read(const std::string& path) {
    std::string bytes;
    platform::fileSystem().readFile(platform::NativePath(path), 1 << 20, bytes);
    return bytes;
}

} // namespace

TEST(FileAssociations, CaptureWritesTheTypesAndTheDesktopEntryThenRunsTheTools) {
    const std::string dataHome = testenv::makeScratchFolder();
    // Must come before the capture, because the files are expected under this folder; the 1
    // replaces a value that is already set.
    ASSERT_EQ(::setenv("XDG_DATA_HOME", dataHome.c_str(), 1), 0);
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    std::vector<std::string> tools;
    AssociationHooks hooks;
    // The space and the quote are deliberate: both have to survive the quoting of the Exec line
    // checked below.
    hooks.programPath = "/opt/korva 4/bin/korva\"4";
    hooks.runTool = [&](const std::string& program, const std::vector<std::string>& arguments) {
        // Records the program and its first argument, so the list must not be empty; returning
        // true reports success to the caller.
        tools.push_back(program + " " + arguments.front());
        return true;
    };

    // A cancelled question must end the capture before a tool runs.
    ui.queueAnswer(platform::idCancel);
    captureFileAssociations(hooks);
    EXPECT_TRUE(tools.empty());

    ui.clear();
    ui.queueAnswer(platform::idOk); // capture
    ui.queueAnswer(platform::idOk); // no icon file beside the program: the desktop's own
    captureFileAssociations(hooks);
    EXPECT_EQ(ui.calls().back().text.substr(0, 27), "File Associations Captured!");

    const std::string element = Read(dataHome + "/mime/packages/x-korva4-element-file.xml");
    EXPECT_NE(element.find("<mime-type type=\"application/x-korva4-element-file\">"),
              std::string::npos);
    EXPECT_NE(element.find("<glob pattern=\"*.K4e\" case-sensitive=\"false\"/>"),
              std::string::npos);
    EXPECT_NE(element.find("<comment>KORVA4 Element File</comment>"), std::string::npos);
    EXPECT_NE(Read(dataHome + "/mime/packages/x-korva-system-file.xml").find("*.KSF"),
              std::string::npos);
    const std::string desktop = Read(dataHome + "/applications/korva4.desktop");
    // Two layers of escaping meet here: the quote gets a backslash inside the quoted argument, and
    // the desktop entry's string rules double that backslash, giving korva\\"4 in the file.
    EXPECT_NE(desktop.find("Exec=\"/opt/korva 4/bin/korva\\\\\"4\" %f\n"), std::string::npos)
        << desktop;
    EXPECT_NE(desktop.find("MimeType=application/x-korva4-element-file;application/"
                           "x-korva4-master-file;application/x-korva4-extract-file;"
                           "application/x-korva4-system-file;application/x-korva-system-file;"),
              std::string::npos);
    // An assertion, not an expectation, because the lines below index into the list.
    ASSERT_EQ(tools.size(), 7u);
    EXPECT_EQ(tools[0], "update-mime-database " + dataHome + "/mime");
    EXPECT_EQ(tools[2], "xdg-mime default");
    // The global pointer refers to the local ui, so it is cleared before ui goes out of scope.
    platform::setUi(nullptr);
}

TEST(FileAssociations, AProgramPathThatCannotBeWrittenIsRefused) {
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    AssociationHooks hooks;
    // A relative path is refused even though the user agrees to the capture.
    hooks.programPath = "relative/korva4";
    ui.queueAnswer(platform::idOk);
    captureFileAssociations(hooks);
    EXPECT_EQ(ui.calls().back().text, "Unable to capture file associations.");
    platform::setUi(nullptr);
}
