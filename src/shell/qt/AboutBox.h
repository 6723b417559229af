#pragma once
// TaboutBoxForm, the About box of the Help menu: the splash picture, the program's name drawn
// twice one pixel apart, the version text the caller gives, a small risk-matrix picture at the
// bottom right and an Ok button (F10). A long program name widens the box; the box opens in the
// middle of the screen.
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace korva {

class TaboutBoxForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 705;
    static constexpr int kHeight = 505;

    explicit TaboutBoxForm(QWidget* parent = nullptr);

    // The version text, shown as it is given.
    void setVersionText(const QString& text);
    QLabel* nameLabel() const { return Label2; }
    QLabel* nameShadowLabel() const { return Label3; }
    QLabel* versionLabel() const { return Label1; }
    QPushButton* okButton() const { return okBTN; }
    QLabel* secondPicture() const { return Image2; }
    QLabel* picture() const { return Image1; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblF10 = nullptr;
    QPushButton* okBTN = nullptr;
};

// Shows the About box with the version label's text (trimmed, one blank on each side).
void ShowAboutBox(const QString& versionLabel, QWidget* parent = nullptr);

} // namespace korva
