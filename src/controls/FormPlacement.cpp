#include "controls/FormPlacement.h"

#include "platform/Registry.h"

#include <algorithm>

namespace korva {

namespace {

int32_t gStartupShowCommand = swShowNormal;

constexpr std::string_view kLeft = "Left";
constexpr std::string_view kTop = "Top";
constexpr std::string_view kWidth = "Width";
constexpr std::string_view kHeight = "Height";
constexpr std::string_view kWindowState = "WindowState";

// Arithmetic on stored values must not overflow: a stored left of 0x7FFFFFFF plus a width is
// a legal (if silly) registry value.
int32_t clamp32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, INT32_MIN, static_cast<int64_t>(INT32_MAX)));
}

std::optional<int32_t> readInt(platform::Registry& registry, const std::string& key,
                               std::string_view name) {
    auto value = registry.readDword(platform::Hive::CurrentUser, key, name);
    if (!value) return std::nullopt;
    return static_cast<int32_t>(*value); // DWORDs hold the signed value's bits
}

} // namespace

void setStartupShowCommand(int32_t command) {
    gStartupShowCommand = command;
}
int32_t startupShowCommand() {
    return gStartupShowCommand;
}

std::string normaliseFormSaverKey(std::string_view key) {
    std::string result(key);
    std::replace(result.begin(), result.end(), '/', '\\');
    if (!result.empty() && result.back() == '\\') result.pop_back();
    return result;
}

std::string formPlacementKey(std::string_view key, std::string_view formName) {
    std::string result(key);
    result += "\\Forms\\";
    result += formName;
    return result;
}

int32_t constrainExtent(int32_t extent, int32_t minimum, int32_t maximum) {
    extent = std::max(extent, minimum);
    if (maximum != 0) extent = std::min(extent, maximum);
    return extent;
}

TFormVars defaultFormPlacement(const TFormPlacementInput& in) {
    TFormVars vars;
    const TScreenRect& work = in.workArea;
    vars.top = in.defTopMargin != 0 ? in.defTopMargin : in.formTop;
    vars.left = in.defLeftMargin != 0 ? in.defLeftMargin : in.formLeft;
    vars.width = in.formWidth;
    if (in.defRightMargin != 0) {
        if (in.defLeftMargin == 0)
            vars.left = clamp32(int64_t{work.width} - (int64_t{vars.width} + in.defRightMargin));
        else
            vars.width = clamp32(int64_t{work.width} - (int64_t{vars.left} + in.defRightMargin));
    }
    vars.height = in.formHeight;
    if (in.defBottomMargin != 0) {
        if (in.defTopMargin == 0)
            vars.top = clamp32(int64_t{work.height} - (int64_t{vars.height} + in.defBottomMargin));
        else
            vars.height = clamp32(int64_t{work.height} - (int64_t{vars.top} + in.defBottomMargin));
    }
    // Integer division truncates toward zero, as the centring has always done.
    if (in.screenCentred && in.defLeftMargin == 0)
        vars.left = clamp32((int64_t{work.width} - vars.width) / 2 + work.left);
    if (in.screenCentred && in.defTopMargin == 0)
        vars.top = clamp32((int64_t{work.height} - vars.height) / 2 + work.top);
    vars.windowState = in.formWindowState;
    vars.formName = in.formName;
    return vars;
}

namespace {

// Earlier versions of some forms wrote their placement one level too deep, under the form's
// key + "\Forms\" + the form name again. That placement is read while the form's own key holds
// none, and removed once the right one is written.
std::string misplacedPlacementKey(const std::string& formKey, std::string_view formName) {
    return formPlacementKey(formKey, formName);
}

bool holdsPlacement(platform::Registry& registry, const std::string& formKey) {
    return registry.keyExists(platform::Hive::CurrentUser, formKey) &&
           !registry.valueNames(platform::Hive::CurrentUser, formKey).empty();
}

} // namespace

