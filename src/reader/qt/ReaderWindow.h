#pragma once
// TformReader, Veltrum's main window: the library page (the books of the book folders, their
// summaries, sorting and the library search) and the reading page (one open handbook: the
// contents tree and up to 32 search-result tabs, the module text with its title bar and
// footer, Back and Forward across modules, tabs and books, and the links in module pages).
//
// Start-up, shutdown, menus and toolbar: ReaderWindow.cpp; the library page: LibraryPage.cpp;
// the reading page: ReadingPage.cpp; searches, history and links: ReaderNavigation.cpp.
#include "platform/NativePath.h"
#include "reader/BookState.h"
#include "reader/Bookmarks.h"
#include "reader/GraphList.h"
#include "reader/Handbook.h"
#include "reader/Library.h"
#include "reader/MemoryFile.h"
#include "reader/Qirn.h"
#include "reader/ReaderFiles.h"
#include "reader/ReaderItems.h"
#include "reader/ReaderSettings.h"
#include "reader/SpeedRead.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QPrinter;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QStandardItemModel;

namespace reader {

class ClickHeader;
struct ReaderUpdateSetup;
class HtmlView;
class LibraryModel;
class ProgressPanel;

inline constexpr const char* kReaderCaption = "Veltrum Electronic Library";
inline constexpr const char* kReaderKey = "Software\\NORVEX\\Veltrum\\Reader\\4.00";
inline constexpr const char* kReaderVersion = "v4.67f ";
// The width a toolbar button's caption may take: the 64-pixel button less its margins.
inline constexpr int kToolbarCaptionRoom = 58;

class ReaderWindow : public QMainWindow {
    Q_OBJECT
public:
    // Hooks through which the window asks the user or the desktop; tests replace them.
    struct Hooks {
        // The confirmation box with a check box: true for Yes.
        std::function<bool(const std::string& line, const std::string& check, bool& checked,
                           const std::string& helpTopic)>
            confirm;
        // The search dialog: true when the user pressed Begin (options then hold the search).
        std::function<bool(TQIRNOptions& options, bool inBook)> searchDialog;
        // Hands a web or mail address to the desktop.
        std::function<bool(const std::string& url)> openExternal;
        // Starts a program with arguments (a second reader).
        std::function<bool(const std::string& program, const std::vector<std::string>& args)>
            startProgram;
        // Ends the process at once without saving (start-up failures, test mode).
        std::function<void()> exitNow;
        // An input box: false when cancelled (the value then stays the default).
        std::function<bool(const std::string& caption, const std::string& prompt,
                           std::string& value)>
            inputBox;
        // Runs one of the reader's modal windows (the bookmark manager, the image viewer, the
        // print and export dialogs); tests drive them instead.
        std::function<int(QDialog& dialog)> runModal;
        // Runs a desktop tool (update-mime-database, xdg-mime) when installed; false when it
        // is missing or failed.
        std::function<bool(const std::vector<std::string>& command)> runTool;
        // Called before the library search looks at book `j` (tests press Cancel there).
        std::function<void(int j)> librarySearchStep;
        // The export file's name, proposed in `path`: false when the user cancels.
        std::function<bool(std::string& path)> chooseExportFile;
        // The update download's resume prompt (1 overwrite, 2 resume, 3 cancel).
        std::function<int32_t(const platform::NativePath& localPath)> askResume;
        // Starts the updater, which ends the reader: false when there is none.
        std::function<bool()> startUpdater;
        // Help > Check for Updates' check, giving its state code; tests stand in for the server.
        std::function<uint8_t()> checkForUpdates;
    };

    explicit ReaderWindow(QWidget* parent = nullptr);
    ~ReaderWindow() override;

    Hooks hooks;

    // Start-up up to the first showing: settings, INI file, command line, the book to open or
    // the library. False when the program ends at once.
    bool startUp(const std::vector<std::string>& args);
    // The first showing: columns, start-up search, the book of book-only mode.
    void formShow();
    // SIGTERM, SIGHUP and SIGINT end `window` through endOnSignal, from its event loop;
    // SIGUSR1 closes it quietly (another program asks the reader to close).
    static void endOnTerminationSignals(ReaderWindow& window);
    // The end on a signal: the shutdown steps (`quiet`: without the memory-folder warning),
    // then the program ends at once.
    void endOnSignal(bool quiet = false);

    // --- Library page ---
    void buildLibraryList();
    void openSelectedBook();
    void librarySearch(TQIRNOptions options);
    void selectLibraryTab(int tab);
    void closeLibraryTab();
    void sortLibrary(uint8_t kind);
    void showLibrarySummary();
    void toggleColumn(int column);

