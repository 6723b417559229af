#pragma once
// Standard icons that the program's windows make at once but rarely show: the extension button
// of the menu bar (shown only when the menus do not fit), the month arrows of the date pickers
// and the buttons of the editors made at start-up but opened later. A standard icon reads the
// style's image files in every size when it is made, which has Qt load its image-format plugins
// as well. With the style installed here, every standard icon is read when it is first drawn or
// measured.
class QApplication;

namespace korva {

// Wraps the application's style; call before the first window is made.
void installDeferredStandardIcons(QApplication& app);

} // namespace korva
