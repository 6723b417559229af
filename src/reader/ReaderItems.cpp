/*
 * Decides which menu and toolbar items are enabled and shown, from a snapshot of the reader's
 * state. Small predicates without side effects each answer one question about the snapshot, and a
 * constant table ties them to the items. The table is indexed by the item's enum value, so its
 * order is part of its meaning and is checked while compiling. A change of availability belongs in
 * a predicate or a table row.
 */
#include "reader/ReaderItems.h"

namespace reader {

namespace {

using S = ReaderItemState;

bool onReadingPage(const S& s) {
    return s.readingPage;
}
bool onLibraryPage(const S& s) {
    return !s.readingPage;
}
// Back leaves the book, or goes to the library tab on the left.
bool backPossible(const S& s) {
    return s.readingPage || s.libraryTab > 0;
}
bool forwardPossible(const S& s) {
    // With a book open the history alone decides; the tabs and `forwardHeldOff` count on the
    // library page. There, tab 0 of 1 has nothing to its right (0 + 1 < 1 fails), while tab 0 of 2
    // does.
    if (s.readingPage) return s.forwardStack;
    return !s.forwardHeldOff && s.libraryTab + 1 < s.libraryTabCount;
}
// On the reading page the contents tab's "close" closes the book.
bool searchTabClosable(const S& s) {
    return s.readingPage || s.libraryTab > 0;
}
bool copyPossible(const S& s) {
    // The page is tested as well, so a selection flag still set after the book closes cannot
    // enable Copy.
    return s.readingPage && s.textSelected;
}
bool imageViewable(const S& s) {
    return s.readingPage && s.viewableImage;
}
bool hasBookmarks(const S& s) {
    return s.hasBookmarks;
}
bool updatesPossible(const S& s) {
    return s.updatesPossible;
}

// The column is a template argument because a rule holds a plain function pointer, which cannot
// carry a captured index.
template <int Column> bool columnShown(const S& s) {
    return s.sortColumnShown[Column];
}

using I = ReaderItem;

// After the object name comes the enabling predicate, then the showing one. The reading modes use
// the last column, so they vanish on the library page instead of being greyed.
constexpr std::array<ReaderItemRule, kReaderItemCount> kRules = {{
    {I::CloseBook, "miBackToLib", onReadingPage, nullptr},
    {I::Search, "miSearch", nullptr, nullptr},
    {I::SortBy, "miSortby", onLibraryPage, nullptr},
    {I::SortByTitle, "miSortByTitle", columnShown<0>, nullptr},
    {I::SortByAuthor, "miSortbyAuthor", columnShown<1>, nullptr},
    {I::SortBySubject, "miSortbySubj", columnShown<2>, nullptr},
    {I::SortByDocumentId, "miSortbyDocuID", columnShown<3>, nullptr},
    {I::SortByDate, "miSortByDate", columnShown<4>, nullptr},
    {I::Print, "miPrint", onReadingPage, nullptr},
    {I::Export, "miExport", onReadingPage, nullptr},
    {I::Exit, "miExit", nullptr, nullptr},
    {I::AddBookmark, "miAddtoMark", onReadingPage, nullptr},
    {I::EditBookmark, "miEditbkmk", hasBookmarks, nullptr},
    {I::JumpToBookmark, "mimarked", hasBookmarks, nullptr},
    {I::Options, "mmioption", nullptr, nullptr},
    {I::ShowSummary, "miShowSummary", nullptr, onReadingPage},
    {I::NormalRead, "miNormalRead", nullptr, onReadingPage},
    {I::SpeedRead, "miSpeedRead", nullptr, onReadingPage},
    {I::SuperRead, "miSuperRead", nullptr, onReadingPage},
    {I::HighlightAll, "miHighlightAll", nullptr, onReadingPage},
    {I::UseSearchWords, "miUseSrchWords", nullptr, onReadingPage},
    {I::ShowText, "miShowText", nullptr, nullptr},
    {I::CloseSearchTab, "miCloseTab", searchTabClosable, nullptr},
    // Also for a book that names no author: the command then says so.
    {I::EmailAuthor, "miEmail", onReadingPage, onReadingPage},
    {I::CaptureAssociations, "miAssociate", nullptr, nullptr},
    {I::AutoUpdateOptions, "AutoUpdateOptions1", nullptr, nullptr},
    {I::ResetDefaults, "miResetDefaults", nullptr, nullptr},
    {I::ReadHelp, "miContent", nullptr, nullptr},
    {I::CheckForUpdates, "miUpdate", updatesPossible, nullptr},
    {I::About, "miAbout", nullptr, nullptr},
    {I::BackButton, "btnBack", backPossible, nullptr},
    {I::ForwardButton, "btnforwd", forwardPossible, nullptr},
    {I::SearchButton, "btnSearch", nullptr, nullptr},
    {I::CopyButton, "btnCopy", copyPossible, nullptr},
    {I::PrintButton, "btnPrint", onReadingPage, nullptr},
    {I::ExportButton, "btnExport", onReadingPage, nullptr},
    {I::ViewImageButton, "btnViewGraf", imageViewable, nullptr},
    {I::CloseBookButton, "btnCloseBook", onReadingPage, nullptr},
    {I::ExitButton, "btnExit", nullptr, nullptr},
}};

// Each rule stands at its item's place, so that a handle finds its own rule.
constexpr bool rulesInOrder() {
    // A forgotten row shifts the later ones and leaves an empty, zeroed row at the end; either
    // stops the build.
    for (size_t i = 0; i < kRules.size(); ++i)
        if (static_cast<size_t>(kRules[i].item) != i || kRules[i].objectName.empty()) return false;
    return true;
}
static_assert(rulesInOrder(), "every reader item has its rule, in the order of ReaderItem");

} // namespace

const std::array<ReaderItemRule, kReaderItemCount>& readerItemRules() {
    return kRules;
}

} // namespace reader
