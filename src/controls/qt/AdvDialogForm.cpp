/*
 * Runs one dialog form for opening files, saving files or choosing a folder, with kind_ selecting
 * the differences. A QFileSystemModel feeds a sorting and filtering proxy, which two views show
 * with one shared selection. Folder changes go through openFolder, which updates the model, the
 * views, the completer and, through folderWasChanged, the controls around the list. The name box
 * and the selection influence each other, with settingNameBox_ breaking the loop. The caller sets
 * filter, options and handlers, calls prepare before showing, and reads result after acceptance;
 * runOk decides whether typed text is a command or an answer.
 */
#include "controls/qt/AdvDialogForm.h"

#include "controls/DialogDisk.h"
#include "controls/FileMasks.h"
#include "controls/qt/FileIconsByName.h"
#include "controls/qt/SpeedButtonEx.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace korva {

using platform::displayPath;
using platform::NativePath;
using platform::nativePath;

namespace {

// One set of places per dialog kind, shared by every component of that kind.
Places gPlaces[3];

// The enum value is the array index, so a further dialog kind would need a larger gPlaces.
Places& placesOf(AdvDialogKind kind) {
    return gPlaces[static_cast<int>(kind)];
}

const QColor kAppWorkSpace(0x80, 0x80, 0x80);

NativePath processFolder() {
    return platform::fileSystem().currentFolder();
}

SpecialFolders specialFolders() {
    auto location = [](QStandardPaths::StandardLocation which) {
        return nativePath(QStandardPaths::writableLocation(which));
    };
    SpecialFolders f;
    // Home is looked up first because it stands in for the others below; it is not checked itself.
    f.home = location(QStandardPaths::HomeLocation);
    f.desktop = location(QStandardPaths::DesktopLocation);
    f.documents = location(QStandardPaths::DocumentsLocation);
    f.music = location(QStandardPaths::MusicLocation);
    f.pictures = location(QStandardPaths::PicturesLocation);
    f.videos = location(QStandardPaths::MoviesLocation);
    // A folder this desktop does not have opens the home folder instead.
    for (NativePath* p : {&f.desktop, &f.documents, &f.music, &f.pictures, &f.videos})
        if (!dialogdisk::isDirectory(*p)) *p = f.home;
    return f;
}

QIcon placeIcon(int32_t iconIndex, const QStyle* style) {
    switch (iconIndex) {
    case piRecent:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case piDesktop:
        return style->standardIcon(QStyle::SP_DesktopIcon);
    case piDocuments:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case piComputer:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case piHome:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    default:
        return style->standardIcon(QStyle::SP_DirIcon);
    }
}

} // namespace

// The bitmap is one pixel taller than the icon, so its bottom line keeps the back color. The fill
// also shows through the transparent parts of the icon.
QPixmap IconToBitmap(const QIcon& icon, int32_t size, const QColor& backColor) {
    QPixmap out(size, size + 1);
    out.fill(backColor);
    QPainter painter(&out);
    // Small theme icons are scaled up so that every place shows the same size.
    const QPixmap pixmap = icon.pixmap(QSize(size, size));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(0, 0, size, size), pixmap);
    // Painting has to finish before the pixmap is returned, since the painter still exists at that
    // point.
    painter.end();
    return out;
}

// Lists every folder and the files that match the current mask list (file dialogs).
class DialogMaskProxy : public QSortFilterProxyModel {
public:
    DialogMaskProxy(QFileSystemModel* source, QObject* parent)
        : QSortFilterProxyModel(parent), fs_(source) {
        setSourceModel(source);
    }
    void setMasks(const std::string& masks) {
        masks_ = masks;
        // Makes the proxy ask filterAcceptsRow again for its rows, so the new masks must already
        // be stored.
        invalidateRowsFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QModelIndex index = fs_->index(row, 0, parent);
        // Folders pass whatever the mask is. This keeps them open to navigation, and the parents
        // of the shown folder need it too: a proxy cannot map an index whose ancestors are
        // filtered out.
        if (!index.isValid() || fs_->isDir(index)) return true;
        return MatchesMaskList(nativePath(fs_->filePath(index)).bytes(), masks_);
    }

    // Folders first, then by the column: names without regard to case, sizes and dates as
    // numbers.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const bool leftDir = fs_->isDir(left);
        // For descending order the proxy swaps the operands of the comparison, which would put
        // folders last. Flipping the answer cancels that, so folders stay on top in both
        // directions.
        if (leftDir != fs_->isDir(right))
            return sortOrder() == Qt::AscendingOrder ? leftDir : !leftDir;
        switch (left.column()) {
        // The numbers are the columns of QFileSystemModel: 1 size, 2 type, 3 date. Equal values
        // leave the switch and are ordered by name, which also serves column 0.
        case 1:
            if (fs_->size(left) != fs_->size(right)) return fs_->size(left) < fs_->size(right);
            break;
        case 2: {
            const int byType = fs_->type(left).compare(fs_->type(right), Qt::CaseInsensitive);
            if (byType != 0) return byType < 0;
            break;
        }
        case 3:
            if (fs_->lastModified(left) != fs_->lastModified(right))
                return fs_->lastModified(left) < fs_->lastModified(right);
            break;
        default:
            break;
        }
        return QString::compare(fs_->fileName(left), fs_->fileName(right), Qt::CaseInsensitive) < 0;
    }

