// The report windows' keys as a user presses them, held to what the help pages say of them:
// every key the Print Report and View Report pages name is answered by the window the page
// says it belongs to, F1 opens the window's own help topic, Ctrl+H and Ctrl+F1 list the Print
// Report dialog's keys, and each viewer's page says what its Export writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/qt/HelpInfo.h"
#include "model/References.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "reporting/ReportDialogRules.h"
#include "reporting/ReportOptions.h"
#include "reporting/WmfReport.h"
#include "reporting/qt/HtmlReportViewer.h"
#include "reporting/qt/PrintReportDialog.h"
#include "reporting/qt/QtReportHost.h"
#include "reporting/qt/ReportViewer.h"
#include "reporting/qt/RtfReportViewer.h"
#include "support/HelpPages.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// Starts nothing: records the help topics asked of the handbook reader.
class TopicRecorder : public TDesktopStarter {
public:
    std::vector<std::string> topics;
    bool openAddress(const std::string&) override { return true; }
    std::string associatedProgram(const std::string&) override { return {}; }
    bool openWith(const std::string&, const std::string&, int32_t&) override { return true; }
    bool StartProgram(const std::string&, const std::vector<std::string>& arguments,
                      int32_t&) override {
        for (const std::string& argument : arguments)
            if (argument.rfind("mdl=", 0) == 0) topics.push_back(argument.substr(4));
        return true;
    }
};

// What a key did in a window.
struct Effects {
    std::vector<std::string> topics;   // help topics opened
    std::string keyList;               // the keyboard help's text
    std::vector<std::string> windows;  // modal windows it opened (closed again at once)
    std::vector<std::string> messages; // message boxes
    bool closed = false;               // the window went away
    bool copied = false;               // something was put on the clipboard
    int32_t pageBefore = 0, pageAfter = 0;
    bool any() const {
        return !topics.empty() || !keyList.empty() || !windows.empty() || !messages.empty() ||
               closed || copied || pageBefore != pageAfter;
    }
};

class ReportWindowKeys : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        folder = testenv::makeScratchFolder();
        // A handbook and a reader beside the program, so that help is asked of the reader.
        for (const char* name : {"help.hb4", "Veltrum"}) {
            QFile file(QString::fromStdString(folder + "/" + name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        platform::setProgramFolderForTests(folder + "/");
        previous = setDesktopStarter(&starter);
        setKeyboardHelpHook([this](std::string_view text) { keyList = std::string(text); });
    }
    void TearDown() override {
        setKeyboardHelpHook({});
        setDesktopStarter(previous);
        platform::setProgramFolderForTests({});
        platform::setUi(nullptr);
    }

    // Presses `chord` ("Ctrl+S", "F10") in the control of `window` that has the focus, as a
    // user would, and says what came of it. A modal window the key opens is closed at once.
    Effects press(QWidget& window, const std::string& chord,
                  const std::function<int32_t()>& page = {}) {
        Effects effects;
        starter.topics.clear();
        keyList.clear();
        const size_t messagesBefore = ui.calls().size();
        QApplication::clipboard()->clear();
        effects.pageBefore = effects.pageAfter = page ? page() : 0;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal != &window && modal->isVisible()) {
                effects.windows.push_back(modal->metaObject()->className());
                modal->close();
            }
        });
        closer.start(20);
        const QKeyCombination key =
            QKeySequence::fromString(QString::fromStdString(chord), QKeySequence::PortableText)[0];
        QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        QApplication::processEvents();
        closer.stop();
        effects.topics = starter.topics;
        effects.keyList = keyList;
        for (size_t i = messagesBefore; i < ui.calls().size(); ++i)
            effects.messages.push_back(ui.calls()[i].text);
        effects.closed = !window.isVisible();
        const QMimeData* clipboard = QApplication::clipboard()->mimeData();
        effects.copied = clipboard != nullptr && !clipboard->formats().isEmpty();
        if (page && !effects.closed) effects.pageAfter = page();
        return effects;
    }

    // The keys a part of a help page names.
    static std::set<std::string> chordsOf(const std::string& html) {
        std::set<std::string> keys;
        for (const std::string& chord : helppages::chords(helppages::plainText(html)))
            keys.insert(chord);
        return keys;
    }

    platform::ScriptedUi ui;
    TopicRecorder starter;
    TDesktopStarter* previous = nullptr;
    std::string keyList;
    std::string folder;
};

