#pragma once
// The items of a program's menu bar by their paths as the help pages write them, for tests that
// hold the pages (support/HelpPages.h) to the program's menus and keys.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/HelpPages.h"

namespace helppages {

// The window's menu item for the command `id` (a main window's commandAction). A window that
// has none fails the test with the command's name, thrown out of the test body, rather than
// ending the test program on a null item. For use in a test body, not inside Qt's event loop.
template <typename Window> QAction& menuItem(const Window& window, std::string_view id) {
    if (QAction* item = window.commandAction(id)) return *item;
    throw std::runtime_error("the window has no menu item for the command \"" + std::string(id) +
                             "\"");
}

// Every item of `menu` by its path below `prefix` ("File > Save Element"), submenus included,
// with the item's key ("" for none).
inline void collectMenuPaths(QMenu* menu, const std::string& prefix,
                             std::map<std::string, std::string>& paths) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const std::string path = prefix + " > " + plainCaption(action->text().toStdString());
        paths.emplace(path, action->shortcut().toString(QKeySequence::PortableText).toStdString());
        if (action->menu() != nullptr) collectMenuPaths(action->menu(), path, paths);
    }
}

// Every menu of the bar ("File") and every item below it, with the items' keys.
inline std::map<std::string, std::string> menuPathsOf(QMenuBar* bar) {
    std::map<std::string, std::string> paths;
    for (QAction* top : bar->actions()) {
        if (top->menu() == nullptr) continue;
        const std::string title = plainCaption(top->text().toStdString());
        paths.emplace(title, "");
        collectMenuPaths(top->menu(), title, paths);
    }
    return paths;
}

// Every key the page gives a menu item, named by its path or by its caption alone, is the key
// the item has in `paths`; a key of something that is no menu item (a button of a window of its
// own) is passed over. The number of keys checked.
inline int32_t expectMenuItemKeys(const Page& page,
                                  const std::map<std::string, std::string>& paths) {
    std::map<std::string, std::string> captions;
    for (const auto& [path, key] : paths)
        if (const size_t at = path.rfind(" > "); at != std::string::npos)
            captions.emplace(path.substr(at + 3), key);
    int32_t checked = 0;
    for (const KeyClaim& claim : keyClaims(page.html)) {
        const std::string* known = paths.count(claim.what)      ? &paths.at(claim.what)
                                   : captions.count(claim.what) ? &captions.at(claim.what)
                                                                : nullptr;
        if (known == nullptr) continue;
        EXPECT_EQ(claim.chord, *known)
            << page.file << " gives " << claim.what << " the key " << claim.chord;
        ++checked;
    }
    return checked;
}

} // namespace helppages
