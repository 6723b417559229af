// Ranges the reader repairs and the links both sides check: a file is read only when its links
// are sound, and written only when it would read back.
#include "model/ElementFileRecords.h"

#include "model/UteqDates.h"
#include "platform/PlainText.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

namespace korva::element_file {

namespace {

// Dates the reader accepts for start, begin-activity and end-activity dates: 18 March 1966 to
// 31 December 2099.
constexpr int32_t kEarliestActivityDate = 2439203;
constexpr int32_t kLatestActivityDate = 2488069;
constexpr int32_t kEarliestUpdateYear = 1991;

// The item records of each group: templates in group 0, product risks (or problems) in the
// others. Checked once by the link check, after which the records are cast directly.
bool isTemplateRecord(const TItem& item) {
    return typeid(item) == typeid(TTemplate);
}
bool isRiskRecord(const TItem& item) {
    return typeid(item) == typeid(TProdRisk) || typeid(item) == typeid(TProblem);
}

std::string groupName(int32_t g) {
    return "group " + std::to_string(g);
}

// True when following `link` from every category ends within `count` steps, that is when no
// chain runs into a cycle. The links lie in 1 .. count or end the chain (checked before), so
// every chain is walked once: a category found to reach the end is not walked again.
template <class Link> bool chainsEnd(const TRiskType& group, int32_t count, Link link) {
    const auto slots = static_cast<size_t>(std::max(count, 0)) + 1;
    std::vector<int32_t> next(slots, 0);
    for (int32_t i = 1; i <= count; ++i)
        next[static_cast<size_t>(i)] = link(*group.categories[i - 1]);
    std::vector<uint8_t> state(slots, 0); // 1 on the walk from the current start, 2 reaches the end
    for (int32_t start = 1; start <= count; ++start) {
        int32_t at = start;
        while (at > 0 && state[static_cast<size_t>(at)] == 0) {
            state[static_cast<size_t>(at)] = 1;
            at = next[static_cast<size_t>(at)];
        }
        if (at > 0 && state[static_cast<size_t>(at)] == 1) return false;
        for (at = start; at > 0 && state[static_cast<size_t>(at)] == 1;
             at = next[static_cast<size_t>(at)])
            state[static_cast<size_t>(at)] = 2;
    }
    return true;
}

} // namespace

// Older programs kept the administrator message at the end of the notes as
// "\r\n<<" + text + ">>"; it moves into the message (after two line breaks when the message
// already holds text).
void moveAdminMessageOutOfNotes(TText& notes, TText& adminText) {
    // Most notes hold no message: one forward search settles that for them.
    if (notes.find("<<") == std::string::npos) return;
    const size_t close = notes.rfind(">>");
    if (close == std::string::npos || close < 4) return;
    const size_t open = notes.rfind("\r\n<<", close - 4);
    if (open == std::string::npos) return;
    if (!adminText.empty()) adminText += "\r\n\r\n";
    adminText += platform::trimmed(std::string_view(notes).substr(open + 4, close - open - 4));
    notes.erase(open, close + 2 - open);
}

int32_t repairedUpdateDate(int32_t date, int32_t today) {
    static const int32_t earliest = EncodeJulian(kEarliestUpdateYear, 1, 1);
    if (date < earliest) return 0; // a year before 1991, or no date
    return date > today ? today : date;
}

int32_t repairedActivityDate(int32_t date) {
    return date < kEarliestActivityDate || date > kLatestActivityDate ? 0 : date;
}

std::string checkGroupLinks(const TRiskType& group, int32_t g) {
    const int32_t categories = group.categoryCount;
    const int32_t items = group.itemCount;
    const int32_t questions = group.questionCount;
    if (categories > kMaxCategories) return "too many categories in " + groupName(g);
    if (items > kMaxItems) return "too many items in " + groupName(g);
    if (g == 0 ? (questions < 0 || questions > kMaxQuestions) : questions != 0) {
        return "a question count of " + std::to_string(questions) + " in " + groupName(g);
    }

    std::vector<uint8_t> itemUsed(static_cast<size_t>(items), 0);
    for (int32_t i = 1; i <= categories; ++i) {
        const TCategory* category = group.categories.Get(i - 1);
        const auto name = [&] { return "category " + std::to_string(i) + " of " + groupName(g); };
        if (!category) return name() + " is missing";
        const size_t children = std::min<size_t>(category->childCount, category->children.size());
        for (size_t k = 0; k < children; ++k) {
            const int32_t child = category->children[k];
            if (child < 1 || child > categories || child == i) {
                return name() + " names category " + std::to_string(child) + " as its child";
            }
        }
        for (const int16_t link :
             {category->parentIndex, category->prevIndex, category->nextIndex}) {
            if (link > categories || link == i) {
                return name() + " links to category " + std::to_string(link);
            }
        }
        if (category->itemCount > 0) {
            const int32_t first = category->firstItem;
            const int32_t last = first - 1 + category->itemCount;
            if (first < 1 || last > items) {
                return name() + " holds items " + std::to_string(first) + " to " +
                       std::to_string(last) + " of " + std::to_string(items);
            }
            for (int32_t k = first - 1; k < last; ++k) {
                if (itemUsed[static_cast<size_t>(k)]++) {
                    return "item " + std::to_string(k + 1) + " of " + groupName(g) +
                           " lies in two categories";
                }
            }
        }
    }
    if (!chainsEnd(group, categories, [](const TCategory& c) { return c.parentIndex; })) {
        return "the category parents of " + groupName(g) + " form a cycle";
    }
    if (!chainsEnd(group, categories, [](const TCategory& c) { return c.nextIndex; }) ||
        !chainsEnd(group, categories, [](const TCategory& c) { return c.prevIndex; })) {
        return "the category sibling links of " + groupName(g) + " form a cycle";
    }
    // Child lists: a depth-first walk that meets a category still on its path found a cycle.
    {
        std::vector<uint8_t> state(static_cast<size_t>(categories) + 1, 0); // 1 on path, 2 done
        std::vector<std::pair<int32_t, size_t>> stack;
        for (int32_t root = 1; root <= categories; ++root) {
            if (state[static_cast<size_t>(root)]) continue;
            stack.emplace_back(root, 0);
            state[static_cast<size_t>(root)] = 1;
            while (!stack.empty()) {
                auto& [at, next] = stack.back();
                const TCategory& category = *group.categories[at - 1];
                const size_t children =
                    std::min<size_t>(category.childCount, category.children.size());
                if (next == children) {
                    state[static_cast<size_t>(at)] = 2;
                    stack.pop_back();
                    continue;
                }
                const int32_t child = category.children[next++];
                if (state[static_cast<size_t>(child)] == 1) {
                    return "the category children of " + groupName(g) + " form a cycle";
                }
                if (state[static_cast<size_t>(child)] == 0) {
                    state[static_cast<size_t>(child)] = 1;
                    stack.emplace_back(child, 0);
                }
            }
        }
    }

    std::vector<uint8_t> questionUsed(static_cast<size_t>(std::max(questions, 0)), 0);
    for (int32_t k = 0; k < items; ++k) {
        const TItem* item = group.items.Get(k);
        const auto name = [&] { return "item " + std::to_string(k + 1) + " of " + groupName(g); };
        if (!item) return name() + " is missing";
        if (g != 0) {
            if (!isRiskRecord(*item)) return name() + " has the wrong kind";
            continue;
        }
        if (!isTemplateRecord(*item)) return name() + " has the wrong kind";
        const TTemplate* templ = static_cast<const TTemplate*>(item);
        if (templ->questionCount == 0) continue;
        const int64_t first = templ->firstQuestion;
        const int64_t last = first - 1 + templ->questionCount;
        if (first < 1 || last > questions) {
            return name() + " holds questions " + std::to_string(first) + " to " +
                   std::to_string(last) + " of " + std::to_string(questions);
        }
        for (int64_t q = first - 1; q < last; ++q) {
            if (questionUsed[static_cast<size_t>(q)]++) {
                return "question " + std::to_string(q + 1) + " belongs to two templates";
            }
        }
    }
    for (int32_t q = 0; q < questions; ++q) {
        if (!questionUsed[static_cast<size_t>(q)]) {
            return "question " + std::to_string(q + 1) + " belongs to no template";
        }
        if (!group.questions.Get(q)) return "question " + std::to_string(q + 1) + " is missing";
    }
    return {};
}

} // namespace korva::element_file

namespace korva {

std::string checkElementLinks(const TElement& element) {
    if (element.personnelCount < 0 || element.personnelCount > kMaxPersonnel) {
        return "a personnel count of " + std::to_string(element.personnelCount);
    }
    for (int32_t g = 0; g < kGroupCount; ++g) {
        std::string problem =
            element_file::checkGroupLinks(element.riskTypes[static_cast<size_t>(g)], g);
        if (!problem.empty()) return problem;
    }
    return {};
}

} // namespace korva
