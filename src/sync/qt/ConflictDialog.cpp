/*
 * Puts an editing conflict before the user: the server's value of a field stands read-only above
 * an editor that holds his own value. The constructor turns the field code into a one-letter
 * editor kind, builds the widgets for all kinds hidden, and lets fill() show and load those the
 * kind needs. acceptedValue() later reads the same widgets back by the same kind, so the two
 * switches must be changed together. A copy of his original value supplies the type and bits no
 * editor shows. ResolveEditingConflict runs the dialog and replaces his value only on acceptance.
 */
#include "sync/qt/ConflictDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/LedBlock.h"
#include "model/ItemCaptions.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UserFlags.h"
#include "model/UteqDates.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "sync/ApplyEngine.h"
#include "sync/ServerConflict.h"

namespace korva {

namespace {

// Model strings are bytes in Windows code page 1252 while Qt works in Unicode; acceptedValue()
// goes the other way with toCp1252.
QString Q(std::string_view text) {
    return platform::fromCp1252(text);
}

// The caption of a field code from the field caption list ("CODE=caption" lines), with
// everything up to and including its first blank removed.
std::string fieldCaption(std::string_view code) {
    // The '=' test right after the code keeps a short code from matching a longer one that starts
    // with it, and the size test makes sure that character exists. For the code "ABCD" the line
    // "ABCD=12 Due date" gives "12 Due date" and then "Due date"; a caption without a blank gives
    // an empty string, as does a code that is not listed.
    for (const std::string& line : gFieldNames) {
        if (line.size() > code.size() && line.compare(0, code.size(), code) == 0 &&
            line[code.size()] == '=') {
            std::string caption = line.substr(code.size() + 1);
            const size_t blank = caption.find(' ');
            return blank == std::string::npos ? std::string() : caption.substr(blank + 1);
        }
    }
    return {};
}

} // namespace

// The code parameter is both input and output: it picks the editor here, and the code to go on
// with is written back through it at the end. The element is kept by reference and must outlive
// the dialog.
TfrmResolveConflict::TfrmResolveConflict(TElement& element, uint32_t objectId, std::string& code,
                                         const std::string& who, const TValue& own,
                                         const TValue& theirs, QWidget* parent)
    : QDialog(parent), element_(element) {
    setWindowTitle("Resolve Editing Conflict");
    code_ = conflictDisplayCode(code);
    kind_ = conflictEditorKind(code_);

    TModelRecord* record = FindObjectById(element, objectId);
    // The weight feeds the rule for partial answers in weightValid(). When the object is not found
    // or is no question, the member's default of 10 stays. The kind is tested first because the
    // cast itself checks nothing.
    if (record && record->kind == kKindQuestion) {
        questionWeight_ = static_cast<const TQuestion*>(record)->maxWeight;
    }
    // conflictObjectName fills itemKindName, so it has to run before the %s in the caption is
    // replaced.
    std::string itemKindName;
    const std::string objectName = conflictObjectName(element, objectId, itemKindName);
    const std::string kindName = record ? conflictKindName(record->kind) : std::string();

    auto* layout = new QVBoxLayout(this);
    heading = new QLabel(this);
    heading->setText(Q("The following " + (kindName.empty() ? std::string() : kindName + " ") +
                       "field was changed while you were editing it!      (by: " + who + ")"));
    heading->setStyleSheet("color: maroon; font-weight: bold;");
    layout->addWidget(heading);
    lblObjectName = new QLabel(this);
    lblObjectName->setStyleSheet("font-weight: bold;");
    // Elided on the left, so a long name keeps its end within 560 pixels; the tooltip carries the
    // full name.
    lblObjectName->setText(
        QFontMetrics(lblObjectName->font()).elidedText(Q(objectName), Qt::ElideLeft, 560));
    lblObjectName->setToolTip(Q(objectName));
    layout->addWidget(lblObjectName);

    std::string caption;
    // A selection field takes its prompt from the element's own definition for that slot, the
    // other kinds from the field caption list. A slot out of range leaves the caption empty.
    if (kind_ == 'V') {
        const int32_t slot = conflictSelectionSlot(code_);
        if (slot >= 0 && slot < kUserVarDefCount) caption = element.userVarDefs[size_t(slot)].name;
    } else {
        caption = fieldCaption(code_);
    }
    // With the caption "%s title" and the kind name "Question" the prompt becomes "Question
    // title:". The colon is added to an empty caption too, which is why the visibility test
    // further down compares with ":" and not with an empty string.
    if (const size_t at = caption.find("%s"); at != std::string::npos) {
        caption.replace(at, 2, itemKindName);
    }
    caption += ":";

    auto* current = new QLabel(" Current value:", this);
    current->setStyleSheet("font-style: italic;");
    layout->addWidget(current);
    lblPromptOld = new QLabel(Q(caption), this);
    layout->addWidget(lblPromptOld);
    lblOld = new QLabel(this);
    edtOld = new QLineEdit(this);
    edtOld->setReadOnly(true);
    edtOld->setMaxLength(256);
    mmoOld = new QPlainTextEdit(this);
    mmoOld->setReadOnly(true);
    layout->addWidget(lblOld);
    layout->addWidget(edtOld);
    layout->addWidget(mmoOld);

    auto* keepRow = new QHBoxLayout;
    cancelbtn = new QPushButton("Keep &Current Value", this);
    cancelbtn->setToolTip("Discard your changes - keep existing value");
    auto* help1 = new QPushButton("&Help", this);
    keepRow->addStretch();
    keepRow->addWidget(cancelbtn);
    keepRow->addWidget(help1);
    layout->addLayout(keepRow);

    auto* yours = new QLabel(" Your Changes:    (NOTE:  Accepting this value will overwrite the "
                             "field, discarding the value shown above!)",
                             this);
    yours->setStyleSheet("font-style: italic;");
    layout->addWidget(yours);
    lblPromptNew = new QLabel(Q(caption), this);
    layout->addWidget(lblPromptNew);
    edtNewString = new QLineEdit(this);
    edtNewString->setMaxLength(256);
    mmoNew = new QPlainTextEdit(this);
    dtpNewDate = new TASDateTimePickerEx(this);
    // The date offered here may be any the element holds, not only those the editors take.
    dtpNewDate->setDayRange(static_cast<int32_t>(QDate(1752, 9, 14).toJulianDay()),
                            static_cast<int32_t>(QDate(9999, 12, 31).toJulianDay()));
    cbxNewListItem = new QComboBox(this);
    ledPartial = new TLEDBlock(this);
    ledPartial->setLEDCount(10);
    ledPartial->setToolTip("Click and drag to adjust partial percentage.");
    // Presses and drags on the LED bar arrive in eventFilter(), which turns them into tenths.
    ledPartial->installEventFilter(this);
    lblPartial = new QLabel("Partial %", this);
    edtMaxWeight = new QSpinBox(this);
    edtMaxWeight->setRange(0, 999);
    edtNewNumeric = new QSpinBox(this);
    edtNewNumeric->setRange(0, 999);
    auto* weightLabel = new QLabel("Weight:", this);
    layout->addWidget(edtNewString);
    layout->addWidget(mmoNew);
    layout->addWidget(dtpNewDate);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(cbxNewListItem);
    listRow->addWidget(ledPartial);
    listRow->addWidget(lblPartial);
    listRow->addWidget(weightLabel);
    listRow->addWidget(edtMaxWeight);
    listRow->addStretch();
    layout->addLayout(listRow);
    layout->addWidget(edtNewNumeric);
    auto* flagsLabel = new QLabel("Additional:", this);
    layout->addWidget(flagsLabel);
    auto* flagsRow = new QHBoxLayout;
    flagsRow->setSpacing(20);
    // Two editors share these boxes: kind 'F' uses all eight for the bits of a byte, kind 'U' up
    // to six for the element's active fields.
    for (auto& box : chkUdf) {
        box = new QCheckBox(this);
        flagsRow->addWidget(box);
        box->hide();
    }
    flagsRow->addStretch();
    layout->addLayout(flagsRow);

    auto* okRow = new QHBoxLayout;
    okbtn = new QPushButton("&Accept New Value", this);
    okbtn->setDefault(true);
    okbtn->setToolTip("Apply your changes - overwrite existing value");
    auto* help2 = new QPushButton("&Help", this);
    okRow->addStretch();
    okRow->addWidget(okbtn);
    okRow->addWidget(help2);
    layout->addLayout(okRow);

    // Whatever belongs to a single editor kind starts hidden, and fill() shows its own choice. A
    // widget added for a new kind must go into this list, or it would appear for the other kinds
    // too.
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblOld, edtOld, mmoOld, edtNewString, mmoNew, dtpNewDate, cbxNewListItem, ledPartial,
             lblPartial, edtMaxWeight, weightLabel, edtNewNumeric, flagsLabel}) {
        w->hide();
    }
    connect(cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(okbtn, &QPushButton::clicked, this, &TfrmResolveConflict::accept);
    for (QPushButton* help : {help1, help2}) {
        connect(help, &QPushButton::clicked, this, [] { ShowHelp("Resolving Editing Conflicts"); });
    }

    // Without a caption for the field there is no prompt to show.
    lblPromptOld->setVisible(caption != ":");
    lblPromptNew->setVisible(caption != ":");
    fill(own, theirs);
    // These two labels are local to the constructor, so fill() cannot show them along with their
    // editors.
    if (kind_ == 'A' && code_ == "QWAC") weightLabel->show();
    if (kind_ == 'F' || kind_ == 'U') flagsLabel->show();
    // Must follow fill(), which can change code_ from "UNAX" to "UNAM". The caller's code is set
    // as soon as the dialog is built, whichever button is pressed later.
    code = code_;
    adjustSize();
}

