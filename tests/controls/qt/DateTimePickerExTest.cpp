/*
 * Puts a date field that can be blank through key, focus, calendar, paste and typing input and
 * checks its day number, its text and the changes it reports. One fixture sends raw events to a
 * field outside any dialog and records what a change handler reads. The other places the field in
 * an active dialog with a neighbour and a default button, so that Tab, Enter and focus moves take
 * their real route. Dates are compared as Julian day numbers, with 0 for no date. Both fixtures
 * set the time source before the test body, which makes today 5 March 2024.
 */
#include "controls/qt/DateTimePickerEx.h"

#include "model/UteqDates.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korva;

namespace {

// Must name the same day as the time source in the fixtures, because tests compare the date a
// blank field holds with it.
const int32_t kSystemToday = EncodeJulian(2024, 3, 5);

class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setTimeSource([] { return platform::LocalDateTime{2024, 3, 5, 10, 0, 0, 0}; });
        field.setDayRange(kDateFieldMinDay, kDateFieldMaxDay);
        // The handler reads the field while the signal is being delivered, so `seen` holds what a
        // form's handler would find at that moment, not the state after the setter has returned.
        QObject::connect(&field, &TASDateTimePickerEx::OnChange, [this] {
            seen.push_back({field.Udate(), field.isBlank()});
        });
    }
    // gTestMode is a global that one test turns on. Turning it off here keeps the virtual date out
    // of later tests, even when an assertion ends that test early.
    void TearDown() override { gTestMode = false; }

    // sendEvent handles both events before it returns, and the field needs neither the focus nor a
    // visible window. These events carry a key code but no text, unlike those of QTest::keyClicks.
    void Key(Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&field, &release);
    }
    // Delivers the event alone; the application's focus widget does not change, so hasFocus() is
    // no use with this fixture.
    void FocusIn() {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&field, &in);
    }
    void FocusOut() {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&field, &out);
    }

    struct Seen {
        int32_t udate;
        bool blank;
    };
    TASDateTimePickerEx field;
    std::vector<Seen> seen; // what each OnChange handler read
};

} // namespace

TEST_F(DatePickerTest, StartsBlankAndZeroShowsTheBlankTextWithTodayUnderneath) {
    EXPECT_EQ(field.Udate(), 0);
    EXPECT_EQ(field.text(), "     /    /");
    EXPECT_EQ(field.FormatString(), "MM/dd/yyyy");

    field.setUdate(EncodeJulian(2001, 7, 4));
    EXPECT_EQ(field.text(), "07/04/2001");
    field.setUdate(0);
    EXPECT_EQ(field.Udate(), 0);
    EXPECT_EQ(field.text(), "     /    /");
    // Udate() says 0, yet the Qt date underneath is always a real one. Clearing must move it from
    // 2001 to today.
    EXPECT_EQ(field.date().toJulianDay(), kSystemToday);

    // A new format must not disturb the blank text. It shows once a date is set: 4 July 2001 reads
    // 04.07.2001.
    field.setFormatString("dd.MM.yyyy");
    EXPECT_EQ(field.text(), "     /    /");
    field.setUdate(EncodeJulian(2001, 7, 4));
    EXPECT_EQ(field.text(), "04.07.2001");
}

TEST_F(DatePickerTest, OutOfRangeWritesAreIgnored) {
    // The last day itself is accepted, so the range includes its upper end.
    field.setUdate(kDateFieldMaxDay);
    EXPECT_EQ(field.Udate(), kDateFieldMaxDay);
    EXPECT_EQ(field.text(), "12/31/2099");

    field.setUdate(kDateFieldMaxDay + 1);
    field.setUdate(kDateFieldMinDay - 1);
    // The largest int32_t must be turned away like the day just past the end, so a range check
    // must not do sums that overflow on it.
    field.setUdate(INT32_MAX);
    EXPECT_EQ(field.Udate(), kDateFieldMaxDay);
    EXPECT_EQ(field.text(), "12/31/2099");

    field.setUdate(0);
    field.setUdate(kDateFieldMaxDay + 1); // a blank field stays blank
    EXPECT_TRUE(field.isBlank());
    EXPECT_EQ(field.Udate(), 0);
    // Setting the last day and clearing it are the two changes; the four ignored writes add no
    // entry.
    EXPECT_EQ(seen.size(), 2u); // the two real changes only
}

