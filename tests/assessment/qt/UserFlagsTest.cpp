// The user-defined flags, letter by letter: the box a user ticks in the process-risk and the
// product-risk editor is the letter the XML export writes, the flag the filter finds, and the
// flag the Detailed Report and the Risk Detail Report's worksheet mark; the editors show the
// boxes of the active flags only.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assessment/qt/EditProdRisksForm.h"
#include "assessment/qt/EditTemplatesForm.h"
#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "filtering/FilterBits.h"
#include "filtering/FilterDefinition.h"
#include "model/DemoProgramme.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UserFlags.h"
#include "model/UteqDates.h"
#include "model/XmlWriter.h"
#include "platform/SpitTemplate.h"
#include "platform/UiServices.h"
#include "reporting/DetailedReport.h"
#include "reporting/FakeReportHost.h"
#include "reporting/ReportOptions.h"
#include "reporting/RiskDetailReport.h"

using namespace korva;

namespace {

// Position k in this string stands for flag number k in all the helpers and tests. Being a
// std::string, it gives the range-for in detailedLetters the six letters without a closing zero
// character.
const std::string kLetters = "ABCDEF";

std::string caption(int32_t letter) {
    return std::string("Flag ") + kLetters[static_cast<size_t>(letter)];
}

// Opens the demo programme's element with six named flags and reads a flag back through the
// filter, the Detailed Report and the worksheet. Each of these readers returns the letters it
// found as one string, so a comparison with "C" fails when C is missing and also when another flag
// turns up beside it. The readers that narrow the primary filter bits let everything pass again
// before they return, so they can be called one after the other.
class UserFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::setUi(&ui);
        previousWarnings_ = setOptionalWarningUi(&warnings);
        OptionalWarningHook = ShowOptionalWarning;
        auto demo = makeDemoProgrammeElement(TodayJulian());
        element = appendOpenElement(demo);
        std::string names;
        // The names form one string with a line end after each, and their order decides which flag
        // a name belongs to.
        for (int32_t k = 0; k < kUdfCount; ++k) names += caption(k) + "\r\n";
        element->udfNames = names;
        element->udfActive = 0xFC; // A to F
        SetUdfNames(element->udfNames);
        // One byte holds the pass bits of eight items, so 0xFF lets all of them through until a
        // test narrows the selection.
        for (TRiskType& group : element->riskTypes) {
            group.filterBits[fmPrimary].fill(0xFF);
            group.questionFilterBits[fmPrimary].fill(0xFF);
            group.filterBits[fmExtractScope].fill(0xFF);
        }
    }
    // The scripted objects are members and die with the fixture, so the global pointers must be
    // turned away from them first.
    void TearDown() override {
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousWarnings_);
        OptionalWarningHook = nullptr;
    }

    // Opens the item's editor, runs `steps` in its modal loop and closes it with F10.
    void editProdRisk(TProdRisk& risk, const std::function<void(QDialog&)>& steps) {
        ProdRiskFormHost host;
        host.elements = OpenElements(gElements.data(), gElementCount);
        TfrmEditProdRisks form(std::move(host));
        // A zero timer fires once an event loop runs, here the modal loop inside EditProdRisk, so
        // it has to be set before that call. Capturing by reference works because the call below
        // does not return until the form is closed.
        QTimer::singleShot(0, &form, [&] {
            steps(form);
            closeWithF10(form);
        });
        form.EditProdRisk(*element, 1, risk.catIndex, risk.idnum);
    }
    void editTemplate(TTemplate& item, const std::function<void(QDialog&)>& steps) {
        TemplateEditorHost host;
        host.elements = OpenElements(gElements.data(), gElementCount);
        // Both callbacks answer at once, so neither opens a second dialog over the editor while
        // the timer's steps run.
        host.showFilterDialog = [] { return false; };
        host.answerQuestions = [](TElement&, int32_t, int32_t, int32_t, bool) { return true; };
        TfrmEditTemplates form(std::move(host));
        QTimer::singleShot(0, &form, [&] {
            steps(form);
            closeWithF10(form);
        });
        form.EditTemplate(*element, item.catIndex, item.idnum);
    }
    static void closeWithF10(QDialog& form) {
        // The key goes to the focused widget, as it would for a user, and to the form itself when
        // nothing inside this form has the focus. sendEvent delivers at once, so the form's state
        // can be checked right afterwards.
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != &form) target = &form;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        // Ending the dialog by hand lets the modal loop return, so a failed F10 is reported
        // instead of hanging the test run.
        if (form.isVisible()) {
            ADD_FAILURE() << "F10 left the editor open";
            form.done(0);
        }
    }
    // The object name ends in the flag's letter, so letter 2 looks for "chkUdfC". The result is
    // null when the form has no such box.
    static QCheckBox* box(QDialog& form, int32_t letter) {
        return form.findChild<QCheckBox*>(QStringLiteral("chkUdf") +
                                          QChar(kLetters[static_cast<size_t>(letter)]));
    }
    // A click on the box, as the mouse gives it.
    static void click(QCheckBox* target) {
        // Real mouse events pass through the widget's own handling, so a disabled box would stay
        // as it is, while setChecked() would tick it regardless. A button toggles on the release,
        // and only if that falls inside it, hence the same centre point for both events.
        const QPointF at = QRectF(target->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // The buttons argument is the state after the event: the left button is down after the
        // press and nothing is down after the release.
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    // The letters of the flags that the primary filter finds on the item: a filter for each
    // flag in turn, marked.
    std::string filteredLetters(int32_t group, const TItem& item) {
        std::string found;
        // With only C set on the item, six filters run and just the third may find it, which gives
        // "C". A filter that matched the wrong flag would add its letter to the result.
        for (int32_t k = 0; k < kUdfCount; ++k) {
            TFilter filter;
            setResetFilterValues(filter);
            filter.udfMarked = udfListEntry(caption(k));
            ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), filter, fmPrimary,
                                  -1);
            // The filter leaves one bit per item in its group's array, looked up by the item's
            // position.
            if (filterbits::Test(
                    element->riskTypes[static_cast<size_t>(group)].filterBits[fmPrimary],
                    item.position))
                found += kLetters[static_cast<size_t>(k)];
        }
        // Everything passes again, as after the reset filter.
        TFilter reset;
        // Without this the bits of the last filter, the one for flag F, would stay on the element
        // for whatever runs next.
        setResetFilterValues(reset);
        ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), reset, fmPrimary, -1);
        return found;
    }

    // The letters the Detailed Report flags for the item of the group.
    std::string detailedLetters(int32_t group, const TItem& item) {
        // Row 0 holds the loop names for process risks and row 1 those for product risks, so the
        // group must be 0 or 1.
        static const char* const kLoops[][2] = {{"ACAT", "TEMP"}, {"BCAT", "RISK"}};
        const std::string nameToken = "TNAM";
        std::string name;
        std::string rest;
        splitReportTitle(FormatItemTitle(item, false), name, rest);
        std::string flags;
        // Every flag gets a condition that prints its own letter, for C "{if UDFC[,,]}C{/if}", so
        // the output spells out the flags that are set.
        for (char letter : kLetters)
            flags += std::string("{if UDF") + letter + "[,,]}" + letter + "{/if}";
        // Each loop names a value of its own level, which gives the loop its entries.
        const std::string text = "#QMKRTF: x\r\n{ELEMENT}``ENAM[]``{" +
                                 std::string(kLoops[group][0]) + "}``CNAM[,]``{" +
                                 kLoops[group][1] + "}<``" + nameToken + "[,,]``:" + flags + ">{/" +
                                 kLoops[group][1] + "}{/" + kLoops[group][0] + "}{/ELEMENT}";
        const DetailedLayout layout = convertDetailedLayout(text);
        TSpitTemplate engine(false, layout.templateText);
        // Set before the text is generated, so a fault in the template is reported with its
        // position and is not mistaken for a missing letter.
        engine.OnFault = [&](size_t position) {
            ADD_FAILURE() << "template fault at " << position << " in " << layout.templateText;
        };
        TFilter filter;
        setResetFilterValues(filter);
        TReportOpts opts;
        opts.fontName = "Arial";
        opts.fontSize = 10;
        addDetailedReportValues(engine, layout, opts, filter,
                                OpenElements(gElements.data(), gElementCount), 0);
        const std::string out = engine.GenerateToString();
        // The layout writes each entry as "<name:letters>", so the bracket and the colon keep a
        // name from matching inside a longer one. "(not listed)" tells an absent item from one
        // without flags, which gives an empty string.
        const size_t at = out.find("<" + name + ":");
        if (at == std::string::npos) return "(not listed)";
        // The 2 skips the bracket and the colon: a name of 5 characters found at 100 has its
        // letters from 107 on.
        const size_t from = at + name.size() + 2;
        return out.substr(from, out.find('>', from) - from);
    }

    // The captions the worksheet of the Risk Detail Report writes in bold beside its flag boxes
    // (the flags set), for the only item that passes: the item at `index` of the group.
    std::string worksheetLetters(int32_t group, int32_t index) {
        for (TRiskType& g : element->riskTypes) g.filterBits[fmPrimary].fill(0);
        // The bits count from the top of each byte: index 10 is byte 1 with 0x80 >> 2, which is
        // 0x20.
        element->riskTypes[static_cast<size_t>(group)]
            .filterBits[fmPrimary][static_cast<size_t>(index / 8)] =
            static_cast<uint8_t>(0x80u >> (index % 8));
        korva::testing::FakeReportHost host;
        host.workspace.currentElementIndex = 0;
        host.viewerResult = 2;
        std::vector<ReportPage> pages;
        // Keeps the pages beyond the callback, so that the drawing can be examined once printing
        // is over.
        host.onViewer = [&](TWmfReport& report) { pages = report.Pages; };
        TReportOpts opts = defaultReportOpts(rkRiskDetail);
        bool printed = false;
        PrintRiskDetailReport(host, pdScreen, opts, printed);
        // Placed ahead of the early return below, so that the bits are restored even when no page
        // was printed.
        for (TRiskType& g : element->riskTypes) g.filterBits[fmPrimary].fill(0xFF);
        std::string bold;
        if (pages.empty()) return "(no page)";
        // A font operation holds for the text operations after it, so the loop carries the last
        // font's weight along.
        bool inBold = false;
        for (const DrawOp& op : pages[0].ops) {
            if (op.kind == DrawOp::Kind::Font) inBold = op.font.bold;
            if (op.kind != DrawOp::Kind::Text || !inBold) continue;
            // The whole text must equal the caption; a sentence that merely mentions a flag's name
            // does not count.
            for (int32_t k = 0; k < kUdfCount; ++k)
                if (op.text == caption(k)) bold += kLetters[static_cast<size_t>(k)];
        }
        return bold;
    }

    platform::ScriptedUi ui;
    ScriptedOptionalWarningUi warnings;
    // The tests change flags through this pointer while the editors, the filter and the reports
    // are handed gElements, so both ways must lead to the same element.
    TElement* element = nullptr;