    // --- Reading page ---
    bool openBook(const platform::NativePath& file);
    void closeBookCommand();
    void showModule(BookPosition position);
    void clickContentNode(int index);
    void clickResultNode(int index);
    void runBookSearch(TQIRNOptions& options);
    void searchCommand();
    void selectTreeTab(int tab);
    void closeSearchTab();
    void back();
    void forward();
    void handleLink(const QString& url, bool fromText);
    void setReadingMode(int mode);
    void showLocationInBook();
    // "C&apture Associations": handbooks open with this copy of the reader.
    void captureAssociations();
    // Help > Check for Updates and Options > Set Auto-Update options.
    void checkForUpdatesCommand();
    void autoUpdateOptionsCommand();
    // Print (kind 1) or export (kind 2) after the scope dialog; the producers on a module set
    // over the nodes of the contents tree (tab 0) or the current result tree.
    void printOrExport(int kind);
    bool printModules(int tab, const ModuleSet& set);
    bool exportModules(int tab, const ModuleSet& set);
    QPrinter& printer();
    // The image viewer on the module's viewable images, at `imageName` when given.
    void viewModuleImages(const std::string& imageName = {});
    // Bookmarks: the menu commands and the jump to a bookmark's module.
    void addBookmarkCommand();
    void editBookmarksCommand();
    void jumpToBookmark(const Bookmark& mark);
    const BookmarkList& bookmarks() const { return bookmarks_; }
    BookmarkList& bookmarks() { return bookmarks_; }
    platform::NativePath bookmarkFile() const;
    // Copies an image of the graph list to a file the user chose ("&Save Image").
    bool saveImage(const std::string& imageName, const std::string& target);

    // State for tests and the status bar.
    const ReaderSettings& settings() const { return settings_; }
    ReaderSettings& settings() { return settings_; }
    bool bookLoaded() const { return !noBookOpen_; }
    const Handbook& handbook() const { return handbook_; }
    const TBook* currentBook() const { return book_.get(); }
    BookPosition position() const { return position_; }
    const History& history() const { return history_; }
    const LibraryList& library() const { return library_; }
    int libraryTabCount() const;
    int currentLibraryTab() const;
    bool libraryPageShown() const;
    int treeTabCount() const;
    int currentTreeTab() const;
    HtmlView* textView() const { return wbTextmdl_; }
    HtmlView* footerView() const { return wbFooter_; }
    HtmlView* summaryView() const { return wbSummary_; }
    QTreeWidget* contentTree() const { return vtContent_; }
    QTreeWidget* resultTree() const { return vtSearch_; }
    QTreeView* libraryView() const { return libraryView_; }
    QString moduleTitleText() const;
    QString searchResultsText() const;
    // The action of a menu or toolbar item (a submenu's own action for a submenu).
    QAction* item(ReaderItem which) const { return items_[static_cast<size_t>(which)]; }
    // Bookmark > Jump to Bookmark...: one item for each bookmark.
    QMenu* jumpMenu() const { return jumpMenu_; }
    // What the items' rules look at, now.
    ReaderItemState itemState() const;
    TQIRNOptions& currentSearchOptions() { return currentSearch_; }
    int readingMode() const { return readingMode_; }
    const SpeedWordList& speedReadWords() const { return speedWords_; }
    QString readingModeMessage() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ReaderWindow.cpp
    void buildMenus();
    // Keeps the action under its handle, named as the item is.
    QAction* keep(ReaderItem which, QAction* action);
    // Enables and shows every item as its rule says for the present state.
    void refreshItems();
    void buildToolbar();
    void buildLibraryPage();
    void buildReadingPage();
    void arrangeToolbar(bool showText);
    void loadReaderOptions();
    void saveReaderOptions();
    void shutdown();
    void resetDefaults();
    void showReaderHelp(const std::string& topic);
    // Puts the legend or reading-mode message where it belongs in the status bar.
    void placeLabelAp();
    platform::NativePath programPath() const;
    ReaderUpdateSetup updateSetup();
    bool startUpdater();
    void updateUnavailable(const std::string& why);
    // The hint of the greyed Check for Updates when no description file lies beside Veltrum.
    std::string noDescriptionFileHint() const;
    void rebuildLibrary();
    void readingPageChange();
    void message(const std::string& text, int kind = 2);
    bool confirm(const std::string& line, const std::string& check, bool& checked,
                 const std::string& help = {});
    void endAtOnce();

    // LibraryPage.cpp
    void mainPageChange();
    void loadLibraryColumns();
    void saveLibraryColumns();
    void displayColumns();
    void fitLibraryColumns();
    void saveOldIndex();
    void restoreTab(int tab);
    void initSearchOptions(TQIRNOptions& options);
    void libraryKeyPress(const QString& text);
    int selectedLibraryRow() const;
    void selectLibraryRow(int row);

    // ReadingPage.cpp
    bool loadBook(bool fromHistory);
    void unloadBook();
    void closeBook();
    void loadContentTree();
    void showModuleText(const ModuleDirEntry& entry, const std::string& insert, int tab);
    void showSpeedRead(const ModuleDirEntry& entry, const std::string& insert, int mode, int tab);
    void addSearchWordsToSpeedList(int tab);
    void applyReadingMode(int mode);
    void useSearchWordsToggled();
    std::string buildFooterHtml(int tab, int item);
    std::string childLinkTable(QTreeWidgetItem* node) const;
    void showPage(HtmlView* view, std::string html, const std::string& insert, bool linkImages);
    const ModuleDirEntry* entryAt(BookPosition position) const;
    void buildResultTree(int tab);
    void focusNode(BookPosition position);
    void countVisit(int module);
    void updateNodeIcons();
    int nodeIndex(QTreeWidgetItem* item) const;