// A field no form gave a range takes the dates every form's fields take, and no later one.
TEST(DatePickerRange, AFieldStartsWithTheFormsRange) {
    TASDateTimePickerEx fresh;
    EXPECT_EQ(fresh.MinDay(), kDateFieldMinDay);
    EXPECT_EQ(fresh.MaxDay(), kDateFieldMaxDay);
    // If the limit were not in place from construction, this write would go in and Udate() would
    // not be 0.
    fresh.setUdate(kDateFieldMaxDay + 3);
    EXPECT_EQ(fresh.Udate(), 0);
}

TEST_F(DatePickerTest, OnChangeOncePerValueNeverWhileLoadingAndBlankBeforeItFires) {
    const int32_t day = EncodeJulian(2010, 1, 15);
    // Loading silences the signal but not the write. The day is stored, so setting the same day
    // again after loading is no change and stays silent too.
    field.setLoading(true);
    field.setUdate(day);
    field.setLoading(false);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(field.Udate(), day);

    field.setUdate(day);
    EXPECT_TRUE(seen.empty());
    // The first write moves the field to 16 January 2010 and reports it; the second finds that
    // value already there.
    field.setUdate(day + 1);
    field.setUdate(day + 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].udate, day + 1);

    field.setUdate(0);
    ASSERT_EQ(seen.size(), 2u);
    // The handler of a cleared date reads "no date", never today's date.
    EXPECT_EQ(seen[1].udate, 0);
    EXPECT_TRUE(seen[1].blank);
    // The field is already blank, so a negative day must not raise another signal.
    field.setUdate(-3);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(DatePickerTest, EnterF2AndInsertFillTodayOnlyWhenBlank) {
    // In test mode today comes from gVirtualDate. Its value differs from the fixed clock's day,
    // which shows the source the keys used.
    gTestMode = true;
    gVirtualDate = EncodeJulian(2030, 6, 1); // the virtual date, not the clock's
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2, Qt::Key_Insert}) {
        SCOPED_TRACE(key);
        field.setUdate(0);
        // Clearing the date left by the previous key is itself reported, so the record is emptied
        // after it and before the key is sent.
        seen.clear();
        Key(key);
        EXPECT_EQ(field.Udate(), gVirtualDate);
        EXPECT_EQ(field.text(), "06/01/2030");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].udate, gVirtualDate);
    }

    // On a field that shows a date, F2 and Insert are the plain picker's keys.
    const int32_t day = EncodeJulian(2012, 2, 29);
    // Had either key filled in today, the field would show 1 June 2030 and a change would be
    // recorded.
    field.setUdate(day);
    seen.clear();
    Key(Qt::Key_F2);
    Key(Qt::Key_Insert);
    EXPECT_EQ(field.Udate(), day);
    EXPECT_TRUE(seen.empty());
}

