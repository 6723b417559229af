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
    return name.size() > 4 && name[name.size() - 4] == '.' ? 4 : 0;
}

} // namespace

std::string updateProgramName(std::string_view programPath) {
    const size_t slash = programPath.rfind('/');
    std::string_view name =
        slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    name.remove_suffix(extensionLength(name));
    return std::string(name);
}

std::string updateScheduleKey(std::string_view programPath) {
    return "\\Software\\NORVEX\\AutoUpdate\\" + updateProgramName(programPath);
}

std::string updateInfoFilePath(std::string_view programPath) {
    programPath.remove_suffix(extensionLength(programPath));
    return std::string(programPath) + "_files.inf";
}

bool UpdateInfoFileExists(std::string_view programPath) {
    return platform::isRegularFile(updateInfoFilePath(programPath));
}

bool IsUpdateCheckDue(std::string_view programPath) {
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
    if (!s.checkUpdates) return false;
    return int64_t(TodayJulian()) >= int64_t(s.lastUpdate) + s.daysInBetween;
}

void writeUpdateSchedule(std::string_view programPath) {
    auto& reg = platform::registry();
    const std::string key = updateScheduleKey(programPath);
    using platform::Hive;
    const UpdateSchedule& s = gUpdateSchedule;
    reg.writeDword(Hive::CurrentUser, key, "lastUpdate", static_cast<uint32_t>(s.lastUpdate));
    reg.writeDword(Hive::CurrentUser, key, "daysInBetween", static_cast<uint32_t>(s.daysInBetween));
    reg.writeDword(Hive::CurrentUser, key, "checkUpdates", s.checkUpdates ? 1u : 0u);
}

void resetUpdateSchedule() {
    gUpdateSchedule = UpdateSchedule{};
}

} // namespace korva

#include "platform/LayerReset.h"
KORVA_REGISTER_LAYER_RESET(update_core, platform::Layer::Update, platform::LayerPart::Core,
                           korva::resetUpdateSchedule);
