// Offering to open a file a report wrote, on a desktop without the tools that open files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>

#include <fstream>

#include "model/References.h"
#include "model/qt/DesktopStarter.h"
#include "platform/UiServices.h"
#include "reporting/LaunchFile.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

TEST(OpenWrittenFile, WithoutAProgramToOpenItSaysSoAndWhereTheFileIs) {
    platform::ScriptedUi ui;
    platform::UiServices* previousUi = platform::setUi(&ui);
    // A desktop without xdg-utils: nothing on the program path opens files.
    const std::string scratch = testenv::makeScratchFolder();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(scratch + "/no-tools"));
    installDesktopStarter();
    const std::string file = scratch + "/Summary Report.pptx";
    std::ofstream(file) << "PK";
    ui.queueAnswer(platform::idYes);
    OfferToViewFile(platform::NativePath(file), "PowerPoint", "PowerPoint");
    qputenv("PATH", path);
    setDesktopStarter(nullptr);
    platform::setUi(previousUi);
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[1].text,
              "No program on this desktop is set to open this kind of file.\r\rThe file is "
              "here:\r[" +
                  file + "]");
    EXPECT_NE(ui.calls()[1].kind, platform::MessageKind::Error);
}

} // namespace
} // namespace korva
