/*
 * Builds the tips dialog, fills it from the tips file and steps through the tips. The constructor
 * does all the preparation and ends by calling nextTip, so the first tip takes the same path as
 * the button and F9. Whether there are tips to show is kept in the enabled state of the Next Tip
 * button, which nextTip tests. NextTip and Showtips live outside the dialog, so the position and
 * the check box choice carry over from one window to the next.
 */
#include "shell/qt/TipsForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "model/References.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "shell/Tips.h"

namespace korva {

namespace {

// The longest target of a link that is opened.
constexpr qsizetype kMaxLinkLength = 127;

} // namespace

Ttipform::Ttipform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("tipform"));
    setWindowTitle(QStringLiteral("KORVA Tips"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* column = new QVBoxLayout(this);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // A child widget does not paint its Window colour unless told to; without this the white
    // palette set below would not show.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto* row = new QHBoxLayout(panel);
    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
    HTMLViewer = new QTextBrowser(panel);
    HTMLViewer->setObjectName(QStringLiteral("HTMLViewer"));
    HTMLViewer->setFrameShape(QFrame::NoFrame);
    HTMLViewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both scroll bars off, the fixed size set near the end of the constructor decides how
    // much of a tip is in view.
    HTMLViewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Links are followed by linkClicked only, never by the viewer itself.
    HTMLViewer->setOpenLinks(false);
    HTMLViewer->setOpenExternalLinks(false);
    QFont cambria(QStringLiteral("Cambria"));
    cambria.setPointSize(13);
    HTMLViewer->setFont(cambria);
    QPalette viewerPalette = HTMLViewer->palette();
    viewerPalette.setColor(QPalette::Base, Qt::white);
    viewerPalette.setColor(QPalette::Text, Qt::black);
    HTMLViewer->setPalette(viewerPalette);
    connect(HTMLViewer, &QTextBrowser::anchorClicked, this, &Ttipform::linkClicked);
    row->addWidget(HTMLViewer, 1);
    column->addWidget(panel, 1);

    auto* buttons = new QHBoxLayout;
    startupCbx = new QCheckBox(QStringLiteral("Show Tips at Start-up"), this);
    startupCbx->setObjectName(QStringLiteral("startupCbx"));
    buttons->addWidget(startupCbx);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(QStringLiteral("F9:"), this));
    NextTipBtn = new QPushButton(QStringLiteral("&Next Tip"), this);
    NextTipBtn->setObjectName(QStringLiteral("NextTipBtn"));
    // Push buttons in a QDialog are auto-default. Left so, Next Tip would take over the Enter key
    // while it has the focus; now Enter still means Ok.
    NextTipBtn->setAutoDefault(false);
    buttons->addWidget(NextTipBtn);
    buttons->addSpacing(12);
    buttons->addWidget(new QLabel(QStringLiteral("F10:"), this));
    OKBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    column->addLayout(buttons);

    // The two actions appear in no menu; adding them to the dialog is what makes their shortcuts
    // work. F9 stays active even while the Next Tip button is disabled, which is why nextTip
    // checks the button itself.
    auto* actNextTip = new QAction(this);
    actNextTip->setShortcut(Qt::Key_F9);
    addAction(actNextTip);
    auto* actOk = new QAction(this);
    actOk->setShortcut(Qt::Key_F10);
    addAction(actOk);
    connect(NextTipBtn, &QPushButton::clicked, this, &Ttipform::nextTip);
    connect(actNextTip, &QAction::triggered, this, &Ttipform::nextTip);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(actOk, &QAction::triggered, this, &QDialog::accept);

    // 1-2: the check box shows Showtips and writes it at once; Next Tip waits for the file.
    startupCbx->setChecked(Showtips);
    // Connected after setChecked, so that showing the stored value does not count as a change by
    // the user.
    connect(startupCbx, &QCheckBox::toggled, this, [](bool on) { Showtips = on; });
    // Stays disabled when the file cannot be read or is not found. Only an error is reported; a
    // missing file passes without a message.
    NextTipBtn->setEnabled(false);
    const TTips file = readTipsFile();
    if (!file.error.empty()) {
        platform::ui().messageBox(platform::MessageKind::Error, file.error, "",
                                  platform::buttons::OK);
    } else if (file.found) {
        NextTipBtn->setEnabled(true);
        tips_ = file.tips;
        // The tips are already taken over at this point; the warning does not stop them from being
        // shown.
        if (file.clamped) {
            platform::ui().messageBox(platform::MessageKind::Warning, tipsClampedMessage(), "",
                                      platform::buttons::OK);
        }
    }

    // 4: the viewer as wide as a line of 21 "m" and 20 "n" in the 13-point font.
    const int width = QFontMetrics(cambria).horizontalAdvance(
        QStringLiteral("mmmmmmmmmmmmmmmmmmmmm nnnnnnnnnnnnnnnnnnnn"));
    // The multiplication comes first because 185 / 377 alone is 0 in integers. A width of 754
    // pixels gives a height of 370.
    HTMLViewer->setFixedSize(width, width * 185 / 377);
    OKBtn->setFocus();

    // 5: the first tip.
    nextTip();
}

// Works on a local copy of the position and stores it only after the page has been set, so an
// exception on the way leaves NextTip as it was.
void Ttipform::nextTip() {
    if (!NextTipBtn->isEnabled()) return;
    int32_t next = NextTip;
    HTMLViewer->setHtml(platform::fromCp1252(nextTipPage(tips_, next)));
    NextTip = next;
}

void Ttipform::linkClicked(const QUrl& url) {
    // Shortened before the check, so the text that is tested is the same text that is shown in the
    // message and opened. A target of 200 characters goes on as its first 127.
    const QString target = url.toString().left(kMaxLinkLength);
    const std::string address = platform::toCp1252(target);
    // Only web and mail addresses are opened; anything else a tip links to is refused.
    if (!isOpenableAddress(address)) {
        platform::ui().messageBox(platform::MessageKind::Error,
                                  "This link cannot be opened:\r\r" + address +
                                      "\r\rOnly web (http, https) and mail (mailto) "
                                      "addresses are opened from tips.",
                                  "", platform::buttons::OK);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPalette palette = HTMLViewer->palette();
    // Remembered so that the same palette object can put the viewer's colour back after the
    // address has been opened.
    const QColor background = palette.color(QPalette::Base);
    palette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    HTMLViewer->setPalette(palette);
    OpenUrl(address);
    palette.setColor(QPalette::Base, background);
    HTMLViewer->setPalette(palette);
    // Qt stacks override cursors, so the wait cursor set above needs exactly one restore.
    QApplication::restoreOverrideCursor();
}

// The dialog lives on the stack and exec returns when it is closed, so each call builds a new
// window and reads the tips file again.
void showTipsWindow(QWidget* parent) {
    Ttipform window(parent);
    window.exec();
}

} // namespace korva
