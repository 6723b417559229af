// The PDF printer's file: each report kind (and each text report's viewer) proposes its own
// name, an existing file is replaced only when the user says so and only by a whole PDF, the
// partial file is made safely and cleaned up, and a missing documents folder is made.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/HtmlReportViewer.h"
#include "reporting/qt/QtReportHost.h"
#include "reporting/qt/ReportPrintJob.h"
#include "reporting/qt/RichReport.h"
#include "reporting/qt/RtfReportViewer.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

TEST(PdfTarget, ProposedNamesComeFromTheReportsName) {
    struct Case {
        const char* reportName;
        const char* file;
    };
    const Case cases[] = {
        {"Risk Detail Report", "Risk Detail Report.pdf"},
        {"Summary Report", "Summary Report.pdf"},
        {"Plans/Risks", "Plans_Risks.pdf"},
        {"..\\hidden", "_hidden.pdf"},
        {"Pl\xE4ne", "Pl\u00E4ne.pdf"},
        {"", "Korva4 report.pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proposedPdfFileName(QStringLiteral("/docs"), c.reportName),
                  QStringLiteral("/docs/") + QString::fromUtf8(c.file))
            << c.reportName;
    }
}

class PdfTargetRun : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::setUi(&ui);
        folder_ = QString::fromStdString(testenv::makeScratchFolder());
        reportPrinter().setOutputFormat(QPrinter::PdfFormat);
        proposeReportPdfFile(folder_ + QStringLiteral("/Korva4 report.pdf"));
    }
    void TearDown() override { platform::setUi(previous_); }

    // Prints an empty document for a report of `name`; true when it was written.
    bool Print(const std::string& name) {
        QtReportHost host(name);
        if (!host.beginDocument("KORVA v4", PageOrientation::Landscape)) return false;
        return host.endDocument(false);
    }
    QString File(const char* name) const { return folder_ + QLatin1Char('/') + name; }
    static std::string Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    static void Put(const QString& path, const char* bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QStringList Entries() const {
        return QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                       QDir::System);
    }

    platform::ScriptedUi ui;
    QString folder_;

private:
    platform::UiServices* previous_ = nullptr;
};

TEST_F(PdfTargetRun, EachKindWritesItsOwnFileAndAsksBeforeReplacingOne) {
    // The print dialog names the file the kind will write.
    EXPECT_TRUE(
        reportPrinterName("Summary Report").endsWith(QStringLiteral("/Summary Report.pdf")));
    ASSERT_TRUE(Print("Summary Report"));
    ASSERT_TRUE(Print("Risk Detail Report"));
    EXPECT_TRUE(QFile::exists(File("Summary Report.pdf")));
    EXPECT_TRUE(QFile::exists(File("Risk Detail Report.pdf")));
    EXPECT_FALSE(QFile::exists(File("Korva4 report.pdf")));
    EXPECT_TRUE(ui.calls().empty());

    // Printing a kind again finds its file: No keeps it, Yes replaces it.
    QFile::resize(File("Summary Report.pdf"), 3);
    ui.queueAnswer(platform::idNo);
    EXPECT_FALSE(Print("Summary Report"));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text,
              "The file \"" + QDir::toNativeSeparators(File("Summary Report.pdf")).toStdString() +
                  "\" already exists.\r\rDo you want to replace it?");
    EXPECT_EQ(QFileInfo(File("Summary Report.pdf")).size(), 3);
    ui.queueAnswer(platform::idYes);
    EXPECT_TRUE(Print("Summary Report"));
    EXPECT_GT(QFileInfo(File("Summary Report.pdf")).size(), 3);

    // A file the user chose in a print dialog is kept for every kind, and asked about too.
    reportPrinter().setOutputFileName(File("chosen.pdf"));
    ASSERT_TRUE(Print("Summary Report"));
    EXPECT_TRUE(QFile::exists(File("chosen.pdf")));
    ui.clear();
    ui.queueAnswer(platform::idNo);
    EXPECT_FALSE(Print("Risk Detail Report"));
    EXPECT_EQ(ui.calls().size(), 1u);
}