void TfrmResolveConflict::fill(const TValue& own, const TValue& theirs) {
    own_.Assign(own);
    switch (kind_) {
    case 'A': {
        for (const auto& line : splitChoices(kAnswerChoices)) cbxNewListItem->addItem(Q(line));
        // An answer word holds the answer in its high byte and the tenths of a partial answer in
        // its low byte. The weighted form adds the weight in the upper 16 bits: 0x000A0103 means
        // weight 10, answer 1 and 3 tenths.
        const uint16_t server = theirs.GetWord();
        if (code_ == "QWAC") {
            mmoOld->setPlainText(Q(kQwacMessage));
            mmoOld->setStyleSheet("font-weight: bold;");
            mmoOld->show();
            // A weighted answer offers no button to keep the current value, and keyPressEvent()
            // then ignores Escape as well.
            cancelbtn->hide();
            const int32_t weight = static_cast<int32_t>(theirs.GetCardinal() >> 16);
            edtMaxWeight->setValue(weight);
            edtMaxWeight->show();
            lblOld->setText(
                Q(weightedAnswerText(uint8_t(server >> 8), uint8_t(server & 0xFF), weight)));
        } else {
            lblOld->setText(Q(answerText(uint8_t(server >> 8), uint8_t(server & 0xFF))));
        }
        lblOld->show();
        const uint16_t mine = own.GetWord();
        // The answer number doubles as the row in the list, so a larger byte is cut to 4 before it
        // is used as one.
        previousAnswer_ = std::min<int32_t>(mine >> 8, 4);
        cbxNewListItem->setCurrentIndex(previousAnswer_);
        setPartial(mine & 0xFF);
        cbxNewListItem->show();
        // The user's own answer is shown as it is; the weight rule applies to a new choice.
        answerChanged(false);
        // Connected after the row is set, so that loading the user's answer cannot raise the
        // weight message.
        connect(cbxNewListItem, &QComboBox::currentIndexChanged, this, [this] { answerChanged(); });
        break;
    }
    case 'D':
        lblOld->setText(Q(JulianToText(theirs.GetInteger())));
        lblOld->show();
        dtpNewDate->setUdate(own.GetInteger());
        // For TBDT the first milestone's date becomes the earliest day, while the latest stays as
        // it was. An element without milestones keeps the wide range set in the constructor.
        if (code_ == "TBDT" && !element_.milestones.empty()) {
            dtpNewDate->setDayRange(element_.milestones.front().date, dtpNewDate->MaxDay());
        }
        dtpNewDate->show();
        break;
    case 'F': {
        std::vector<std::string> captions;
        for (int i = 0; i < 8; ++i) captions.push_back("Bit " + std::to_string(i));
        lblOld->setText(Q(flagsText(theirs.GetByte(), captions, 8)));
        lblOld->show();
        for (int i = 0; i < 8; ++i) {
            chkUdf[size_t(i)]->setText(Q(captions[size_t(i)]));
            // Box 0 stands for the highest bit: a byte of 0x81 ticks boxes 0 and 7.
            // acceptedValue() uses the same 7 - i, so the order must stay equal in both.
            chkUdf[size_t(i)]->setChecked((own.GetByte() >> (7 - i)) & 1);
            chkUdf[size_t(i)]->show();
        }
        break;
    }
    case 'I':
    case 'L': {
        const bool impact = kind_ == 'I';
        const auto lines = splitChoices(impact ? kImpactChoices : kLikelihoodChoices);
        for (const auto& line : lines) cbxNewListItem->addItem(Q(line));
        const int32_t serverValue = impact ? theirs.GetByte() : theirs.GetSmallInt();
        const int32_t ownValue = impact ? own.GetByte() : own.GetSmallInt();
        // scaleLineOfValue turns a stored value into a row of the choice list, and
        // scaleValueOfLine in acceptedValue() turns the row back; both need the same impact flag.
        lblOld->setText(Q(lines[size_t(scaleLineOfValue(serverValue, impact))]));
        lblOld->show();
        cbxNewListItem->setCurrentIndex(scaleLineOfValue(ownValue, impact));
        cbxNewListItem->show();
        break;
    }
    case 'N': {
        // Three digits as a rule, never fewer than the values shown need, within the type.
        int64_t low = 0, high = 0;
        conflictNumberRange(isConflictIntegerType(own.valueType) ? own.valueType
                                                                 : TValueType{vtInteger},
                            low, high);
        const int64_t mine = conflictNumber(own);
        const int64_t server = conflictNumber(theirs);
        // The range is 0 to 999, widened to take in the user's own value and then cut to what the
        // type and an int can hold. An own value of -5 makes it start at -5 and one of 1500 makes
        // it end at 1500, while a type that ends at 255 stops it there.
        const int64_t from = std::max({low, int64_t{INT32_MIN}, std::min({int64_t{0}, mine})});
        const int64_t to = std::min({high, int64_t{INT32_MAX}, std::max({int64_t{999}, mine})});
        lblOld->setText(QString::number(server));
        lblOld->show();
        edtNewNumeric->setRange(static_cast<int>(from), static_cast<int>(to));
        edtNewNumeric->setValue(static_cast<int>(std::clamp(mine, from, to)));
        edtNewNumeric->show();
        edtNewNumeric->setFocus();
        break;
    }
    case 'C': {
        // A one-letter value: no letter shows as an empty field.
        const auto letter = [](const TValue& value) {
            const char c = value.valueType == vtChar ? static_cast<char>(value.GetByte())
                           : value.text.empty()      ? '\0'
                                                     : value.text.front();
            return c == '\0' ? QString() : Q(std::string(1, c));
        };
        edtOld->setText(letter(theirs));
        edtOld->show();
        edtNewString->setMaxLength(1);
        edtNewString->setText(letter(own));
        edtNewString->show();
        edtNewString->setFocus();
        break;
    }
    case 'P': {
        lblOld->setText(Q(PersonName(element_, theirs.GetCardinal())));
        lblOld->show();
        for (const auto& name : personChoices(element_)) cbxNewListItem->addItem(Q(name));
        const std::string mine = PersonName(element_, own.GetCardinal());
        // Row 0 is the choice for no person. A name missing from the list makes findText return
        // -1, which max() turns into row 0 as well.
        const int index = mine.empty() ? 0 : cbxNewListItem->findText(Q(mine));
        cbxNewListItem->setCurrentIndex(std::max(index, 0));
        cbxNewListItem->show();
        break;
    }
    case 'T':
        mmoOld->setPlainText(Q(theirs.text));
        mmoOld->show();
        mmoNew->setPlainText(Q(own.text));
        mmoNew->show();
        mmoNew->setFocus();
        break;
    case 'U': {
        const auto names = platform::splitLines(element_.udfNames, {.lfOnly = true});
        std::vector<std::string> captions;
        for (int32_t i = 0; i < 6; ++i) {
            // Inactive fields are skipped, so box and bit numbers differ: with fields 0, 2 and 5
            // active, boxes 0, 1 and 2 stand for them. udfBits_ keeps this mapping for
            // acceptedValue(). A field without a name still gets its box, with an empty caption.
            if (!hasUdf(element_.udfActive, i)) continue;
            udfBits_.push_back(i);
            captions.push_back(size_t(i) < names.size() ? names[size_t(i)] : std::string());
        }
        // The current value lists only the active fields, each with its own bit.
        std::string text;
        for (size_t k = 0; k < udfBits_.size(); ++k) {
            const bool set = hasUdf(theirs.GetWord(), udfBits_[k]);
            text += std::string("[") + (set ? " X " : "    ") + "] " + captions[k] + "     ";
        }
        lblOld->setText(Q(text));
        lblOld->show();
        for (size_t k = 0; k < udfBits_.size(); ++k) {
            chkUdf[k]->setText(Q(captions[k]));
            chkUdf[k]->setChecked(hasUdf(own.GetWord(), udfBits_[k]));
            chkUdf[k]->show();
        }
        break;
    }
    case 'V': {
        const int32_t slot = conflictSelectionSlot(code_);
        // Row 0 is "(Unknown)" with code 0, and optionCodes_ gets one entry for each row added, so
        // a row number can index it. An option without a text still gets a row, which keeps the
        // two in step. The results of FindUdsOptionIndex are used as rows of this list, so the
        // order here matters.
        cbxNewListItem->addItem("(Unknown)");
        optionCodes_.push_back(0);
        if (slot >= 0 && slot < kUserVarDefCount) {
            const TUserVarDef& def = element_.userVarDefs[size_t(slot)];
            const auto texts = platform::splitLines(def.optionTexts, {.lfOnly = true});
            for (size_t i = 0; i < def.optionCodes.size(); ++i) {
                cbxNewListItem->addItem(Q(i < texts.size() ? texts[i] : std::string()));
                optionCodes_.push_back(def.optionCodes[i]);
            }
            const int32_t serverLine = FindUdsOptionIndex(element_, slot, theirs.GetInteger());
            lblOld->setText(cbxNewListItem->itemText(serverLine));
            cbxNewListItem->setCurrentIndex(FindUdsOptionIndex(element_, slot, own.GetInteger()));
        }
        lblOld->show();
        cbxNewListItem->show();
        break;
    }
    default: // 'S'
        // For UNAX a message takes the place of the current value and the edit goes on under the
        // code UNAM, which the constructor hands to the caller.
        if (code_ == "UNAX") {
            mmoOld->setPlainText(Q(kUnaxMessage));
            mmoOld->setStyleSheet("font-weight: bold;");
            mmoOld->show();
            code_ = "UNAM";
        } else {
            edtOld->setText(Q(theirs.text));
            edtOld->show();
        }
        edtNewString->setText(Q(own.text));
        edtNewString->show();
        edtNewString->setFocus();
        break;
    }
}

