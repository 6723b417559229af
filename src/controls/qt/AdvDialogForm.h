#pragma once
// The form shared by the Explorer-style Open, Save As and Select Directory dialogs: a places
// bar on the left, a "Look in: " folder box with a small toolbar on top, the list of the
// current folder (icons, small icons, list, details or thumbnails), and at the bottom the name
// box with its drop-down of recent names, the file-type box and the buttons.
//
// The components (controls/qt/AdvFileDialogs.h) configure it at every Execute; the rules it
// applies are in controls/FileDialogRules.h and controls/PlacesBar.h.
#include "controls/FileDialogRules.h"
#include "controls/FileMasks.h"
#include "controls/PlacesBar.h"

#include <QDialog>
#include <QPixmap>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QCompleter;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QAbstractItemView;
class QItemSelectionModel;

namespace korva {

class TSpeedButtonEx;
class DialogMaskProxy;
class FolderCompleter;
class DialogIconProvider;

// Draws an icon into a bitmap one row taller, its transparent area and the extra bottom row in
// `backColor` (so that the bottom-left pixel, the glyph's transparent colour, is the panel's).
QPixmap IconToBitmap(const QIcon& icon, int32_t size, const QColor& backColor);

class TAdvDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TAdvDialogForm(AdvDialogKind kind, QWidget* parent = nullptr);
    ~TAdvDialogForm() override;

    AdvDialogKind kind() const { return kind_; }

    // ---- Set up by the component at Execute ----
    void setDialogKey(std::string key) { key_ = std::move(key); }
    const std::string& dialogKey() const { return key_; }
    void setFilter(std::string_view filter);
    void setShowHidden(bool show);
    void setHelpHandler(std::function<void()> handler);
    void setCheckOptions(const AdvCheckOptions& options, std::string defaultExt);
    // Reads placement, view style and recent names, fills the places (may throw the unknown
    // special-folder error) and opens `folder`.
    void prepare(const platform::NativePath& folder, const std::string& nameBoxText);
    void setViewStyle(int32_t style);
    // The view style the component asks for at every show; it wins over the stored one.
    void setPreferredViewStyle(std::optional<int32_t> style) { preferredViewStyle_ = style; }
    int32_t viewStyle() const { return viewStyle_; }

    // ---- State ----
    platform::NativePath currentFolder() const { return folder_; }
    // Opens a folder in the list; false (and nothing changes) when it cannot be opened.
    bool openFolder(const platform::NativePath& folder, bool remember = true);
    std::vector<ListItem> selectedItems() const;
    const std::string& currentMasks() const { return masks_; }
    RecentNames& recentNames() { return recent_; }
    const Places& places() const;
    // The place button held down, -1 for none.
    int32_t highlightedPlace() const;
    // Runs the OK button (typed navigation, then the checks; accepts when they pass).
    void runOk();
    // The result after the form closed with OK.
    AdvDialogResult result() const;
    // Loading of the current folder finished (the list is complete).
    bool folderLoaded() const { return loaded_; }
    // Selects the list items of these names in the current folder.
    void selectNames(const std::vector<std::string>& names);

    // ---- Controls ----
    QFrame* pnlToolBar = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* veCombobox = nullptr;
    QToolButton* btnBack = nullptr;
    QToolButton* btnUpLevel = nullptr;
    QToolButton* btnNewFolder = nullptr;
    QToolButton* btnViewStyle = nullptr;
    QMenu* pmViewStyles = nullptr;
    QFrame* pnlPlaces = nullptr;
    std::array<TSpeedButtonEx*, 5> btnPlaces{};
    QStackedWidget* views = nullptr;
    QListView* veListview = nullptr;
    QTreeView* veDetails = nullptr;
    QFrame* pnlEditFields = nullptr;
    QLabel* lblFileName = nullptr;
    QComboBox* cbFileName = nullptr;
    QLineEdit* edtFileName = nullptr; // the name box proper (edtFolderName for folders)
    QLabel* lblFileType = nullptr;
    QComboBox* cbFileType = nullptr;
    QCheckBox* cbReadOnly = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

signals:
    void folderChanged();
    void listLoaded();

protected:
    void done(int result) override;

private:
    void buildUi();
    QFrame* buildToolBar();
    QFrame* buildPlacesBar();
    QStackedWidget* buildFolderViews();
    QFrame* buildEditFields();
    void buildCompleter();
    void connectControls();
    void applyViewStyle();
    void folderWasChanged();
    void selectionChanged();
    void nameEdited(const QString& text);
    void fileTypeChosen(int index);
    void placeClicked(int32_t index);
    void newFolder();
    void goBack();
    void goUp();
    void itemActivated(const QModelIndex& index);
    void fillLookIn();
    void fillPlaceButtons();
    void rebuildListing();
    QAbstractItemView* currentView() const;

    AdvDialogKind kind_;
    std::string key_;
    platform::NativePath folder_;
    std::vector<platform::NativePath> history_;
    std::string masks_ = "*.*";
    FileFilter filter_;
    AdvCheckOptions options_;
    std::string defaultExt_;
    RecentNames recent_;
    int32_t viewStyle_ = vsxIcon;
    std::optional<int32_t> preferredViewStyle_;
    bool loaded_ = false;
    bool settingNameBox_ = false;
    int32_t repaintCounter_ = 6;
    std::function<void()> help_;

    QFileSystemModel* fsModel_ = nullptr;
    DialogMaskProxy* proxy_ = nullptr;
    QItemSelectionModel* selection_ = nullptr;
    FolderCompleter* completer_ = nullptr;
};

} // namespace korva