// Every PDF file a report wrote is named in full for the status line; a print that failed names
// none.
TEST_F(PdfTargetRun, EveryWrittenPdfFileIsNamedInFullForTheStatusLine) {
    std::vector<std::string> told;
    gReportFileWritten = [&](const std::string& file) { told.push_back(file); };
    ASSERT_TRUE(Print("Summary Report"));
    EXPECT_EQ(told, std::vector<std::string>{
                        QDir::toNativeSeparators(File("Summary Report.pdf")).toStdString()});
    {
        platform::FaultyFileSystem faulty(platform::fileSystem());
        platform::ScopedFileSystem scoped(faulty);
        faulty.reset({.diskFullAfter = 300});
        ui.queueAnswer(platform::idYes);
        EXPECT_FALSE(Print("Summary Report"));
    }
    EXPECT_EQ(told.size(), 1u);
    gReportFileWritten = {};
}

// A print dialog that ended with Print has asked about replacing the file it names (Qt's
// dialog does): that one print of that file does not ask again; any other print does.
TEST_F(PdfTargetRun, APrintDialogsReplaceQuestionIsNotAskedTwice) {
    ASSERT_TRUE(Print("Summary Report"));
    ASSERT_TRUE(Print("Risk Detail Report"));
    ReportPrintJob::proposeFile(reportPrinter(), "Summary Report");
    ReportPrintJob::printDialogAccepted(reportPrinter());
    EXPECT_TRUE(Print("Summary Report"));
    EXPECT_TRUE(ui.calls().empty());
    ui.queueAnswer(platform::idNo);
    EXPECT_FALSE(Print("Summary Report"));
    EXPECT_EQ(ui.calls().size(), 1u);

    ReportPrintJob::proposeFile(reportPrinter(), "Summary Report");
    ReportPrintJob::printDialogAccepted(reportPrinter());
    ui.queueAnswer(platform::idNo);
    EXPECT_FALSE(Print("Risk Detail Report"));
    EXPECT_EQ(ui.calls().size(), 2u);
}

// The answer of a print dialog, the printer and the file proposed to it end with the test that
// left them: after the layer reset the same print asks again.
TEST_F(PdfTargetRun, APrintDialogsAnswerEndsWithTheLayerReset) {
    ASSERT_TRUE(Print("Summary Report"));
    ReportPrintJob::proposeFile(reportPrinter(), "Summary Report");
    ReportPrintJob::printDialogAccepted(reportPrinter());

    testenv::resetLayers(); // the user-interface seam too
    platform::setUi(&ui);
    reportPrinter().setOutputFormat(QPrinter::PdfFormat);
    proposeReportPdfFile(File("Korva4 report.pdf"));
    ui.queueAnswer(platform::idNo);
    EXPECT_FALSE(Print("Summary Report"));
    EXPECT_EQ(ui.calls().size(), 1u);
}

// The Detailed Report's viewers and the other text reports' previews print to the file named
// after their own report, not to the one the last report wrote, and ask before replacing one.
TEST_F(PdfTargetRun, TextReportViewersWriteTheFileOfTheirOwnReport) {
    ASSERT_TRUE(Print("Summary Report"));
    const std::string summary = Bytes(File("Summary Report.pdf"));
    RichReport report;
    ASSERT_TRUE(MarkupToRichText(report, "Detailed text", nullptr, nullptr));
    ASSERT_TRUE(printRichReport(report, reportPrinter(), "Detailed Report"));
    ASSERT_TRUE(printRichReport(report, reportPrinter(), "Changes I've Made in this Session"));
    TfrmHtmlRpt html("");
    html.reportName = "What's New";
    html.load("<p>Web page text</p>", "", nullptr);
    ASSERT_TRUE(html.printPages(reportPrinter(), 1, 9999));
    EXPECT_EQ(Bytes(File("Summary Report.pdf")), summary);
    EXPECT_EQ(Entries(),
              QStringList({"Changes I've Made in this Session.pdf", "Detailed Report.pdf",
                           "Summary Report.pdf", "What's New.pdf"}));
    EXPECT_TRUE(ui.calls().empty());

    ui.queueAnswer(platform::idNo);
    EXPECT_FALSE(printRichReport(report, reportPrinter(), "Detailed Report"));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("Detailed Report.pdf\" already exists"), std::string::npos);
}