private:
    QFileSystemModel* fs_;
    std::string masks_ = "*.*";
};

// Completes names typed into the name box: full paths as they stand, other names inside the
// folder the list shows (the box keeps them relative).
class FolderCompleter : public QCompleter {
public:
    using QCompleter::QCompleter;
    // Set by openFolder on each change of folder; while it is empty, paths are completed as
    // QCompleter does it.
    QString folder;

    QStringList splitPath(const QString& path) const override {
        if (path.startsWith(QLatin1Char('/')) || folder.isEmpty())
            return QCompleter::splitPath(path);
        // The completion model is a tree from the root, so a relative name needs its full path to
        // be found: with folder "/data/docs", typing "re" is looked up as "/data/docs/re".
        return QCompleter::splitPath(QDir(folder).filePath(path));
    }
    // Called after Return or Enter in the list of completions: the list takes the key for
    // itself, so without this the first Return only closes the list.
    std::function<void()> onReturn;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Tested before the base class sees the key, because the base class closes the list and
        // isVisible() would then be false.
        const bool returnInList = event->type() == QEvent::KeyPress && watched == popup() &&
                                  popup()->isVisible() &&
                                  (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        const bool handled = QCompleter::eventFilter(watched, event);
        // Queued, so that the completion chosen in the list is in the name box first.
        if (returnInList && onReturn) QTimer::singleShot(0, this, onReturn);
        return handled;
    }
    QString pathFromIndex(const QModelIndex& index) const override {
        const QString full = QCompleter::pathFromIndex(index);
        // The slash at the end keeps "/data/docs" from matching "/data/docs2", and the root folder
        // already has one. With folder "/data/docs", "/data/docs/a.txt" is offered as "a.txt".
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + '/';
        if (!folder.isEmpty() && full.startsWith(prefix) && !typedAbsolute())
            return full.mid(prefix.size());
        return full;
    }

private:
    // A path typed from the root keeps full completions, so that they still begin with what the
    // user typed.
    bool typedAbsolute() const { return completionPrefix().startsWith(QLatin1Char('/')); }
};

// The model and proxy must exist before buildUi, which attaches the views to the proxy.
// setShowHidden needs only the model and so can run before the controls are made.
TAdvDialogForm::TAdvDialogForm(AdvDialogKind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(kind == AdvDialogKind::Open   ? QStringLiteral("Open")
                   : kind == AdvDialogKind::Save ? QStringLiteral("Save As")
                                                 : QStringLiteral("Select Directory"));
    resize(545, 360);
    setMinimumSize(545, 360);
    fsModel_ = new QFileSystemModel(this);
    // The model is read-only by default; renaming in the list, which newFolder starts too, needs
    // it writable.
    fsModel_->setReadOnly(false);
    fsModel_->setResolveSymlinks(false);
    fsModel_->setIconProvider(fileIconsByName());
    proxy_ = new DialogMaskProxy(fsModel_, this);
    proxy_->setDynamicSortFilter(true);
    proxy_->sort(0);
    setShowHidden(kind == AdvDialogKind::Directory);
    buildUi();
    connect(fsModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        // The model loads folders in the background, so a late signal may belong to a folder
        // already left. Only the current one sets loaded_ and is announced.
        if (nativePath(path) == folder_) {
            loaded_ = true;
            emit listLoaded();
        }
    });
}

TAdvDialogForm::~TAdvDialogForm() = default;

void TAdvDialogForm::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    root->addWidget(buildToolBar());

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(4, 0, 4, 4);
    middle->setSpacing(4);
    root->addLayout(middle, 1);
    auto* mainColumn = new QVBoxLayout;
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);

    middle->addWidget(buildPlacesBar());

    mainColumn->addWidget(buildFolderViews(), 1);
    middle->addLayout(mainColumn, 1);

    mainColumn->addWidget(buildEditFields());

    // These three steps come last: the completer needs the name box, connectControls needs each
    // control it wires, and applyViewStyle needs the views.
    buildCompleter();
    connectControls();
    applyViewStyle();
}

