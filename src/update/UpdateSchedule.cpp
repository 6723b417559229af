/*
 * Works out whether an automatic update check is due, from a timetable held in the shared
 * gUpdateSchedule and stored per user in the registry. The registry key and the description file's
 * path both come from the program's path, cut by the same extension rule. Reading fills the shared
 * schedule and writing stores it as it stands, so read before writing: otherwise the values in
 * memory replace the stored ones.
 */
#include "update/UpdateSchedule.h"

#include "platform/FileSystem.h"
#include "platform/JulianDay.h"
#include "platform/Registry.h"

namespace korva {

UpdateSchedule gUpdateSchedule;

namespace {

// The length of a three-letter extension with its dot at the end of the file name, else 0.
size_t extensionLength(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only a dot exactly fourth from the end counts: "korva4.exe" gives 4, "tool.gz" gives 0, and
    // so does a bare ".exe", which would otherwise leave an empty name.
    return name.size() > 4 && name[name.size() - 4] == '.' ? 4 : 0;
}

} // namespace

std::string updateProgramName(const platform::NativePath& programPath) {
    std::string_view name = programPath.fileName();
    name.remove_suffix(extensionLength(name));
    return std::string(name);
}

std::string updateScheduleKey(const platform::NativePath& programPath) {
    return "\\Software\\NORVEX\\AutoUpdate\\" + updateProgramName(programPath);
}

platform::NativePath updateInfoFilePath(const platform::NativePath& programPath) {
    std::string_view path = programPath.bytes();
    path.remove_suffix(extensionLength(path));
    return platform::NativePath(std::string(path) + "_files.inf");
}

bool UpdateInfoFileExists(const platform::NativePath& programPath) {
    return platform::fileSystem().isRegularFile(updateInfoFilePath(programPath));
}

bool IsUpdateCheckDue(const platform::NativePath& programPath) {
    auto& reg = platform::registry();
    const std::string key = updateScheduleKey(programPath);
    using platform::Hive;
    UpdateSchedule& s = gUpdateSchedule;
    if (auto v = reg.readDword(Hive::CurrentUser, key, "checkUpdates")) s.checkUpdates = *v != 0;
    if (auto v = reg.readDword(Hive::CurrentUser, key, "lastUpdate")) {
        s.lastUpdate = static_cast<int32_t>(*v);
    }
    if (auto v = reg.readDword(Hive::CurrentUser, key, "daysInBetween")) {
        s.daysInBetween = static_cast<int32_t>(*v);
    }
    // Tested after all three reads, so the shared schedule is filled even when checks are off.
    if (!s.checkUpdates) return false;
    // Added in 64 bits, as a large stored day number plus the interval could overflow int32_t.
    return int64_t(TodayJulian()) >= int64_t(s.lastUpdate) + s.daysInBetween;
}

void writeUpdateSchedule(const platform::NativePath& programPath) {
    auto& reg = platform::registry();
    const std::string key = updateScheduleKey(programPath);
    using platform::Hive;
    const UpdateSchedule& s = gUpdateSchedule;
    reg.writeDword(Hive::CurrentUser, key, "lastUpdate", static_cast<uint32_t>(s.lastUpdate));
    reg.writeDword(Hive::CurrentUser, key, "daysInBetween", static_cast<uint32_t>(s.daysInBetween));
    reg.writeDword(Hive::CurrentUser, key, "checkUpdates", s.checkUpdates ? 1u : 0u);
}

// Changes the memory copy only; the registry values stay.
void resetUpdateSchedule() {
    gUpdateSchedule = UpdateSchedule{};
}

} // namespace korva

#include "platform/LayerReset.h"
KORVA_REGISTER_LAYER_RESET(update_core, platform::Layer::Update, platform::LayerPart::Core,
                           korva::resetUpdateSchedule);
