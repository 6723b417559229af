// The Detailed Report of the demonstration element through the layouts the program ships:
// written as RTF (read back by LibreOffice) and as HTML, and a layout that cannot be read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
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
#include "reporting/qt/PrintReportDialog.h"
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
    GenerateDetailedReport(pdFile, "detailed.rml", opts, 0, done);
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
    GenerateDetailedReport(pdFile, "detailed_web.rml", opts, 0, done);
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
    GenerateDetailedReport(pdFile, "missing.rml", opts, 0, done);
    EXPECT_FALSE(done);
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text.rfind("Unable to read the report layout file!", 0), 0u);
}

TEST_F(DetailedReportOutput, PrintReportDialogOffersTheLayoutsFilterAndHelp) {
    LoadLayoutLists();
    int edits = 0, refreshes = 0;
    ReportDialogServices services;
    services.editFilter = [&edits] { return ++edits > 0; };
    services.refresh = [&refreshes] { ++refreshes; };
    services.filterText = [&edits] { return "filter " + std::to_string(edits); };
    TdlgReportOpts dialog(rkDetailed, 0, services);
    ASSERT_EQ(dialog.cbxReportFmt->count(), 2);
    const int web = dialog.cbxReportFmt->findText(QStringLiteral("Detailed Report (web page)"));
    ASSERT_GE(web, 0);
    dialog.cbxReportFmt->setCurrentIndex(1 - web);
    EXPECT_EQ(dialog.layoutFileName(), "detailed.rml");
    dialog.cbxReportFmt->setCurrentIndex(web);
    EXPECT_EQ(dialog.layoutFileName(), "detailed_web.rml");
    std::string offered;
    dialog.FileNameLBL->setText(QStringLiteral("report.rtf"));
    dialog.saveFileDialog = [&offered](const std::string& name) {
        offered = name;
        return std::string();
    };
    dialog.getOutputFileDLGClick();
    EXPECT_EQ(offered, "report.html");
    TReportOpts saved;
    dialog.saveReportOpts(saved);
    EXPECT_EQ(saved.layoutIndex, web);

    const auto key = [&dialog](int k, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(&dialog, &press);
    };
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(dialog.FilterDescriptionLBL->text(), QStringLiteral("filter 1"));
    // Help opens the report's page of the help book; without the reader here, it says so.
    const size_t before = ui.calls().size();
    key(Qt::Key_F1, Qt::NoModifier);
    EXPECT_GT(ui.calls().size(), before);
}

} // namespace
} // namespace korva