// "Look in: ", the folder box and the toolbar.
QFrame* TAdvDialogForm::buildToolBar() {
    pnlToolBar = new QFrame(this);
    pnlToolBar->setFixedHeight(41);
    auto* top = new QHBoxLayout(pnlToolBar);
    top->setContentsMargins(8, 6, 8, 6);
    Label2 = new QLabel(QStringLiteral("Look in: "), pnlToolBar);
    veCombobox = new QComboBox(pnlToolBar);
    veCombobox->setMinimumWidth(200);
    veCombobox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Label2->setBuddy(veCombobox);
    top->addWidget(Label2);
    top->addWidget(veCombobox, 1);
    auto toolButton = [this](QStyle::StandardPixmap icon, const char* hint) {
        auto* b = new QToolButton(pnlToolBar);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QString::fromLatin1(hint));
        b->setAutoRaise(true);
        return b;
    };
    btnBack = toolButton(QStyle::SP_ArrowBack, "Go to last folder visited");
    btnUpLevel = toolButton(QStyle::SP_FileDialogToParent, "Up one level");
    btnNewFolder = toolButton(QStyle::SP_FileDialogNewFolder, "Create new folder");
    btnViewStyle = toolButton(QStyle::SP_FileDialogListView,
                              kind_ == AdvDialogKind::Save ? "View Menu" : "View menu");
    btnViewStyle->setPopupMode(QToolButton::InstantPopup);
    pmViewStyles = new QMenu(btnViewStyle);
    auto* group = new QActionGroup(pmViewStyles);
    const char* styles[] = {"Icons", "Small Icons", "List", "Details", "Thumbnails"};
    // The index goes straight to setViewStyle, so the order of the labels has to follow the
    // numbering of the vsx constants.
    for (int32_t i = 0; i < 5; ++i) {
        QAction* a = pmViewStyles->addAction(QString::fromLatin1(styles[i]));
        a->setCheckable(true);
        a->setData(i);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { setViewStyle(i); });
    }
    // The check mark is set each time the menu opens, because prepare and other callers change
    // viewStyle_ without going through the menu.
    connect(pmViewStyles, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : pmViewStyles->actions()) a->setChecked(a->data().toInt() == viewStyle_);
    });
    btnViewStyle->setMenu(pmViewStyles);
    for (QToolButton* b : {btnBack, btnUpLevel, btnNewFolder, btnViewStyle}) top->addWidget(b);
    return pnlToolBar;
}

// The places bar on the left.
QFrame* TAdvDialogForm::buildPlacesBar() {
    pnlPlaces = new QFrame(this);
    pnlPlaces->setFixedWidth(99);
    pnlPlaces->setFrameShape(QFrame::Panel);
    pnlPlaces->setFrameShadow(QFrame::Sunken);
    pnlPlaces->setLineWidth(1);
    pnlPlaces->setAutoFillBackground(true);
    QFont placeFont = font();
    for (int32_t i = 0; i < 5; ++i) {
        auto* b = new TSpeedButtonEx(pnlPlaces);
        // A fixed pitch of 56 pixels: the buttons start at y = 1, 57, 113, 169 and 225.
        b->setGeometry(1, 1 + 56 * i, 96, 55);
        b->SetFlat(true);
        b->setGroupIndex(1);
        // The current folder may match none of the places, and folderWasChanged then leaves every
        // button up.
        b->setAllowAllUp(true);
        b->SetLayout(blGlyphTop);
        b->SetSpacing(i == 0 ? 0 : 4);
        QPalette pal = b->palette();
        // White text suits the gray background that prepare gives the bar.
        pal.setColor(QPalette::WindowText, Qt::white);
        b->setPalette(pal);
        b->setFont(placeFont);
        connect(b, &TSpeedButtonEx::OnClick, this, [this, i] { placeClicked(i); });
        btnPlaces[static_cast<size_t>(i)] = b;
    }
    return pnlPlaces;
}

// The list of the current folder, in two views sharing one selection.
QStackedWidget* TAdvDialogForm::buildFolderViews() {
    views = new QStackedWidget(this);
    veListview = new QListView(views);
    veDetails = new QTreeView(views);
    veListview->setModel(proxy_);
    veDetails->setModel(proxy_);
    // Taken after setModel, because setModel gives a view a new selection model. Sharing it keeps
    // the selection when the view style changes.
    selection_ = veListview->selectionModel();
    veDetails->setSelectionModel(selection_);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(veListview),
                                 static_cast<QAbstractItemView*>(veDetails)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // A double click is left out of the edit triggers because it opens the item through
        // itemActivated.
        v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        v->setDragDropMode(QAbstractItemView::DropOnly);
        connect(v, &QAbstractItemView::doubleClicked, this, &TAdvDialogForm::itemActivated);
    }
    veDetails->setRootIsDecorated(false);
    // Folders are entered with openFolder, not unfolded inside the list.
    veDetails->setItemsExpandable(false);
    veDetails->setSortingEnabled(true);
    // Sorting acts on the shared proxy, so a click on a column header reorders the icon and list
    // views as well.
    veDetails->sortByColumn(0, Qt::AscendingOrder);
    fitDetailColumns(*veDetails);
    views->addWidget(veListview);
    views->addWidget(veDetails);
    connect(selection_, &QItemSelectionModel::selectionChanged, this,
            &TAdvDialogForm::selectionChanged);
    return views;
}

