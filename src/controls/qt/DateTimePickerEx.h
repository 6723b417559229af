#pragma once
// TASDateTimePickerEx: the date field of every form that edits a date of the element model.
//
// Its value (Udate) is a Julian day number, 0 while the field is blank. A blank field shows
// "     /    /"; Enter, F2 or Insert in a blank field fills in today (TodayJulian, so the
// virtual date in test mode), and picking a date from the calendar or stepping the date ends
// the blank state too. OnChange fires when the value changes, at most once per value, never
// while the field is being loaded, and always after the field is in its new state.
//
// Typing over a date that the field shows (a selected part, or after a click anywhere in
// it) collects what is typed from the start of that part; Tab, Enter, a click elsewhere or
// leaving the field takes it. A typed date is taken exactly as typed ("06/30/2027",
// "1/5/2027", "06302027", or only the part typed over), or refused with a message that says
// which form is expected, and the field keeps the date it had. Escape drops the typing.
// Any other key the form or a shortcut acts on (PgDn to the next record, F10 to save) finds a
// typed date that the field takes already taken; one it refuses is left for that key's
// handler, or for the field itself, to refuse.
#include "controls/DateField.h"

#include <QDateEdit>
#include <QPalette>

#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

class TASDateTimePickerEx : public QDateEdit {
    Q_OBJECT
public:
    explicit TASDateTimePickerEx(QWidget* parent = nullptr);

    // The shown date as a day number; 0 while blank.
    int32_t Udate() const;
    // A day number > 0 shows that date (a day outside the range is ignored); 0 or less makes
    // the field blank.
    void setUdate(int32_t value);

    // The display format ("MM/dd/yyyy" unless set), applied at once.
    const std::string& FormatString() const { return format_; }
    void setFormatString(std::string_view format);

    // The range of day numbers the field accepts (both included); every field starts with
    // the forms' range, 18 March 1966 to 31 December 2099. Changing it never fires OnChange.
    void setDayRange(int32_t minDay, int32_t maxDay);
    // A form showing a date the element holds: the range becomes minDay..maxDay, widened just
    // enough for a stored day outside it (a file from elsewhere may hold one), so the field
    // shows that day and reads it back instead of keeping the date it had. Then as setUdate.
    void showStoredDay(int32_t day, int32_t minDay, int32_t maxDay);
    int32_t MinDay() const;
    int32_t MaxDay() const;

    bool isBlank() const { return blank_; }

    // Wide enough for the whole date in its format, blank or not.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // While loading, writing a value fires nothing (the form fills its fields).
    void setLoading(bool loading) { loading_ = loading; }
    bool isLoading() const { return loading_; }

    // The message of the last typed date the field refused; empty when none was.
    const QString& lastRefusal() const { return lastRefusal_; }
    // Whether the user is typing a date that the field has not yet taken.
    bool isTyping() const { return typing_; }
    // Takes what is being typed, as Tab would: false when the typed date was refused (the field
    // keeps its date and says why). A form whose own keys move on to another record calls
    // this before it moves, so the typed date belongs to the record it was typed for.
    bool takeTypedDate() { return commitTyping(); }

signals:
    void OnChange();
    // A typed date was refused; the message says why and which form is expected.
    void typedDateRefused(const QString& message);

protected:
    QString textFromDateTime(const QDateTime& dateTime) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void pickerDateChanged();
    void calendarDateChosen(QDate date);
    void userChangedDate();
    void assignPickerDay(int32_t day);
    void redisplay();
    void fillToday();
    void restoreColour();
    QSize fullDateSize() const;
    bool typingKey(const QKeyEvent& event) const;
    void startTyping(bool fromFirstPart);
    void showTyped();
    bool commitTyping();
    void cancelTyping();

    std::string format_;
    bool blank_ = true;
    bool loading_ = false;
    bool changedSinceEntry_ = false;
    int32_t entryValue_ = 0;
    QPalette savedPalette_;
    bool focused_ = false;
    bool settingDate_ = false; // our own assignments are no user change
    TDateLayout layout_;
    bool typing_ = false;
    int typedPart_ = 0;   // the part the typing started in
    QString typedPrefix_; // the shown text before that part
    QString typed_;       // what the user typed
    QString lastRefusal_;
};

} // namespace korva
