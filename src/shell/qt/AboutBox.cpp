/*
 * Builds a fixed-size dialog in two stages. The constructor creates the child widgets and places
 * the picture, the name and the version label, since their places depend only on constants and on
 * the measured width of the name. The resize handler then places the button, its key label and the
 * small matrix picture from the dialog's final size. ShowAboutBox ties this together: it fills in
 * the version text and runs the dialog modally until it closes.
 */
#include "shell/qt/AboutBox.h"

#include <QAction>
#include <QBitmap>
#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>

#include "controls/qt/MainForm.h"
#include "model/Settings.h"
#include "platform/qt/QtText.h"
#include "shell/qt/SplashForm.h"

namespace korva {

namespace {

// Width kept for the name in the standard box: it starts at 404 + 24 = 428 and ends at 667, which
// leaves 38 pixels to the right edge at 705.
constexpr int kNameWidth = 239;
constexpr int kPictureWidth = 404;
constexpr int kTileSize = 72;
constexpr int kTileMargin = 12;

// The second picture: a three-by-three risk matrix, green where likelihood and impact are low,
// yellow across the middle and red where both are high, with the marker of a rated item.
QPixmap riskMatrixTile() {
    // A new pixmap has undefined contents, so it is filled before anything is painted on it.
    QPixmap tile(kTileSize, kTileSize);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    const QColor green(0x4C, 0xA6, 0x4C), yellow(0xF2, 0xD4, 0x3D), red(0xD9, 0x40, 0x2B);
    // Rows from the top (high likelihood) down, columns from low impact to high.
    const QColor cells[3][3] = {{yellow, red, red}, {green, yellow, red}, {green, green, yellow}};
    // Three cells of (72 - 3) / 3 = 23 pixels start at 1.5 and end at 70.5, so the outer half of
    // the 1.5-pixel pen still fits inside the 72-pixel tile.
    constexpr int cell = (kTileSize - 3) / 3;
    painter.setPen(QPen(QColor(0x20, 0x30, 0x40), 1.5));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRectF box(1.5 + column * cell, 1.5 + row * cell, cell, cell);
            painter.fillRect(box, cells[row][column]);
            painter.drawRect(box);
        }
    // Smoothing is switched on only after the grid is drawn, so it affects the round marker alone.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(QColor(0x20, 0x30, 0x40));
    // The centre is (59, 13), the middle of the top right red cell, with a radius of 4.6.
    painter.drawEllipse(QPointF(1.5 + 2.5 * cell, 1.5 + 0.5 * cell), cell / 5.0, cell / 5.0);
    return tile;
}

} // namespace

TaboutBoxForm::TaboutBoxForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutBoxForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    const QString name = platform::fromCp1252(ProgramName);
    setWindowTitle(QStringLiteral("About ") + name);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    // The picture's colour key (magenta) marks its rounded corners: they show the dialog.
    QPixmap picture = QPixmap::fromImage(programPicture(false));
    // The mask must be set before the label gets the pixmap, because the label keeps its own copy.
    picture.setMask(picture.createMaskFromColor(QColor(255, 0, 255)));
    Image1->setPixmap(picture);
    Image1->setGeometry(8, 8, kPictureWidth, kHeight - 16 - 30);

    QFont big(QStringLiteral("Times New Roman"), 36);
    big.setBold(true);
    big.setItalic(true);
    const int nameLeft = kPictureWidth + 24;
    // The grey copy is created before the blue one, because later siblings are stacked on top;
    // swapping them would put the shadow over the name.
    Label3 = new QLabel(name, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(big);
    Label3->setStyleSheet(QStringLiteral("color: #808080"));
    Label3->adjustSize();
    Label2 = new QLabel(name, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(big);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label2->setStyleSheet(QStringLiteral("color: #000080"));
    const int textWidth = QFontMetrics(big).horizontalAdvance(name) + 8;
    int nameWidth = kNameWidth;
    int formWidth = kWidth;
    // A long name widens the box by what it needs beyond the name's place.
    if (textWidth > kNameWidth) {
        // For example, a text width of 308 gives a box of 705 + (308 - 239) = 774, so the right
        // margin stays 38.
        nameWidth = textWidth;
        formWidth += textWidth - kNameWidth;
    }
    const int nameHeight = QFontMetrics(big).height() + 4;
    Label2->setGeometry(nameLeft, 40, nameWidth, nameHeight);
    Label3->setGeometry(nameLeft + 1, 41, nameWidth, nameHeight);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(riskMatrixTile());
    Image2->resize(kTileSize, kTileSize);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignHCenter);
    Label1->setGeometry(nameLeft, 40 + nameHeight + 12, nameWidth, 24);

    okBTN = new QPushButton(QStringLiteral("&Ok"), this);
    okBTN->setObjectName(QStringLiteral("okBTN"));
    okBTN->setDefault(true);
    connect(okBTN, &QPushButton::clicked, this, &QDialog::accept);
    lblF10 = new QLabel(QStringLiteral("F10:"), this);
    lblF10->setObjectName(QStringLiteral("lblF10"));
    lblF10->setStyleSheet(QStringLiteral("color: #008080"));
    auto* actOk = new QAction(this);
    actOk->setObjectName(QStringLiteral("actOk"));
    actOk->setShortcut(Qt::Key_F10);
    connect(actOk, &QAction::triggered, this, &QDialog::accept);
    // The shortcut works only once the action belongs to a widget, here the dialog.
    addAction(actOk);

    // The size must be final before centring, and the children must exist before a resize event,
    // which uses them unchecked.
    setFixedSize(formWidth, kHeight);
    centreOnScreen(this);
}

void TaboutBoxForm::setVersionText(const QString& text) {
    Label1->setText(text);
}

void TaboutBoxForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The button stays centred along the bottom, its F10 label 25 pixels to its left.
    okBTN->adjustSize();
    // At a width of 705 a 75-pixel button starts at 315 and its key label at 290.
    const int left = (width() - okBTN->width()) / 2;
    okBTN->move(left, height() - okBTN->height() - 10);
    lblF10->adjustSize();
    lblF10->move(left - 25, okBTN->y() + (okBTN->height() - lblF10->height()) / 2);
    Image2->move(width() - Image2->width() - kTileMargin,
                 height() - Image2->height() - kTileMargin);
}

void ShowAboutBox(const QString& versionLabel, QWidget* parent) {
    TaboutBoxForm box(parent);
    box.setVersionText(QStringLiteral(" ") + versionLabel.trimmed() + QStringLiteral(" "));
    box.exec();
}

} // namespace korva
