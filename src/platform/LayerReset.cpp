#include "platform/LayerReset.h"

#include <algorithm>
#include <tuple>

namespace platform {
namespace {
// Built on first use: registrations run while other files' variables are still being made.
std::vector<LayerReset>& registeredResets() {
    static std::vector<LayerReset> resets;
    return resets;
}
} // namespace

bool registerLayerReset(Layer layer, LayerPart part, LayerResetFunction reset) {
    auto& resets = registeredResets();
    const LayerReset entry{layer, part, reset};
    // Sorted on insertion: the order in which files register is not defined.
    const auto before = [](const LayerReset& a, const LayerReset& b) {
        return std::tie(a.layer, a.part) < std::tie(b.layer, b.part);
    };
    resets.insert(std::upper_bound(resets.begin(), resets.end(), entry, before), entry);
    return true;
}

std::vector<LayerReset> registeredLayerResets() {
    return registeredResets();
}

void resetAllLayers() {
    for (const LayerReset& entry : registeredResets()) entry.reset();
}

} // namespace platform
