/*
 * Runs a modal box that works through a callback. The constructor sets up pictures and buttons
 * from the kind and the button bits; the first show starts a short timer, whose timeout runs the
 * callback, fills the schedule panel if one was bound, and then closes the box, offers OK or
 * leaves it as it is. Buttons, Escape, the close box and callback result 1 end in done() with a
 * platform answer, which exec() hands to the caller. Bound schedule values stay with the caller
 * and must outlive the box, because edits in the panel are written straight into them.
 */
#include "update/qt/StatusBox.h"

#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace korva {

namespace {

QLabel* picture(QStyle::StandardPixmap which, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(32, 32));
    // Keeps the picture's place at 32 by 32 even where the style supplies a smaller pixmap.
    label->setFixedSize(32, 32);
    return label;
}

} // namespace

TfrmAuStatus::TfrmAuStatus(const std::string& caption, const std::string& text, int32_t kind,
                           StatusCallback callback, uint32_t enabledButtons,
                           uint32_t visibleButtons, QWidget* parent)
    : QDialog(parent), callback_(std::move(callback)) {
    setObjectName("frmAuStatus");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    imgWarning = picture(QStyle::SP_MessageBoxWarning, this);
    imgInformation = picture(QStyle::SP_MessageBoxInformation, this);
    imgConfirmation = picture(QStyle::SP_MessageBoxQuestion, this);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    // The lines come partly from the server (package and file names): shown as they stand.
    Label1->setTextFormat(Qt::PlainText);

    btnOk = new QPushButton("OK", this);
    btnNo = new QPushButton("No", this);
    btnCancel = new QPushButton("Cancel", this);
    for (QPushButton* b : {btnOk, btnNo, btnCancel}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    // One button serves as OK and as Yes, and the caption is read at the click because it may be
    // renamed further down. The answer hangs on that text: changing "Yes" in one of the two places
    // would turn a Yes into idOk.
    connect(btnOk, &QPushButton::clicked, this,
            [this] { done(btnOk->text() == "Yes" ? platform::idYes : platform::idOk); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(platform::idNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(platform::idCancel); });

    pnlEditUpdateInfo = new QWidget(this);
    pnlEditUpdateInfo->setObjectName("pnlEditUpdateInfo");
    cbCheckUpdates = new QCheckBox("Check for updates every", pnlEditUpdateInfo);
    OvcNumberDays = new QSpinBox(pnlEditUpdateInfo);
    // The same limits are used by the clamp in runCallback(); change them together.
    OvcNumberDays->setRange(1, 369);
    OvcNumberDays->setSingleStep(1);
    auto* panel = new QHBoxLayout(pnlEditUpdateInfo);
    panel->setContentsMargins(8, 4, 8, 4);
    panel->addWidget(cbCheckUpdates);
    panel->addWidget(OvcNumberDays);
    panel->addWidget(new QLabel("days.", pnlEditUpdateInfo));
    panel->addStretch();
    pnlEditUpdateInfo->setVisible(false);
    pnlEditUpdateInfo->setEnabled(false);
    // Also fires when code sets the value, which is why runCallback() puts the caller's number
    // back. Until a schedule is bound it writes nothing.
    connect(OvcNumberDays, &QSpinBox::valueChanged, this, [this](int v) {
        if (days_) *days_ = v;
    });
    auto writeOnOff = [this] {
        if (checkUpdates_) *checkUpdates_ = cbCheckUpdates->isChecked();
    };
    // A click emits both signals and writes the same value twice; setChecked() emits toggled
    // alone.
    connect(cbCheckUpdates, &QCheckBox::clicked, this, writeOnOff);
    connect(cbCheckUpdates, &QCheckBox::toggled, this, writeOnOff);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 16, 16, 0);
    top->addWidget(imgWarning, 0, Qt::AlignTop);
    top->addWidget(imgInformation, 0, Qt::AlignTop);
    top->addWidget(imgConfirmation, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addWidget(Label1, 1, Qt::AlignVCenter);
    // The visible buttons form one centred row, 5 pixels apart.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnNo);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(pnlEditUpdateInfo);

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    // The callback may process events while it works; a repeating timer could then start it a
    // second time inside the first run.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfrmAuStatus::runCallback);

    // setText() also resizes the box through fitSize(), which reads the label and the panel, so
    // both must exist by now.
    setText(text);
    imgWarning->setVisible(kind != 2 && kind != 3);
    imgInformation->setVisible(kind == 2);
    imgConfirmation->setVisible(kind == 3);
    std::string title = kind == 2 ? "Information" : kind == 3 ? "Confirm" : "Warning";
    if (!caption.empty()) title = caption;
    setWindowTitle(platform::fromCp1252(title));

    // OK wins when both bits are set, as they share a button: visible bits 5 (Yes and OK) show
    // "OK". With neither bit the button stays hidden until callback result 2 brings it up.
    if (visibleButtons & statusbutton::kOk) {
        btnOk->setVisible(true);
        btnOk->setEnabled(enabledButtons & statusbutton::kOk);
    } else if (visibleButtons & statusbutton::kYes) {
        btnOk->setText("Yes");
        btnOk->setVisible(true);
        btnOk->setEnabled(enabledButtons & statusbutton::kYes);
    }
    btnNo->setVisible(visibleButtons & statusbutton::kNo);
    btnNo->setEnabled(enabledButtons & statusbutton::kNo);
    btnCancel->setVisible(visibleButtons & statusbutton::kCancel);
    // Enabling is independent of visibility: with the Cancel bit enabled but not visible, Escape
    // still closes the box.
    btnCancel->setEnabled(enabledButtons & statusbutton::kCancel);
    fitSize();
}

// A label 200 wide gives 275 and so the minimum of 300; one 400 wide gives 475. The panel counts
// only when it is really on screen, so its height is added after runCallback() has shown it.
void TfrmAuStatus::fitSize() {
    Label1->adjustSize();
    const QSize label = Label1->sizeHint();
    int height = label.height() + 120;
    if (pnlEditUpdateInfo->isVisible()) height += pnlEditUpdateInfo->sizeHint().height();
    setFixedSize(std::max(300, label.width() + 75), height);
}

void TfrmAuStatus::setText(const std::string& text) {
    Label1->setText(platform::messageFromCp1252(text));
    fitSize();
}

void TfrmAuStatus::showInformationPicture() {
    imgWarning->setVisible(false);
    imgConfirmation->setVisible(false);
    imgInformation->setVisible(true);
}

// Binds and enables but shows nothing: the panel appears after the callback, so call this from the
// callback or before it. If either pointer is null, the panel stays hidden.
void TfrmAuStatus::enableSchedulePanel(int32_t* days, bool* checkUpdates) {
    days_ = days;
    checkUpdates_ = checkUpdates;
    pnlEditUpdateInfo->setEnabled(true);
}

void TfrmAuStatus::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can receive further show events, for example after being hidden; the flag keeps
    // those from running the callback again.
    if (!started_) {
        started_ = true;
        Timer1->start();
    }
}

// Pending events are handled first so that the box can paint before the callback occupies the
// thread. Without a callback the result is 1 and the box closes at once.
void TfrmAuStatus::runCallback() {
    QApplication::processEvents();
    const int32_t result = callback_ ? callback_(*this) : 1;
    if (pnlEditUpdateInfo->isEnabled() && days_ && checkUpdates_) {
        // Setting the controls fires the handlers that write through the bound pointers. A stored
        // 500 would come back as 369 without any edit by the user, so both values are saved here
        // and restored after the controls are set.
        const int32_t days = *days_;
        const bool on = *checkUpdates_;
        OvcNumberDays->setValue(std::clamp(days, 1, 369));
        cbCheckUpdates->setChecked(on);
        *days_ = days;
        *checkUpdates_ = on;
        pnlEditUpdateInfo->setVisible(true);
        fitSize();
    }
    if (result == 1) {
        // A box that closes by itself gives the same answer as a cancelled one; the caller cannot
        // tell them apart by it.
        done(platform::idCancel);
    } else if (result == 2) {
        btnOk->setVisible(true);
        btnOk->setEnabled(true);
        btnOk->setFocus();
    }
}

void TfrmAuStatus::keyPressEvent(QKeyEvent* event) {
    // Escape is used up here even when Cancel is disabled, since the base class would otherwise
    // reject the dialog.
    if (event->key() == Qt::Key_Escape) {
        if (btnCancel->isEnabled()) done(platform::idCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Unlike Escape, the close box does not ask whether Cancel is enabled.
void TfrmAuStatus::closeEvent(QCloseEvent* event) {
    event->accept();
    done(platform::idCancel);
}

int32_t ShowUpdateStatus(const std::string& caption, const std::string& text, int32_t kind,
                         StatusCallback callback, uint32_t enabledButtons,
                         uint32_t visibleButtons) {
    QApplication::processEvents();
    // The box lives on this stack frame, so the reference given to the callback must not be kept
    // beyond exec(). Without an active window it has no parent.
    TfrmAuStatus box(caption, text, kind, std::move(callback), enabledButtons, visibleButtons,
                     QApplication::activeWindow());
    return box.exec();
}

} // namespace korva