// The name box, the file type and the buttons below the list.
QFrame* TAdvDialogForm::buildEditFields() {
    pnlEditFields = new QFrame(this);
    pnlEditFields->setFixedHeight(kind_ == AdvDialogKind::Directory ? 81 : 96);
    auto* grid = new QGridLayout(pnlEditFields);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setHorizontalSpacing(8);
    lblFileName = new QLabel(kind_ == AdvDialogKind::Directory ? QStringLiteral("Folder name:")
                                                               : QStringLiteral("File name:"),
                             pnlEditFields);
    cbFileName = new QComboBox(pnlEditFields);
    cbFileName->setEditable(true);
    // Return in an editable combo box would otherwise add the typed text to the drop-down, which
    // is meant to hold the recent names.
    cbFileName->setInsertPolicy(QComboBox::NoInsert);
    cbFileName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edtFileName = cbFileName->lineEdit();
    // The object name differs by kind, so code that looks the box up by name has to know which
    // dialog it has.
    edtFileName->setObjectName(kind_ == AdvDialogKind::Directory ? "edtFolderName" : "edtFileName");
    lblFileName->setBuddy(cbFileName);
    OKBtn = new QPushButton(kind_ == AdvDialogKind::Save ? QStringLiteral("&Save")
                                                         : QStringLiteral("&Ok"),
                            pnlEditFields);
    CancelBtn = new QPushButton(kind_ == AdvDialogKind::Save ? QStringLiteral("&Cancel")
                                                             : QStringLiteral("Cancel"),
                                pnlEditFields);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), pnlEditFields);
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    CancelBtn->setAutoDefault(false);
    HelpBtn->setAutoDefault(false);
    grid->addWidget(lblFileName, 0, 0);
    grid->addWidget(cbFileName, 0, 1);
    grid->addWidget(OKBtn, 0, 2);
    lblFileType = new QLabel(kind_ == AdvDialogKind::Save ? QStringLiteral("Save as type:")
                                                          : QStringLiteral("Files of type:"),
                             pnlEditFields);
    cbFileType = new QComboBox(pnlEditFields);
    lblFileType->setBuddy(cbFileType);
    grid->addWidget(lblFileType, 1, 0);
    grid->addWidget(cbFileType, 1, 1);
    grid->addWidget(CancelBtn, 1, 2);
    grid->addWidget(HelpBtn, kind_ == AdvDialogKind::Directory ? 1 : 2, 2);
    cbReadOnly = new QCheckBox(QStringLiteral("Open as read-only"), pnlEditFields);
    grid->addWidget(cbReadOnly, 2, 1);
    if (kind_ == AdvDialogKind::Directory) {
        lblFileType->hide();
        cbFileType->hide();
        // Adding the button again moves it: Qt takes a widget out of its old cell first. With the
        // file type row hidden, Cancel stands beside OK and Help takes the second row.
        grid->addWidget(CancelBtn, 0, 3);
    }
    if (kind_ != AdvDialogKind::Open) cbReadOnly->hide();
    return pnlEditFields;
}

// Completion of folder and file names typed into the name box.
void TAdvDialogForm::buildCompleter() {
    completer_ = new FolderCompleter(this);
    // A model of its own, since fsModel_ follows the shown folder while typed paths may lead
    // anywhere.
    auto* completionModel = new QFileSystemModel(completer_);
    completionModel->setIconProvider(fileIconsByName());
    completionModel->setRootPath(QString());
    completionModel->setFilter(kind_ == AdvDialogKind::Directory
                                   ? QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden
                                   : QDir::AllEntries | QDir::NoDotAndDotDot);
    completer_->setModel(completionModel);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseSensitive);
    cbFileName->setCompleter(completer_);
    completer_->onReturn = [this] {
        // This runs from the event queue, so the dialog may have closed or the focus moved since
        // the key was pressed.
        if (isVisible() && edtFileName->hasFocus()) runOk();
    };
}

void TAdvDialogForm::connectControls() {
    // textEdited reports only typing by the user, so names that the code puts in the box do not
    // clear the selection.
    connect(edtFileName, &QLineEdit::textEdited, this, &TAdvDialogForm::nameEdited);
    connect(edtFileName, &QLineEdit::textChanged, this, [this](const QString& text) {
        // textChanged also reports text set by code, so the button follows names that come from
        // the selection. A folder dialog keeps OK enabled with an empty box.
        if (kind_ != AdvDialogKind::Directory) OKBtn->setEnabled(!text.trimmed().isEmpty());
    });
    connect(cbFileName, &QComboBox::activated, this, [this](int index) {
        edtFileName->setText(cbFileName->itemText(index));
        // setText does not emit textEdited, so a name picked from the drop-down has to clear the
        // list selection by this direct call.
        nameEdited(edtFileName->text());
        edtFileName->setFocus();
    });
    connect(cbFileType, &QComboBox::activated, this, &TAdvDialogForm::fileTypeChosen);
    connect(OKBtn, &QPushButton::clicked, this, &TAdvDialogForm::runOk);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (help_) help_();
    });
    connect(btnBack, &QToolButton::clicked, this, &TAdvDialogForm::goBack);
    connect(btnUpLevel, &QToolButton::clicked, this, &TAdvDialogForm::goUp);
    connect(btnNewFolder, &QToolButton::clicked, this, &TAdvDialogForm::newFolder);
    // The path is read from the item data that fillLookIn stored with each entry.
    connect(veCombobox, &QComboBox::activated, this,
            [this](int index) { openFolder(nativePath(veCombobox->itemData(index).toString())); });
}