TEST(DatePickerDialog, EnterInABlankFieldDoesNotPressTheDefaultButton) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new TASDateTimePickerEx(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(field);
    layout->addWidget(ok);
    dialog.show();

    // Qt passes a key event that a widget leaves unaccepted on to its parent, and QDialog answers
    // Enter by clicking the default button. The blank field therefore has to keep this press for
    // itself.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    // This test sets no time source of its own, so it checks for some day, not for a particular
    // one.
    EXPECT_GT(field->Udate(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // result() is also Rejected before a dialog has finished, so visibility is what shows that it
    // is still open.
    EXPECT_TRUE(dialog.isVisible());

    // Once it shows a date, Enter goes on to the dialog.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &again);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DatePickerTest, FocusMarksABlankFieldAndLeavingWithoutChangeRestoresIt) {
    const QColor base = field.palette().color(QPalette::Base);
    const QColor highlight = field.palette().color(QPalette::Highlight);
    // If both colours were equal, the checks below could not tell a marked field from an unmarked
    // one.
    ASSERT_NE(base, highlight);

    // The mark is the Highlight colour placed in the Base role. Leaving the field unchanged has to
    // bring back the old Base colour and the blank text without reporting a change.
    FocusIn();
    EXPECT_EQ(field.palette().color(QPalette::Base), highlight);
    FocusOut();
    EXPECT_EQ(field.palette().color(QPalette::Base), base);
    EXPECT_EQ(field.text(), "     /    /");
    EXPECT_TRUE(seen.empty());

    // A field that shows a date keeps its colour.
    field.setUdate(EncodeJulian(2020, 5, 5));
    FocusIn();
    EXPECT_EQ(field.palette().color(QPalette::Base), base);
    FocusOut();
    EXPECT_EQ(field.text(), "05/05/2020");
}

TEST_F(DatePickerTest, CalendarPicksEndTheBlankState) {
    field.show();
    FocusIn();
    QCalendarWidget* calendar = field.calendarWidget();
    // QDateTimeEdit returns no calendar unless its calendar popup is switched on; the assert also
    // keeps the emit below from using a null pointer.
    ASSERT_NE(calendar, nullptr);
    // Emitting the calendar's own signal stands in for a mouse pick, so the popup need not be
    // opened.
    emit calendar->clicked(QDate(2024, 3, 9));
    EXPECT_FALSE(field.isBlank());
    EXPECT_EQ(field.text(), "03/09/2024");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].udate, EncodeJulian(2024, 3, 9));
    EXPECT_FALSE(seen[0].blank);
    // The focus mark goes with the blank state.
    EXPECT_EQ(field.palette().color(QPalette::Base),
              QApplication::palette(&field).color(QPalette::Base));
    // Leaving restores a blank field that was not changed; a date that was picked has to survive
    // it.
    FocusOut();
    EXPECT_EQ(field.Udate(), EncodeJulian(2024, 3, 9));

    // Choosing the very date the blank field holds still fills it in.
    field.setUdate(0);
    seen.clear();
    // The blank field already holds 5 March 2024 underneath, so this pick does not change the Qt
    // date. The blank state has to end because of the click itself.
    emit calendar->clicked(field.date());
    EXPECT_EQ(field.Udate(), kSystemToday);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(DatePickerTest, StepsInAFieldThatShowsADateReportOnce) {
    field.show();
    field.setUdate(EncodeJulian(2024, 3, 5));
    seen.clear();
    FocusIn();
    // The Up key steps the current section. On the day it turns 5 March into 6 March; on the month
    // it would give 5 April.
    field.setCurrentSection(QDateTimeEdit::DaySection);
    Key(Qt::Key_Up);
    EXPECT_EQ(field.Udate(), EncodeJulian(2024, 3, 6));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].udate, EncodeJulian(2024, 3, 6));
    FocusOut();
    EXPECT_EQ(field.Udate(), EncodeJulian(2024, 3, 6)); // a changed value is kept
}

TEST_F(DatePickerTest, TypingIntoABlankFieldChangesNothing) {
    // Neither a digit nor a separator may end the blank state, and leaving afterwards must not
    // turn the date held underneath into the field's value.
    FocusIn();
    Key(Qt::Key_5);
    Key(Qt::Key_Slash);
    EXPECT_TRUE(field.isBlank());
    EXPECT_EQ(field.text(), "     /    /");
    FocusOut();
    EXPECT_TRUE(field.isBlank());
    EXPECT_TRUE(seen.empty());
}

