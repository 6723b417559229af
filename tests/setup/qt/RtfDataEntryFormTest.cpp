// The automated data entry window: the log and the coloured text after a run, the refusal on
// extracts, printing to PDF, and a document saved by a real word processor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <string>

#include "assessment/ActionListEdits.h"
#include "model/DemoProgramme.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/PersonRecord.h"
#include "setup/RtfDataEntry.h"
#include "setup/qt/RtfDataEntryForm.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// Exercises the data entry at three depths: the TfrmRtfAde window, ShowRtfDataEntry with its
// document chooser replaced by a lambda, and the RtfDataEntry engine, whose log, text and runs are
// compared or printed. The fixture swaps in a scripted UI and gives each test a fresh, writable
// demo element on a fixed virtual date. Where the engine is used directly, loadRtfDocument turns
// the outline into text and process() then fills in the element and the log.
constexpr int32_t kToday = 2461000;
const platform::NativePath kOutline(KORVA_ADE_FIXTURES "/ade-outline.rtf");

class DataEntryFormTest : public testing::Test {
protected:
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = kToday;
        previousUi = platform::setUi(&ui);
        element = makeDemoProgrammeElement(kToday);
        element->fileType = kFileTypeElement;
        element->openMode = kOpenModeWritable;
    }
    // The chooser lambdas capture locals of their test by reference, so the chooser is emptied
    // before another test could call it. The previous UI goes back while ui still exists, since
    // that member dies with the fixture.
    void TearDown() override {
        setRtfDocumentChooser({});
        platform::setUi(previousUi);
        gTestMode = false;
    }
    AdeActionListEdits edits() const { return {AddActionToList, DeleteActionFromList}; }

    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    std::unique_ptr<TElement> element;
};

// charFormat() describes the character before the cursor, so the cursor goes one past the start of
// the match: for a match at 40 it stands at 41 and reads character 40. Without the + 1 the colour
// would come from the text in front of the needle.
QColor colourAt(QTextEdit& memo, const QString& needle) {
    QTextCursor found = memo.document()->find(needle);
    EXPECT_FALSE(found.isNull()) << needle.toStdString();
    QTextCursor at(memo.document());
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat().foreground().color();
}

TEST_F(DataEntryFormTest, ShowsTheLogThenTheTextGreyWithTheUnusedPartsRed) {
    TfrmRtfAde form(*element, edits());
    EXPECT_EQ(form.windowTitle(), "Automated Data-Entry from RTF");
    EXPECT_EQ(form.findChild<QLabel*>("lblCurrentElement")->text(), kDemoProgrammeName);
    form.setDocument(kOutline);
    form.show();
    // Called directly, so the run is over when processed() is read and the test need not wait for
    // the timer.
    form.btnOpenFileClick();
    ASSERT_TRUE(form.processed());
    QTextEdit& memo = *form.memo();
    EXPECT_TRUE(memo.isReadOnly());
    const QString shown = memo.toPlainText();
    EXPECT_TRUE(shown.startsWith("2.1: Stakeholder requirements baseline\n    Bad date: "))
        << shown.toStdString();
    // contains() also accepts a longer line, so this asks for at least 74 underscores in a row.
    EXPECT_TRUE(shown.contains(QString(74, QLatin1Char('_'))));
    EXPECT_TRUE(shown.contains(QStringLiteral("MONITOR: [Ren\u00e9e Dubois]")));
    EXPECT_EQ(colourAt(memo, "2.1.2 Have accessibility"), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(colourAt(memo, "BEGIN ACTIVITY: [13/45"), QColor(0xFF, 0, 0));
    EXPECT_EQ(colourAt(memo, "Northgate Tramway Extension: assessment"), QColor(0xFF, 0, 0));
    EXPECT_EQ(memo.textCursor().position(), 0);

    // Running again (the timer after the show) changes nothing more.
    const std::string log = form.entry().log();
    form.btnOpenFileClick();
    EXPECT_EQ(form.entry().log(), log);

    form.resize(890, 700);
    const QString shot = QStringLiteral(KORVA_TEST_OUTPUT_DIR "/ade-window.png");
    // Only the saving of the picture is checked, not its pixels.
    EXPECT_TRUE(form.grab().save(shot));
}

TEST_F(DataEntryFormTest, ExtractsAreRefusedBeforeAnyDocumentIsAsked) {
    element->fileType = kFileTypeExtract;
    bool asked = false;
    // The empty optional stands for a cancelled choice, so even if the refusal failed, no real
    // dialog would open and block the test.
    setRtfDocumentChooser([&](const platform::NativePath&, const platform::NativePath&) {
        asked = true;
        return std::optional<platform::NativePath>();
    });
    ShowRtfDataEntry(*element, edits());
    EXPECT_FALSE(asked);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("not available for extract files"), std::string::npos);
}

