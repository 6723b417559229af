#pragma once
// The reader's HTML viewer: a text browser that takes module pages from memory, serves their
// images from the open book's graph list (never from the disk or the network) and reports a
// followed link with its address exactly as the page wrote it: a click on a link, or Enter on
// the link that Tab framed.
#include <QTextBrowser>

namespace reader {
class GraphList;

class HtmlView : public QTextBrowser {
    Q_OBJECT
public:
    explicit HtmlView(QWidget* parent = nullptr);
    // The graph list images are served from (not owned; nullptr for none).
    void setGraphList(const GraphList* graphs) { graphs_ = graphs; }
    // Shows a page held in the code page of the books.
    void showPage(const std::string& html);
    const std::string& page() const { return page_; }
    // The href of the link framed for the keyboard (Tab), empty when none is.
    QString focusedLink() const;

signals:
    // The href of the anchor clicked, as written in the page.
    void linkClicked(const QString& href);
    // A right click on a linked image: the link's href and where the menu goes.
    void imageMenuRequested(const QString& href, const QPoint& globalPos);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const GraphList* graphs_ = nullptr;
    std::string page_;
    QString pressedAnchor_;
    QPoint pressedAt_;
};

} // namespace reader