namespace {

// A dialog with the date field, a second field to Tab to, and a default button.
class TypedDateTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setTimeSource([] { return platform::LocalDateTime{2024, 3, 5, 10, 0, 0, 0}; });
        auto* layout = new QVBoxLayout(&dialog);
        // The dialog is the parent of the widgets and deletes them, so the fixture keeps plain
        // pointers and frees nothing.
        field = new TASDateTimePickerEx(&dialog);
        field->setDayRange(kDateFieldMinDay, kDateFieldMaxDay);
        other = new QLineEdit(&dialog);
        ok = new QPushButton("OK", &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addWidget(ok);
        QObject::connect(field, &TASDateTimePickerEx::OnChange,
                         [this] { changes.push_back(field->Udate()); });
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Focus moves need an active window. A fatal failure in SetUp makes gtest skip the test
        // body, so no case runs without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Shows `day`, gives the field the focus and puts the cursor where the user would.
    enum class Place { Month, Day, Year, All, ClickMonth, ClickDay };
    // The order matters: `changes` is emptied after the starting day is set, so that day is not
    // counted, and the cursor is placed after the focus arrives, because gaining focus by Tab can
    // move the selection. An ASSERT in here ends this helper, not the test that called it.
    void Prepare(int32_t day, Place place) {
        field->setUdate(day);
        changes.clear();
        field->setFocus(Qt::TabFocusReason);
        // Qt's spin box classes keep their text in a child QLineEdit, so selecting all and
        // clicking have to go there.
        QLineEdit* edit = field->findChild<QLineEdit*>();
        switch (place) {
        case Place::Month:
            field->setSelectedSection(QDateTimeEdit::MonthSection);
            break;
        case Place::Day:
            field->setSelectedSection(QDateTimeEdit::DaySection);
            break;
        case Place::Year:
            field->setSelectedSection(QDateTimeEdit::YearSection);
            break;
        case Place::All:
            edit->selectAll();
            break;
        case Place::ClickMonth:
        case Place::ClickDay: {
            // A single click just after the part's first digit.
            const int wanted = place == Place::ClickMonth ? 1 : 4;
            QPoint at;
            // Tries each x along the middle of the edit until one maps to the wanted position, so
            // the click does not depend on font or margins. If none does, `at` stays null and the
            // assert below stops.
            for (int x = 0; x < edit->width(); ++x) {
                if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == wanted) {
                    at = QPoint(x, edit->height() / 2);
                    break;
                }
            }
            ASSERT_FALSE(at.isNull());
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, at);
            ASSERT_EQ(edit->cursorPosition(), wanted);
            // With the whole text selected, the click cases would only repeat Place::All.
            ASSERT_FALSE(edit->hasSelectedText() &&
                         edit->selectedText() == edit->text()); // no select-all stand-in
            break;
        }
        }
    }

    QDialog dialog;
    TASDateTimePickerEx* field = nullptr;
    QLineEdit* other = nullptr;
    QPushButton* ok = nullptr;
    std::vector<int32_t> changes;
};

} // namespace