TEST_F(DataEntryFormTest, TheOpenDialogProposesTheRtfOfTheElementsName) {
    const std::string folder = testenv::makeScratchFolder();
    element->fileName = platform::NativePath(folder + "/Plan.K4e");
    // The temporary QFile creates an empty Plan.rtf beside the element and closes it at the end of
    // the statement, before the chooser is asked.
    QFile(QString::fromStdString(folder + "/Plan.rtf")).open(QIODevice::WriteOnly);
    platform::NativePath seenFolder, seenProposed;
    setRtfDocumentChooser([&](const platform::NativePath& f, const platform::NativePath& p) {
        seenFolder = f;
        seenProposed = p;
        return std::optional<platform::NativePath>();
    });
    ShowRtfDataEntry(*element, edits());
    EXPECT_EQ(seenFolder.bytes(), folder);
    EXPECT_EQ(seenProposed.bytes(), folder + "/Plan.rtf");
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(DataEntryFormTest, PrintsTheNameTheLogAndTheText) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    std::string text, error;
    ASSERT_TRUE(loadRtfDocument(kOutline, text, error));
    RtfDataEntry entry(*element, edits());
    entry.process(text);
    const QString pdf = QString::fromStdString(testenv::makeScratchFolder() + "/ade.pdf");
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file needs no printer, and pdftotext turns the pages back into text that
    // can be searched.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printRtfDataEntry(printer, QStringLiteral("ade-outline.rtf"), entry.log(), entry.text(),
                      entry.runs());
    QProcess convert;
    convert.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(convert.waitForFinished(60000));
    const QString printed = QString::fromUtf8(convert.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("ade-outline.rtf"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("2.9: Template not found!")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Bad date string: 2/3x/2030")));
    EXPECT_TRUE(printed.contains(QStringLiteral("2.1.1 Have the stakeholder requirements")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Ren\u00e9e Dubois")));
}

// LibreOffice Writer saves the outline written as plain text as RTF: its document must give
// the same log and the same element as the hand-written one.
TEST_F(DataEntryFormTest, ADocumentSavedByLibreOfficeProcessesLikeTheHandWrittenOne) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice Writer (soffice) is not installed";
    const QString folder = QString::fromStdString(testenv::makeScratchFolder());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVA_ADE_FIXTURES "/ade-outline.txt"),
                            folder + "/ade-outline.txt"));
    QProcess writer;
    writer.setWorkingDirectory(folder);
    // The profile inside the scratch folder keeps this run apart from the user's own LibreOffice
    // settings and from an instance already running. The input filter names UTF-8 and LF line
    // ends, so the accented name does not depend on the locale.
    writer.start(
        soffice,
        {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/profile"),
         QStringLiteral("--headless"), QStringLiteral("--infilter=Text (encoded):UTF8,LF,,,"),
         QStringLiteral("--convert-to"), QStringLiteral("rtf:Rich Text Format"),
         QStringLiteral("--outdir"), folder + QStringLiteral("/out"),
         folder + QStringLiteral("/ade-outline.txt")});
    // Waits up to four minutes. The exit code is not looked at: the RTF file existing afterwards
    // decides whether the conversion worked.
    ASSERT_TRUE(writer.waitForFinished(240000)) << "LibreOffice did not finish";
    const platform::NativePath saved((folder + "/out/ade-outline.rtf").toStdString());
    ASSERT_TRUE(QFile::exists(platform::displayPath(saved)))
        << writer.readAllStandardError().toStdString();

    // A second element from the same maker and date starts out equal to the fixture's, so a
    // difference after both runs comes from the documents.
    auto handWritten = makeDemoProgrammeElement(kToday);
    std::string text, error;
    ASSERT_TRUE(loadRtfDocument(kOutline, text, error));
    RtfDataEntry expected(*handWritten, edits());
    expected.process(text);

    ASSERT_TRUE(loadRtfDocument(saved, text, error)) << error;
    RtfDataEntry entry(*element, edits());
    entry.process(text);
    EXPECT_EQ(entry.log(), expected.log());
    // The name is looked up with é as the single byte E9, unlike the Unicode text of the window.
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the e
    // of the next letter would make it E9E, too large for a char.
    EXPECT_NE(PersonIdByName(*element, "Ren\xe9"
                                       "e Dubois"),
              0u);
    const TRiskType& got = element->riskTypes[0];
    const TRiskType& want = handWritten->riskTypes[0];
    for (int32_t i = 0; i < got.questionCount; ++i) {
        const TQuestion& a = *got.questions[i];
        const TQuestion& b = *want.questions[i];
        EXPECT_EQ(a.answer, b.answer) << i;
        EXPECT_EQ(a.compliant, b.compliant) << i;
        EXPECT_EQ(a.reference, b.reference) << i;
        EXPECT_EQ(a.keywords, b.keywords) << i;
        // ASSERT rather than EXPECT, because the loop below indexes both lists with the count of
        // the first.
        ASSERT_EQ(a.actions.count, b.actions.count) << i;
        for (int32_t k = 0; k < a.actions.count; ++k) {
            EXPECT_EQ(a.actions.items[k]->text, b.actions.items[k]->text);
            EXPECT_EQ(a.actions.items[k]->dueDate, b.actions.items[k]->dueDate);
        }
    }
    EXPECT_EQ(asTemplate(got.items[0].get())->notes, asTemplate(want.items[0].get())->notes);
}

} // namespace
} // namespace korva
