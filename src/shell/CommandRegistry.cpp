/*
 * Keeps commands by id and lets their captions and their handlers arrive separately, in either
 * order. declare and setHandler each build a partial Command and pass it to add, which merges it
 * with what is stored under that id. isAvailable and isVisible put the stored conditions to the
 * workspace, and trigger runs a handler only when isAvailable allows it. Changes to the stored
 * commands end in notify, which calls the change callback if one is set.
 */
#include "shell/CommandRegistry.h"

namespace korva {

void CommandRegistry::add(Command command) {
    if (command.id.empty()) return;
    if (const auto it = commands_.find(command.id); it != commands_.end()) {
        // An empty field means "not given" and takes over the stored value, so add cannot take a
        // handler away; that needs clearHandler or remove.
        if (command.caption.empty()) command.caption = it->second.caption;
        if (command.shortcut.empty()) command.shortcut = it->second.shortcut;
        if (command.hint.empty()) command.hint = it->second.hint;
        if (!command.enabled) command.enabled = it->second.enabled;
        if (!command.handler) command.handler = it->second.handler;
        if (!command.visible) command.visible = it->second.visible;
        // Window counts as "not given" too, so add cannot set another stored scope back to Window.
        if (command.scope == Command::Scope::Window) command.scope = it->second.scope;
    }
    std::string id = command.id;
    commands_.insert_or_assign(std::move(id), std::move(command));
    notify();
}

void CommandRegistry::declare(std::string_view id, std::string_view caption,
                              std::string_view shortcut, std::string_view hint) {
    add({.id = std::string(id),
         .caption = std::string(caption),
         .shortcut = std::string(shortcut),
         .hint = std::string(hint)});
}

void CommandRegistry::setHandler(std::string_view id, std::function<void()> handler,
                                 std::function<bool(const Workspace&)> enabled) {
    Command command;
    command.id = std::string(id);
    command.handler = std::move(handler);
    command.enabled = std::move(enabled);
    add(std::move(command));
}

void CommandRegistry::clearHandler(std::string_view id) {
    // The entry keeps its caption and conditions, but without a handler isAvailable is false.
    // Nothing is notified when there was no handler to clear.
    if (const auto it = commands_.find(id); it != commands_.end() && it->second.handler) {
        it->second.handler = {};
        notify();
    }
}

void CommandRegistry::remove(std::string_view id) {
    if (const auto it = commands_.find(id); it != commands_.end()) {
        commands_.erase(it);
        notify();
    }
}

const Command* CommandRegistry::find(std::string_view id) const {
    const auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : &it->second;
}

bool CommandRegistry::isAvailable(std::string_view id) const {
    const Command* command = find(id);
    if (command == nullptr || !command->handler) return false;
    return !command->enabled || command->enabled(workspace_);
}

bool CommandRegistry::isVisible(std::string_view id) const {
    const Command* command = find(id);
    // An unknown id counts as visible, whereas isAvailable refuses it.
    return command == nullptr || !command->visible || command->visible(workspace_);
}

bool CommandRegistry::trigger(std::string_view id) const {
    if (!isAvailable(id)) return false;
    // A copy: the handler may replace its own registration.
    const std::function<void()> handler = find(id)->handler;
    handler();
    return true;
}

void CommandRegistry::notify() const {
    if (changed_) changed_();
}

std::string command::AdditionalFilterCommandId(int32_t k) {
    return std::string(kEditAdditionalFilter) + "." + std::to_string(k);
}

std::string command::RecentFileCommandId(int32_t slot) {
    return std::string(kRecentFile) + "." + std::to_string(slot);
}

} // namespace korva