TEST_F(TypedDateTest, TypedDatesAreTakenAsTypedOrRefusedWithTheOldDateKept) {
    // Parts that are not typed keep their value from this date: 06 on the month gives 15 June
    // 2027, and 30/2028 from the day gives 30 January 2028.
    const int32_t shown = EncodeJulian(2027, 1, 15); // 01/15/2027
    using P = Place;
    struct Case {
        const char* keys;
        Place place;
        int32_t expect; // 0: refused
    };
    // A full month, day and year replaces the whole date from any starting place, and 06302027
    // splits into 06, 30 and 2027. The refused cases sit close to valid ones: 29 February exists
    // in 2028 but not in 2027, and 01/01/2100 and 03/17/1966 are each one day outside the range.
    const Case cases[] = {
        // full dates with slashes, wherever the typing starts
        {"06/30/2027", P::Month, EncodeJulian(2027, 6, 30)},
        {"06/30/2027", P::All, EncodeJulian(2027, 6, 30)},
        {"06/30/2027", P::ClickMonth, EncodeJulian(2027, 6, 30)},
        {"06/30/2027", P::ClickDay, EncodeJulian(2027, 6, 30)},
        {"06/30/2027", P::Year, EncodeJulian(2027, 6, 30)},
        {"12/31/2099", P::Month, kDateFieldMaxDay},
        // one-digit parts, other separators, digits only
        {"1/5/2027", P::Month, EncodeJulian(2027, 1, 5)},
        {"6-3-2028", P::Month, EncodeJulian(2028, 6, 3)},
        {"06302027", P::Month, EncodeJulian(2027, 6, 30)},
        // only the part typed over changes
        {"06", P::Month, EncodeJulian(2027, 6, 15)},
        {"6", P::Month, EncodeJulian(2027, 6, 15)},
        {"30", P::Day, EncodeJulian(2027, 1, 30)},
        {"4", P::ClickDay, EncodeJulian(2027, 1, 4)},
        {"30/2028", P::Day, EncodeJulian(2028, 1, 30)},
        {"2028", P::Year, EncodeJulian(2028, 1, 15)},
        {"02/29/2028", P::Month, EncodeJulian(2028, 2, 29)},
        // impossible or incomplete dates are refused, never moved to another date
        {"02/30/2027", P::Month, 0},
        {"02/29/2027", P::Month, 0},
        {"13/01/2027", P::Month, 0},
        {"00/10/2027", P::Month, 0},
        {"06/31/2027", P::ClickMonth, 0},
        {"06/30/27", P::Month, 0},
        {"06/30/2027/1", P::Month, 0},
        {"32", P::Day, 0},
        {"060", P::Year, 0},
        // real dates outside the field's range
        {"01/01/2100", P::Month, 0},
        {"03/17/1966", P::Month, 0},
    };
    for (const Case& c : cases) {
        // The cases share their assertions, so a failure needs the keys and the place to be told
        // apart.
        SCOPED_TRACE(std::string(c.keys) + " at place " + std::to_string(int(c.place)));
        Prepare(shown, c.place);
        QSignalSpy refused(field, &TASDateTimePickerEx::typedDateRefused);
        QTest::keyClicks(field, c.keys);
        // The keys are only pending text here: the field reports that it is typing while Udate()
        // still gives 15 January 2027.
        EXPECT_TRUE(field->isTyping());
        EXPECT_EQ(field->Udate(), shown); // nothing is taken before Tab
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_FALSE(field->isTyping());
        if (c.expect != 0) {
            EXPECT_EQ(field->Udate(), c.expect);
            EXPECT_EQ(field->text(), QDate::fromJulianDay(c.expect).toString("MM/dd/yyyy"));
            // Exactly one change is allowed. Taken part by part, 06/30/2027 would also report 15
            // June on the way.
            EXPECT_EQ(changes, std::vector<int32_t>{c.expect});
            EXPECT_EQ(refused.count(), 0);
            EXPECT_TRUE(other->hasFocus()); // Tab went on to the next field
        } else {
            EXPECT_EQ(field->Udate(), shown);
            EXPECT_EQ(field->text(), "01/15/2027");
            EXPECT_TRUE(changes.empty());
            ASSERT_EQ(refused.count(), 1);
            const QString message = field->lastRefusal();
            // Text that is no date is answered with the expected form, a real date outside the
            // range with the limits; either is enough here.
            EXPECT_TRUE(message.contains("MM/dd/yyyy") || message.contains("12/31/2099"))
                << message.toStdString();
            EXPECT_TRUE(message.contains("keeps 01/15/2027")) << message.toStdString();
            EXPECT_TRUE(field->hasFocus()); // the user can type again at once
            // and what is typed next replaces the whole date
            QTest::keyClicks(field, "3/4/2027");
            QTest::keyClick(field, Qt::Key_Tab);
            EXPECT_EQ(field->Udate(), EncodeJulian(2027, 3, 4));
        }
    }
}