std::string PageOf(const std::string& file) {
    for (const helppages::Page& page : helppages::readPages(KORVA_HELP_PAGES))
        if (page.file == file) return page.html;
    return {};
}

// F1 opens the page of the report, Ctrl+H and Ctrl+F1 list the dialog's keys (the list the
// start-up tip promises), whichever field has the focus; every key the page names does what it
// says.
TEST_F(ReportWindowKeys, PrintReportDialogAnswersTheKeysItsPageNames) {
    const std::string html = PageOf("printreport.html");
    ASSERT_FALSE(html.empty());
    const std::set<std::string> named = chordsOf(html);
    for (const char* key : {"F1", "F3", "F10", "Ctrl+F", "Ctrl+S", "Ctrl+H", "Ctrl+F1"})
        EXPECT_TRUE(named.count(key)) << "printreport.html does not name " << key;
    ReportDialogServices services;
    int32_t filters = 0, runs = 0;
    services.editFilter = [&filters] { return ++filters < 0; };
    services.workspace = [&runs] {
        ++runs;
        return ReportWorkspace();
    };
    for (const std::string& chord : named) {
        TdlgReportOpts dialog(rkDetailed, 0, services);
        int32_t fileDialogs = 0;
        dialog.saveFileDialog = [&fileDialogs](const std::string&) {
            ++fileDialogs;
            return std::string();
        };
        dialog.show();
        dialog.TitleEdit->setFocus();
        QApplication::processEvents();
        filters = runs = 0;
        const Effects effects = press(dialog, chord);
        EXPECT_TRUE(effects.any() || fileDialogs > 0 || filters > 0 || runs > 0)
            << chord << " does nothing in the Print Report dialog";
        if (chord == "F1") {
            EXPECT_EQ(effects.topics, std::vector<std::string>{"Detailed Report"});
        }
        if (chord == "Ctrl+H" || chord == "Ctrl+F1") {
            EXPECT_TRUE(effects.keyList.starts_with("ctrl-F: Filter/Report Options\r")) << chord;
            EXPECT_TRUE(effects.topics.empty()) << chord << " opened the handbook";
        }
        if (chord == "Ctrl+S" || chord == "F10") {
            EXPECT_EQ(fileDialogs, 1) << chord;
        }
        if (chord == "Ctrl+F") {
            EXPECT_EQ(filters, 1);
        }
        if (chord == "F3") { // the preview runs (without a layout file here, it says so)
            EXPECT_TRUE(runs > 0 || !effects.messages.empty());
        }
    }
}