void TAdvDialogForm::setFilter(std::string_view filter) {
    filter_ = parseFilter(filter);
    cbFileType->clear();
    for (const std::string& d : filter_.descriptions) cbFileType->addItem(platform::fromCp1252(d));
    if (cbFileType->count() > 0) cbFileType->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so fileTypeChosen does not run and the masks of the
    // first type are set here.
    masks_ = masksForFileType(filter_, 0);
    rebuildListing();
}

void TAdvDialogForm::fileTypeChosen(int index) {
    // Without a filter there is nothing to choose, and the masks in force stay.
    if (filter_.masks.empty() || index < 0) return;
    masks_ = masksForFileType(filter_, static_cast<size_t>(index));
    rebuildListing();
}

void TAdvDialogForm::rebuildListing() {
    // A folder dialog lists no files, so masks have nothing to act on there.
    if (kind_ != AdvDialogKind::Directory) proxy_->setMasks(masks_);
}

void TAdvDialogForm::setShowHidden(bool show) {
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot;
    // Leaving QDir::Files out is what makes the folder dialog list folders only.
    if (kind_ != AdvDialogKind::Directory) filters |= QDir::Files;
    if (show) filters |= QDir::Hidden;
    fsModel_->setFilter(filters);
}

void TAdvDialogForm::setHelpHandler(std::function<void()> handler) {
    help_ = std::move(handler);
    // An empty handler hides the Help button, so there is no button without an effect.
    HelpBtn->setVisible(static_cast<bool>(help_));
}

// Only stored here; runOk and result read them later, so they must be set before the user can
// confirm.
void TAdvDialogForm::setCheckOptions(const AdvCheckOptions& options, std::string defaultExt) {
    options_ = options;
    defaultExt_ = std::move(defaultExt);
}

const Places& TAdvDialogForm::places() const {
    return placesOf(kind_);
}

// Brings the form into its starting state for one showing, in an order that matters: the placement
// and recent names come from the registry, the places must be filled before openFolder because
// folderWasChanged looks up which one to highlight, and the name box is set last so that opening
// the folder cannot change it.
void TAdvDialogForm::prepare(const NativePath& folder, const std::string& nameBoxText) {
    platform::Registry& reg = platform::registry();
    // Placement and view style.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a fixed 1024 by 768 area stands in, so the placement still has bounds.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect desk = screen ? screen->virtualGeometry() : work;
    const DialogPlacement current{geometry().x(), geometry().y(), width(), height(), {}};
    const DialogPlacement p =
        readDialogPlacement(reg, key_, current, {work.x(), work.y(), work.width(), work.height()},
                            {desk.x(), desk.y(), desk.width(), desk.height()});
    // A stored size may be smaller than the form allows, so the minimum wins.
    setGeometry(p.left, p.top, std::max(p.width, minimumWidth()),
                std::max(p.height, minimumHeight()));
    if (p.viewStyle) setViewStyle(*p.viewStyle);
    // Applied second, so a style asked for by the caller wins over the stored one.
    if (preferredViewStyle_) setViewStyle(*preferredViewStyle_);
    // Recent names into the drop-down, oldest first.
    recent_.load(reg, key_);
    cbFileName->clear();
    for (const std::string& name : recent_.names())
        cbFileName->addItem(displayPath(NativePath(name)));
    // Places are read at every show; an unknown special folder stops the show here.
    fillPlaces(reg, specialFolders(), placesOf(kind_));
    fillPlaceButtons();
    QPalette pal = pnlPlaces->palette();
    pal.setColor(QPalette::Window, kAppWorkSpace);
    pnlPlaces->setPalette(pal);

    // Emptied before openFolder, so that folderWasChanged turns the Back button off; folders of an
    // earlier showing must not come back.
    history_.clear();
    NativePath start = folder;
    // A start folder that no longer exists is replaced by the program's folder.
    if (!dialogdisk::isDirectory(start)) start = NativePath(platform::programFolder());
    openFolder(start, false);
    history_.clear();
    settingNameBox_ = true;
    edtFileName->setText(displayPath(NativePath(nameBoxText)));
    settingNameBox_ = false;
    if (kind_ != AdvDialogKind::Directory)
        OKBtn->setEnabled(!edtFileName->text().trimmed().isEmpty());
    folderWasChanged();
    edtFileName->setFocus();
}

void TAdvDialogForm::fillPlaceButtons() {
    const Places& places = placesOf(kind_);
    for (size_t i = 0; i < places.size(); ++i) {
        TSpeedButtonEx* b = btnPlaces[i];
        // Place and button share one index; an unused place keeps its position and only hides its
        // button.
        b->setVisible(places[i].used());
        b->SetCaption(displayPath(NativePath(places[i].DisplayName)));
        b->setGlyph(IconToBitmap(placeIcon(places[i].IconIndex, style()), 32, kAppWorkSpace));
    }
    pnlPlaces->update();
}

