#pragma once
// TASDateTimePickerEx: the date field of every form that edits a date of the element model.
//
// Its value (Udate) is a Julian day number, 0 while the field is blank. A blank field shows
// "     /    /"; Enter, F2 or Insert in a blank field fills in today (TodayJulian, so the
// virtual date in test mode), and picking a date from the calendar or stepping the date ends
// the blank state too. OnChange fires when the value changes, at most once per value, never
// while the field is being loaded, and always after the field is in its new state.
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

    // The range of day numbers the field accepts (both included). Changing it never fires
    // OnChange.
    void setDayRange(int32_t minDay, int32_t maxDay);
    int32_t MinDay() const;
    int32_t MaxDay() const;

    bool isBlank() const { return blank_; }

    // While loading, writing a value fires nothing (the form fills its fields).
    void setLoading(bool loading) { loading_ = loading; }
    bool isLoading() const { return loading_; }

signals:
    void OnChange();

protected:
    QString textFromDateTime(const QDateTime& dateTime) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void pickerDateChanged();
    void calendarDateChosen(QDate date);
    void userChangedDate();
    void assignPickerDay(int32_t day);
    void redisplay();
    void fillToday();
    void restoreColour();

    std::string format_;
    bool blank_ = true;
    bool loading_ = false;
    bool changedSinceEntry_ = false;
    int32_t entryValue_ = 0;
    QPalette savedPalette_;
    bool focused_ = false;
    bool settingDate_ = false; // our own assignments are no user change
};

} // namespace korva
