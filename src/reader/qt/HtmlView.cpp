#include "reader/qt/HtmlView.h"

#include "platform/qt/QtText.h"
#include "reader/GraphList.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMouseEvent>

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

void HtmlView::mousePressEvent(QMouseEvent* event) {
    pressedAnchor_ = anchorAt(event->position().toPoint());
    QTextBrowser::mousePressEvent(event);
}

void HtmlView::mouseReleaseEvent(QMouseEvent* event) {
    const QString anchor = anchorAt(event->position().toPoint());
    QTextBrowser::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !anchor.isEmpty() && anchor == pressedAnchor_ &&
        !textCursor().hasSelection())
        emit linkClicked(anchor);
    pressedAnchor_.clear();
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
