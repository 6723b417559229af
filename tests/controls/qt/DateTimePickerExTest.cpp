#include "controls/qt/DateTimePickerEx.h"

#include "model/UteqDates.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korva;

namespace {

const int32_t kSystemToday = EncodeJulian(2024, 3, 5);

class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setTimeSource([] { return platform::LocalDateTime{2024, 3, 5, 10, 0, 0, 0}; });
        field.setDayRange(kDateFieldMinDay, kDateFieldMaxDay);
        QObject::connect(&field, &TASDateTimePickerEx::OnChange, [this] {
            seen.push_back({field.Udate(), field.isBlank()});
        });
    }
    void TearDown() override { gTestMode = false; }

    void Key(Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&field, &release);
    }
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
    EXPECT_EQ(field.date().toJulianDay(), kSystemToday);

    field.setFormatString("dd.MM.yyyy");
    EXPECT_EQ(field.text(), "     /    /");
    field.setUdate(EncodeJulian(2001, 7, 4));
    EXPECT_EQ(field.text(), "04.07.2001");
}

TEST_F(DatePickerTest, OutOfRangeWritesAreIgnored) {
    field.setUdate(kDateFieldMaxDay);
    EXPECT_EQ(field.Udate(), kDateFieldMaxDay);
    EXPECT_EQ(field.text(), "12/31/2099");

    field.setUdate(kDateFieldMaxDay + 1);
    field.setUdate(kDateFieldMinDay - 1);
    field.setUdate(INT32_MAX);
    EXPECT_EQ(field.Udate(), kDateFieldMaxDay);
    EXPECT_EQ(field.text(), "12/31/2099");

    field.setUdate(0);
    field.setUdate(kDateFieldMaxDay + 1); // a blank field stays blank
    EXPECT_TRUE(field.isBlank());
    EXPECT_EQ(field.Udate(), 0);
    EXPECT_EQ(seen.size(), 2u); // the two real changes only
}

TEST_F(DatePickerTest, OnChangeOncePerValueNeverWhileLoadingAndBlankBeforeItFires) {
    const int32_t day = EncodeJulian(2010, 1, 15);
    field.setLoading(true);
    field.setUdate(day);
    field.setLoading(false);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(field.Udate(), day);

    field.setUdate(day);
    EXPECT_TRUE(seen.empty());
    field.setUdate(day + 1);
    field.setUdate(day + 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].udate, day + 1);

    field.setUdate(0);
    ASSERT_EQ(seen.size(), 2u);
    // The handler of a cleared date reads "no date", never today's date.
    EXPECT_EQ(seen[1].udate, 0);
    EXPECT_TRUE(seen[1].blank);
    field.setUdate(-3);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(DatePickerTest, EnterF2AndInsertFillTodayOnlyWhenBlank) {
    gTestMode = true;
    gVirtualDate = EncodeJulian(2030, 6, 1); // the virtual date, not the clock's
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2, Qt::Key_Insert}) {
        SCOPED_TRACE(key);
        field.setUdate(0);
        seen.clear();
        Key(key);
        EXPECT_EQ(field.Udate(), gVirtualDate);
        EXPECT_EQ(field.text(), "06/01/2030");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].udate, gVirtualDate);
    }

    // On a field that shows a date, F2 and Insert are the plain picker's keys.
    const int32_t day = EncodeJulian(2012, 2, 29);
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

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_GT(field->Udate(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.isVisible());

    // Once it shows a date, Enter goes on to the dialog.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &again);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DatePickerTest, FocusMarksABlankFieldAndLeavingWithoutChangeRestoresIt) {
    const QColor base = field.palette().color(QPalette::Base);
    const QColor highlight = field.palette().color(QPalette::Highlight);
    ASSERT_NE(base, highlight);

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
    ASSERT_NE(calendar, nullptr);
    emit calendar->clicked(QDate(2024, 3, 9));
    EXPECT_FALSE(field.isBlank());
    EXPECT_EQ(field.text(), "03/09/2024");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].udate, EncodeJulian(2024, 3, 9));
    EXPECT_FALSE(seen[0].blank);
    // The focus mark goes with the blank state.
    EXPECT_EQ(field.palette().color(QPalette::Base),
              QApplication::palette(&field).color(QPalette::Base));
    FocusOut();
    EXPECT_EQ(field.Udate(), EncodeJulian(2024, 3, 9));

    // Choosing the very date the blank field holds still fills it in.
    field.setUdate(0);
    seen.clear();
    emit calendar->clicked(field.date());
    EXPECT_EQ(field.Udate(), kSystemToday);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(DatePickerTest, StepsInAFieldThatShowsADateReportOnce) {
    field.show();
    field.setUdate(EncodeJulian(2024, 3, 5));
    seen.clear();
    FocusIn();
    field.setCurrentSection(QDateTimeEdit::DaySection);
    Key(Qt::Key_Up);
    EXPECT_EQ(field.Udate(), EncodeJulian(2024, 3, 6));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].udate, EncodeJulian(2024, 3, 6));
    FocusOut();
    EXPECT_EQ(field.Udate(), EncodeJulian(2024, 3, 6)); // a changed value is kept
}

TEST_F(DatePickerTest, TypingIntoABlankFieldChangesNothing) {
    FocusIn();
    Key(Qt::Key_5);
    Key(Qt::Key_Slash);
    EXPECT_TRUE(field.isBlank());
    EXPECT_EQ(field.text(), "     /    /");
    FocusOut();
    EXPECT_TRUE(field.isBlank());
    EXPECT_TRUE(seen.empty());
}