void TAdvDialogForm::placeClicked(int32_t index) {
    const TPlace& place = placesOf(kind_)[static_cast<size_t>(index)];
    // A place with a folder simply opens it. One without a folder is the recent place and shows a
    // menu.
    if (!place.folder.empty()) {
        openFolder(place.folder);
        return;
    }
    // The recent place offers the folders of the recent names, newest first.
    QMenu menu(this);
    std::vector<NativePath> seen;
    for (auto it = recent_.names().rbegin(); it != recent_.names().rend(); ++it) {
        // A folder dialog remembers folders themselves, the file dialogs remember files, so there
        // the containing folder is taken.
        NativePath folder =
            kind_ == AdvDialogKind::Directory ? NativePath(*it) : NativePath(*it).folder();
        // Several recent files may share a folder; the first one met is the newest and sets its
        // position in the menu.
        if (std::find(seen.begin(), seen.end(), folder) != seen.end()) continue;
        if (!dialogdisk::isDirectory(folder)) continue;
        seen.push_back(folder);
        menu.addAction(displayPath(folder))->setData(displayPath(folder));
    }
    if (seen.empty()) menu.addAction(QStringLiteral("(no recent folders)"))->setEnabled(false);
    TSpeedButtonEx* b = btnPlaces[static_cast<size_t>(index)];
    // The menu opens at the right edge of the button. exec returns null when the user closes it
    // without choosing.
    if (QAction* chosen = menu.exec(b->mapToGlobal(QPoint(b->width(), 0))))
        openFolder(nativePath(chosen->data().toString()));
    // The click has changed which button is down. When no folder was chosen, this brings the
    // highlight back to the place that matches the current folder.
    folderWasChanged();
}

int32_t TAdvDialogForm::highlightedPlace() const {
    for (size_t i = 0; i < btnPlaces.size(); ++i)
        if (btnPlaces[i]->Down()) return static_cast<int32_t>(i);
    return -1;
}

// Returns false and changes nothing when the path is not a folder. `remember` is false for prepare
// and goBack, which must not add to the history.
bool TAdvDialogForm::openFolder(const NativePath& typed, bool remember) {
    const NativePath folder = plainFolderPath(typed);
    if (!dialogdisk::isDirectory(folder)) return false;
    // Opening the same folder again adds no step, so Back does not seem to do nothing.
    if (remember && !folder_.empty() && folder_ != folder) history_.push_back(folder_);
    folder_ = folder;
    // Both folder_ and this flag must be set before setRootPath: the directoryLoaded handler
    // compares with folder_ and sets the flag again.
    loaded_ = false;
    const QString path = displayPath(folder);
    fsModel_->setRootPath(path);
    // The views show the proxy, so the index of the file system model has to be mapped before it
    // can be their root.
    const QModelIndex root = proxy_->mapFromSource(fsModel_->index(path));
    veListview->setRootIndex(root);
    veDetails->setRootIndex(root);
    // Items selected in the folder just left must not count in selectedItems, which feeds the
    // checks and the result.
    selection_->clear();
    completer_->folder = path;
    folderWasChanged();
    return true;
}

void TAdvDialogForm::folderWasChanged() {
    fillLookIn();
    // The root has no parent to go to.
    btnUpLevel->setEnabled(folder_.bytes() != "/");
    btnBack->setEnabled(!history_.empty());
    const int32_t down =
        placeToHighlight(placesOf(kind_), shownFolderName(folder_, placesOf(kind_)));
    // The other buttons are raised first and the matching one pressed afterwards. With no match,
    // down is negative and all of them end up raised.
    for (size_t i = 0; i < btnPlaces.size(); ++i)
        if (static_cast<int32_t>(i) != down) btnPlaces[i]->SetDown(false);
    if (down >= 0) btnPlaces[static_cast<size_t>(down)]->SetDown(true);
    if (repaintCounter_ > 0) {
        --repaintCounter_;
        pnlPlaces->update();
    }
    emit folderChanged();
}

