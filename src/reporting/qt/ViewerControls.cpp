#include "reporting/qt/ViewerControls.h"

#include "platform/UiServices.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QScrollArea>
#include <QToolButton>

namespace korva {

QToolButton* addToolButton(QWidget* parent, QHBoxLayout* row, const QString& text,
                           const QString& hint, const char* name, ButtonFocus focus) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    if (focus == ButtonFocus::Never) b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
}

QScrollArea* makePageDesk(QWidget* parent, const QColor& desk, const char* name) {
    auto* box = new QScrollArea(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAlignment(Qt::AlignCenter);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, desk);
    box->setPalette(palette);
    box->setBackgroundRole(QPalette::Window);
    box->setWidgetResizable(false);
    return box;
}

void showViewerError(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", platform::buttons::OK);
}

std::string createFailedText(const std::string& path) {
    return "Unable to create file!\r\r\xAB " + path + " \xBB";
}

} // namespace korva
