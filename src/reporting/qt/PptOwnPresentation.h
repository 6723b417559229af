#pragma once
// The XML the presentation writer makes itself: the presentation it starts from without a
// template, empty slides, slide layouts a template lacks, and title placeholders.
#include <QString>

#include <cstdint>

#include "reporting/qt/PptxPackage.h"

namespace korva {

// Fills `package` with a presentation of `width` x `height` EMU: a master with its theme, a
// blank and a title-only layout, no slides.
void MakeOwnPresentation(pptx::Package& package, int64_t width, int64_t height);
// A slide with an empty shape tree.
QString emptySlideXml();
// A layout of the type ("blank", "titleOnly") for the master at "../slideMasters/...".
QString layoutXml(const QString& type);
// A title placeholder with its own namespace declarations; `geometry` is the inside of its
// shape properties (empty: the layout's).
QString titlePlaceholderXml(int32_t id, const QString& text, const QString& geometry);

} // namespace korva
