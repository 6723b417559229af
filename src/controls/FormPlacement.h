#pragma once
// Where a form opens: the arithmetic of the form-placement saver and its registry values.
//
// A form's placement lives under HKEY_CURRENT_USER + key + "\Forms\" + form name as the DWORD
// values "Left", "Top", "Width", "Height" and "WindowState" (0 normal, 1 minimised,
// 2 maximised). Each value is optional on reading. The Qt component TFormSaver
// (controls/qt/FormSaver.h) gathers the form's and the screens' figures, calls these functions
// and applies the result.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Registry;
}

namespace korva {

// Window states as stored.
inline constexpr uint8_t wsNormal = 0;
inline constexpr uint8_t wsMinimized = 1;
inline constexpr uint8_t wsMaximized = 2;

// The show command the program was started with. Linux has no such thing, so it stays
// "normal" unless the start-up sets it (from its own option).
inline constexpr int32_t swShowNormal = 1;
inline constexpr int32_t swShowMaximized = 3;
inline constexpr int32_t swShowMinNoActive = 7;
void setStartupShowCommand(int32_t command);
int32_t startupShowCommand();

// Korva4's saver, or the handbook reader's older one (no size constraints, a stored minimised
// state kept, no maximising of the main form from the start-up show command).
enum class FormSaverVariant { Korva, Reader };

// The placement record of one form.
struct TFormVars {
    std::string formName; // names the registry subkey when writing
    int32_t top = 0;
    int32_t left = 0;
    int32_t height = 0;
    int32_t width = 0;
    uint8_t windowState = wsNormal;
};

// A rectangle in screen pixels.
struct TScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What the saver knows about the form and the screens before reading the stored values.
struct TFormPlacementInput {
    int32_t formLeft = 0;
    int32_t formTop = 0;
    int32_t formWidth = 0;
    int32_t formHeight = 0;
    uint8_t formWindowState = wsNormal;
    std::string formName;
    bool screenCentred = false; // the form asks to be centred on the screen
    int32_t defTopMargin = 0;
    int32_t defLeftMargin = 0;
    int32_t defBottomMargin = 0;
    int32_t defRightMargin = 0;
    TScreenRect workArea; // the primary monitor less the task bar
    TScreenRect desktop;  // the virtual screen spanning all monitors
    int32_t minWidth = 0; // size constraints; a maximum of 0 means none
    int32_t maxWidth = 0;
    int32_t minHeight = 0;
    int32_t maxHeight = 0;
};

// Stored values as read; an absent one stays empty.
struct TStoredPlacement {
    std::optional<int32_t> left;
    std::optional<int32_t> top;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<uint32_t> windowState;
};

// A saver key as typed: every "/" becomes "\" and one trailing "\" is dropped.
std::string normaliseFormSaverKey(std::string_view key);

// key + "\Forms\" + form name.
std::string formPlacementKey(std::string_view key, std::string_view formName);

// The placement from the form and its margins alone (nothing stored).
TFormVars defaultFormPlacement(const TFormPlacementInput& input);

// The values stored for a form; all empty when the key is empty or does not exist.
TStoredPlacement readStoredPlacement(platform::Registry& registry, std::string_view key,
                                     std::string_view formName);

// Writes the record's five values (creating the key); false when the key cannot be written.
bool writeStoredPlacement(platform::Registry& registry, std::string_view key,
                          const TFormVars& vars);

// The placement a form gets when it is created: the defaults, then the stored values, the
// size constraints and the desktop's edges. The size in the result is what the form is given
// when its border can be sized; a form with a fixed border keeps its designed size (the
// record still carries the stored one, so it is written back unchanged).
TFormVars restoreFormPlacement(const TFormPlacementInput& input, const TStoredPlacement& stored,
                               FormSaverVariant variant = FormSaverVariant::Korva);

// Width or height within its constraints (a maximum of 0 means none).
int32_t constrainExtent(int32_t extent, int32_t minimum, int32_t maximum);

} // namespace korva
