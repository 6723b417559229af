#include "controls/qt/DateTimePickerEx.h"

#include "platform/Clock.h"
#include "platform/JulianDay.h"
#include "platform/qt/QtText.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QKeyEvent>

namespace korva {

namespace {

int32_t SystemToday() {
    const platform::LocalDateTime now = platform::currentLocalTime();
    return EncodeJulian(now.year, now.month, now.day);
}

} // namespace

TASDateTimePickerEx::TASDateTimePickerEx(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setFormatString(kDefaultDateFormat);
    assignPickerDay(SystemToday());
    connect(this, &QDateEdit::dateChanged, this, &TASDateTimePickerEx::pickerDateChanged);
    if (QCalendarWidget* calendar = calendarWidget()) {
        connect(calendar, &QCalendarWidget::clicked, this,
                &TASDateTimePickerEx::calendarDateChosen);
        connect(calendar, &QCalendarWidget::activated, this,
                &TASDateTimePickerEx::calendarDateChosen);
    }
}

int32_t TASDateTimePickerEx::Udate() const {
    if (blank_) return 0;
    return static_cast<int32_t>(date().toJulianDay());
}

void TASDateTimePickerEx::assignPickerDay(int32_t day) {
    const QDate target = QDate::fromJulianDay(day);
    if (target < minimumDate() || target > maximumDate()) return; // Qt would clamp it
    settingDate_ = true;
    setDate(target);
    settingDate_ = false;
}

void TASDateTimePickerEx::redisplay() {
    // Assigning the date it holds makes the edit show it again in the current state.
    settingDate_ = true;
    setDate(date());
    settingDate_ = false;
    update();
}

void TASDateTimePickerEx::setUdate(int32_t value) {
    const TDateWrite w =
        resolveDateWrite(Udate(), value, SystemToday(), MinDay(), MaxDay(), loading_);
    if (!w.accepted) return;
    blank_ = w.blank;
    if (w.assignDay) assignPickerDay(w.day);
    redisplay();
    changedSinceEntry_ = true;
    if (w.notify) emit OnChange();
}

void TASDateTimePickerEx::setFormatString(std::string_view format) {
    format_ = std::string(format);
    setDisplayFormat(platform::fromCp1252(format_));
    redisplay();
}

void TASDateTimePickerEx::setDayRange(int32_t minDay, int32_t maxDay) {
    settingDate_ = true;
    setDateRange(QDate::fromJulianDay(minDay), QDate::fromJulianDay(maxDay));
    settingDate_ = false;
    redisplay();
}

int32_t TASDateTimePickerEx::MinDay() const {
    return static_cast<int32_t>(minimumDate().toJulianDay());
}

int32_t TASDateTimePickerEx::MaxDay() const {
    return static_cast<int32_t>(maximumDate().toJulianDay());
}

QString TASDateTimePickerEx::textFromDateTime(const QDateTime& dateTime) const {
    if (blank_) return platform::fromCp1252(kBlankDateText);
    return QDateEdit::textFromDateTime(dateTime);
}

QValidator::State TASDateTimePickerEx::validate(QString& input, int& pos) const {
    if (blank_ && input == QLatin1String(kBlankDateText)) return QValidator::Acceptable;
    return QDateEdit::validate(input, pos);
}

QDateTime TASDateTimePickerEx::dateTimeFromText(const QString& text) const {
    if (blank_ && text == QLatin1String(kBlankDateText)) return dateTime();
    return QDateEdit::dateTimeFromText(text);
}

void TASDateTimePickerEx::pickerDateChanged() {
    if (settingDate_) return;
    userChangedDate();
}

void TASDateTimePickerEx::calendarDateChosen(QDate chosen) {
    // Picking the very date a blank field holds changes no date, so no dateChanged comes;
    // the user still chose a date.
    if (settingDate_ || !blank_ || chosen != date()) return;
    userChangedDate();
}

void TASDateTimePickerEx::userChangedDate() {
    const bool wasBlank = blank_;
    blank_ = false;
    emit OnChange();
    changedSinceEntry_ = true;
    if (wasBlank) {
        redisplay();
        if (focused_) restoreColour();
    }
}

void TASDateTimePickerEx::restoreColour() {
    setPalette(savedPalette_);
    update();
}

void TASDateTimePickerEx::fillToday() {
    setUdate(TodayJulian());
    restoreColour();
    // Step on to the next part of the date, as after typing one.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QDateEdit::keyPressEvent(&press);
    QDateEdit::keyReleaseEvent(&release);
}

void TASDateTimePickerEx::keyPressEvent(QKeyEvent* event) {
    if (blank_) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
        case Qt::Key_Insert:
            fillToday();
            event->accept(); // the key does nothing else (no default button either)
            return;
        default:
            break;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void TASDateTimePickerEx::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    changedSinceEntry_ = false;
    entryValue_ = Udate();
    savedPalette_ = palette();
    focused_ = true;
    if (blank_) {
        // An empty field with the focus is marked with the highlight colour.
        QPalette marked = palette();
        marked.setColor(QPalette::Base, marked.color(QPalette::Highlight));
        setPalette(marked);
        update();
    }
}

void TASDateTimePickerEx::focusOutEvent(QFocusEvent* event) {
    QDateEdit::focusOutEvent(event);
    // Put back the blank text or the shown date after any editing that changed nothing.
    if (!changedSinceEntry_) setUdate(entryValue_);
    if (focused_) restoreColour();
    focused_ = false;
}

void TASDateTimePickerEx::changeEvent(QEvent* event) {
    QDateEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

} // namespace korva
