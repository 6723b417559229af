// The PDF printer's file: each report kind proposes its own name, and an existing file is
// replaced only when the user says so.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "platform/UiServices.h"
#include "reporting/qt/QtReportHost.h"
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

} // namespace
} // namespace korva
