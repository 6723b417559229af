/*
 * Ends the process in a fixed order: the caller's autosave, a modal message, then the exit. The
 * window is complete when its constructor returns; the text is set before the size, because the
 * size is measured from the label's text and bold font. The halt works with either of its
 * arguments empty. The exit function is kept in file-level state, so a replacement holds until it
 * is set again.
 */
#include "shell/qt/EmergencyHaltWindow.h"

#include "controls/qt/MainForm.h"
#include "platform/UiServices.h"
#include "shell/EmergencyHalt.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace korva {

namespace {

// fitToText measures without word wrap, so the breaks placed here decide how wide the window
// becomes.
constexpr char kHaltText[] =
    "\r\rError!  The file handle for the KORVA 4 executable has been lost!\r\rEssentially, the "
    "drive that KORVA was running from has disappeared;\rthis can be caused by the removal of "
    "the media that KORVA is\rinstalled on, loss of a network connection, or an actual drive "
    "failure.\r\rThis is a catastrophic error, and KORVA must now terminate.\r\rWhile KORVA is "
    "shutting down, you may see some additional\rerror messages, as KORVA attempts to crash "
    "gracefully.";

std::function<void(int32_t)> gExitProcess;

} // namespace

TfrmEmergencyHalt::TfrmEmergencyHalt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEmergencyHalt"));
    setWindowTitle(QStringLiteral("KORVA 4"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(15);
    setFont(font);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Plain text keeps QLabel from guessing whether the message is rich text.
    Label1->setTextFormat(Qt::PlainText);
    QFont bold = font;
    bold.setBold(true);
    Label1->setFont(bold);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(55);
    Button1 = new QPushButton(QStringLiteral("Close"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(100, 33);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto* panelLayout = new QHBoxLayout(Panel2);
    // The margins and the button fill the panel's fixed height exactly: 13 + 33 + 9 = 55.
    panelLayout->setContentsMargins(0, 13, 0, 9);
    panelLayout->addStretch(1);
    panelLayout->addWidget(Button1);
    panelLayout->addStretch(1);

    Action1 = new QAction(QStringLiteral("close"), this);
    Action1->setObjectName(QStringLiteral("Action1"));
    Action1->setShortcut(QKeySequence(Qt::Key_F10));
    connect(Action1, &QAction::triggered, this, &TfrmEmergencyHalt::Action1Execute);
    // A shortcut works only once its action belongs to a widget; being the action's parent is not
    // enough.
    addAction(Action1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Label1, 1);
    layout->addWidget(Panel2);
    Button1->setFocus();

    FormCreate();
    fitToText();
}

void TfrmEmergencyHalt::FormCreate() {
    Label1->setText(QString::fromStdString(platform::messageTextToUtf8(kHaltText)));
}

void TfrmEmergencyHalt::fitToText() {
    // 540 by 336 holds the message in a narrow font; a wider one (the bold face of the
    // desktop's sans serif) makes the window as large as its lines, each shown whole.
    constexpr int kSide = 20;
    constexpr int kBelow = 8;
    const QSize text =
        Label1->fontMetrics()
            .boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignHCenter | Qt::AlignTop, Label1->text())
            .size();
    // Text 600 wide and 300 high gives 640 by 363 with the panel's 55; text 400 by 200 stays at
    // 540 by 336.
    setFixedSize(std::max(540, text.width() + 2 * kSide),
                 std::max(336, text.height() + kBelow + Panel2->height()));
}

void TfrmEmergencyHalt::Action1Execute() {
    accept();
}

void performEmergencyHalt(TfrmEmergencyHalt* window, const std::function<void()>& autosave) {
    // The program's file is gone but the running program is intact: keep the user's work
    // before anything else.
    if (autosave) {
        // Nothing thrown by the autosave may leave this function, or the message and the exit
        // below would be skipped.
        try {
            autosave();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Autosave during the emergency halt failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Autosave during the emergency halt failed\n");
        }
    }
    if (window) {
        centreOverMainForm(window);
        // Blocks until the user closes the window. The result is ignored, since every way of
        // closing it leads to the exit.
        window->exec();
    }
    // If a replacement did return, std::exit below would still keep the [[noreturn]] promise.
    if (gExitProcess) gExitProcess(kEmergencyHaltExitCode);
    std::exit(kEmergencyHaltExitCode);
}

void setEmergencyExitForTests(std::function<void(int32_t)> exitProcess) {
    gExitProcess = std::move(exitProcess);
}

} // namespace korva
