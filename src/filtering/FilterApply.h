#pragma once
// Applying filters to the open elements. The results stay in each element's three item
// groups: per filter mode a bit set over the items (`filterBits`, bit = the item's running
// position) and, in the process-risk group, one over the questions (`questionFilterBits`, bit
// = the question's running number); for the primary mode also the rows of passing items and
// questions that the editors' navigation and the browse list walk. Everything that shows or
// prints a filtered selection reads these results and never evaluates a filter itself.
//
// Modes (FilterMode): 0 primary (also folds in the additional filters and rebuilds the rows),
// 1 highlight (no question results), 2 extract scope, 3 scratch of one additional filter.
// In every mode but 2 an item passes only when its extract-scope bit is set.
//
// Called on the user-interface thread only; one application finishes before the next starts.
// Within an application the item tests of several elements may run at once on helper threads
// (the elements are only read there; every result is written into the elements on the calling
// thread afterwards, in element order), with the same results as testing them one by one.
#include <cstdint>
#include <span>
#include <thread>

#include "model/Element.h"
#include "registry/OpenElements.h"

namespace korva {

// Sizes the per-element work space of the evaluation (one slot per possible open element);
// the main window calls it once at start with 128. An application over more elements grows it.
void SetFilterElementCount(int32_t count);

// Evaluates the filter in the mode over the open elements (`elementIndex` -1: all of
// `elements`, else the one at that index of them) and stores the results; mode 0 then folds in
// the additional filters and rebuilds the rows. A mode outside 0 .. 3 does nothing.
void ApplyFilterToElements(const OpenElements& elements, const TFilter& filter, FilterMode mode,
                           int32_t elementIndex);
void EnforceFilter(const OpenElements& elements, const TFilter& filter, FilterMode mode,
                   int32_t elementIndex);

// One item of a group as the filter tables hold it, in category order.
struct TFilterItemEntry {
    TItem* item = nullptr;
    TCategory* category = nullptr;
    TTemplate* tmpl = nullptr;  // process risks
    TProdRisk* risk = nullptr;  // product risks and problems
    char level = 0;             // the item's risk level
    bool tested = false;        // the page tests ran for it in the last evaluation
    uint8_t beginMilestone = 0; // the item's beginActivityMS
    int32_t firstQuestion = 0;  // templates: 1-based index of the first question, 0 none
    int32_t weight = 0;         // the item's weight
    int32_t classified = 0;     // and its classification
    uint16_t questionCount = 0;
    uint16_t categoryNumber = 0; // 1-based
    uint16_t itemNumber = 0;     // 1-based position in the group's item list
    uint16_t position = 0;       // the item's bit
};

// What a batch of filter applications does with the tables the evaluation reads from the
// records of an element: the order of its items by category, their levels, weights,
// classifications and the milestones they begin at, each template's question range, each
// question's running number and whether both its forms are hidden.
enum class FilterTables : uint8_t {
    // The applications share the tables of the batch this one is opened in. Outside every
    // batch they read the records first, and kept tables are forgotten.
    Join,
    // The applications read the records first; when the batch is over their tables are kept
    // until something forgets them (forgetKeptFilterTables, or an application outside every
    // batch). The refresh that recomputes the levels keeps them.
    Keep,
    // The applications start from the kept tables, for a caller that knows that nothing has
    // changed the open elements since they were kept. Before its first use in the batch, an
    // element's table is compared with the element's category and item blocks (which record
    // lies in which slot, the item and question counts), and read again on any difference.
    Reuse,
};

// While one lives, the filter applications reuse what the first of them read from the records
// of an element (see FilterTables). The records are then read once for all the applications
// instead of once each. The caller makes sure that nothing else changes the open elements, or
// opens or closes one, while the batch lives: the main window's refresh applies the primary
// and the highlight filter inside one. Batches may nest.
class TFilterApplicationBatch {
public:
    explicit TFilterApplicationBatch(FilterTables tables = FilterTables::Join);
    ~TFilterApplicationBatch();
    TFilterApplicationBatch(const TFilterApplicationBatch&) = delete;
    TFilterApplicationBatch& operator=(const TFilterApplicationBatch&) = delete;

private:
    FilterTables tables_;
};

// The items of group `g` of `element`, the open element at `index` of the list the filters
// were applied to, as the kept tables hold them (every item a category's range reaches, in
// category order, once per range); empty when none are kept for it. For the read-only passes
// of the refresh after a filter change, while the levels are current and no application runs;
// any thread.
std::span<const TFilterItemEntry> keptFilterItems(const TElement& element, int32_t index,
                                                  int32_t g);

// Said by whatever may have changed the open elements without a refresh that recomputes the
// levels: the next application reads the records again.
void forgetKeptFilterTables();

// True when the two filters have the same criteria. The page senses, the operator, the impact
// area, the description and the Report Options are not compared; the searched fields count
// only with a search phrase in `a`, the person's name only when either filter marks a role,
// the roles only when either filter names a person.
bool FiltersEqual(const TFilter& a, const TFilter& b);

// Index of the element's current milestone: the last one whose successor is not in the
// future (milestone 0 is never tested); -1 without milestones.
int32_t currentMilestoneIndex(const TElement& element, int32_t today);

// How many threads test the items of the open elements at once: 0 (the start value) every
// processor this program may use, 1 the calling thread alone (tests, the benchmarks of the work
// one thread does), n at most n.
void setFilterScanThreads(int32_t threads);
// The threads an application of the filter to `elements` open elements uses. One for a single
// element, and one for a filter whose tests write as they go: the likelihood criterion stores
// each template's likelihood, and the person and user-defined-field criteria go through
// program-wide look-up state.
int32_t filterScanThreadsFor(const TFilter& filter, int32_t elements);

// Keeps the helper threads of a scan off the processor of the thread that started it. A helper
// started while the other processors are busy for a moment (the display server repainting after
// a dialog closed) begins on the processor of the thread that started it, and may share it for
// the whole scan while another one stands idle: the scan then takes as long as on one thread.
// Made on the starting thread just before the scan; `enter` is called at the start of each
// piece of work, on whichever thread runs it.
class TScanPlacement {
public:
    TScanPlacement();
    // On a helper thread, the first time: the thread leaves the starting thread's processor for
    // the others it may run on (nothing when there are no others). Nothing on the starting
    // thread.
    void enter() const;

private:
    std::thread::id starter_;
    int32_t processor_ = -1; // where the starting thread ran, -1 not known
};

// Releases the work space (tests, program end).
void resetFilterApplyState();

// Puts all program-wide state of the filtering code back as at start: the work space, the
// parsed search phrase and the empty filter.
void resetFilteringState();

} // namespace korva