private:
    platform::UiServices* previousUi_ = nullptr;
    OptionalWarningUi* previousWarnings_ = nullptr;
};

} // namespace

TEST_F(UserFlagsTest, EachFlagTickedInAProductRiskIsTheLetterEverywhere) {
    TProdRisk& risk = *asProdRisk(element->riskTypes[1].items.Get(0));
    const int32_t index = risk.position;
    for (int32_t k = 0; k < kUdfCount; ++k) {
        const std::string letter(1, kLetters[static_cast<size_t>(k)]);
        SCOPED_TRACE(letter);
        // Clears the flag of the round before, so that each round ends with exactly one.
        risk.udf = 0;
        editProdRisk(risk, [&](QDialog& form) {
            QCheckBox* target = box(form, k);
            // A failed ASSERT leaves only this lambda. The timer's lambda goes on to closeWithF10,
            // so the editor still closes.
            ASSERT_NE(target, nullptr);
            EXPECT_FALSE(target->isChecked());
            click(target);
            EXPECT_TRUE(target->isChecked());
        });
        // Comparing the whole mask also shows that the click set no other flag.
        EXPECT_EQ(risk.udf, udfBit(k));
        EXPECT_NE(RiskXmlText(risk, 0).find("<udf>" + letter + "</udf>"), std::string::npos);
        EXPECT_EQ(filteredLetters(1, risk), letter);
        EXPECT_EQ(detailedLetters(1, risk), letter);
        EXPECT_EQ(worksheetLetters(1, index), letter);
        // Opened again, the editor shows that box ticked and no other.
        editProdRisk(risk, [&](QDialog& form) {
            for (int32_t j = 0; j < kUdfCount; ++j)
                EXPECT_EQ(box(form, j)->isChecked(), j == k) << j;
        });
    }
}

