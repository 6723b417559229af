#pragma once
// Printing and exporting modules of the open handbook: the pages a print run loads (cover,
// contents, one page per module), the page header, the single HTML file of an export with its
// contents list, anchors and links made local, and the rules of the custom module list.
#include "platform/NativePath.h"
#include "reader/GraphList.h"
#include "reader/Handbook.h"
#include "reader/ModuleSet.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reader::output {

// Scope codes of the scope dialog and the two kinds of output.
enum Scope { CurrentModule = 1, SearchResults = 2, EntireBook = 3, CustomListing = 4 };
enum Kind { Print = 1, Export = 2 };

// "Mar 07, 2004".
std::string coverDate(int32_t year, int32_t month, int32_t day);

// The cover page; `withPicture` false leaves out the book's picture (VQLogo.jpg of the book
// folder) where the book has none, with its place.
std::string coverPageHtml(std::string_view coverTitle, std::string_view bookTitle,
                          std::string_view date, bool withPicture = true);
std::string contentsPageHtml(std::string_view bookTitle, const std::vector<std::string>& titles);
// The header of a printed page: "3.1" for the first page of the third module.
std::string pageHeaderText(int32_t module, int32_t page);

// The page of one module: a heading (kind 2) as its title and child table on the heading
// colour, any other module as its stored text; nothing when it has no text.
std::optional<std::string> buildModulePage(const Handbook& book, const ModuleDirEntry& entry,
                                           const std::vector<std::string>& childTitles);

// Links into modules listed in the export become "#VQAnchor_" links to them; any other
// "VQLink" link (another handbook, a module not exported) becomes underlined text.
void makeLinksLocal(std::string& page, const std::vector<std::string>& listedTitles);

// The anchor name of a module in the export file (its title, HTML-escaped).
std::string anchorName(std::string_view title);

struct ExportModule {
    std::string title;
    std::optional<std::string> page; // none when its text could not be read
};

// The whole export file. `linkImages` extracts a page's pictures next to the file and points
// the page at them.
std::string exportHtml(std::string_view bookTitle, std::string_view headText,
                       const std::vector<ExportModule>& modules,
                       const std::function<void(std::string& page)>& linkImages);

// Pictures of an exported page: each IMG whose SRC names an entry of the graph list is written
// into `folder` under its plain name and the SRC becomes that name, relative to the file.
void linkExportImages(std::string& page, const GraphList& graphs,
                      const platform::NativePath& folder);

// The custom module list: rows of modules, ticked or not, over the module numbers of a book.
class CustomModuleList {
public:
    // `given`: the set the caller offers; `titles` and `noPrint` per module of the book.
    CustomModuleList(ModuleSet given, std::vector<std::string> titles, std::vector<bool> noPrint);

    struct Row {
        uint32_t module;
        bool ticked;
    };
    const std::vector<Row>& rows() const { return rows_; }
    const std::string& title(const Row& row) const { return titles_[row.module]; }
    void setTicked(size_t row, bool ticked);
    void checkAll(bool ticked);
    // Rebuilds the working set from the ticks, then lists every printable module (all) or the
    // given set again, ticking those of the working set.
    void displayAll(bool all);
    // The set the ticked rows make.
    ModuleSet result() const;

private:
    void list(bool all);
    ModuleSet given_, working_;
    std::vector<std::string> titles_;
    std::vector<bool> noPrint_;
    std::vector<Row> rows_;
};

} // namespace reader::output
