#include "model/DueDates.h"

#include <algorithm>
#include <cstdio>

#include "model/ObjectIds.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"

namespace korva {

const char* const kSlipLaterActionsMessage =
    "There are other actions due after the one currently being slipped.\r\r"
    "Should these actions be slipped as well?";

namespace {

// Entries of the list that can be used: the count, bounded by the array.
size_t usedActions(const TActionItemList& actions) {
    return std::min<size_t>(actions.count, actions.items.size());
}

// Order of actions due the same day: by identity, provisional identities (not yet numbered by
// the server) after every real one whatever its value.
uint64_t identityKey(uint32_t objectId) {
    const bool provisional = objectId < kFirstRealObjectId;
    return (provisional ? uint64_t{1} << 32 : 0) + objectId;
}

bool dueBefore(const std::unique_ptr<TActionItem>& a, const std::unique_ptr<TActionItem>& b) {
    if (!a || !b) return a != nullptr && b == nullptr; // empty slots go last
    if (a->dueDate != b->dueDate) return a->dueDate < b->dueDate;
    return identityKey(a->objectId) < identityKey(b->objectId);
}

// "%d word" with "s" after the word when the number is above 1.
std::string Counted(int32_t number, const char* word) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d %s%s", number, word, number > 1 ? "s" : "");
    return buffer;
}

int32_t Weekday(int32_t day) {
    return ((day % 7) + 7) % 7; // 0 Monday .. 6 Sunday
}

int32_t clampToLatest(int64_t date) {
    return static_cast<int32_t>(std::clamp<int64_t>(date, INT32_MIN, kLatestActionDate));
}

} // namespace

void SortActionsByDueDate(TActionItemList& actions) {
    const auto first = actions.items.begin();
    const auto last = first + static_cast<ptrdiff_t>(usedActions(actions));
    // Lists are mostly in order already (every file is written sorted); a stable sort would
    // still take a scratch buffer from the heap for each of them.
    if (!std::is_sorted(first, last, dueBefore)) std::stable_sort(first, last, dueBefore);
}

int32_t FindNextDueAction(TActionItemList& actions) {
    SortActionsByDueDate(actions);
    actions.nextDueIndex = -1;
    actions.nextDueDate = 0;
    const size_t used = usedActions(actions);
    for (size_t i = 0; i < used; ++i) {
        const TActionItem* action = actions.items[i].get();
        if (action != nullptr && action->completed <= 0 && action->dueDate >= 0) {
            actions.nextDueIndex = static_cast<int32_t>(i);
            actions.nextDueDate = action->dueDate;
            break;
        }
    }
    return actions.nextDueDate;
}

int32_t NextDueDate(TActionItemList* actions) {
    return actions != nullptr ? FindNextDueAction(*actions) : 0;
}

void DueDateText(int32_t dueDate, std::string& text) {
    const int32_t today = TodayJulian();
    if (today > dueDate) {
        text = "Overdue!";
        return;
    }
    if (today == dueDate) {
        text = "Due Today!";
        return;
    }

    int32_t todayYear = 0, todayMonth = 0, todayDay = 0;
    int32_t dueYear = 0, dueMonth = 0, dueDay = 0;
    DecodeJulian(today, todayYear, todayMonth, todayDay);
    DecodeJulian(dueDate, dueYear, dueMonth, dueDay);
    int32_t years = dueYear - todayYear;
    int32_t months = dueMonth - todayMonth;
    int32_t days = dueDay - todayDay;
    if (days < 0) {
        days += 30;
        --months;
    }
    if (months < 0) {
        months += 12;
        --years;
    }
    int32_t weeks = days / 7;

    if (years > 0) {
        text = Counted(years, "year");
        if (months > 0) text += ", " + Counted(months, "month");
        return;
    }
    if (months > 1) {
        text = Counted(months, "month");
        if (weeks > 0) text += ", " + Counted(weeks, "week");
        return;
    }

    // Less than two calendar months ahead: weeks and working days.
    const int32_t span = dueDate - today;
    weeks = span / 7;
    int32_t rest = span % 7;
    int32_t dueWeekday = Weekday(dueDate);
    int32_t todayWeekday = Weekday(today);
    if (dueWeekday > 4) dueWeekday = 4;     // a weekend due date counts as the Friday before
    if (todayWeekday > 4) todayWeekday = 0; // a weekend today counts as the Monday after
    if (todayWeekday > dueWeekday) {
        rest -= 2; // the weekend in between
    } else {
        rest = dueWeekday - todayWeekday;
    }
    rest = std::min(rest, span);
    if (weeks > 0) {
        text = Counted(weeks, "week");
        if (rest > 0) text += ", " + Counted(rest, "day");
    } else if (rest == 0) {
        text = "Due by COB!";
    } else {
        text = Counted(rest, "day");
    }
}

bool SlipActionDueDate(TActionItemList& actions, int32_t index, int32_t newDueDate) {
    const size_t used = usedActions(actions);
    if (index < 0 || static_cast<size_t>(index) >= used) return true;
    TActionItem* action = actions.items[static_cast<size_t>(index)].get();
    if (action == nullptr || newDueDate == action->dueDate) return true;

    const int32_t oldDueDate = action->dueDate;
    const int32_t target = clampToLatest(newDueDate);
    const bool isLast = static_cast<size_t>(index) + 1 == used;
    // Only a dated action can take later ones along: moving "no date" by a number of days
    // would push every later action to the end of the calendar.
    bool slipLater = false;
    if (!isLast && oldDueDate > 0) {
        const int answer =
            platform::ui().messageBox(platform::MessageKind::Warning, kSlipLaterActionsMessage, "",
                                      platform::buttons::YesNoCancel);
        if (answer != platform::idYes && answer != platform::idNo) return false;
        slipLater = answer == platform::idYes;
    }

    if (slipLater) {
        const int64_t shift = int64_t{newDueDate} - oldDueDate;
        for (size_t i = static_cast<size_t>(index); i < used; ++i) {
            TActionItem* later = actions.items[i].get();
            if (later == nullptr || later->dueDate <= 0) continue;
            later->dueDate = clampToLatest(later->dueDate + shift);
        }
    } else {
        action->dueDate = target;
    }
    FindNextDueAction(actions);
    return true;
}

} // namespace korva
