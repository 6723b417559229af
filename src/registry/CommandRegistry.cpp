/*
 * Keeps the application's commands in a map keyed by id and answers whether each can be run, shown
 * or explained. The mutators change the map first and then call notify(), so a listener sees the
 * new state. The queries build on one another: trigger() relies on isAvailable(), which relies on
 * isCarriedOut(), which relies on find(). Free functions translate between report kinds and
 * command ids, and turn menu captions into plain text.
 */
#include "registry/CommandRegistry.h"

#include <array>
#include <stdexcept>

#include "registry/ServiceRegistry.h"

namespace korva {

namespace {

// Indexed directly by report kind, so the order here must match the kind values and the order of
// kExportIds.
constexpr std::array<std::string_view, 6> kPrintIds = {"",
                                                       command::kPrintDetailed,
                                                       command::kPrintMatrix,
                                                       command::kPrintRiskDetail,
                                                       command::kPrintSummary,
                                                       command::kPrintOverview};
constexpr std::array<std::string_view, 6> kExportIds = {"",
                                                        command::kExportDetailed,
                                                        command::kExportMatrix,
                                                        command::kExportRiskDetail,
                                                        command::kExportSummary,
                                                        command::kExportOverview};

} // namespace

std::string_view reportCommandId(int32_t kind, int32_t destination) {
    // Guards the array index below; an out-of-range kind yields an empty view.
    if (kind < kFirstReportKind || kind > kLastReportKind) return {};
    // Every destination other than kReportToPrinter selects the export id.
    return destination == kReportToPrinter ? kPrintIds[static_cast<size_t>(kind)]
                                           : kExportIds[static_cast<size_t>(kind)];
}

// Inverse of reportCommandId(). On false, kind and destination are left untouched.
bool reportCommandOf(std::string_view id, int32_t& kind, int32_t& destination) {
    for (int32_t k = kFirstReportKind; k <= kLastReportKind; ++k) {
        if (id == kPrintIds[static_cast<size_t>(k)]) {
            kind = k;
            destination = kReportToPrinter;
            return true;
        }
        if (id == kExportIds[static_cast<size_t>(k)]) {
            kind = k;
            destination = kReportToFile;
            return true;
        }
    }
    return false;
}

bool CommandRegistry::add(Command command) {
    if (command.id.empty()) return false;
    if (commands_.find(command.id) != commands_.end()) {
        // Recorded before the throw, so the refused id is kept in both build types. The first
        // registration stays in force.
        refused_.push_back(command.id);
#ifndef NDEBUG
        throw std::logic_error("command \"" + command.id + "\" is registered twice");
#else
        return false;
#endif
    }
    // The key needs its own copy because the command, moved in next, keeps its id too.
    std::string id = command.id;
    commands_.emplace(std::move(id), std::move(command));
    notify();
    return true;
}

bool CommandRegistry::setCaption(std::string_view id, std::string caption) {
    const auto it = commands_.find(id);
    if (it == commands_.end()) return false;
    // Listeners are told only of a real change, yet the result is true for any known id, even when
    // the caption is the same.
    if (it->second.caption != caption) {
        it->second.caption = std::move(caption);
        notify();
    }
    return true;
}

bool CommandRegistry::setHint(std::string_view id, std::string hint) {
    const auto it = commands_.find(id);
    if (it == commands_.end()) return false;
    if (it->second.hint != hint) {
        it->second.hint = std::move(hint);
        notify();
    }
    return true;
}

void CommandRegistry::remove(std::string_view id) {
    if (const auto it = commands_.find(id); it != commands_.end()) {
        commands_.erase(it);
        notify();
    }
}

// The pointer refers to the stored entry, so it must not be used after remove() erases that
// command.
const Command* CommandRegistry::find(std::string_view id) const {
    const auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : &it->second;
}

bool CommandRegistry::isCarriedOut(std::string_view id) const {
    const Command* command = find(id);
    if (command == nullptr || !command->handler) return false;
    return command->service.isProvided(services_);
}

bool CommandRegistry::isAvailable(std::string_view id) const {
    if (!isCarriedOut(id)) return false;
    // Cannot be null here, since isCarriedOut() has already found the id. A command without an
    // enabled predicate counts as enabled.
    const Command* command = find(id);
    return !command->enabled || command->enabled(workspace_);
}

bool CommandRegistry::isVisible(std::string_view id) const {
    const Command* command = find(id);
    // Unlike isAvailable(), an unknown id counts as visible.
    return command == nullptr || !command->visible || command->visible(workspace_);
}

bool CommandRegistry::trigger(std::string_view id) const {
    if (!isAvailable(id)) return false;
    // A copy: the handler may replace its own registration.
    const std::function<void()> handler = find(id)->handler;
    handler();
    return true;
}

std::string CommandRegistry::hintOf(std::string_view id) const {
    const Command* command = find(id);
    if (command == nullptr) return {};
    // Replaces the hint only when the handler or service is missing; a command merely disabled by
    // its predicate keeps its own hint.
    if (!isCarriedOut(id)) return notAvailableHint(command->caption);
    return command->hint;
}

std::vector<std::string> CommandRegistry::ids() const {
    std::vector<std::string> all;
    all.reserve(commands_.size());
    for (const auto& entry : commands_) all.push_back(entry.first);
    return all;
}

void CommandRegistry::notify() const {
    // Runs synchronously inside the mutator; an unset callback is skipped.
    if (changed_) changed_();
}

std::string command::additionalFilterCommandId(int32_t k) {
    return std::string(kEditAdditionalFilter) + "." + std::to_string(k);
}

std::string command::recentFileCommandId(int32_t slot) {
    return std::string(kRecentFile) + "." + std::to_string(slot);
}

// Strips mnemonic markers and outer spaces: "&Save && Close " becomes "Save & Close".
std::string plainCaption(std::string_view caption) {
    std::string plain;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                plain += '&';
                // Skips the second ampersand of the pair, which would otherwise be read as a
                // marker itself.
                ++i;
            }
            continue;
        }
        plain += caption[i];
    }
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    while (!plain.empty() && plain.front() == ' ') plain.erase(plain.begin());
    return plain;
}

std::string notAvailableHint(std::string_view caption) {
    return plainCaption(caption) + ": not available in this version of KORVA yet";
}

} // namespace korva
