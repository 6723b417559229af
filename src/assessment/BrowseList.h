#pragma once
// The rules of the Browse Questions and Risks window: one row for every process risk and
// question, product risk and problem of an element that passes the main filter, the text and
// level icon of each row, the counters, what opening a row does, and the identifier search the
// user drives by typing ("b", "1" finds the first product risk whose identifier begins with
// "B-1"). The window (assessment/qt/BrowseQuestionsForm.h) draws and routes keys; everything it
// decides is here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "model/ItemCaptions.h"

namespace korva {

// One row: the group (0 process risks, 1 product risks, 2 problems, -1 a separator), the
// 1-based position of the item in its group's item table, and for a question the 1-based
// position of the question in the process-risk question table (0 for every other row).
struct BrowseRow {
    int32_t kind = 0;
    int32_t itemIndex = 0;
    int32_t questionIndex = 0;
    bool operator==(const BrowseRow&) const = default;
};

inline constexpr int32_t kBrowseSeparator = -1;

struct BrowseCounts {
    int32_t templates = 0;
    int32_t questions = 0;
    int32_t prodRisks = 0;
    int32_t problems = 0;
};

// The rows of one element.
class BrowseList {
public:
    // Builds the rows from the element's main-filter results: the process-risk filter rows in
    // order, each preceded by the passing templates below its template that have no row of
    // their own; then the passing product risks and the passing problems, each group after a
    // separator when rows were added before it. Ranks every row's portion mark against the
    // loaded marks (gPortionMarks): highestRank() is the best rank seen (0 none).
    void scan(const TElement& element);

    const std::vector<BrowseRow>& rows() const { return rows_; }
    int32_t count() const { return static_cast<int32_t>(rows_.size()); }
    const BrowseCounts& counts() const { return counts_; }
    int32_t highestRank() const { return highestRank_; }

    // The row at an index; a separator row for an index outside the list.
    BrowseRow row(int32_t index) const;
    // The first row with exactly these three values; -1 when there is none.
    int32_t find(const BrowseRow& row) const;

    // "Templates: %d Questions: %d", "Product Risks: %d", "Problems: %d".
    std::string templateCounterText() const;
    std::string prodRiskCounterText() const;
    std::string problemCounterText() const;

private:
    std::vector<BrowseRow> rows_;
    BrowseCounts counts_;
    int32_t highestRank_ = 0;
};

// The template, product risk or problem of a row, and the question of a question row; nullptr
// for a separator and for positions outside the element's tables.
const TItem* browseRowItem(const TElement& element, const BrowseRow& row);
const TQuestion* browseRowQuestion(const TElement& element, const BrowseRow& row);

// The text of a row: for a question its template's identifier, ".", its number inside the
// template, two blanks and its wording (in a classified element the wording's leading portion
// mark moves to the front); for the other rows the item's title without category; empty for a
// separator.
std::string browseRowText(const TElement& element, const BrowseRow& row);

// The index of a row's icon among the twelve level icons: a question 10; an item by its level
// letter, 'L' 0, 'M' 2, 'H' and 'X' 4, 'T' 6, 'N' 8, any other 10; the selected row's icon
// is the next one (the icons come in pairs, normal and selected background). -1 for a
// separator.
int32_t browseRowIcon(const TElement& element, const BrowseRow& row, bool selected);

// What opening a row asks for: the answer window on a question, the process-risk editor on a
// template, the product-risk editor on a product risk or problem; nothing for a separator.
struct BrowseOpenRequest {
    enum Kind { None, AnswerQuestion, EditTemplate, EditProdRisk };
    Kind kind = None;
    int32_t group = 0;
    int32_t categoryIndex = 0;  // the item's 1-based category index
    int32_t itemNumber = 0;     // the item's 1-based number inside its category
    int32_t questionNumber = 0; // the question's 1-based number inside the template
};
BrowseOpenRequest browseOpenRequestFor(const TElement& element, const BrowseRow& row);

// ---- The identifier search ----

// Key codes the search reads: printable characters are their own code; kSearchKeyBackspace is
// backspace; every key that types no character (arrows, function keys, Escape, ...) is passed
// as kSearchKeyOther or any other code from 128 up.
inline constexpr int32_t kSearchKeyBackspace = 8;
inline constexpr int32_t kSearchKeyOther = 0x100;

class IdentifierSearch {
public:
    enum class Step {
        Ignored,  // a control character: nothing happens
        Search,   // the search text changed (or stayed): search the rows with text()
        NotFound, // a printable key that is no part of an identifier: "not found" at once
    };

    // A typed character (the character event of a key): backspace shortens the text (empties it
    // while it is shorter than 3 characters), "." and digits are appended, "A", "B" and "C" in
    // either case start the text anew as the upper-case letter and "-" (the group prefixes),
    // and "-" leaves the text as it is.
    Step typed(char ch);
    // A key going down: ends the search (the text is emptied) for every key that types no
    // character, and for any key with a modifier, except "-", "." and backspace. True when the
    // search ended.
    bool keyDown(int32_t keyCode, bool withModifier);
    // Empties the text.
    void end() { text_.clear(); }

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The first row that is no separator whose trimmed, upper-cased text begins with `text`; -1
// when there is none.
int32_t findRowByIdentifier(const TElement& element, const BrowseList& list, std::string_view text);

// "Find: " + text when found, else "Not found: " + text, with characters taken from the end of
// the search text until the whole fits `width` pixels (measured by `textWidth`).
std::string searchLabelText(bool found, std::string_view text, const TextWidthFunction& textWidth,
                            int32_t width);

// The colours of the search shape ($00BBGGRR): green when found, red when not.
inline constexpr int32_t kSearchFoundColor = 0x00FF00;
inline constexpr int32_t kSearchNotFoundColor = 0x0000FF;

// The row to scroll to so that `index` becomes visible: it becomes the top row when it lies
// above the visible rows and the bottom row when it lies below; otherwise the top stays.
int32_t topRowShowing(int32_t index, int32_t topRow, int32_t visibleRows);

} // namespace korva
