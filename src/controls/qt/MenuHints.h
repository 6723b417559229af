#pragma once
// Hints of greyed menu items. A menu shows an item's tool tip while the mouse rests on it, and
// the status line shows its status tip; a menu does not make a greyed item current, so it would
// never show the status tip that says why the item is greyed. This helper shows it.
class QMenu;

namespace controls {

// Shows the tool tips of `menu`'s items, and sends the status tip of a greyed item under the
// mouse towards the main window (whose status line shows it), clearing it when the mouse leaves
// the item or the menu closes.
void showHintsOfGreyedItems(QMenu* menu);

} // namespace controls