void TAdvDialogForm::fillLookIn() {
    // The folder and its parents, the root first.
    veCombobox->clear();
    std::vector<NativePath> chain;
    NativePath p = folder_;
    // Climbs to the root, so "/data/docs" gives the entries "/", "/data" and "/data/docs". The
    // checks on the parent end the loop for a path that is its own parent or is relative.
    while (!p.empty()) {
        chain.push_back(p);
        if (p.bytes() == "/") break;
        NativePath parent = p.folder();
        if (parent == p || parent.bytes() == ".") break;
        p = parent;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        veCombobox->addItem(style()->standardIcon(QStyle::SP_DirIcon), displayPath(*it),
                            displayPath(*it));
    // The last entry is the current folder. Setting it from code does not emit activated, so no
    // folder is opened again.
    veCombobox->setCurrentIndex(veCombobox->count() - 1);
}

void TAdvDialogForm::goBack() {
    if (history_.empty()) return;
    const NativePath previous = history_.back();
    // Removed before openFolder, because folderWasChanged sets the Back button by what is left in
    // the history.
    history_.pop_back();
    openFolder(previous, false);
}

void TAdvDialogForm::goUp() {
    // The folder left is remembered, so Back returns to it.
    if (folder_.bytes() != "/") openFolder(folder_.folder());
}

void TAdvDialogForm::newFolder() {
    std::string name = "New Folder";
    // Takes the first free name: when "New Folder" exists and "New Folder (2)" does not, the
    // second is used.
    for (int n = 2; dialogdisk::exists(folder_ / name) && n < 1000; ++n)
        name = "New Folder (" + std::to_string(n) + ")";
    if (!dialogdisk::createDirectory(folder_ / name)) {
        platform::ui().messageBox(platform::MessageKind::Information,
                                  "Unable to create new folder in [" +
                                      platform::toCp1252(displayPath(folder_)) + "]",
                                  "", platform::buttons::OK);
        return;
    }
    // Let the user name the new folder in place once the list shows it.
    const QString path = displayPath(folder_ / name);
    // Returns true once the proxy has a row for the folder. The path is captured by value because
    // the function may run after newFolder has returned.
    auto edit = [this, path] {
        const QModelIndex index = proxy_->mapFromSource(fsModel_->index(path));
        if (!index.isValid()) return false;
        currentView()->setCurrentIndex(index);
        currentView()->edit(index);
        return true;
    };
    // The model notices new entries in the background, so the row is often not there yet; each
    // later insertion then tries again until editing starts.
    if (!edit()) {
        // The connection lives on the heap because the slot needs it after this method has ended,
        // to disconnect itself after the first success.
        auto* once = new QMetaObject::Connection;
        *once = connect(fsModel_, &QFileSystemModel::rowsInserted, this, [edit, once] {
            if (edit()) {
                QObject::disconnect(*once);
                delete once;
            }
        });
    }
}

QAbstractItemView* TAdvDialogForm::currentView() const {
    return viewStyle_ == vsxReport ? static_cast<QAbstractItemView*>(veDetails)
                                   : static_cast<QAbstractItemView*>(veListview);
}

void TAdvDialogForm::setViewStyle(int32_t style) {
    // A value out of range, which a stored setting could hold, leaves the current style in force.
    if (style < vsxIcon || style > vsxThumbs) return;
    viewStyle_ = style;
    applyViewStyle();
}

void TAdvDialogForm::applyViewStyle() {
    if (viewStyle_ == vsxReport) {
        views->setCurrentWidget(veDetails);
        return;
    }
    views->setCurrentWidget(veListview);
    // Set explicitly because setViewMode otherwise picks its own values for such properties when
    // the mode changes.
    veListview->setMovement(QListView::Static);
    veListview->setResizeMode(QListView::Adjust);
    veListview->setWrapping(true);
    veListview->setUniformItemSizes(false);
    veListview->setWordWrap(viewStyle_ == vsxIcon || viewStyle_ == vsxThumbs);
    veListview->setTextElideMode(Qt::ElideRight);
    switch (viewStyle_) {
    case vsxIcon:
        veListview->setViewMode(QListView::IconMode);
        veListview->setIconSize(QSize(32, 32));
        veListview->setGridSize(QSize(96, 72));
        veListview->setFlow(QListView::LeftToRight);
        break;
    case vsxSmallIcon:
        veListview->setViewMode(QListView::ListMode);
        veListview->setIconSize(QSize(16, 16));
        veListview->setGridSize(QSize(160, 20));
        veListview->setFlow(QListView::LeftToRight);
        break;
    case vsxList:
        veListview->setViewMode(QListView::ListMode);
        veListview->setIconSize(QSize(16, 16));
        // An empty size removes the grid of an earlier style, so each entry takes the room its
        // name needs.
        veListview->setGridSize(QSize());
        // The list style fills columns from top to bottom, while the other styles of this view
        // fill rows from left to right.
        veListview->setFlow(QListView::TopToBottom);
        break;
    case vsxThumbs:
        veListview->setViewMode(QListView::IconMode);
        veListview->setIconSize(QSize(96, 96));
        veListview->setGridSize(QSize(120, 124));
        veListview->setFlow(QListView::LeftToRight);
        break;
    default:
        break;
    }
}

// Builds a fresh picture on every call and asks the disk about links and read-only state, so two
// calls may differ if the files change in between.
std::vector<ListItem> TAdvDialogForm::selectedItems() const {
    // The icon and list views select only the name column of a row, the details view every
    // column: take each row with a selected name once, whichever view made the selection.
    QModelIndexList rows;
    for (const QModelIndex& index : selection_->selectedIndexes())
        if (index.column() == 0) rows.push_back(index);
    // In list order.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<ListItem> items;
    for (const QModelIndex& proxyIndex : rows) {
        // fsModel_ understands only its own indexes, not those of the proxy.
        const QModelIndex index = proxy_->mapToSource(proxyIndex);
        ListItem item;
        item.path = nativePath(fsModel_->filePath(index));
        item.displayName = nativePath(fsModel_->fileName(index)).bytes();
        item.isFolder = fsModel_->isDir(index);
        item.isLink = dialogdisk::isSymbolicLink(item.path);
        if (item.isLink) item.linkTarget = dialogdisk::linkTarget(item.path);
        item.isReadOnly = dialogdisk::isReadOnly(item.path);
        items.push_back(std::move(item));
    }
    return items;
}

void TAdvDialogForm::selectNames(const std::vector<std::string>& names) {
    selection_->clear();
    for (const std::string& name : names) {
        const QModelIndex index =
            proxy_->mapFromSource(fsModel_->index(displayPath(folder_ / name)));
        // Names that do not exist or that the current mask hides give an invalid index and are
        // left out.
        if (index.isValid())
            selection_->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void TAdvDialogForm::selectionChanged() {
    if (settingNameBox_) return;
    const std::optional<std::string> text = nameBoxForSelection(kind_, selectedItems());
    // No text means that this selection leaves the name box as it is.
    if (!text) return;
    settingNameBox_ = true;
    edtFileName->setText(displayPath(NativePath(*text)));
    settingNameBox_ = false;
}

void TAdvDialogForm::nameEdited(const QString&) {
    // What the user types wins: a selection left in the list would otherwise decide the
    // result instead of the name typed.
    if (settingNameBox_) return;
    settingNameBox_ = true;
    // Clearing emits selectionChanged, which could replace the text being typed; the flag around
    // it makes that handler return at once.
    selection_->clearSelection();
    settingNameBox_ = false;
}

// Double click on an item. A folder is entered in every kind of dialog, while a file confirms the
// dialog.
void TAdvDialogForm::itemActivated(const QModelIndex& proxyIndex) {
    const QModelIndex index = proxy_->mapToSource(proxyIndex);
    if (fsModel_->isDir(index)) {
        openFolder(nativePath(fsModel_->filePath(index)));
        return;
    }
    if (kind_ != AdvDialogKind::Directory) {
        // Selects this row alone, so that the checks see just the item clicked; the change also
        // lets selectionChanged put its name in the box before runOk reads it.
        selection_->select(proxyIndex,
                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        runOk();
    }
}

void TAdvDialogForm::runOk() {
    const std::string typed = nativePath(edtFileName->text()).bytes();
    // Typed text may be a command for the dialog instead of a name. Each action except Proceed is
    // carried out here and keeps the dialog open.
    const TypedCommand cmd = resolveTypedName(typed, kind_, folder_, processFolder());
    switch (cmd.action) {
    case TypedAction::Nothing:
        return;
    case TypedAction::ClearBox:
        edtFileName->clear();
        return;
    case TypedAction::OpenParent:
        edtFileName->clear();
        goUp();
        return;
    case TypedAction::OpenRoot:
        edtFileName->clear();
        openFolder(cmd.folder);
        return;
    case TypedAction::SetMask:
        // A typed mask replaces that of the chosen file type until another type is chosen.
        masks_ = cmd.mask;
        rebuildListing();
        return;
    case TypedAction::OpenFolder:
        // After success the text is selected, so the next key replaces it.
        if (openFolder(cmd.folder))
            edtFileName->selectAll();
        else
            edtFileName->clear();
        return;
    case TypedAction::Proceed:
        break;
    }
    const auto confirm = [](const NativePath& name) {
        const std::string text = platform::toCp1252(displayPath(name)) + "\r" + kOverwriteQuestion;
        // Only the answer No refuses; any other result counts as consent.
        return platform::ui().messageBox(platform::MessageKind::Warning, text, "",
                                         platform::buttons::YesNo) != platform::idNo;
    };
    // A refusal keeps the dialog open. One with an empty message does so without showing a box.
    if (auto refusal =
            runOkChecks(kind_, options_, typed, selectedItems(), folder_, defaultExt_, confirm)) {
        if (!refusal->message.empty())
            platform::ui().messageBox(platform::MessageKind::Warning,
                                      platform::toCp1252(displayPath(refusal->subject)) + "\r" +
                                          refusal->message,
                                      "", platform::buttons::OK);
        return;
    }
    accept();
}

// Computed from the name box and selection as they are now, with the inputs runOk checked. It has
// to be read before prepare or openFolder changes them.
AdvDialogResult TAdvDialogForm::result() const {
    return computeDialogResult(kind_, options_, nativePath(edtFileName->text()).bytes(),
                               selectedItems(), folder_, defaultExt_);
}

// QDialog's accept and reject both end in done, so this one override covers OK and Cancel. The
// geometry is read before the base class hides the window.
void TAdvDialogForm::done(int result) {
    // The placement and view style are kept whatever the result.
    writeDialogPlacement(platform::registry(), key_,
                         {geometry().x(), geometry().y(), width(), height(), {}}, viewStyle_);
    QDialog::done(result);
}

} // namespace korva
