#pragma once
// Ttipform, the tips window: one tip of "TIPS.TXT" at a time, rendered as HTML, with Next Tip
// (F9), Ok (F10) and the check box that decides whether the window opens at start-up (written to
// the Showtips setting at once). Links in a tip open only when they are web or mail addresses.
#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace korva {

class Ttipform : public QDialog {
    Q_OBJECT
public:
    explicit Ttipform(QWidget* parent = nullptr);

    QTextBrowser* viewer() const { return HTMLViewer; }
    QCheckBox* startupCheckBox() const { return startupCbx; }
    QPushButton* nextTipButton() const { return NextTipBtn; }
    QPushButton* okButton() const { return OKBtn; }
    const std::vector<std::string>& tips() const { return tips_; }

    // Next Tip (button or F9): nothing while the button is disabled.
    void nextTip();
    // A click on a link of a tip.
    void linkClicked(const QUrl& url);

private:
    QTextBrowser* HTMLViewer = nullptr;
    QCheckBox* startupCbx = nullptr;
    QPushButton* NextTipBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    std::vector<std::string> tips_;
};

// Shows the tips window modally (the main window's first activation and its tips command).
void showTipsWindow(QWidget* parent = nullptr);

} // namespace korva
