// The Detailed Report of the demonstration element through the layouts the program ships:
// written as RTF (read back by LibreOffice) and as HTML, and a layout that cannot be read.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "model/DemoProgramme.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "reporting/ReportOptions.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/DetailedReportRun.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

class DetailedReportOutput : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        folder = testenv::makeScratchFolder();
        for (const char* layout : {"detailed.rml", "detailed_web.rml"})
            QFile::copy(QStringLiteral(KORVA_DATA_DIR "/") + QLatin1String(layout),
                        QString::fromStdString(folder + "/" + layout));
        platform::setProgramFolderForTests(folder);
        auto demo = MakeDemoProgrammeElement(TodayJulian());
        TElement* element = AppendOpenElement(demo);
        for (TRiskType& group : element->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
        SetFilterElementCount(128);
        SetResetFilterValues(gPrimaryFilter);
        ApplyFilterToElements(gPrimaryFilter, fmPrimary, -1);
        gCurrentElementIndex = [] { return 0; };
        opts = DefaultReportOpts(rkDetailed);
        opts.fontName = "Arial";
        opts.fontSize = 10;
    }
    void TearDown() override {
        platform::setProgramFolderForTests({});
        platform::setUi(nullptr);
    }
    platform::ScriptedUi ui;
    std::string folder;
    TReportOpts opts;
};

TEST_F(DetailedReportOutput, RtfFileHoldsTheProcessRisks) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
    opts.fileName = folder + "/detailed.rtf";
    ui.queueAnswer(platform::idNo);
    bool done = false;
    GenerateDetailedReport(pdFile, "detailed.rml", opts, done);
    ASSERT_TRUE(done);
    QProcess process;
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") +
                                QString::fromStdString(folder) + QStringLiteral("/profile"),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("txt:Text"), QStringLiteral("--outdir"),
                            QString::fromStdString(folder), QString::fromStdString(opts.fileName)});
    ASSERT_TRUE(process.waitForFinished(180000));
    QFile text(QString::fromStdString(folder + "/detailed.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(text.readAll());
    for (int i = 1; i <= 10; ++i) {
        const QString id = QStringLiteral("A-%1").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(content.contains(id)) << id.toStdString();
    }
    EXPECT_FALSE(content.contains(QStringLiteral("not found!"))) << content.toStdString();
}

TEST_F(DetailedReportOutput, HtmlFileHoldsTheProcessRisks) {
    opts.fileName = folder + "/detailed.html";
    ui.queueAnswer(platform::idNo);
    bool done = false;
    GenerateDetailedReport(pdFile, "detailed_web.rml", opts, done);
    ASSERT_TRUE(done);
    QFile file(QString::fromStdString(opts.fileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    EXPECT_TRUE(html.contains("A-01"));
    EXPECT_TRUE(html.contains("A-10"));
    EXPECT_FALSE(html.contains("not found!")) << html.toStdString();
}

TEST_F(DetailedReportOutput, UnreadableLayoutIsReported) {
    bool done = true;
    GenerateDetailedReport(pdFile, "missing.rml", opts, done);
    EXPECT_FALSE(done);
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text.rfind("Unable to read the report layout file!", 0), 0u);
}

} // namespace
} // namespace korva