// A title or an output file holding the character the stored options part their fields with
// is refused with a message in the dialog, which stays open on the title: the options a user
// set are read back whole at the next start.
TEST_F(ReportWindowKeys, PrintReportDialogRefusesTheOptionsSeparatorInTitleAndFile) {
    ReportDialogServices services;
    int32_t runs = 0;
    services.workspace = [&runs] {
        ++runs;
        return ReportWorkspace();
    };
    TdlgReportOpts dialog(rkDetailed, 0, services);
    std::vector<std::string> offeredFiles = {folder + "/Q\xAC"
                                                      "1/r.rtf",
                                             folder + "/r.rtf"};
    dialog.saveFileDialog = [&offeredFiles](const std::string&) {
        if (offeredFiles.empty()) return std::string();
        const std::string next = offeredFiles.front();
        offeredFiles.erase(offeredFiles.begin());
        return next;
    };
    dialog.show();
    dialog.TitleEdit->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(dialog.TitleEdit, QString::fromUtf8("Risks \u00ac 2027"));
    ASSERT_EQ(dialog.TitleEdit->text(), QString::fromUtf8("Risks \u00ac 2027"));
    for (const char* key : {"F10", "F3"}) {
        const Effects effects = press(dialog, key);
        ASSERT_EQ(effects.messages.size(), 1u) << key;
        EXPECT_EQ(effects.messages[0], kTitleSeparatorRefused) << key;
        EXPECT_FALSE(effects.closed) << key;
        EXPECT_EQ(runs, 0) << key;
        EXPECT_EQ(QApplication::focusWidget(), dialog.TitleEdit) << key;
    }
    // The file: said, and the save dialog comes again for another name.
    dialog.TitleEdit->setText(QStringLiteral("Risks 2027"));
    const Effects effects = press(dialog, "Ctrl+S");
    ASSERT_EQ(effects.messages.size(), 1u);
    EXPECT_EQ(effects.messages[0], outputFileSeparatorRefused(folder + "/Q\xAC"
                                                                       "1/r.rtf"));
    EXPECT_EQ(dialog.FileNameLBL->text().toStdString(), folder + "/r.rtf");
    TReportOpts saved;
    dialog.saveReportOpts(saved);
    TReportOpts back;
    ParseReportOpts(SerializeReportOpts(saved), back);
    EXPECT_EQ(back.title, "Risks 2027");
    EXPECT_EQ(back.fileName, folder + "/r.rtf");
}