    // ReaderNavigation.cpp
    void initResultScope(TQIRNOptions& options);
    void pushPositionIfNew(const BookPosition& p, bool forward);
    void removeFromBackStack(const BookPosition& p);
    void dropTabsRightOf(int tab);
    void switchToBook(const platform::NativePath& file, BookPosition start);
    void historyStep(bool isForward);
    void openExternal(const std::string& url);
    void startSearchReader(const std::string& text);

    // ReaderOutput.cpp
    int nodeModule(int tab, int node) const;
    // Says on the status line that the PDF file `file` was written.
    void pdfWritten(const QString& file);
    int nodeCount(int tab) const;
    // What a print or an export of `set` is named after: its module's title when it holds one
    // module, else the book's.
    std::string outputTitle(int tab, const ModuleSet& set) const;

    // ReaderBookmarks.cpp
    void rebuildBookmarkMenu();
    void saveBookmarks();

    ReaderSettings settings_;
    bool noBooks_ = false;
    bool noBookOpen_ = true;
    bool openedWithoutLibrary_ = false;
    bool quietClose_ = false;
    bool shutDown_ = false;
    bool busy_ = false; // a search runs: a second one is refused
    files::ImageFolder imageFolder_;
    bool shown_ = false; // formShow ran: the settings and columns are loaded
    std::vector<std::string> arguments_;

    // Options of the registry.
    bool closeBookDlg_ = false;
    int performQirnSearch_ = 0;
    int readingMode_ = 0;
    // The speed-read word list: the word file, its end marker, then the current search words.
    SpeedWordList speedWords_;

    BookmarkList bookmarks_;
    std::unique_ptr<QPrinter> printer_; // set up by the user, never printed on
    QString proposedPdfFile_;           // the PDF file the reader last proposed

    // Library.
    LibraryList library_;
    std::vector<LibraryTabRecord> libraryTabs_;
    std::vector<LibraryColumn> columns_;
    std::string typeAhead_;
    int libraryTabAtOpen_ = 0;
    int lastLibraryTab_ = 0;
    bool openedFromLibraryTab_ = false;
    std::string openPubDate_;

    // Book.
    Handbook handbook_;
    GraphList graphs_;
    bool hasGraphs_ = false;
    std::unique_ptr<TBook> book_;
    MemoryStore memory_;
    History history_;
    BookPosition position_;
    std::vector<QTreeWidgetItem*> contentNodes_;
    std::vector<QTreeWidgetItem*> resultNodes_;
    TQIRNOptions currentSearch_;
    TQIRNOptions summarySearch_;
    TQIRN qirn_;
    bool contentsClicked_ = false;
    bool footerRefused_ = false; // the footer template was refused, and the user told

    // State the items' rules look at beyond the pages and the history.
    std::array<QAction*, kReaderItemCount> items_{};
    bool textSelected_ = false;
    bool viewableImage_ = false;
    bool forwardHeldOff_ = false;
    bool updatesPossible_ = true;

    // Widgets.
    QStackedWidget* notebook_ = nullptr;
    QWidget* mainPage_ = nullptr;
    QWidget* readPage_ = nullptr;
    QTabBar* tbcBookList_ = nullptr;
    ClickHeader* hdBookInfo_ = nullptr;
    QTreeView* libraryView_ = nullptr;
    LibraryModel* libraryModel_ = nullptr;
    HtmlView* wbSummary_ = nullptr;
    QTabBar* tbcTrees_ = nullptr;
    QStackedWidget* nbkContent_ = nullptr;
    QTreeWidget* vtContent_ = nullptr;
    QTreeWidget* vtSearch_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    QToolButton* modeButtons_[3] = {};
    HtmlView* wbTextmdl_ = nullptr;
    HtmlView* wbFooter_ = nullptr;
    QSplitter* splitterTvWb_ = nullptr;
    QSplitter* splitter1_ = nullptr;
    QSplitter* splitterSummary_ = nullptr;
    QLabel* labelVersion_ = nullptr;
    QLabel* labelAp_ = nullptr;
    QLabel* lblSrchResults_ = nullptr;
    QLabel* label1_ = nullptr;
    QWidget* pnlQuestion_ = nullptr;
    QLabel* lblQuestion_ = nullptr;
    QPlainTextEdit* mmoQuestion_ = nullptr;
    ProgressPanel* progress_ = nullptr;
    QMenu* bookmarkMenu_ = nullptr;
    QMenu* jumpMenu_ = nullptr;
    QMenu* sortMenu_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QMenu* columnMenu_ = nullptr;
    QWidget* toolbar_ = nullptr;
    std::vector<QToolButton*> toolButtons_;
};

} // namespace reader