TEST_F(UserFlagsTest, EachFlagTickedInAProcessRiskIsTheLetterEverywhere) {
    TTemplate& item = *asTemplate(element->riskTypes[0].items.Get(0));
    // The worksheet helper builds its filter bit from this position, so it has to be the item's
    // place within group 0.
    const int32_t index = item.position;
    for (int32_t k = 0; k < kUdfCount; ++k) {
        const std::string letter(1, kLetters[static_cast<size_t>(k)]);
        SCOPED_TRACE(letter);
        item.udf = 0;
        editTemplate(item, [&](QDialog& form) {
            QCheckBox* target = box(form, k);
            ASSERT_NE(target, nullptr);
            click(target);
        });
        // The editor must have written the tick back to the item by the time it closes, since the
        // export, the filter and both reports below read the stored flags.
        EXPECT_EQ(item.udf, udfBit(k));
        EXPECT_NE(TemplateXmlText(item, 0).find("<udf>" + letter + "</udf>"), std::string::npos);
        EXPECT_EQ(filteredLetters(0, item), letter);
        EXPECT_EQ(detailedLetters(0, item), letter);
        EXPECT_EQ(worksheetLetters(0, index), letter);
    }
}

// Only the boxes of the active flags show: one active flag shows its own box alone, none shows
// no box at all.
TEST_F(UserFlagsTest, TheEditorsShowTheBoxesOfTheActiveFlagsOnly) {
    TProdRisk& risk = *asProdRisk(element->riskTypes[1].items.Get(0));
    TTemplate& item = *asTemplate(element->riskTypes[0].items.Get(0));
    // Starts at -1 for the round without active flags: the mask is 0 and k == active holds for no
    // box, so all of them must be hidden.
    for (int32_t active = -1; active < kUdfCount; ++active) {
        SCOPED_TRACE(active);
        element->udfActive = active < 0 ? 0 : udfBit(active);
        const auto check = [&](QDialog& form) {
            // isHidden() tells whether the box itself was hidden. isVisible() would also be false
            // for a shown box on a parent that is not on screen.
            for (int32_t k = 0; k < kUdfCount; ++k)
                EXPECT_EQ(!box(form, k)->isHidden(), k == active) << k;
        };
        // Each call builds a new form, so the boxes are set up from the mask of this round.
        editProdRisk(risk, check);
        editTemplate(item, check);
    }
}
