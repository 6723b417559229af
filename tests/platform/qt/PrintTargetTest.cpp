#include "platform/qt/PrintTarget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include "platform/FileSystem.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

namespace {

// A print to a PDF file chosen in a print dialog (the help pictures, the merge report, the data
// entry log, Veltrum's pictures): through the program's file writer, whole or not at all.
class PrintTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::setUi(&ui);
        folder = QString::fromStdString(testenv::makeScratchFolder());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder + "/picture.pdf");
    }
    void TearDown() override { platform::setUi(previous_); }

    // One page with a line on it; true when the file is in place.
    bool Print() {
        platform::PrintTarget target(printer);
        if (!target.begin()) return false;
        QPainter painter(&target.device());
        painter.drawText(100, 100, QStringLiteral("A picture"));
        painter.end();
        return target.finish();
    }
    std::string Bytes(const QString& name) const {
        QFile file(folder + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    void Put(const QString& name, const char* bytes) const {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList Entries() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                      QDir::System);
    }

    platform::ScriptedUi ui;
    QString folder;
    QPrinter printer{QPrinter::HighResolution};

private:
    platform::UiServices* previous_ = nullptr;
};

TEST_F(PrintTargetTest, APdfFileIsWrittenWholeOrKeepsTheEarlierOne) {
    ASSERT_TRUE(Print());
    EXPECT_EQ(Bytes("picture.pdf").substr(0, 5), "%PDF-");
    EXPECT_TRUE(ui.calls().empty());

    // A disk that fills up part way: the earlier file stays, the reason is said, nothing is left.
    Put("picture.pdf", "the earlier print");
    {
        platform::FaultyFileSystem faulty(platform::fileSystem());
        platform::ScopedFileSystem scoped(faulty);
        faulty.reset({.diskFullAfter = 300});
        EXPECT_FALSE(Print());
    }
    EXPECT_EQ(Bytes("picture.pdf"), "the earlier print");
    EXPECT_EQ(Entries(), QStringList{"picture.pdf"});
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("No space left on device"), std::string::npos)
        << ui.calls()[0].text;

    // Under a file-size limit, in a child process: the real system's short writes.
    const auto print = [&] {
        ui.clear();
        const bool printed = Print();
        return printed ? 1 : ui.calls().size() == 1 ? 0 : 2;
    };
    EXPECT_EQ(testenv::runUnderFileSizeLimit(512, print), 0);
    EXPECT_EQ(Bytes("picture.pdf"), "the earlier print");
    EXPECT_EQ(Entries(), QStringList{"picture.pdf"});
}

TEST_F(PrintTargetTest, ALinkAtTheFilesNameIsNotWrittenThrough) {
    const QString victim = QString::fromStdString(testenv::makeScratchFolder()) + "/victim";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another user's file");
    }
    ASSERT_TRUE(QFile::link(victim, folder + "/picture.pdf"));
    EXPECT_FALSE(Print());
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("is a link to \"" + victim.toStdString() + "\""),
              std::string::npos)
        << ui.calls()[0].text;
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "another user's file");
}

} // namespace