// The View Report page's part for each viewer names only keys that viewer answers, F1 opens the
// page in all three, and each part says what that viewer's Export writes.
TEST_F(ReportWindowKeys, EachViewerAnswersTheKeysItsPartOfTheViewReportPageNames) {
    const std::string html = PageOf("viewreport.html");
    ASSERT_FALSE(html.empty());
    const std::string intro = html.substr(0, html.find("<H3>"));
    const std::string graphic = helppages::section(html, "<H3>Graphic reports</H3>");
    const std::string rich = helppages::section(html, "<H3>Detailed Report</H3>");
    const std::string web = helppages::section(html, "<H3>Detailed Report as a web page</H3>");
    ASSERT_FALSE(graphic.empty());
    ASSERT_FALSE(rich.empty());
    ASSERT_FALSE(web.empty());
    EXPECT_NE(graphic.find("(.pptx)"), std::string::npos);
    EXPECT_NE(rich.find("(.rtf)"), std::string::npos);
    EXPECT_EQ(rich.find("pptx"), std::string::npos);
    EXPECT_NE(web.find("(.html)"), std::string::npos);
    EXPECT_EQ(web.find("pptx"), std::string::npos);
    const auto keysOf = [&](const std::string& part) {
        std::set<std::string> keys = chordsOf(intro);
        for (const std::string& chord : chordsOf(part)) keys.insert(chord);
        return keys;
    };
    int32_t checked = 0;

    // The graphic reports' viewer, over a report of three pages.
    for (const std::string& chord : keysOf(graphic)) {
        QtReportHost host;
        TWmfReport report(host);
        report.YPixelsPer10In = 6000;
        report.Pages.assign(3, ReportPage{});
        for (ReportPage& p : report.Pages) {
            p.frameWidth = 22860;
            p.frameHeight = 16510;
            p.pixelWidth = 5400;
            p.pixelHeight = 3900;
        }
        TfrmReport viewer(report);
        viewer.show();
        viewer.showPage(2);
        QApplication::processEvents();
        const Effects effects = press(viewer, chord, [&viewer] { return viewer.currentPage(); });
        EXPECT_TRUE(effects.any()) << chord << " does nothing in the graphic reports' viewer";
        if (chord == "F1") {
            EXPECT_EQ(effects.topics, std::vector<std::string>{"View Report"});
        }
        ++checked;
    }

    // The Detailed Report's viewer, from a preview of three pages.
    std::string markup = "\\BTitle\\b\\*Page one\r\n|ADVPAGE|Page two\r\n|ADVPAGE|Page three";
    for (const std::string& chord : keysOf(rich)) {
        std::string target = "<screen>";
        Effects effects;
        bool shown = false;
        auto attempt = std::make_shared<std::function<void()>>();
        *attempt = [&, attempt] {
            auto* form = qobject_cast<TfrmRtfPreview*>(QApplication::activeModalWidget());
            if (form == nullptr || !form->isVisible()) {
                QTimer::singleShot(20, *attempt);
                return;
            }
            shown = true;
            form->showPage(2);
            // Save and Print wait for the print copy; the key is judged by what it starts.
            bool saveAsked = false, printAsked = false;
            form->chooseSaveFile = [&saveAsked](const std::string&) {
                saveAsked = true;
                return std::string();
            };
            form->printPages = [&printAsked](const RichReport&) {
                printAsked = true;
                return false;
            };
            effects = press(*form, chord, [form] { return form->currentPage(); });
            if (saveAsked) effects.windows.push_back("save dialog");
            if (printAsked) effects.windows.push_back("print dialog");
            if (form->isVisible()) form->closeReport();
        };
        QTimer::singleShot(0, *attempt);
        ShowRtfReport("", markup, target, nullptr, nullptr, nullptr);
        ASSERT_TRUE(shown) << chord;
        EXPECT_TRUE(effects.any()) << chord << " does nothing in the Detailed Report's viewer";
        if (chord == "F1") {
            EXPECT_EQ(effects.topics, std::vector<std::string>{"View Report"});
        }
        ++checked;
    }

    // The web-page layout's viewer, as a preview that may print.
    for (const std::string& chord : keysOf(web)) {
        TfrmHtmlRpt form("");
        form.load("<p>Report</p>", "", nullptr);
        form.setPrintAllowed(true);
        bool saveAsked = false, printAsked = false;
        form.chooseSaveFile = [&saveAsked](const std::string&) {
            saveAsked = true;
            return std::string();
        };
        form.askPrinter = [&printAsked](QPrinter&) {
            printAsked = true;
            return false;
        };
        form.show();
        QApplication::processEvents();
        Effects effects = press(form, chord);
        EXPECT_TRUE(effects.any() || saveAsked || printAsked)
            << chord << " does nothing in the web page's viewer";
        if (chord == "F1") {
            EXPECT_EQ(effects.topics, std::vector<std::string>{"View Report"});
        }
        ++checked;
    }
    EXPECT_GT(checked, 12);
}

// The worksheet's and the graphic reports' viewer shows its "F10:" key label beside the Close
// button that F10 presses, not alone at the far end of the bar.
TEST_F(ReportWindowKeys, GraphicViewerShowsItsF10LabelBesideClose) {
    QtReportHost host;
    TWmfReport report(host);
    report.YPixelsPer10In = 6000;
    report.Pages.assign(1, ReportPage{});
    report.Pages[0].frameWidth = 22860;
    report.Pages[0].frameHeight = 16510;
    report.Pages[0].pixelWidth = 5400;
    report.Pages[0].pixelHeight = 3900;
    TfrmReport viewer(report);
    viewer.resize(1000, 600);
    viewer.show();
    QApplication::processEvents();
    std::vector<QLabel*> labels;
    for (QLabel* label : viewer.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("F10:") && label->isVisible()) labels.push_back(label);
    ASSERT_EQ(labels.size(), 1u);
    auto* close = viewer.findChild<QToolButton*>(QStringLiteral("closeBtn"));
    ASSERT_NE(close, nullptr);
    const QRect label = labels[0]->geometry();
    const QRect button = close->geometry();
    EXPECT_EQ(labels[0]->parentWidget(), close->parentWidget());
    EXPECT_GE(button.left(), label.right());
    EXPECT_LT(button.left() - label.right(), 12);
}

} // namespace
} // namespace korva