TStoredPlacement readStoredPlacement(platform::Registry& registry, std::string_view key,
                                     std::string_view formName) {
    TStoredPlacement stored;
    if (key.empty()) return stored;
    std::string formKey = formPlacementKey(key, formName);
    if (!holdsPlacement(registry, formKey)) {
        const std::string misplaced = misplacedPlacementKey(formKey, formName);
        if (holdsPlacement(registry, misplaced)) formKey = misplaced;
    }
    if (!registry.keyExists(platform::Hive::CurrentUser, formKey)) return stored;
    stored.left = readInt(registry, formKey, kLeft);
    stored.top = readInt(registry, formKey, kTop);
    stored.width = readInt(registry, formKey, kWidth);
    stored.height = readInt(registry, formKey, kHeight);
    stored.windowState = registry.readDword(platform::Hive::CurrentUser, formKey, kWindowState);
    return stored;
}

bool writeStoredPlacement(platform::Registry& registry, std::string_view key,
                          const TFormVars& vars) {
    if (key.empty()) return false;
    const std::string formKey = formPlacementKey(key, vars.formName);
    platform::RegistryBatch batch(registry);
    constexpr auto hive = platform::Hive::CurrentUser;
    bool ok = registry.writeDword(hive, formKey, kLeft, static_cast<uint32_t>(vars.left)) &&
              registry.writeDword(hive, formKey, kTop, static_cast<uint32_t>(vars.top)) &&
              registry.writeDword(hive, formKey, kWidth, static_cast<uint32_t>(vars.width)) &&
              registry.writeDword(hive, formKey, kHeight, static_cast<uint32_t>(vars.height)) &&
              registry.writeDword(hive, formKey, kWindowState, vars.windowState);
    if (ok) {
        const std::string misplaced = misplacedPlacementKey(formKey, vars.formName);
        if (registry.keyExists(hive, misplaced)) {
            registry.deleteKey(hive, misplaced);
            const std::string forms = formKey + "\\Forms";
            if (registry.subKeyNames(hive, forms).empty() &&
                registry.valueNames(hive, forms).empty())
                registry.deleteKey(hive, forms);
        }
    }
    return batch.commit() && ok;
}

TFormVars restoreFormPlacement(const TFormPlacementInput& in, const TStoredPlacement& stored,
                               FormSaverVariant variant) {
    TFormVars vars = defaultFormPlacement(in);
    const bool korva = variant == FormSaverVariant::Korva;

    if (stored.left) vars.left = *stored.left;
    if (stored.top) vars.top = *stored.top;
    // A size below one pixel is no size a form was ever closed with; keep the default.
    if (stored.width && *stored.width > 0) vars.width = *stored.width;
    if (stored.height && *stored.height > 0) vars.height = *stored.height;
    if (stored.windowState) {
        uint32_t state = *stored.windowState;
        if (state > wsMaximized) state = wsNormal; // not a window state at all
        // Korva4 never reopens a form minimised; the reader restores what it stored.
        if (state == wsMinimized && korva) state = wsNormal;
        vars.windowState = static_cast<uint8_t>(state);
    }

    if (korva) {
        vars.width = constrainExtent(vars.width, in.minWidth, in.maxWidth);
        vars.height = constrainExtent(vars.height, in.minHeight, in.maxHeight);
    }

    // Keep the form on the desktop. The far edge is tested first, so a form wider than the
    // desktop ends up at its left (0) rather than off its right edge.
    const TScreenRect& desk = in.desktop;
    const int64_t right = int64_t{desk.left} + desk.width;
    if (int64_t{vars.left} + vars.width > right) vars.left = clamp32(right - vars.width);
    if (vars.left < desk.left) vars.left = 0;
    const int64_t bottom = int64_t{desk.top} + desk.height;
    if (int64_t{vars.top} + vars.height > bottom) vars.top = clamp32(bottom - vars.height);
    if (vars.top < desk.top) vars.top = 0;
    return vars;
}

} // namespace korva
