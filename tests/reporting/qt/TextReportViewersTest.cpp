// The text reports' two viewers: report targets, the rich-text preview's pages, zoom, keys,
// printing and saving, printing to a PDF file read back with pdftotext, and the HTML preview's
// buttons, title page and names, with a browser that fetches nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include "platform/NumUtils.h"
#include "platform/UiServices.h"
#include "reporting/ReportMarkup.h"
#include "reporting/ViewerRules.h"
#include "reporting/qt/HtmlReportViewer.h"
#include "reporting/qt/ReportViewer.h"
#include "reporting/qt/RtfReportViewer.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// Runs `drive` on the modal window of type T once it shows.
template <typename T> void WhenShown(std::function<void(T&)> drive) {
    // The closure holds a pointer to itself so that it can queue itself again, every 20 ms, until
    // a visible modal window of type T is there. It then runs `drive` once, inside that window's
    // event loop. `drive` has to end the window, or the call that showed it would not return.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [drive, attempt] {
        if (auto* form = qobject_cast<T*>(QApplication::activeModalWidget());
            form != nullptr && form->isVisible()) {
            drive(*form);
        } else {
            QTimer::singleShot(20, *attempt);
        }
    };
    // The timer fires only once an event loop runs, so tests call this first and then the function
    // that shows the window and blocks.
    QTimer::singleShot(0, *attempt);
}

// Pages(3) gives a bold title and "Page one", then "Page 2" and "Page 3", each after its own
// ADVPAGE. A count of 1 or less leaves just the first page.
std::string Pages(int count) {
    std::string markup = "\\BTitle\\b\\*Page one";
    for (int i = 2; i <= count; ++i) markup += "\r\n|ADVPAGE|Page " + std::to_string(i);
    return markup;
}

// The text of a PDF file as pdftotext lays it out, its pages parted by form feeds; none when
// pdftotext is not installed.
std::optional<QString> PdfText(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A program that cannot be started gives no value, while one that ran and printed nothing
    // gives an empty string. Callers skip only on the former.
    if (!process.waitForStarted()) return std::nullopt;
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Message boxes go to a scripted UI, which answers from the queue a test fills and records each
// box in calls(). Reports are written to a scratch folder made during SetUp.
class TextReportViewers : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        folder = testenv::makeScratchFolder();
    }
    // The scripted UI is a member of the fixture, so the global pointer to it must be cleared
    // before the fixture is destroyed.
    void TearDown() override { platform::setUi(nullptr); }
    platform::ScriptedUi ui;
    std::string folder;
};

TEST_F(TextReportViewers, FileTargetsWriteRtfOrSaySoWhenTheyCannot) {
    std::string target = folder + "/out.rtf";
    // The answer has to be queued beforehand, because the question is asked inside ShowRtfReport.
    ui.queueAnswer(platform::idNo); // the offer to open it
    EXPECT_TRUE(ShowRtfReport("", Pages(2), target, nullptr, nullptr, nullptr));
    QFile file(QString::fromStdString(target));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("{\\rtf1"));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(ui.calls().back().text.rfind("RTF file created.", 0), 0u);
    // In the same words as the HTML and presentation files' boxes: no product is named.
    EXPECT_TRUE(ui.calls().back().text.ends_with("View report now in your word processor?"))
        << ui.calls().back().text;

    // The subfolder "missing" is not created, so the file cannot be opened for writing.
    std::string bad = folder + "/missing/out.rtf";
    EXPECT_FALSE(ShowRtfReport("", Pages(1), bad, nullptr, nullptr, nullptr));
    // The path stands between the single bytes AB and BB, which are guillemets in Latin-1, not
    // UTF-8.
    EXPECT_EQ(ui.calls().back().text, "Unable to create file!\r\r\xAB " + bad + " \xBB");
    EXPECT_EQ(ui.calls().back().kind, platform::MessageKind::Error);
}

