#pragma once
// The model-wide state: the list of open elements, the filters of the main display, the hooks
// through which the model reaches the main window, the object look-up counters and the few
// other program-wide values of the model. ResetModelState puts this and the state every other
// module of the model keeps (settings, dates, captions, caches, hooks) back to its start.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Element.h"

namespace korva {

// ---------------------------------------------------------------------------------------------
// The list of open elements

// Entries 0 .. gElementCount - 1 are in use, in the order in which the elements were opened.
// The list owns the elements; closing code takes them back with RemoveOpenElement.
using APElement = std::array<std::unique_ptr<TElement>, kMaxOpenElements>;
extern APElement gElements;
extern int32_t gElementCount;

// Length of the element's header image and of one filter bit set.
extern int32_t gElementHeaderSize;
extern int32_t gFilterBitSetSize;

// Shown when an element cannot be added because the list is full.
extern const char* const kOpenElementLimitMessage;

// Appends an element to the list and marks it listed. Returns the element, or nullptr when
// 128 elements are open already: the element then stays with the caller.
TElement* appendOpenElement(std::unique_ptr<TElement>& element);

// Takes the element at `index` out of the list (later entries move down one place) and hands
// it back; nullptr for an index outside 0 .. gElementCount - 1.
std::unique_ptr<TElement> removeOpenElement(int32_t index);

// Index of an element in the list, -1 when it is not listed.
int32_t openElementIndex(const TElement* element);

// ---------------------------------------------------------------------------------------------
// Filters of the main display (their meaning belongs to the filtering code).

extern TFilter gPrimaryFilter;
extern TFilter gHighlightFilter;
extern std::vector<TFilter> gAdditionalFilters;
extern std::string gFilterState;
extern std::string gHighlightFilterState;
extern std::vector<std::string> gAdditionalFilterStates;

// ---------------------------------------------------------------------------------------------
// Program-wide values

extern std::string gProgramFolder; // with a trailing separator
extern bool gAdminMode;            // every user-rights test passes

// Object look-up counters of FindObject; the merge clears and compares them.
extern int32_t gObjectLookupMisses;
extern int32_t gObjectLookupHits;

// ---------------------------------------------------------------------------------------------
// Hooks the main window installs

// Asks for a security key with a caption and a prompt, starting from `key`; true with the
// entered text in `key` when the user confirms. No hook installed counts as cancelled.
using SecurityKeyPrompt =
    std::function<bool(const std::string& caption, const std::string& prompt, std::string& key)>;
extern SecurityKeyPrompt SecurityKeyPromptHook;

// Records one change made by the overdue check: (main form, element, object identity, field
// code, old text, new text, change code). Both start as do-nothing hooks.
using ChangeLogHook = std::function<void(void* mainForm, TElement& element, uint32_t objectId,
                                         const std::string& fieldCode, const std::string& oldText,
                                         const std::string& newText, int32_t changeCode)>;
extern ChangeLogHook TemplateChangeHook;
extern ChangeLogHook AnswerChangeHook;

// Re-selects the main-grid row of an item after an editor changed it: (group, item index,
// unused). Editors that take it over keep the previous hook and give it back when they close.
using UpdateIndexHandler = std::function<void(int32_t group, int32_t itemIndex, int32_t extra)>;
extern UpdateIndexHandler UpdateIndexHook;

// ---------------------------------------------------------------------------------------------

// Closes every open element and puts all of the above back to its start state, together with
// the settings, the date macros, the level colours and symbols, the item captions, the
// classification set-up, the warning flags, the overdue prompts, the scrambled-read cache, the
// storage state, the remembered key verifiers, the timing log and every hook of the model.
void resetModelState();

} // namespace korva
