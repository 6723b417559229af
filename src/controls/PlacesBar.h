#pragma once
// The places bar of the file dialogs: five places, filled at every show from the per-user key
// kPlacesKey below ("Place0".."Place4": a text is a folder path, a number a special-folder
// number) or, without that key, the default places: recent folders, the desktop, the documents
// folder and the file-system root.
#include "platform/NativePath.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {
class Registry;
}

namespace korva {

inline constexpr const char* kPlacesKey = "Software\\NORVEX\\Placesbar";
inline constexpr const char* kUnknownCsidl = "Unknown CSIDL value for special folder!";

// Special-folder numbers the places understand.
inline constexpr int32_t CSIDL_DESKTOP = 0;
inline constexpr int32_t CSIDL_PERSONAL = 5;
inline constexpr int32_t CSIDL_MYMUSIC = 13;
inline constexpr int32_t CSIDL_MYVIDEO = 14;
inline constexpr int32_t CSIDL_DESKTOPDIRECTORY = 16;
inline constexpr int32_t CSIDL_DRIVES = 17;
inline constexpr int32_t CSIDL_HISTORY = 34;
inline constexpr int32_t CSIDL_MYPICTURES = 39;
inline constexpr int32_t CSIDL_PROFILE = 40;

// The folders of this user that special-folder numbers stand for.
struct SpecialFolders {
    platform::NativePath desktop;
    platform::NativePath documents;
    platform::NativePath home;
    platform::NativePath music;
    platform::NativePath pictures;
    platform::NativePath videos;
};

struct TPlace {
    int32_t SpecialFolder = 0;
    std::string DisplayName;     // the button's caption (the system's bytes)
    int32_t IconIndex = 0;       // which of the dialog's place icons
    std::string CustomPath;      // a folder given as a path; empty for a special folder
    platform::NativePath folder; // the folder a click opens; empty for the recent folders
    bool used() const { return !DisplayName.empty(); }
};
using Places = std::array<TPlace, 5>;

// Icons the bar draws.
enum PlaceIcon : int32_t { piFolder, piRecent, piDesktop, piDocuments, piComputer, piHome };

// A special folder as a place; throws std::runtime_error(kUnknownCsidl) for a number that
// stands for nothing here (the network places among them).
TPlace placeForSpecialFolder(int32_t csidl, const SpecialFolders& folders);

// Refills `places` as a show of the dialog does. A policy value that is missing, or neither a
// text nor a number, leaves its entry as it was.
void fillPlaces(platform::Registry& registry, const SpecialFolders& folders, Places& places);

// The caption a shown folder is known by: the caption of a special place that opens it, else
// its last path component ("/" for the root).
std::string shownFolderName(const platform::NativePath& folder, const Places& places);

// The button to hold down: the first place whose caption equals the shown folder's name; -1
// when none.
int32_t placeToHighlight(const Places& places, std::string_view shownName);

} // namespace korva