// A report written straight to a file (RTF, HTML) whose name is a link to another file does not
// write through it: the message says where the link leads, and that file stays as it was.
TEST_F(TextReportViewers, FileTargetsAtALinkAreRefusedAndSaySo) {
    const std::string victim = testenv::makeScratchFolder() + "/victim.txt";
    {
        QFile file(QString::fromStdString(victim));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another user's file");
    }
    for (const char* name : {"/out.rtf", "/out.html"}) {
        std::string target = folder + name;
        ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
        // Boxes from the previous pass are dropped, so the count of one below covers this file
        // type alone.
        ui.clear();
        const bool rtf = std::string(name).ends_with(".rtf");
        EXPECT_FALSE(rtf ? ShowRtfReport("", Pages(1), target, nullptr, nullptr, nullptr)
                         : ShowHtmlReport("", "<p>Text</p>", target, nullptr, nullptr, nullptr,
                                          "Detailed Report"))
            << name;
        ASSERT_EQ(ui.calls().size(), 1u) << name;
        EXPECT_NE(ui.calls()[0].text.find("is a link to \"" + victim + "\""), std::string::npos)
            << ui.calls()[0].text;
        QFile file(QString::fromStdString(victim));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "another user's file") << name;
        // The link itself must also remain: refusing means neither following it nor replacing it
        // with a new file.
        EXPECT_TRUE(QFileInfo(QString::fromStdString(target)).isSymLink());
    }
}

