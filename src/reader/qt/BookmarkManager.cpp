/*
 * Builds the bookmark dialog and keeps its rows in step with the BookmarkList passed in, which is
 * held by reference and must outlive the dialog. Rows are added in the order of the list's items,
 * so a row number doubles as an index into them. Deleting changes the list at once and then
 * rebuilds the rows through refresh, while a jump stores the bookmark in chosen_ and closes the
 * dialog for the caller to read it.
 */
#include "reader/qt/BookmarkManager.h"

#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace reader {

BookmarkManager::BookmarkManager(BookmarkList& list, QWidget* parent)
    : QDialog(parent), bookmarks_(list) {
    setObjectName(QStringLiteral("bkmkForm"));
    setWindowTitle(QStringLiteral(" Bookmark manager"));
    setMinimumSize(450, 300);
    auto* layout = new QHBoxLayout(this);
    auto* bevel = new QFrame;
    bevel->setFrameShape(QFrame::Panel);
    bevel->setFrameShadow(QFrame::Raised);
    auto* bevelLayout = new QVBoxLayout(bevel);
    bevelLayout->setContentsMargins(8, 8, 8, 8);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("markNewVlb"));
    list_->setUniformItemSizes(true);
    list_->setStyleSheet(QStringLiteral("QListWidget{background:palette(button)}"
                                        "QListWidget::item{height:18px}"));
    bevelLayout->addWidget(list_);
    layout->addWidget(bevel, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and the one with the
        // focus would then take the Enter key from Jump.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    jump_ = button("BitBtnjump", QStringLiteral("&Jump"));
    jump_->setDefault(true);
    delete_ = button("BitBtndel", QStringLiteral("&Delete"));
    deleteAll_ = button("Bitbtndelall", QStringLiteral("Del..  &All"));
    QPushButton* close = button("BitBtnclose", QStringLiteral("&Close"));
    QPushButton* help = button("BitBtnhelp", QStringLiteral("&Help"));
    buttons->addStretch(1);
    // The buttons were made without a parent; joining their layout to the dialog's gives them one,
    // and with it an owner.
    layout->addLayout(buttons);
    connect(jump_, &QPushButton::clicked, this, &BookmarkManager::jump);
    connect(delete_, &QPushButton::clicked, this, &BookmarkManager::deleteSelected);
    connect(deleteAll_, &QPushButton::clicked, this, &BookmarkManager::deleteAll);
    // Closing this way leaves chosen_ untouched.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so without a handler the button does
        // nothing.
        if (onHelp) onHelp(kBookmarkHelpTopic);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, &BookmarkManager::jump);
    connect(list_, &QListWidget::currentRowChanged, this, &BookmarkManager::updateButtons);
    resize(520, 340);
    // Must come after the list box and the buttons exist, since it uses them all.
    refresh();
}

// Each showing starts at the first bookmark with the focus in the list, whatever row was current
// before.
void BookmarkManager::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (bookmarks_.size() > 0) {
        list_->setCurrentRow(0);
        list_->setFocus();
    }
    updateButtons();
}

void BookmarkManager::refresh() {
    // Read before clear(), which loses the current row.
    const int row = list_->currentRow();
    list_->clear();
    for (const Bookmark& b : bookmarks_.items())
        list_->addItem(platform::fromCp1252(b.description));
    // Deleting row 4 of five leaves four rows, so row 3 is chosen; deleting row 2 keeps 2, now the
    // next bookmark. With no row before (-1), the first is taken. An empty list is left out, as
    // clamp needs its upper bound not below the lower.
    if (list_->count() > 0) list_->setCurrentRow(std::clamp(row, 0, list_->count() - 1));
    updateButtons();
}

void BookmarkManager::updateButtons() {
    const bool any = bookmarks_.size() > 0;
    const bool selected = any && list_->currentRow() >= 0;
    jump_->setEnabled(selected);
    delete_->setEnabled(selected);
    deleteAll_->setEnabled(any);
}

void BookmarkManager::jump() {
    const int row = list_->currentRow();
    // The row is checked against the bookmarks as well, since it is about to index them. The
    // dialog stays open after the message.
    if (row < 0 || static_cast<size_t>(row) >= bookmarks_.size()) {
        platform::ui().messageBox(platform::MessageKind::Information,
                                  "Please select a bookmark item", "", platform::buttons::OK);
        return;
    }
    chosen_ = bookmarks_.items()[static_cast<size_t>(row)];
    accept();
}

void BookmarkManager::deleteSelected() {
    const int row = list_->currentRow();
    if (row < 0) return;
    // The bookmark goes first and the rows follow; until refresh has run, the rows and the items
    // do not match.
    bookmarks_.remove(static_cast<size_t>(row));
    refresh();
    list_->setFocus();
}

void BookmarkManager::deleteAll() {
    bookmarks_.clear();
    refresh();
}

} // namespace reader