// The member, the LED bar and the text change together here, so the tenths should be set through
// this method. A value of 7 shows "Partial 70%"; anything above 9 is held at 90%.
void TfrmResolveConflict::setPartial(int32_t tenths) {
    partial_ = std::clamp(tenths, 0, 9);
    ledPartial->SetMeter(partial_);
    lblPartial->setText("Partial " + QString::number(partial_) + "0%");
}

// A weighted answer is judged by the weight now in the spin box, any other by the question's own.
// The result can therefore change after the answer was picked, which is why accept() asks again.
bool TfrmResolveConflict::weightValid() const {
    const int32_t weight = code_ == "QWAC" ? edtMaxWeight->value() : questionWeight_;
    return partialAllowed(static_cast<uint8_t>(cbxNewListItem->currentIndex()), weight);
}

void TfrmResolveConflict::answerChanged(bool check) {
    int32_t answer = cbxNewListItem->currentIndex();
    if (answer == kAnswerPartial && check && !weightValid()) {
        platform::ui().messageBox(platform::MessageKind::Error, kPartialWeightMessage, "",
                                  platform::buttons::OK);
        // Without the blocker, setting the row back would call this method again. The answer
        // returns to the one before; if that was partial too, it becomes unknown, since partial is
        // what the rule has just refused.
        const QSignalBlocker block(cbxNewListItem);
        answer = previousAnswer_ == kAnswerPartial ? kAnswerUnknown : previousAnswer_;
        cbxNewListItem->setCurrentIndex(answer);
    }
    if (answer == kAnswerPartial) {
        // A partial answer with no tenths yet starts at 50%. Tenths set earlier survive a change
        // to another answer and back.
        if (partial_ == 0) setPartial(5);
        ledPartial->show();
        lblPartial->show();
    } else {
        ledPartial->hide();
        lblPartial->hide();
    }
    previousAnswer_ = answer;
}