TEST_F(TextReportViewers, PreviewPagesZoomsAndKeys) {
    std::string target = "<screen>";
    // Set at the end of the driving code, so the check after the call shows that the steps really
    // ran.
    bool checked = false;
    WhenShown<TfrmRtfPreview>([&](TfrmRtfPreview& form) {
        EXPECT_EQ(form.pageCount(), 3);
        EXPECT_TRUE(form.fitting());
        const auto key = [&](int k) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(&form, &press);
        };
        key(Qt::Key_End);
        EXPECT_EQ(form.currentPage(), 3);
        // Paging past the last page stays there: End gives 3, PageDown still 3, and Left then goes
        // to 2.
        key(Qt::Key_PageDown);
        EXPECT_EQ(form.currentPage(), 3);
        key(Qt::Key_Left);
        EXPECT_EQ(form.currentPage(), 2);
        key(Qt::Key_Home);
        EXPECT_EQ(form.currentPage(), 1);
        // Zoom from the fitting one to both ends and back to fit.
        for (int i = 0; i < 60; ++i) form.zoomOut();
        // Sixty steps are meant to be more than the range holds, so the zoom must stop at its
        // limit and stay there.
        EXPECT_LE(form.zoom(), kMinPreviewZoom);
        // The button named ZoomInBtn is the one disabled at the smallest zoom, and ZoomOutBtn the
        // one at the largest. That is the reverse of the methods zoomOut and zoomIn, so keep it in
        // mind when looking up either button.
        EXPECT_FALSE(form.findChild<QToolButton*>("ZoomInBtn")->isEnabled());
        EXPECT_TRUE(form.findChild<QToolButton*>("zoomFitBtn")->isEnabled());
        EXPECT_FALSE(form.fitting());
        for (int i = 0; i < 60; ++i) form.zoomIn();
        EXPECT_GE(form.zoom(), kMaxPreviewZoom);
        EXPECT_FALSE(form.findChild<QToolButton*>("ZoomOutBtn")->isEnabled());
        form.zoomFit();
        EXPECT_TRUE(form.fitting());
        // The fit button is off while the page already fits and comes on as soon as another zoom
        // is chosen.
        EXPECT_FALSE(form.findChild<QToolButton*>("zoomFitBtn")->isEnabled());
        checked = true;
        // Escape closes the preview, which lets the ShowRtfReport call below return. It gives
        // false because nothing was saved or printed.
        key(Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowRtfReport("", Pages(3), target, nullptr, nullptr, nullptr));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(gReportCancelled); // Close stops a print copy still being built
}

// The preview's page index, driven with the mouse: a light per page while they fit the strip
// (14 pages), else a light per share of the pages (3,721 pages, as the largest element's
// report); a click goes to the light's page and lights it, hovering names that page, and the
// labels at both ends go to the first and the last page.
TEST_F(TextReportViewers, PreviewPageIndexHasALightPerPageOrShareAndGoesWhereClicked) {
    for (const int pages : {14, 3721}) {
        std::string target = "<screen>";
        bool checked = false;
        WhenShown<TfrmRtfPreview>([&](TfrmRtfPreview& form) {
            // A fixed width gives the bar a known amount of room, and the events are processed so
            // that the layout is up to date before it is measured.
            form.resize(1200, 700);
            QApplication::processEvents();
            auto* bar = form.findChild<PageLedBar*>(QStringLiteral("ledPages"));
            ASSERT_NE(bar, nullptr);
            const LedBarLayout& layout = bar->layout();
            // The bar's left edge is mapped to the form, since its own x() counts from its direct
            // parent.
            const int32_t room = pageLedsRoom(form.width(), bar->mapTo(&form, QPoint()).x());
            EXPECT_GT(room, 900);
            if (pages == 14) {
                EXPECT_EQ(layout.ledCount, 14);
                EXPECT_EQ(layout.ledWidth, 20); // as wide as a light may be
            } else {
                // At three pixels a light, the room asserted above would hold 300 or more, so the
                // cap of 255 decides here.
                EXPECT_EQ(layout.ledCount, std::min(255, room / 3));
                EXPECT_EQ(layout.ledWidth, 3);
            }
            EXPECT_EQ(bar->width(), pageLedsWidth(layout));
            // The preview opens on page 1, which is light 0: lights count from 0 and pages from 1.
            EXPECT_EQ(bar->litLed(), 0);
            // Light 9 of 14 is page 10. Light 128 of 255 stands for a share of the 3,721 pages:
            // 129 * 3721 / 255 is about 1882.4, so its page is 1882.
            const int32_t led = pages == 14 ? 9 : 128;
            const int32_t step = layout.ledWidth + layout.spacing;
            // Lights repeat every width plus spacing, so this lands in the middle of the chosen
            // light and not in a gap.
            const QPoint at(led * step + layout.ledWidth / 2, 8);
            const int32_t page = pageOfLed(led, layout.ledCount, pages);
            EXPECT_EQ(page, pages == 14 ? 10 : MulDiv(led + 1, pages, layout.ledCount));
            QTest::mouseMove(bar, at);
            QApplication::processEvents();
            EXPECT_EQ(QToolTip::text(), QStringLiteral("Click to go to page %1").arg(page));
            // The tip that comes when the mouse rests there names the page too.
            QHelpEvent rest(QEvent::ToolTip, at, bar->mapToGlobal(at));
            QApplication::sendEvent(bar, &rest);
            EXPECT_EQ(QToolTip::text(), QStringLiteral("Click to go to page %1").arg(page));
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_EQ(form.currentPage(), page);
            // Light and page must convert both ways: after the jump to page 1882 the bar has to
            // work out light 128 again.
            EXPECT_EQ(bar->litLed(), led);
            auto* last = form.findChild<QLabel*>(QStringLiteral("lblLastPage"));
            auto* first = form.findChild<QLabel*>(QStringLiteral("lblFirstPage"));
            ASSERT_NE(last, nullptr);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(last->text().contains(QString::number(pages)), true);
            EXPECT_EQ(last->toolTip(), QStringLiteral("Click to go to page %1").arg(pages));
            EXPECT_EQ(first->toolTip(), QStringLiteral("Click to go to page 1"));
            // The last page's label stands right beside the last light.
            EXPECT_LT(last->x() - (bar->x() + bar->width()), 20);
            QTest::mouseClick(last, Qt::LeftButton, Qt::NoModifier, last->rect().center());
            EXPECT_EQ(form.currentPage(), pages);
            // The last page must light the last light, even where each light stands for about
            // fifteen pages.
            EXPECT_EQ(bar->litLed(), layout.ledCount - 1);
            QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
            EXPECT_EQ(form.currentPage(), 1);
            checked = true;
            // Closing without saving or printing makes the call below return false.
            form.closeReport();
        });
        EXPECT_FALSE(ShowRtfReport("", Pages(pages), target, nullptr, nullptr, nullptr));
        EXPECT_TRUE(checked) << pages;
    }
}

TEST_F(TextReportViewers, PageKeysTurnPagesWhicheverControlHasTheFocus) {
    // A click on the page gives the desk the focus; the keys still turn the pages.
    std::string target = "<screen>";
    std::vector<int32_t> pages;
    WhenShown<TfrmRtfPreview>([&](TfrmRtfPreview& form) {
        QWidget* desk = form.findChild<QScrollArea*>("WPRtfViewCopy");
        QWidget* button = form.findChild<QToolButton*>("btnPrint");
        // The keys go to the scroll area and to a button, not to the form, because either might
        // otherwise use arrow and page keys for itself.
        for (const auto& [to, key] : {std::pair{desk, Qt::Key_Right},
                                      {desk, Qt::Key_PageDown},
                                      {button, Qt::Key_Left},
                                      {desk, Qt::Key_Home}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // Sending the event straight to the widget stands in for focus, so the test does not
            // depend on the window being active.
            QApplication::sendEvent(to, &press);
            pages.push_back(form.currentPage());
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&form, &escape);
    });
    ShowRtfReport("", Pages(3), target, nullptr, nullptr, nullptr);
    // From page 1, Right gives 2, PageDown 3, Left 2 and Home 1.
    EXPECT_EQ(pages, (std::vector<int32_t>{2, 3, 2, 1}));
}

TEST_F(TextReportViewers, TextDraggedOverIsCopiedAsTextAndRtf) {
    std::string target = "<SCREEN>";
    WhenShown<TfrmRtfPreview>([&](TfrmRtfPreview& form) {
        auto* copy = form.findChild<QToolButton*>("btnCopyToClpbrd");
        // There is nothing to copy until text is selected.
        EXPECT_FALSE(copy->isEnabled());
        QWidget* paper = form.findChild<QScrollArea*>("WPRtfViewCopy")->widget();
        // The paper is 12240 twips wide, 8.5 inches at 1440 to the inch. Dividing by the widget's
        // width keeps the drag right at any zoom: at 816 pixels, the 1440 twips of the left margin
        // come to 96.
        const double pixelsPerTwip = paper->width() / 12240.0;
        // Along the first line, from the left margin to past its end.
        const auto at = [&](double x, double y) { return QPointF(x, y) * pixelsPerTwip; };
        // The button state in a mouse event is the one after the event, so the press and the move
        // pass the left button as held and the release passes none.
        const auto mouse = [&](QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
            QMouseEvent event(type, point, paper->mapToGlobal(point), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(paper, &event);
        };
        mouse(QEvent::MouseButtonPress, at(1440, 1500), Qt::LeftButton);
        // The drag ends far to the right of the short line but at the same height, so the
        // selection must stop at the line's end and leave the second line out.
        mouse(QEvent::MouseMove, at(9000, 1500), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at(9000, 1500), Qt::NoButton);
        EXPECT_EQ(form.selectedText(), "First line of text");
        EXPECT_TRUE(copy->isEnabled());
        copy->click();
        // One copy puts two forms on the clipboard, so a plain editor and a word processor can
        // each take the one it understands.
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        EXPECT_EQ(copied->text(), "First line of text");
        EXPECT_TRUE(copied->data("text/rtf").startsWith("{\\rtf1"));
        EXPECT_TRUE(copied->data("text/rtf").contains("First line of text"));
        // A click without a drag leaves nothing selected.
        mouse(QEvent::MouseButtonPress, at(2000, 1500), Qt::LeftButton);
        EXPECT_FALSE(copy->isEnabled());
        // Closing from here is what lets the blocking ShowRtfReport call return.
        form.closeReport();
    });
    ShowRtfReport("", "First line of text\\*Second line", target, nullptr, nullptr, nullptr);
}

TEST_F(TextReportViewers, ViewAtFullSizeOnlyWhenAskedNearTheStart) {
    for (const bool early : {true, false}) {
        std::string target = "<SCREEN>";
        // The late request starts at offset 219, after the 19 characters of Pages(1) and 200
        // spaces, and must be ignored. The early one is at offset 0.
        const std::string markup =
            early ? "|VIEW 100%|" + Pages(1) : Pages(1) + std::string(200, ' ') + "|VIEW 100%|";
        bool fitting = !early;
        WhenShown<TfrmRtfPreview>([&](TfrmRtfPreview& form) {
            fitting = form.fitting();
            // The zoom must be exactly 100 when asked for early and something else otherwise, so
            // the late case relies on the fitting zoom not being 100.
            EXPECT_EQ(form.zoom() == 100, early);
            form.closeReport();
        });
        ShowRtfReport("", markup, target, nullptr, nullptr, nullptr);
        EXPECT_EQ(fitting, !early);
    }
}

TEST_F(TextReportViewers, PreviewSavesUnderTheRtfNameRule) {
    // A name that already ends in the extension keeps its letter case, and one without an
    // extension gets ".rtf".
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"/mixed.RtF", "/mixed.RtF"}, {"/plain", "/plain.rtf"}};
    for (const auto& c : cases) {
        // The text after "PREVIEW:" is the name to propose. Its .doc ending must be offered as
        // .rtf.
        std::string target = "PREVIEW:" + folder + "/proposed.doc";
        std::string proposed;
        WhenShown<TfrmRtfPreview>([&](TfrmRtfPreview& form) {
            // The callback replaces the file dialog: it records the name offered and returns the
            // one typed.
            form.chooseSaveFile = [&](const std::string& offered) {
                proposed = offered;
                return folder + c.typed;
            };
            // Saving also ends the preview, so nothing closes it here.
            form.saveReport();
        });
        ui.queueAnswer(platform::idNo);
        EXPECT_TRUE(ShowRtfReport("", Pages(2), target, nullptr, nullptr, nullptr));
        EXPECT_EQ(proposed, folder + "/proposed.rtf");
        // The target is passed in and out: it goes in as the preview request and comes back as the
        // path really written.
        EXPECT_EQ(target, folder + c.saved);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(target)));
    }
}

