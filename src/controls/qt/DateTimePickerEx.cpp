#include "controls/qt/DateTimePickerEx.h"

#include "platform/Clock.h"
#include "platform/JulianDay.h"
#include "platform/qt/QtText.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QToolTip>

#include <algorithm>

namespace korva {

namespace {

int32_t SystemToday() {
    const platform::LocalDateTime now = platform::currentLocalTime();
    return EncodeJulian(now.year, now.month, now.day);
}

// How many numbers a typed text holds ("06/30/2027" three, "0630" one).
int numbersIn(const QString& text) {
    int numbers = 0;
    bool inNumber = false;
    for (QChar c : text) {
        if (c.isDigit() && !inNumber) ++numbers;
        inNumber = c.isDigit();
    }
    return numbers;
}

} // namespace

TASDateTimePickerEx::TASDateTimePickerEx(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    // Every form's date fields take 18 March 1966 to 31 December 2099; a form narrows or
    // widens the range where it needs to.
    setDateRange(QDate::fromJulianDay(kDateFieldMinDay), QDate::fromJulianDay(kDateFieldMaxDay));
    setFormatString(kDefaultDateFormat);
    assignPickerDay(SystemToday());
    connect(this, &QDateEdit::dateChanged, this, &TASDateTimePickerEx::pickerDateChanged);
    if (QCalendarWidget* calendar = calendarWidget()) {
        connect(calendar, &QCalendarWidget::clicked, this,
                &TASDateTimePickerEx::calendarDateChosen);
        connect(calendar, &QCalendarWidget::activated, this,
                &TASDateTimePickerEx::calendarDateChosen);
    }
    lineEdit()->installEventFilter(this);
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
    cancelTyping();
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
    cancelTyping();
    format_ = std::string(format);
    layout_ = dateLayoutOf(format_);
    setDisplayFormat(platform::fromCp1252(format_));
    redisplay();
}

void TASDateTimePickerEx::setDayRange(int32_t minDay, int32_t maxDay) {
    settingDate_ = true;
    setDateRange(QDate::fromJulianDay(minDay), QDate::fromJulianDay(maxDay));
    settingDate_ = false;
    redisplay();
}

void TASDateTimePickerEx::showStoredDay(int32_t day, int32_t minDay, int32_t maxDay) {
    if (day > 0) {
        minDay = std::min(minDay, day);
        maxDay = std::max(maxDay, day);
    }
    setDayRange(minDay, maxDay);
    setUdate(day);
}

int32_t TASDateTimePickerEx::MinDay() const {
    return static_cast<int32_t>(minimumDate().toJulianDay());
}

int32_t TASDateTimePickerEx::MaxDay() const {
    return static_cast<int32_t>(maximumDate().toJulianDay());
}

QSize TASDateTimePickerEx::fullDateSize() const {
    // The spin box measures the texts of its range, which a blank field shows as blanks: measure
    // the dates themselves, as the field shows them once it holds one.
    ensurePolished();
    const QFontMetrics metrics(fontMetrics());
    int width = 0;
    for (const QDate& day : {minimumDate(), maximumDate(), QDate(2088, 12, 28)}) {
        const QString text = QDateEdit::textFromDateTime(QDateTime(day, QTime(0, 0)));
        width = std::max(width, metrics.horizontalAdvance(text + u' '));
    }
    width += 2; // the cursor
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(width, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

QSize TASDateTimePickerEx::sizeHint() const {
    return QDateEdit::sizeHint().expandedTo(fullDateSize());
}

QSize TASDateTimePickerEx::minimumSizeHint() const {
    return QDateEdit::minimumSizeHint().expandedTo(fullDateSize());
}

QString TASDateTimePickerEx::textFromDateTime(const QDateTime& dateTime) const {
    if (blank_) return platform::fromCp1252(kBlankDateText);
    return QDateEdit::textFromDateTime(dateTime);
}

QValidator::State TASDateTimePickerEx::validate(QString& input, int& pos) const {
    // What is being typed is only read when it is taken; nothing else may enter the text.
    if (typing_)
        return input == typedPrefix_ + typed_ ? QValidator::Intermediate : QValidator::Invalid;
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

bool TASDateTimePickerEx::typingKey(const QKeyEvent& event) const {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event.text();
    if (text.size() != 1) return false;
    const QChar c = text.at(0);
    if (c.isDigit()) return c.unicode() < 128;
    if (c == u'/' || c == u'-' || c == u'.' || c == u' ') return true;
    return c.unicode() < 128 && !c.isLetterOrNumber() && c.isPrint() &&
           format_.find(static_cast<char>(c.unicode())) != std::string::npos;
}

void TASDateTimePickerEx::startTyping(bool fromFirstPart) {
    QLineEdit* edit = lineEdit();
    const QString shown = edit->text();
    const bool all = edit->hasSelectedText() && edit->selectedText() == shown;
    const int pos = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    int start = 0;
    typedPart_ = fromFirstPart || all ? 0 : datePartAt(shown.toStdString(), pos, &start);
    if (typedPart_ == 0) start = 0;
    typedPrefix_ = shown.left(start);
    typed_.clear();
    typing_ = true;
}

void TASDateTimePickerEx::showTyped() {
    // Three numbers are a whole date, wherever the typing started.
    if (typedPart_ != 0 && numbersIn(typed_) >= 3) {
        typedPart_ = 0;
        typedPrefix_.clear();
    }
    QLineEdit* edit = lineEdit();
    const QSignalBlocker block(edit); // the spin box must not read it as a date
    edit->setText(typedPrefix_ + typed_);
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
}

void TASDateTimePickerEx::cancelTyping() {
    if (!typing_) return;
    typing_ = false;
    typed_.clear();
    redisplay();
}

bool TASDateTimePickerEx::commitTyping() {
    if (!typing_) return true;
    const QString shownText = typedPrefix_ + typed_;
    const TTypedDate typed =
        resolveTypedDate(layout_, typedPart_, typed_.toStdString(), Udate(), MinDay(), MaxDay());
    typing_ = false;
    typed_.clear();
    if (typed.result == TypedDate::Unchanged) {
        redisplay();
        return true;
    }
    if (typed.result == TypedDate::Accepted) {
        if (typed.day == Udate()) {
            redisplay();
        } else {
            setDate(QDate::fromJulianDay(typed.day)); // reported as the user's change
            redisplay();
        }
        return true;
    }
    redisplay();             // the date the field had
    lineEdit()->selectAll(); // what is typed next replaces it whole
    const QString kept = text();
    QString message;
    if (typed.result == TypedDate::OutOfRange) {
        message =
            QString("%1 is outside the dates this field takes (%2 to %3).")
                .arg(shownText.trimmed(), QDate::fromJulianDay(MinDay()).toString(displayFormat()),
                     QDate::fromJulianDay(MaxDay()).toString(displayFormat()));
    } else {
        message =
            QString("%1 is not a valid date. Type the date as %2 (%3).")
                .arg(shownText.trimmed().isEmpty() ? QString("This") : shownText.trimmed(),
                     QString::fromStdString(layout_.form), QString::fromStdString(layout_.words));
    }
    message += QString("\nThe field keeps %1.").arg(kept);
    lastRefusal_ = message;
    QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
    emit typedDateRefused(message);
    return false;
}

bool TASDateTimePickerEx::focusNextPrevChild(bool next) {
    if (typing_) {
        // Tab takes the typed date and goes on to the next field; a refused one keeps the
        // focus here, with the message and the old date shown.
        if (!commitTyping()) return true;
        return QWidget::focusNextPrevChild(next);
    }
    return QDateEdit::focusNextPrevChild(next);
}

void TASDateTimePickerEx::mousePressEvent(QMouseEvent* event) {
    commitTyping();
    QDateEdit::mousePressEvent(event);
}

void TASDateTimePickerEx::wheelEvent(QWheelEvent* event) {
    commitTyping();
    QDateEdit::wheelEvent(event);
}

bool TASDateTimePickerEx::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && typing_ && event->type() == QEvent::MouseButtonPress)
        commitTyping();
    return QDateEdit::eventFilter(watched, event);
}

bool TASDateTimePickerEx::event(QEvent* event) {
    // A key that is no part of the typing may move the form on before the field ever sees it
    // (a shortcut, or a form's own key filter): the typed date is taken first, so that it
    // stays with the record it was typed for. A date the field would refuse waits for the key
    // press, where the refusal is shown.
    if (event->type() == QEvent::ShortcutOverride && typing_) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        switch (key.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Backspace:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:     // leaves the field, not only the part being typed
        case Qt::Key_Backtab: // (the field takes the date itself)
            break;
        default:
            if (!typingKey(key) && !key.matches(QKeySequence::Paste)) {
                const TTypedDate typed = resolveTypedDate(layout_, typedPart_, typed_.toStdString(),
                                                          Udate(), MinDay(), MaxDay());
                if (typed.result == TypedDate::Unchanged || typed.result == TypedDate::Accepted)
                    commitTyping();
            }
            break;
        }
    }
    return QDateEdit::event(event);
}

void TASDateTimePickerEx::keyPressEvent(QKeyEvent* event) {
    if (!blank_ && layout_.usable && !isReadOnly()) {
        if (event->matches(QKeySequence::Paste)) {
            QString pasted = QApplication::clipboard()->text().trimmed();
            pasted = pasted.section(u'\n', 0, 0).left(64).trimmed();
            if (!typing_) {
                // A whole date pasted fills the whole field, wherever the cursor is.
                startTyping(numbersIn(pasted) >= 3);
            }
            typed_ = (typed_ + pasted).left(64);
            showTyped();
            event->accept();
            return;
        }
        if (typingKey(*event)) {
            if (!typing_) startTyping(false);
            if (typed_.size() < 64) typed_ += event->text();
            showTyped();
            event->accept();
            return;
        }
        if (typing_) {
            switch (event->key()) {
            case Qt::Key_Backspace:
                typed_.chop(1);
                showTyped();
                event->accept();
                return;
            case Qt::Key_Escape:
                cancelTyping();
                event->accept(); // drops the typing, not the dialog
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (!commitTyping()) {
                    event->accept(); // a refused date does not press the default button
                    return;
                }
                break;
            default:
                commitTyping();
                break;
            }
        }
    }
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
    commitTyping();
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