// A disk that fills up, or a file-size limit, while the PDF is written keeps the previous
// report whole, says why, and leaves no partial file behind.
TEST_F(PdfTargetRun, AFullDiskOrASizeLimitKeepsThePreviousReportAndSaysWhy) {
    Put(File("Summary Report.pdf"), "the previous report");
    {
        platform::FaultyFileSystem faulty(platform::fileSystem());
        platform::ScopedFileSystem scoped(faulty);
        faulty.reset({.diskFullAfter = 300});
        ui.queueAnswer(platform::idYes);
        EXPECT_FALSE(Print("Summary Report"));
    }
    EXPECT_EQ(Bytes(File("Summary Report.pdf")), "the previous report");
    EXPECT_EQ(Entries(), QStringList{"Summary Report.pdf"});
    ASSERT_EQ(ui.calls().size(), 2u); // the replace question, then the failure
    EXPECT_NE(ui.calls()[1].text.find("Summary Report.pdf"), std::string::npos);
    EXPECT_NE(ui.calls()[1].text.find("No space left on device"), std::string::npos)
        << ui.calls()[1].text;

    // Under a file-size limit, in a child process: the real system's short writes.
    const auto print = [&] {
        ui.clear();
        ui.queueAnswer(platform::idYes);
        const bool printed = Print("Summary Report");
        const bool said = ui.calls().size() == 2 &&
                          ui.calls()[1].text.find("File too large") != std::string::npos;
        return printed ? 1 : said ? 0 : 2;
    };
    EXPECT_EQ(testenv::runUnderFileSizeLimit(512, print), 0);
    EXPECT_EQ(Bytes(File("Summary Report.pdf")), "the previous report");
    EXPECT_EQ(Entries(), QStringList{"Summary Report.pdf"});
}