TEST_F(TextReportViewers, PreviewPrintsTheCopyBuiltAfterShowing) {
    std::string target = "PREVIEW:x.rtf";
    int printedPages = 0;
    WhenShown<TfrmRtfPreview>([&](TfrmRtfPreview& form) {
        // The callback takes the place of a real printer and receives the report that would be
        // printed, so its pages can be counted.
        form.printPages = [&](const RichReport& report) {
            printedPages = report.pageCount();
            return true;
        };
        // A print that succeeds closes the preview and makes the call return true, so no close
        // follows here.
        form.printReport();
    });
    EXPECT_TRUE(ShowRtfReport("", Pages(2), target, nullptr, nullptr, nullptr));
    EXPECT_EQ(printedPages, 2);
    // Printing leaves no file behind, so the target comes back empty.
    EXPECT_TRUE(target.empty());

    // A print that failed (and said why) leaves the preview open.
    target = "PREVIEW:x.rtf";
    bool stillOpen = false;
    WhenShown<TfrmRtfPreview>([&](TfrmRtfPreview& form) {
        form.printPages = [](const RichReport&) { return false; };
        form.printReport();
        // This must be read before closeReport, which would hide the window whatever the print
        // did.
        stillOpen = form.isVisible();
        form.closeReport();
    });
    EXPECT_FALSE(ShowRtfReport("", Pages(1), target, nullptr, nullptr, nullptr));
    EXPECT_TRUE(stillOpen);
}

