/*
 * Flattens the filtered items of an element into one list of rows and answers questions about
 * those rows. scan builds the list: process templates and their questions first, then product
 * risks, then problems. A row holds only a kind and 1-based indexes, so the free functions look
 * the item up again in the element; after the element or its filter changes, scan has to run again
 * before rows are used. IdentifierSearch collects typed characters into an identifier prefix,
 * which findRowByIdentifier matches against the row texts.
 */
#include "assessment/BrowseList.h"

#include <algorithm>
#include <cstdio>

#include "model/KSecClass.h"
#include "model/UteqBits.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"

namespace korva {

namespace {

// Room for this many rows first; the list grows by kRowGrowth when full.
constexpr size_t kInitialRows = 256;
constexpr size_t kRowGrowth = 128;

// Formats with a single %d ignore the second number, so one helper serves both one and two counts.
std::string Counter(const char* format, int32_t a, int32_t b = 0) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

const TRiskType* groupOf(const TElement& element, int32_t kind) {
    if (kind < 0 || kind >= kGroupCount) return nullptr;
    return &element.riskTypes[static_cast<size_t>(kind)];
}

// The index is 1-based while Get counts from 0. The filter bit is chosen by the item's own
// position, not by the index passed in.
bool itemPasses(const TRiskType& group, int32_t itemIndex) {
    const TItem* item = group.items.Get(itemIndex - 1);
    return item != nullptr && TestBit(group.filterBits[fmPrimary], item->position);
}

} // namespace

void BrowseList::scan(const TElement& element) {
    rows_.clear();
    rows_.reserve(kInitialRows);
    counts_ = {};
    highestRank_ = 0;
    auto add = [this](BrowseRow row) {
        if (rows_.size() == rows_.capacity()) rows_.reserve(rows_.capacity() + kRowGrowth);
        rows_.push_back(row);
    };

    const TRiskType& process = element.riskTypes[0];
    // The stored count is capped by both array lengths, so the loop below cannot read past either
    // of them.
    const int32_t filterRows =
        std::min({process.filterRowCount, static_cast<int32_t>(process.filterRowItems.size()),
                  static_cast<int32_t>(process.filterRowQuestions.size())});
    int32_t next = 1; // the next template that may still need a row of its own
    for (int32_t r = 0; r < filterRows; ++r) {
        const int32_t itemIndex = process.filterRowItems[static_cast<size_t>(r)];
        const int32_t questionIndex = process.filterRowQuestions[static_cast<size_t>(r)];
        // Templates skipped by the filter rows still get a row if they pass the filter. With
        // filter rows for items 3 and 5, templates 1 and 2 are tested before row 3, and template 4
        // between the two. Several question rows of one template add nothing here, because next is
        // already past it.
        for (; next < itemIndex; ++next) {
            if (!itemPasses(process, next)) continue;
            add({0, next, 0});
            ++counts_.templates;
        }
        add({0, itemIndex, questionIndex});
        if (questionIndex != 0)
            ++counts_.questions;
        else
            ++counts_.templates;
        next = itemIndex + 1;
    }

    for (int32_t kind = 1; kind <= 2; ++kind) {
        const TRiskType& group = element.riskTypes[static_cast<size_t>(kind)];
        int32_t& counter = kind == 1 ? counts_.prodRisks : counts_.problems;
        const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
        for (int32_t i = 1; i <= items; ++i) {
            if (!itemPasses(group, i)) continue;
            // The counter is still 0 only at the group's first passing item, so an empty group
            // leaves no separator and the list never starts with one. No process rows, two product
            // risks and one problem give four rows: risk, risk, separator, problem.
            if (counter == 0 && !rows_.empty()) add({kBrowseSeparator, 0, 0});
            add({kind, i, 0});
            ++counter;
        }
    }

    for (const BrowseRow& row : rows_) {
        if (row.kind == kBrowseSeparator) continue;
        // The mark is read from the text the row shows, so items that were filtered out do not
        // affect the rank.
        RankPortionMark(GetPortionMark(browseRowText(element, row)), gPortionMarks, highestRank_);
    }
}

BrowseRow BrowseList::row(int32_t index) const {
    // An index outside the list yields a separator row, which has no icon and is skipped by the
    // search.
    if (index < 0 || index >= count()) return {kBrowseSeparator, 0, 0};
    return rows_[static_cast<size_t>(index)];
}

int32_t BrowseList::find(const BrowseRow& row) const {
    const auto it = std::find(rows_.begin(), rows_.end(), row);
    return it == rows_.end() ? -1 : static_cast<int32_t>(it - rows_.begin());
}

std::string BrowseList::templateCounterText() const {
    return Counter("Templates: %d Questions: %d", counts_.templates, counts_.questions);
}

std::string BrowseList::prodRiskCounterText() const {
    return Counter("Product Risks: %d", counts_.prodRisks);
}

std::string BrowseList::problemCounterText() const {
    return Counter("Problems: %d", counts_.problems);
}

const TItem* browseRowItem(const TElement& element, const BrowseRow& row) {
    const TRiskType* group = groupOf(element, row.kind);
    return group != nullptr ? group->items.Get(row.itemIndex - 1) : nullptr;
}

const TQuestion* browseRowQuestion(const TElement& element, const BrowseRow& row) {
    if (row.kind != 0 || row.questionIndex <= 0) return nullptr;
    // questionIndex counts through the whole process group's question list; the number inside the
    // template is question->position.
    return element.riskTypes[0].questions.Get(row.questionIndex - 1);
}

std::string browseRowText(const TElement& element, const BrowseRow& row) {
    const TItem* item = browseRowItem(element, row);
    if (item == nullptr) return {};
    if (row.kind == 0 && row.questionIndex > 0) {
        const TTemplate* tmpl = asTemplate(item);
        const TQuestion* question = browseRowQuestion(element, row);
        if (tmpl == nullptr || question == nullptr) return {};
        std::string wording = QuestionText(*tmpl, *question);
        std::string mark;
        // In a classified element the mark moves from the wording to the front of the row, ahead
        // of the identifier.
        if ((element.flags & kElementFlagClassified) != 0) TakeLeadingMark(wording, mark);
        return mark + FormatRiskId(*tmpl) + "." + std::to_string(question->position) + "  " +
               wording;
    }
    return FormatItemTitle(*item, false);
}

int32_t browseRowIcon(const TElement& element, const BrowseRow& row, bool selected) {
    if (row.kind == kBrowseSeparator) return -1;
    // Icons come in pairs, the even number for a plain row and the next odd one for a selected
    // row: level 'H' gives 4, or 5 when selected. Question rows and unlisted levels use 10 and 11.
    int32_t icon = 10;
    if (row.questionIndex == 0) {
        const TItem* item = browseRowItem(element, row);
        switch (item != nullptr ? item->level : 0) {
        case 'L':
            icon = 0;
            break;
        case 'M':
            icon = 2;
            break;
        case 'H':
        case 'X':
            icon = 4;
            break;
        case 'T':
            icon = 6;
            break;
        case 'N':
            icon = 8;
            break;
        default:
            break;
        }
    }
    return selected ? icon + 1 : icon;
}

BrowseOpenRequest browseOpenRequestFor(const TElement& element, const BrowseRow& row) {
    BrowseOpenRequest request;
    const TItem* item = browseRowItem(element, row);
    if (item == nullptr) return request;
    request.group = row.kind;
    request.categoryIndex = item->catIndex;
    request.itemNumber = item->idnum;
    if (row.kind != 0) {
        request.kind = BrowseOpenRequest::EditProdRisk;
    } else if (row.questionIndex == 0) {
        request.kind = BrowseOpenRequest::EditTemplate;
    } else if (const TQuestion* question = browseRowQuestion(element, row)) {
        request.kind = BrowseOpenRequest::AnswerQuestion;
        request.questionNumber = question->position;
    }
    return request;
}

IdentifierSearch::Step IdentifierSearch::typed(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    // Tested before the control characters, which would otherwise swallow it. Fewer than three
    // characters means at most the letter and its dash, which go together: "B-12" becomes "B-1",
    // then "B-", then empty.
    if (c == kSearchKeyBackspace) {
        if (text_.size() < 3)
            text_.clear();
        else
            text_.pop_back();
        return Step::Search;
    }
    if (c < ' ' || c == 0x7F) return Step::Ignored;
    if (ch == '.' || (ch >= '0' && ch <= '9')) {
        text_ += ch;
        return Step::Search;
    }
    // The dash was already added with the letter, so typing it only repeats the search.
    if (ch == '-') return Step::Search;
    const char upper = (ch >= 'a' && ch <= 'c') ? static_cast<char>(ch - 'a' + 'A') : ch;
    if (upper >= 'A' && upper <= 'C') {
        // A letter starts a new identifier and drops what was typed before: 'b', '1', '2' gives
        // "B-", "B-1", "B-12".
        text_ = std::string(1, upper) + "-";
        return Step::Search;
    }
    return Step::NotFound;
}

bool IdentifierSearch::keyDown(int32_t keyCode, bool withModifier) {
    // These keys belong to the search text but could fall under the clearing rule below, as '-'
    // and '.' have codes lower than '0'.
    if (keyCode == '-' || keyCode == '.' || keyCode == kSearchKeyBackspace) return false;
    if (keyCode < '0' || keyCode >= 128 || withModifier) {
        text_.clear();
        return true;
    }
    return false;
}

int32_t findRowByIdentifier(const TElement& element, const BrowseList& list,
                            std::string_view text) {
    const std::string wanted = ToUpper(text);
    for (int32_t i = 0; i < list.count(); ++i) {
        const BrowseRow row = list.row(i);
        if (row.kind == kBrowseSeparator) continue;
        // The first row with the prefix wins, so "A-1" also stops at "A-10" if that is listed
        // earlier. An empty text matches the first row that is not a separator.
        if (ToUpper(platform::trimmed(browseRowText(element, row))).starts_with(wanted)) return i;
    }
    return -1;
}

std::string searchLabelText(bool found, std::string_view text, const TextWidthFunction& textWidth,
                            int32_t width) {
    const std::string lead = found ? "Find: " : "Not found: ";
    // Only the typed text is shortened, from its end; the lead stays even when it is too wide
    // alone. Without a width function nothing is cut.
    std::string shown(text);
    while (!shown.empty() && textWidth && textWidth(lead + shown) > width) shown.pop_back();
    return lead + shown;
}

int32_t topRowShowing(int32_t index, int32_t topRow, int32_t visibleRows) {
    if (index < 0) return topRow;
    if (index < topRow) return index;
    const int32_t rows = std::max(1, visibleRows);
    // Scrolls just far enough to make the row the last visible one: index 17 with top row 10 and
    // five visible rows gives 13, showing 13 to 17. Index 12 would leave the top at 10.
    if (index >= topRow + rows) return index - rows + 1;
    return topRow;
}

} // namespace korva