// The partial file is a new file of a random name: a link planted where a partial file of a
// predictable name would go is not written through, and the report is a file, not a link.
// Partial files an earlier, killed print left are removed.
TEST_F(PdfTargetRun, PartialFilesFollowNoLinkAndStaleOnesAreRemoved) {
    const QString victim = QString::fromStdString(testenv::makeScratchFolder()) + "/victim.txt";
    Put(victim, "the victim's file");
    const std::string planted =
        File(".Summary Report.pdf.").toStdString() + std::to_string(::getpid()) + ".part";
    ASSERT_EQ(::symlink(victim.toLocal8Bit().constData(), planted.c_str()), 0);
    const QString stale =
        File(platform::FileSystem::newTemporaryName("Summary Report.pdf").c_str());
    Put(stale, "%PDF-1.4 cut off");
    const struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
    // A user's own file that only looks like a partial file stays.
    const QString notes = File(".Summary Report.pdf.tmp-notes1");
    Put(notes, "the user's notes");
    ASSERT_EQ(::utimensat(AT_FDCWD, notes.toLocal8Bit().constData(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.toLocal8Bit().constData(), old, 0), 0);

    ASSERT_TRUE(Print("Summary Report"));
    EXPECT_EQ(Bytes(victim), "the victim's file");
    EXPECT_TRUE(QFileInfo(File("Summary Report.pdf")).isFile());
    EXPECT_FALSE(QFileInfo(File("Summary Report.pdf")).isSymLink());
    EXPECT_EQ(Bytes(File("Summary Report.pdf")).substr(0, 5), "%PDF-");
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_EQ(Bytes(notes), "the user's notes");
}

// A link planted at the report's own name (a report folder another user may write) is never
// followed, not even after a Yes: the message says where it leads, the file it leads to stays,
// and another name prints.
TEST_F(PdfTargetRun, ALinkAtTheReportsNameIsNotWrittenThrough) {
    const QString victim = QString::fromStdString(testenv::makeScratchFolder()) + "/victim.pdf";
    Put(victim, "another user's file");
    ASSERT_EQ(::symlink(victim.toLocal8Bit().constData(),
                        File("Summary Report.pdf").toLocal8Bit().constData()),
              0);
    const auto dialog = ReportPrintJob::chooseOtherPdfFile();
    std::vector<QString> asked;
    QString answer; // the save dialog cancelled
    ReportPrintJob::chooseOtherPdfFile() = [&](const QString& refused) {
        asked.push_back(refused);
        return answer;
    };
    ui.queueAnswer(platform::idYes);
    EXPECT_FALSE(Print("Summary Report"));
    EXPECT_EQ(asked, std::vector<QString>{File("Summary Report.pdf")});
    ASSERT_EQ(ui.calls().size(), 1u);
    const std::string said = ui.calls()[0].text;
    EXPECT_NE(said.find("Summary Report.pdf\" is a link to \"" + victim.toStdString() + "\""),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("choose another name"), std::string::npos) << said;
    EXPECT_EQ(Bytes(victim), "another user's file");
    EXPECT_TRUE(QFileInfo(File("Summary Report.pdf")).isSymLink());

    // Another name chosen in the save dialog prints there, and is kept for later prints.
    answer = File("mine.pdf");
    ui.clear();
    EXPECT_TRUE(Print("Summary Report"));
    EXPECT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(Bytes(File("mine.pdf")).substr(0, 5), "%PDF-");
    EXPECT_EQ(Bytes(victim), "another user's file");
    EXPECT_EQ(reportPrinter().outputFileName(), File("mine.pdf"));
    ReportPrintJob::chooseOtherPdfFile() = dialog;
}

// A new user's documents folder may not exist: it is made. Another folder that is missing, or
// a documents folder that cannot be made, is named with the reason.
TEST_F(PdfTargetRun, AMissingDocumentsFolderIsMadeAndAnyOtherIsNamed) {
    const QByteArray home = qgetenv("HOME");
    const QString fresh = QString::fromStdString(testenv::makeScratchFolder());
    qputenv("HOME", fresh.toLocal8Bit());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(fresh)) << documents.toStdString();
    ASSERT_FALSE(QFileInfo::exists(documents));
    proposeReportPdfFile(documents + "/Korva4 report.pdf");
    EXPECT_TRUE(Print("Summary Report"));
    EXPECT_TRUE(QFileInfo(documents + "/Summary Report.pdf").isFile());
    EXPECT_TRUE(ui.calls().empty());

    proposeReportPdfFile(fresh + "/gone/Korva4 report.pdf");
    EXPECT_FALSE(Print("Summary Report"));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(
        ui.calls()[0].text.find("The folder \"" + fresh.toStdString() + "/gone\" does not exist."),
        std::string::npos)
        << ui.calls()[0].text;
    EXPECT_FALSE(QFileInfo::exists(fresh + "/gone"));

    // A home that is a file: its documents folder cannot be made.
    Put(fresh + "/file-home", "");
    qputenv("HOME", (fresh + "/file-home").toLocal8Bit());
    proposeReportPdfFile(fresh + "/file-home/Documents/Korva4 report.pdf");
    EXPECT_FALSE(Print("Summary Report"));
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_NE(ui.calls()[1].text.find("does not exist and cannot be created: Not a directory"),
              std::string::npos)
        << ui.calls()[1].text;
    qputenv("HOME", home);
}

} // namespace
} // namespace korva