TEST_F(TextReportViewers, PrintingToPdfKeepsTextAndPageNumbers) {
    RichReport report;
    ASSERT_TRUE(MarkupToRichText(report, "|SECHDR:Report header|" + Pages(2), nullptr, nullptr));
    const QString pdf = QString::fromStdString(folder + "/report.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The report goes straight to the printer with no preview, so this test covers the printing
    // code alone.
    ASSERT_TRUE(printRichReport(report, printer));
    const std::optional<QString> read = PdfText(pdf);
    if (!read) GTEST_SKIP() << "pdftotext is not installed";
    const QString& text = *read;
    // pdftotext ends each page with a form feed, the last one too. Without skipping empty parts,
    // two pages would split into three.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << text.toStdString();
    EXPECT_TRUE(pages[0].contains("Report header"));
    EXPECT_TRUE(pages[0].contains("Title"));
    // The number must be the last thing on the page, alone on its line, with only white space
    // after it.
    EXPECT_TRUE(pages[0].contains(QRegularExpression("\\n\\s*1\\s*$"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains("Page 2"));
    EXPECT_TRUE(pages[1].contains(QRegularExpression("\\n\\s*2\\s*$")));
}

// The preview's pages carry the numbers the printed copy does, a cover being page 1.
TEST_F(TextReportViewers, PreviewNumbersItsPagesAsThePrintFromTheCoverOn) {
    QImage cover(40, 20, QImage::Format_RGB32);
    cover.fill(Qt::red);
    // The cover takes a page of its own in front of the two from Pages(2), which makes the three
    // pages expected below.
    const std::string markup = "|COVER:logo.png;Title|\r\n|SECHDR:Report header|" + Pages(2);
    const QString pdf = QString::fromStdString(folder + "/preview.pdf");
    bool printed = false;
    WhenShown<TfrmRtfPreview>([&](TfrmRtfPreview& form) {
        // What the preview draws, page by page, on a PDF printer.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The form owns the copy it shows, so it is printed here, while the window still exists.
        printed = printRichReport(form.viewCopy(), printer);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&form, &escape);
    });
    std::string target = "<screen>";
    ShowRtfReport("", markup, target, &cover, nullptr, nullptr);
    // This stays false if printing failed or the driving code did not run, and then there is no
    // PDF to read.
    ASSERT_TRUE(printed);
    const std::optional<QString> read = PdfText(pdf);
    if (!read) GTEST_SKIP() << "pdftotext is not installed";
    const QString& text = *read;
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << text.toStdString();
    for (int page = 0; page < 3; ++page) {
        // The cover may have no text besides its number, so the pattern also accepts a number on
        // the very first line. Index 0 must end in 1, index 1 in 2 and index 2 in 3.
        EXPECT_TRUE(
            pages[page].contains(QRegularExpression(QString("(^|\\n)\\s*%1\\s*$").arg(page + 1))))
            << page << ": " << pages[page].toStdString();
    }
}

TEST_F(TextReportViewers, HtmlPreviewShowsPrintOnlyForPreviewTargets) {
    for (const char* start : {"<SCREEN>", "PREVIEW:r.html"}) {
        std::string target = start;
        bool printShown = false;
        WhenShown<TfrmHtmlRpt>([&](TfrmHtmlRpt& form) {
            // A child widget counts as visible only while its window is shown, so the value is
            // taken here and compared after the call.
            printShown = form.findChild<QToolButton*>("btnPrint")->isVisible();
            form.reject();
        });
        EXPECT_FALSE(ShowHtmlReport("", "<p>x</p>", target, nullptr, nullptr, nullptr));
        EXPECT_EQ(printShown, std::string(start) != "<SCREEN>") << start;
    }
}

TEST_F(TextReportViewers, HtmlMarkupTitlePageAndNames) {
    std::string font;
    // The line-break code becomes <br>. The FONT tag leaves the text, and its value comes back
    // through the second argument.
    EXPECT_EQ(prepareReportHtml("a\\*b|FONT:Arial;12|c", font), "a<br>bc");
    EXPECT_EQ(font, "Arial;12");
    // The placeholder is found whatever its letter case, and only the first one gets the picture.
    // The second stays as it was.
    EXPECT_EQ(replaceTitlePage("<img src=\"<<TitlePage>>\"><img src='<<titlepage>>'>", "data:x"),
              "<img src=\"data:x\"><img src='<<titlepage>>'>");

    // A saved file carries the framed title page itself, once.
    QImage cover(40, 20, QImage::Format_RGB32);
    cover.fill(Qt::red);
    std::string target = folder + "/r.html";
    ui.queueAnswer(platform::idNo);
    ASSERT_TRUE(ShowHtmlReport("", "<img src=\"<<titlepage>>\"><img src=\"<<titlepage>>\">", target,
                               &cover, nullptr, nullptr));
    QFile file(QString::fromStdString(target));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Two placeholders went in, so one embedded picture and one untouched placeholder must come
    // out.
    EXPECT_EQ(saved.count("data:image/png;base64,"), 1);
    EXPECT_EQ(saved.count("<<titlepage>>"), 1);
    // The 40 by 20 cover scaled to a height of 100 is 200 by 100, and a one-pixel frame on each
    // side makes it 202 by 102.
    EXPECT_EQ(framedTitlePage(cover, 100).size(), QSize(202, 102));

    for (const auto& [typed, kept] : {std::pair{"/a.HTML", "/a.HTML"}, {"/b", "/b.html"}}) {
        // With no name after the colon there is nothing to propose, yet the chosen path must still
        // come back in this string.
        std::string preview = "PREVIEW:";
        // The name is bound again in the capture list because not every compiler lets a lambda
        // capture a structured binding directly.
        WhenShown<TfrmHtmlRpt>([&, typed = typed](TfrmHtmlRpt& form) {
            form.chooseSaveFile = [&](const std::string&) { return folder + typed; };
            form.saveReport();
        });
        ui.queueAnswer(platform::idNo);
        EXPECT_TRUE(ShowHtmlReport("", "<p>x</p>", preview, nullptr, nullptr, nullptr));
        EXPECT_EQ(preview, folder + kept);
    }
}

// The title page of a web-layout report stands on the printed page as large as the preview
// shows it: nine tenths of the page's height (its text readable), not a picture of the
// screen's pixels at the printer's resolution.
TEST_F(TextReportViewers, HtmlTitlePagePrintsAtThePageSize) {
    QImage cover(850, 1100, QImage::Format_RGB32);
    cover.fill(Qt::red);
    // The two modes differ in dots per inch, and the picture must come out within the same limits
    // in inches for both.
    for (const QPrinter::PrinterMode mode :
         {QPrinter::ScreenResolution, QPrinter::HighResolution}) {
        TfrmHtmlRpt form("");
        form.resize(900, 700);
        form.load("<p align=\"center\"><img src=\"<<titlepage>>\"></p><p>Report text</p>", "",
                  &cover);
        const QString pdf = QString::fromStdString(folder + "/web.pdf");
        // The second pass uses the same path, so the old file is removed to keep it from being
        // measured again.
        QFile::remove(pdf);
        QPrinter printer(mode);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The upper limit is far above the real page count, so the whole report is printed.
        ASSERT_TRUE(form.printPages(printer, 1, 9999));
        QProcess list;
        list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        if (!list.waitForStarted()) GTEST_SKIP() << "pdfimages is not installed";
        list.waitForFinished(30000);
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
        const QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
        // pdfimages prints a heading, a line of dashes and then a row for each picture, so row 2
        // is the first picture.
        ASSERT_GE(rows.size(), 3) << rows.join('\n').toStdString();
        // The columns are padded with varying spaces. Reducing these to single ones gives each
        // column a fixed index.
        const QStringList row = rows[2].simplified().split(' ');
        ASSERT_GE(row.size(), 14) << rows.join('\n').toStdString();
        EXPECT_EQ(row[0], "1"); // the first page
        // Pixels divided by pixels per inch give the printed size: 1102 pixels at 130 to the inch
        // would be about 8.5 inches, nine tenths of the 9.4 available.
        const double inchesHigh = row[4].toDouble() / row[13].toDouble();
        const double inchesWide = row[3].toDouble() / row[12].toDouble();
        // A letter page less 20 mm at each edge is 9.4 inches high.
        EXPECT_GT(inchesHigh, 7.5) << mode;
        EXPECT_LT(inchesHigh, 9.4) << mode;
        // The proportions are those of the framed cover, 850 by 1100 plus one pixel on each side,
        // so scaling must not stretch it.
        EXPECT_NEAR(inchesWide / inchesHigh, 852.0 / 1102.0, 0.02) << mode;
        const std::optional<QString> text = PdfText(pdf);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->contains("Report text"));
    }
}

TEST_F(TextReportViewers, HtmlBrowserFetchesNothing) {
    const std::string secret = folder + "/secret.png";
    // The picture really exists, so a browser that read local files would find it, and an empty
    // result means that it did not look.
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(secret));
    TfrmHtmlRpt form("");
    form.load("<img src=\"file://" + secret + "\"><img src=\"" + secret +
                  "\"><img src=\"http://example.invalid/x.png\">",
              "", nullptr);
    QTextBrowser* browser = form.viewer();
    // The names cover a file URL, a bare path and a web address, since a check on the scheme alone
    // could let the bare path through.
    for (const QString& name :
         {QString::fromStdString("file://" + secret), QString::fromStdString(secret),
          QStringLiteral("http://example.invalid/x.png")}) {
        // The resource is asked for directly, because a page with a missing picture still loads
        // and would show no failure.
        EXPECT_FALSE(browser->loadResource(QTextDocument::ImageResource, QUrl(name)).isValid())
            << name.toStdString();
    }
}

} // namespace
} // namespace korva
