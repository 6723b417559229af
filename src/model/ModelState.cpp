/*
 * Holds the state that the model's modules share and edits the list of open elements.
 * appendOpenElement and removeOpenElement keep the used slots contiguous from 0, which
 * openElementIndex relies on when it scans just the first gElementCount slots. resetModelState
 * puts these values back and then calls the reset functions of the other modules; the macro at the
 * end registers it as the reset of the model's core part.
 */
#include "model/ModelState.h"

#include <algorithm>

#include "model/ElementFileKey.h"
#include "model/ElementStorage.h"
#include "model/ItemCaptions.h"
#include "model/KBase.h"
#include "model/KSecClass.h"
#include "model/LevelSymbols.h"
#include "model/OverdueCheck.h"
#include "model/References.h"
#include "model/RiskLevels.h"
#include "model/ScrambledAccess.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/UteqFiles.h"
#include "model/XmlFields.h"
#include "platform/LayerReset.h"

namespace korva {

APElement gElements;
int32_t gElementCount = 0;
int32_t gElementHeaderSize = kElementHeaderSize;
int32_t gFilterBitSetSize = kFilterBitSetBytes;

const char* const kOpenElementLimitMessage =
    "No more Elements can be opened: 128 Elements are open already.\r"
    "Please close an Element first.";

TFilter gPrimaryFilter;
TFilter gHighlightFilter;
std::vector<TFilter> gAdditionalFilters;
std::string gFilterState;
std::string gHighlightFilterState;
std::vector<std::string> gAdditionalFilterStates;

std::string gProgramFolder;
bool gAdminMode = false;
int32_t gObjectLookupMisses = 0;
int32_t gObjectLookupHits = 0;

namespace {

void ignoreChange(void*, TElement&, uint32_t, const std::string&, const std::string&,
                  const std::string&, int32_t) {}

} // namespace

SecurityKeyPrompt SecurityKeyPromptHook;
// The change hooks start as a callable that does nothing and not as an empty function, because the
// overdue check calls them without testing them first. Calling an empty std::function would throw.
ChangeLogHook TemplateChangeHook = ignoreChange;
ChangeLogHook AnswerChangeHook = ignoreChange;
UpdateIndexHandler UpdateIndexHook;

TElement* appendOpenElement(std::unique_ptr<TElement>& element) {
    // The test comes before the move, so a refused element is still held by the caller's pointer.
    // A negative count is refused as well, since the cast below would turn it into a huge index.
    if (!element || gElementCount < 0 || gElementCount >= kMaxOpenElements) return nullptr;
    element->listed = 1;
    gElements[static_cast<size_t>(gElementCount)] = std::move(element);
    // The count is raised after it has served as the index: with 3 elements open the new one
    // stands in slot 3 and the count becomes 4.
    return gElements[static_cast<size_t>(gElementCount++)].get();
}

std::unique_ptr<TElement> removeOpenElement(int32_t index) {
    if (index < 0 || index >= gElementCount) return nullptr;
    auto first = gElements.begin() + index;
    std::unique_ptr<TElement> removed = std::move(*first);
    // Moving a unique_ptr leaves its source null, so the slot that falls out of use is empty. With
    // 4 open and index 1 removed, slots 2 and 3 move to 1 and 2, and slot 3 is left null.
    std::move(first + 1, gElements.begin() + gElementCount, first);
    --gElementCount;
    return removed;
}

int32_t openElementIndex(const TElement* element) {
    if (!element) return -1;
    for (int32_t i = 0; i < gElementCount; ++i) {
        if (gElements[static_cast<size_t>(i)].get() == element) return i;
    }
    return -1;
}

void resetModelState() {
    for (auto& element : gElements) element.reset();
    gElementCount = 0;
    gElementHeaderSize = kElementHeaderSize;
    gFilterBitSetSize = kFilterBitSetBytes;
    InitFilter(gPrimaryFilter);
    InitFilter(gHighlightFilter);
    gAdditionalFilters.clear();
    gFilterState.clear();
    gHighlightFilterState.clear();
    gAdditionalFilterStates.clear();
    gProgramFolder.clear();
    gAdminMode = false;
    gObjectLookupMisses = 0;
    gObjectLookupHits = 0;
    SecurityKeyPromptHook = nullptr;
    TemplateChangeHook = ignoreChange;
    AnswerChangeHook = ignoreChange;
    UpdateIndexHook = nullptr;

    // The state the other modules of the model keep.
    resetSettingsToDefaults();
    resetDateMacros();
    resetLevelColors();
    releaseSymbolBitmaps();
    resetItemCaptionState();
    resetSecClassState();
    ResetWarningFlags();
    resetTypedKeys();
    resetOverdueCheckState();
    resetScrambledAccessState();
    resetElementStorageState();
    forgetSecurityKeyVerifiers();
    OptionalWarningHook = nullptr;
    setDesktopStarter(nullptr);
    setRecycleFileHandler(nullptr);
    setTimeStampCounterForTests(nullptr);
    ResetTimingLog();
    resetXmlState();
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(model_core, platform::Layer::Model, platform::LayerPart::Core,
                           korva::resetModelState);