bool TfrmResolveConflict::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ledPartial &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        int32_t led = ledPartial->LEDAtPos(at.x(), at.y());
        // A point that hits no LED is tried again one pixel to the left and then to the right,
        // which bridges a narrow gap. LED 0 gives 1 tenth and LED 8 gives 9; the last LED is held
        // at 9 too, so the mouse cannot set zero.
        if (led < 0) led = ledPartial->LEDAtPos(at.x() - 1, at.y());
        if (led < 0) led = ledPartial->LEDAtPos(at.x() + 1, at.y());
        if (led >= 0) setPartial(std::min(led + 1, 9));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TValue TfrmResolveConflict::acceptedValue() const {
    TValue value;
    const int32_t line = cbxNewListItem->currentIndex();
    switch (kind_) {
    case 'A': {
        // No selection (-1) becomes answer 0 instead of being shifted into the word. The tenths go
        // in only for a partial answer, so a leftover from an earlier choice is dropped.
        const uint16_t answer =
            static_cast<uint16_t>(std::max(line, 0) << 8 | (line == kAnswerPartial ? partial_ : 0));
        if (code_ == "QWAC") {
            value.SetCardinal(uint32_t(edtMaxWeight->value()) << 16 | answer);
            value.SetValueType(vtWeightedAnswer);
        } else {
            value.SetWord(answer);
            value.SetValueType(vtAnswer);
        }
        break;
    }
    case 'D':
        value.SetInteger(dtpNewDate->Udate());
        value.SetValueType(vtDate);
        break;
    case 'F': {
        uint8_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            if (chkUdf[size_t(i)]->isChecked()) bits |= uint8_t(1u << (7 - i));
        }
        if (own_.valueType == vtWordBits) {
            // A set of 16 flags: the boxes show its low byte, the high byte stays as it was.
            value.SetWord(static_cast<uint16_t>((own_.GetWord() & 0xFF00u) | bits));
            value.SetValueType(vtWordBits);
        } else {
            value.SetByte(bits);
            value.SetValueType(vtByteBits);
        }
        break;
    }
    case 'I':
        value.SetByte(static_cast<uint8_t>(scaleValueOfLine(line, true)));
        break;
    case 'L':
        value.SetSmallInt(static_cast<int16_t>(scaleValueOfLine(line, false)));
        break;
    case 'N':
        value = conflictNumberValue(edtNewNumeric->value(), own_.valueType);
        break;
    case 'C': {
        const std::string typed = platform::toCp1252(edtNewString->text());
        // An emptied field does not clear the letter: the byte the user's value came with goes
        // back in.
        value.SetChar(typed.empty() ? static_cast<char>(own_.GetByte()) : typed.front());
        break;
    }
    case 'P':
        value.SetCardinal(line <= 0 ? 0
                                    : personIdOfName(element_, platform::toCp1252(
                                                                   cbxNewListItem->currentText())));
        break;
    case 'T':
        value.SetString(platform::toCp1252(mmoNew->toPlainText()));
        break;
    case 'U': {
        // The flags of fields not active in the element are not shown and stay as they were.
        uint16_t bits = own_.GetWord();
        for (size_t k = 0; k < udfBits_.size(); ++k) {
            const uint16_t bit = udfBit(udfBits_[k]);
            bits = chkUdf[k]->isChecked() ? uint16_t(bits | bit) : uint16_t(bits & ~bit);
        }
        value.SetWord(bits);
        value.SetValueType(vtWordBits);
        break;
    }
    case 'V':
        // The first row, no selection and a row beyond the codes all give 0, the code entered for
        // "(Unknown)".
        value.SetInteger(line > 0 && size_t(line) < optionCodes_.size() ? optionCodes_[size_t(line)]
                                                                        : 0);
        value.SetValueType(vtCode);
        break;
    default:
        value.SetString(platform::toCp1252(edtNewString->text()));
        break;
    }
    value.UpdateSize();
    return value;
}

// The button and F10 both end here. Returning without the base call keeps the dialog open, so the
// user can still change the answer or the weight.
void TfrmResolveConflict::accept() {
    if (kind_ == 'A' && !weightValid()) {
        platform::ui().messageBox(platform::MessageKind::Error, kPartialWeightMessage, "",
                                  platform::buttons::OK);
        return;
    }
    QDialog::accept();
}

void TfrmResolveConflict::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowHelp("Resolving Editing Conflicts");
        return;
    }
    // Escape is swallowed while the keep button is hidden; otherwise the base class treats it as a
    // rejection, the same as that button.
    if (event->key() == Qt::Key_Escape && !cancelbtn->isVisible()) return;
    QDialog::keyPressEvent(event);
}

// The user's value is replaced only when the result is true, but the code may come back changed
// either way, since the constructor writes it. The server's value is left alone.
bool ResolveEditingConflict(TElement& element, uint32_t objectId, std::string& code,
                            const std::string& who, TValue& own, TValue& theirs) {
    TfrmResolveConflict dialog(element, objectId, code, who, own, theirs,
                               QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    own = dialog.acceptedValue();
    return true;
}

} // namespace korva
