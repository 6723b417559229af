/*
 * Shows a question in a small window on top that can be dragged by its whole surface. The panel
 * and label cover that surface and would receive the mouse events themselves, so an event filter
 * passes those on to the window's own mouse handlers. These share a dragging flag and the last
 * pointer position. A form saver is set up at the end of construction and captures the placement
 * on destruction.
 */
#include "reader/qt/QuestionWindow.h"

#include "controls/qt/FormSaver.h"
#include "platform/qt/QtText.h"
#include "reader/qt/ReaderWindow.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace reader {

QuestionWindow::QuestionWindow(const std::string& question, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("QuesForm"));
    setWindowTitle(QStringLiteral("Question:"));
    // Closing deletes the window, so it must be created with new, and a plain pointer to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(414, 142);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(3);
    panel->setAutoFillBackground(true);
    QPalette light = panel->palette();
    light.setColor(QPalette::Window, light.color(QPalette::Midlight));
    panel->setPalette(light);
    auto* inner = new QVBoxLayout(panel);
    label_ = new QLabel(platform::fromCp1252(question));
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setContextMenuPolicy(Qt::DefaultContextMenu);
    label_->installEventFilter(this);
    inner->addWidget(label_, 1);
    layout->addWidget(panel);
    panel->installEventFilter(this);
    // The key and the centring are set before Loaded() is called, so that it finds both in place.
    saver_ = new korva::TFormSaver(this, korva::FormSaverVariant::Reader);
    saver_->setKey(kReaderKey);
    saver_->setScreenCentred(true);
    saver_->Loaded();
}

// Done in the destructor body, while the QWidget part and its geometry still exist.
QuestionWindow::~QuestionWindow() {
    saver_->CapturePlacement();
}

// Returning true keeps a mouse event from the child once it is handled here. The handlers use
// global positions, so it makes no difference which child the event came from.
bool QuestionWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::ContextMenu:
        // Only the label has the menu. Dismissing it makes exec() return null, which differs from
        // the action, so the window stays open.
        if (watched == label_) {
            QMenu menu;
            QAction* close = menu.addAction(QStringLiteral("Close"));
            if (menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos()) == close)
                this->close();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void QuestionWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    last_ = event->globalPosition().toPoint();
}

void QuestionWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPoint now = event->globalPosition().toPoint();
    // Moves by the step since the last event: from (100, 100) to (110, 95) shifts the window by
    // +10, -5.
    move(pos() + (now - last_));
    last_ = now;
}

void QuestionWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a drag does not end it.
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

} // namespace reader
