/*
 * Builds the entries of a bar of folder buttons and finds the one that matches a folder on show.
 * fillPlaces sends numbers through placeForSpecialFolder and builds the entries for plain paths
 * itself. shownFolderName turns a folder into a caption and placeToHighlight looks for that
 * caption among the entries, so both need the same set of places to agree.
 */
#include "controls/PlacesBar.h"

#include "platform/Paths.h"
#include "platform/Registry.h"

namespace korva {

using platform::Hive;
using platform::NativePath;

// Music, videos and pictures set no icon and so keep index 0, which is piFolder. The recent entry
// sets no folder and leaves it empty.
TPlace placeForSpecialFolder(int32_t csidl, const SpecialFolders& f) {
    TPlace place;
    place.SpecialFolder = csidl;
    switch (csidl) {
    case CSIDL_HISTORY:
        place.DisplayName = "Recent";
        place.IconIndex = piRecent;
        break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        place.DisplayName = "Desktop";
        place.IconIndex = piDesktop;
        place.folder = f.desktop;
        break;
    case CSIDL_PERSONAL:
        place.DisplayName = "Documents";
        place.IconIndex = piDocuments;
        place.folder = f.documents;
        break;
    case CSIDL_DRIVES:
        place.DisplayName = "Computer";
        place.IconIndex = piComputer;
        place.folder = NativePath("/");
        break;
    case CSIDL_PROFILE:
        place.DisplayName = "Home";
        place.IconIndex = piHome;
        place.folder = f.home;
        break;
    case CSIDL_MYMUSIC:
        place.DisplayName = "Music";
        place.folder = f.music;
        break;
    case CSIDL_MYVIDEO:
        place.DisplayName = "Videos";
        place.folder = f.videos;
        break;
    case CSIDL_MYPICTURES:
        place.DisplayName = "Pictures";
        place.folder = f.pictures;
        break;
    default:
        throw std::runtime_error(kUnknownCsidl);
    }
    return place;
}

void fillPlaces(platform::Registry& registry, const SpecialFolders& folders, Places& places) {
    if (!registry.keyExists(Hive::CurrentUser, kPlacesKey)) {
        const int32_t defaults[] = {CSIDL_HISTORY, CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_DRIVES};
        // Four numbers fill an array of five, so this reset is what leaves the last entry without
        // a caption and therefore unused.
        places = Places{};
        for (size_t i = 0; i < std::size(defaults); ++i)
            places[i] = placeForSpecialFolder(defaults[i], folders);
        return;
    }
    for (size_t n = 0; n < places.size(); ++n) {
        const std::string name = "Place" + std::to_string(n);
        switch (registry.valueType(Hive::CurrentUser, kPlacesKey, name)) {
        case platform::RegistryValueType::String: {
            const std::string path = platform::toNativePath(
                registry.readString(Hive::CurrentUser, kPlacesKey, name).value_or(""));
            TPlace place;
            place.CustomPath = path;
            place.folder = NativePath(path);
            // A path that ends in "/" has no last component, so the whole path becomes the
            // caption. An empty path gives an empty caption and an unused entry.
            std::string last(NativePath(path).fileName());
            place.DisplayName = last.empty() ? path : last;
            place.IconIndex = piFolder;
            places[n] = place;
            break;
        }
        case platform::RegistryValueType::Dword:
            // A number that cannot be read counts as 0, which is CSIDL_DESKTOP. An unknown number
            // throws out of the loop, with the entries before n already refilled.
            places[n] = placeForSpecialFolder(
                static_cast<int32_t>(
                    registry.readDword(Hive::CurrentUser, kPlacesKey, name).value_or(0)),
                folders);
            break;
        default:
            break;
        }
    }
}

std::string shownFolderName(const NativePath& folder, const Places& places) {
    // The test for an empty folder keeps the recent entry, which has none, from matching an empty
    // argument.
    for (const TPlace& place : places)
        if (place.used() && place.CustomPath.empty() && !place.folder.empty() &&
            place.folder == folder)
            return place.DisplayName;
    if (folder.bytes() == "/") return "/";
    if (folder.fileName().empty() && folder.size() > 1) {
        // A trailing "/": the name before it (the shortened path must outlive its name).
        const NativePath trimmed(folder.bytes().substr(0, folder.size() - 1));
        return std::string(trimmed.fileName());
    }
    return std::string(folder.fileName());
}

int32_t placeToHighlight(const Places& places, std::string_view shownName) {
    // Captions can repeat, as with two custom paths that share a last component; the lower index
    // wins.
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].used() && places[i].DisplayName == shownName) return static_cast<int32_t>(i);
    return -1;
}

} // namespace korva
