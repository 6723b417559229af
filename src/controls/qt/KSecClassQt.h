#pragma once
// The classification banners of a window: two TDrawPanels at its top and bottom edge that
// name the highest classification the window shows, painted with wide diagonal stripes in the
// level's colour.
#include <QWidget>

#include <string_view>

#include "controls/qt/Tdrawp.h"

namespace korva {

// Without classified processing the banners are hidden (a window of fixed size loses their
// height); with it, both banners show the upper-cased level name, "UNCLASSIFIED" for none.
void ShowClassificationBanners(QWidget& form, TDrawPanel& topBanner, TDrawPanel& bottomBanner,
                               std::string_view levelText);

// Paints a banner; the banners' OnPaint handlers call it.
void PaintClassificationBanner(TDrawPanel& panel);

// Gives the panel PaintClassificationBanner as its painting.
void makeClassificationBanner(TDrawPanel& panel);

} // namespace korva
