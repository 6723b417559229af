#pragma once
// TbkmkForm, the bookmark manager: the user's bookmarks listed by description, with Jump,
// Delete, Delete All, Close and Help. The list it edits is the reader's, in memory; the file is
// written when the reader closes.
#include "reader/Bookmarks.h"

#include <QDialog>

#include <functional>
#include <optional>

class QListWidget;
class QPushButton;

namespace reader {

class BookmarkManager : public QDialog {
    Q_OBJECT
public:
    BookmarkManager(BookmarkList& list, QWidget* parent = nullptr);

    // Called with the bookmark's help topic.
    std::function<void(const std::string& topic)> onHelp;
    // The bookmark chosen by Jump, once the window has closed.
    const std::optional<Bookmark>& chosen() const { return chosen_; }

    QListWidget* listBox() const { return list_; }
    void jump();
    void deleteSelected();
    void deleteAll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void updateButtons();

    BookmarkList& bookmarks_;
    std::optional<Bookmark> chosen_;
    QListWidget* list_ = nullptr;
    QPushButton* jump_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* deleteAll_ = nullptr;
};

inline constexpr const char* kBookmarkHelpTopic = "6.0  Using the Bookmark Manager";

} // namespace reader