// 30 February exists in no year, so its message explains the form, while 1 January 2100 is a real
// date and gets the range. The texts are compared whole, so a change of wording has to be made
// here too.
TEST_F(TypedDateTest, RefusalNamesWhatWasTypedAndTheExpectedForm) {
    const int32_t shown = EncodeJulian(2027, 1, 15);
    Prepare(shown, Place::Month);
    QTest::keyClicks(field, "02/30/2027");
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->lastRefusal(), "02/30/2027 is not a valid date. Type the date as "
                                    "MM/dd/yyyy (month/day/year).\nThe field keeps 01/15/2027.");
    Prepare(shown, Place::Month);
    QTest::keyClicks(field, "01/01/2100");
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->lastRefusal(), "01/01/2100 is outside the dates this field takes "
                                    "(03/18/1966 to 12/31/2099).\nThe field keeps 01/15/2027.");
}

TEST_F(TypedDateTest, PasteBackspaceEscapeEnterAndLeavingTheField) {
    const int32_t shown = EncodeJulian(2027, 1, 15);
    // A whole date pasted fills the field wherever the cursor is.
    QApplication::clipboard()->setText(" 06/30/2027\n");
    Prepare(shown, Place::Day);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->Udate(), EncodeJulian(2027, 6, 30));

    QApplication::clipboard()->setText("next friday");
    Prepare(shown, Place::Month);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->Udate(), shown);
    // This is the first refusal in the test, so the text can only come from the pasted words.
    EXPECT_FALSE(field->lastRefusal().isEmpty());

    // Backspace mends what is typed.
    Prepare(shown, Place::Month);
    QTest::keyClicks(field, "06/31");
    // 06/31 loses its last digit and becomes 06/3; adding 0/2027 makes 06/30/2027.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "0/2027");
    EXPECT_EQ(field->text(), "06/30/2027");
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->Udate(), EncodeJulian(2027, 6, 30));

    // Escape drops the typing and leaves the dialog open.
    Prepare(shown, Place::Month);
    QTest::keyClicks(field, "06/30");
    // QDialog closes on Escape, so the field has to use up the key while typing is under way.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isTyping());
    EXPECT_EQ(field->text(), "01/15/2027");
    EXPECT_TRUE(dialog.isVisible());

    // Enter takes a good date and goes on to the default button; a refused one stays.
    Prepare(shown, Place::Month);
    QTest::keyClicks(field, "02/30/2027");
    // A refused date must also keep Enter from the dialog, or the default button would close it
    // with the old date.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->Udate(), shown);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Prepare is not called in between, so the new keys have to replace the refused text by
    // themselves.
    QTest::keyClicks(field, "03/04/2027");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->Udate(), EncodeJulian(2027, 3, 4));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Leaving the field by a click elsewhere takes what was typed.
    dialog.show();
    // Enter has closed the dialog above, so it must be shown and active again before the field can
    // get the focus.
    QApplication::setActiveWindow(&dialog);
    Prepare(shown, Place::Month);
    QTest::keyClicks(field, "7/4/2027");
    // The field loses the focus without a Tab or Enter key, so the typed date has to be taken on
    // the focus loss itself.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(field->Udate(), EncodeJulian(2027, 7, 4));
}

TEST_F(DatePickerTest, ABlankFieldIsWideEnoughForAWholeDate) {
    // Sized while blank, the field must still show a whole date once it holds one.
    const int needed = field.fontMetrics().horizontalAdvance("12/28/2088");
    EXPECT_TRUE(field.isBlank());
    EXPECT_GT(field.minimumSizeHint().width(), needed);
    EXPECT_GT(field.sizeHint().width(), needed);
    QWidget holder;
    auto* row = new QHBoxLayout(&holder);
    auto* squeezed = new TASDateTimePickerEx(&holder);
    row->addWidget(squeezed);
    row->addStretch(100);
    holder.resize(40, 40); // the layout gives the field no more than its minimum
    holder.show();
    // The layout was done while the field was blank. The inner edit is measured, because that is
    // where the date has to fit.
    squeezed->setUdate(EncodeJulian(2027, 2, 15));
    EXPECT_GE(squeezed->findChild<QLineEdit*>()->width(),
              squeezed->fontMetrics().horizontalAdvance("02/15/2027"));
}
