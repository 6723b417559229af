// Names of files as the system holds them, from the command line to the element and back:
// a name whose bytes are not UTF-8 opens, shows readably and saves under the same name.
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "controls/OptWarning.h"
#include "controls/qt/KBaseForms.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "model/Settings.h"
#include "platform/FileSystem.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "shell/SystemFile.h"
#include "shell/Workspace.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/PickedFiles.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// "Pläne" as an older system wrote it (Latin-1: not UTF-8), and "Büro" in UTF-8.
constexpr std::string_view kLatin1Name = "Pl\xE4ne.K4e";
constexpr std::string_view kUtf8Name = "B\xC3\xBCro.K4e";

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ElementImage(const std::string& name) {
    TElementShape shape = demoElementShape();
    shape.name = name;
    shape.classified = false;
    shape.transactions = false;
    const std::string image = fixtureElementImage(shape);
    EXPECT_FALSE(image.empty());
    return image;
}

class NativeFileNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        templatePrompt = platform::idNoToAll;
        answerPrompt = platform::idNoToAll;
        previousUi_ = platform::setUi(&ui_);
        previousBox_ = setOptionalWarningUi(&box_);
        folder_ = testenv::makeScratchFolder();
        MRU = {};
    }
    void TearDown() override {
        MRU = {};
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousBox_);
    }

    // A main window started with `arguments`, shown, so that it opens what they name.
    std::unique_ptr<Tmain> Start(std::vector<std::string> arguments) {
        auto window = std::make_unique<Tmain>(std::move(arguments));
        // The tips window of the first activation would wait for a click.
        window->workspace().services().withdraw(service::kShowTips);
        RegisterChildWindow(window.get());
        window->show();
        return window;
    }

    // The folder's names, to show that nothing was written under another name.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry :
             platform::fileSystem().listDirectory(platform::NativePath(folder_)))
            names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
    ScriptedOptionalWarningUi box_;
    OptionalWarningUi* previousBox_ = nullptr;
    std::string folder_;
};

} // namespace

TEST_F(NativeFileNamesTest, CommandLineNamesOpenShowReadablyInRecentFilesAndSaveUnderTheirName) {
    const std::string latin1 = folder_ + "/" + std::string(kLatin1Name);
    const std::string utf8 = folder_ + "/" + std::string(kUtf8Name);
    WriteBytes(latin1, ElementImage("Latin"));
    WriteBytes(utf8, ElementImage("Unicode"));

    const auto window = Start({latin1, utf8});
    ASSERT_EQ(gElementCount, 2) << (ui_.calls().empty() ? "" : ui_.calls().back().text);
    EXPECT_TRUE(ui_.calls().empty());
    EXPECT_EQ(gElements[0]->fileName, latin1);
    EXPECT_EQ(gElements[1]->fileName, utf8);

    // The list keeps the bytes; its items show the names, a stray byte as '?'.
    EXPECT_EQ(MRU[3], latin1);
    EXPECT_EQ(MRU[4], utf8);
    const QAction* newest = window->findChild<QAction*>(QStringLiteral("MRU1MNU"));
    const QAction* older = window->findChild<QAction*>(QStringLiteral("MRU2MNU"));
    ASSERT_NE(newest, nullptr);
    ASSERT_NE(older, nullptr);
    EXPECT_TRUE(newest->text().endsWith(QStringLiteral("/B\u00FCro.K4e")))
        << newest->text().toStdString();
    EXPECT_TRUE(older->text().endsWith(QStringLiteral("/Pl?ne.K4e")))
        << older->text().toStdString();

    // Saved back: the same file, no other name beside it but the backup copy.
    const std::vector<std::string> before = Names();
    MainWorkspace& ws = window->workspace();
    ws.setCurrentElementIndex(0);
    gElements[0]->name = "Latin saved";
    gElements[0]->modified = 1;
    ASSERT_TRUE(ws.commands().trigger(command::kSaveElement));
    std::vector<std::string> after = Names();
    std::erase(after, "Pl\xE4ne.~K4e");
    EXPECT_EQ(after, before);
    ws.closeAll();
    ASSERT_EQ(gElementCount, 0);

    // Reopened through the recent-files list, by its bytes.
    ASSERT_TRUE(ws.commands().trigger(command::recentFileCommandId(2)));
    ASSERT_EQ(gElementCount, 1);
    EXPECT_EQ(gElements[0]->fileName, latin1);
    EXPECT_EQ(gElements[0]->name, "Latin saved");
    ws.closeAll();
    UnregisterChildWindow(window.get());
}

TEST_F(NativeFileNamesTest, SystemFileNamesShowReadablyInTheTitleAndInMessages) {
    const std::string element = folder_ + "/" + std::string(kUtf8Name);
    WriteBytes(element, ElementImage("Unicode"));
    std::string image;
    // The entry is the file's name as code-page text, as the system file stores it.
    ASSERT_TRUE(encodeSystemFile("Plne.ksf", {folder_ + "/B\xFCro.K4e"}, image));
    const std::string system = folder_ + "/Pl\xE4ne.ksf";
    WriteBytes(system, image);

    const auto window = Start({system});
    ASSERT_EQ(gElementCount, 1) << (ui_.calls().empty() ? "" : ui_.calls().back().text);
    EXPECT_EQ(window->workspace().systemFileName(), system);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Pl?ne [ System ]")))
        << window->windowTitle().toStdString();

    // A damaged system file's message names it once converted: "ä" stays "ä".
    const std::string damaged = folder_ + "/" + "\xC3\xA4rger.ksf";
    WriteBytes(damaged, "KORVA");
    ui_.clear();
    ui_.queueAnswer(platform::idNo); // the open system is not saved
    window->workspace().openFiles({platform::NativePath(damaged)});
    ASSERT_FALSE(ui_.calls().empty());
    const std::string& message = ui_.calls().back().text;
    EXPECT_NE(message.find("/\xE4rger.ksf\" is damaged"), std::string::npos) << message;
    window->workspace().closeAll();
    UnregisterChildWindow(window.get());
}

TEST_F(NativeFileNamesTest, PickedAndDroppedNamesComeBackAsTheirBytes) {
    const platform::NativePath folder(folder_);
    const platform::NativePath odd = folder / "D\xFC" / std::string(kLatin1Name);
    ASSERT_TRUE(platform::fileSystem().createDirectory(odd.folder()));
    ASSERT_TRUE(platform::fileSystem().writeFile(odd, "x"));

    struct Case {
        const char* what;
        platform::NativePath name;
    };
    const Case cases[] = {
        {"existing, folder and name not UTF-8", odd},
        {"new name in a folder that is not UTF-8", odd.folder() / "neu.K4e"},
        {"UTF-8", folder / std::string(kUtf8Name)},
    };
    for (const Case& c : cases) {
        // A dialog hands back the displayed text, which has lost the stray bytes.
        EXPECT_EQ(pickedFile(platform::displayPath(c.name)), c.name) << c.what;
        const QUrl url = QUrl::fromEncoded(
            "file://" + QByteArray::fromStdString(c.name.bytes()).toPercentEncoding("/"));
        EXPECT_EQ(droppedFile(url), c.name) << c.what;
    }
    EXPECT_TRUE(droppedFile(QUrl(QStringLiteral("https://example.org/a.K4e"))).empty());
}
