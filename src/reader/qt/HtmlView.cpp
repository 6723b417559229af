#include "reader/qt/HtmlView.h"

#include "platform/qt/QtText.h"
#include "reader/GraphList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>

namespace reader {

HtmlView::HtmlView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void HtmlView::showPage(const std::string& html) {
    page_ = html;
    setHtml(platform::fromCp1252(html));
}

QVariant HtmlView::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource || !graphs_) return {};
    // Pages name an image by the path it was extracted to; the graph list holds it under its
    // plain file name.
    const std::string path = platform::toCp1252(name.toString(QUrl::PreferLocalFile));
    const GraphEntry* entry = graphs_->find(plainFileName(path));
    if (!entry) return {};
    const std::string_view data = graphs_->data(*entry);
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(data.data()),
                            static_cast<int>(data.size())))
        return {};
    return image;
}

namespace {
bool isEnterKey(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
} // namespace

QString HtmlView::focusedLink() const {
    // Tab frames a link by selecting exactly its text; any other selection is the user's.
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return {};
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextCursor probe(document());
    probe.setPosition(start + 1); // the format of the first selected character
    const QTextCharFormat first = probe.charFormat();
    if (!first.isAnchor() || first.anchorHref().isEmpty()) return {};
    probe.setPosition(end);
    if (probe.charFormat().anchorHref() != first.anchorHref()) return {};
    if (start > 0) {
        probe.setPosition(start);
        if (probe.charFormat().anchorHref() == first.anchorHref()) return {};
    }
    return first.anchorHref();
}

bool HtmlView::event(QEvent* event) {
    // Enter on a framed link follows it, before the window's own use of Enter.
    if (event->type() == QEvent::ShortcutOverride && isEnterKey(static_cast<QKeyEvent*>(event)) &&
        !focusedLink().isEmpty()) {
        event->accept();
        return true;
    }
    return QTextBrowser::event(event);
}

void HtmlView::keyPressEvent(QKeyEvent* event) {
    if (isEnterKey(event)) {
        const QString link = focusedLink();
        if (!link.isEmpty()) {
            event->accept();
            emit linkClicked(link);
            return;
        }
    }
    QTextBrowser::keyPressEvent(event);
}

void HtmlView::mousePressEvent(QMouseEvent* event) {
    pressedAt_ = event->position().toPoint();
    pressedAnchor_ = event->button() == Qt::LeftButton ? anchorAt(pressedAt_) : QString();
    QTextBrowser::mousePressEvent(event);
}

void HtmlView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QString anchor = anchorAt(at);
    const QString pressed = pressedAnchor_;
    pressedAnchor_.clear();
    QTextBrowser::mouseReleaseEvent(event);
    // A press and release on the same link is a click, whatever the browser selected for it
    // (a pressed link is framed as a selection); a drag that selects text is not.
    if (event->button() == Qt::LeftButton && !anchor.isEmpty() && anchor == pressed &&
        (at - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        emit linkClicked(anchor);
}

void HtmlView::contextMenuEvent(QContextMenuEvent* event) {
    const QString anchor = anchorAt(event->pos());
    if (anchor.contains(QStringLiteral("VIEWGRAF://"), Qt::CaseInsensitive)) {
        emit imageMenuRequested(anchor, event->globalPos());
        return;
    }
    QTextBrowser::contextMenuEvent(event);
}

} // namespace reader
