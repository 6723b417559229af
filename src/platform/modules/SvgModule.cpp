// The SVG module: Qt's SVG renderer and generator for the program's SVG pictures
// (platform/qt/SvgPicture.h).
#include "platform/qt/SvgPicture.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>

namespace {

// The pointer must come from one of the table's two creating entries; the caller keeps it and
// frees it through the deleting entry.
QSvgRenderer* Of(void* picture) {
    return static_cast<QSvgRenderer*>(picture);
}

// Entries are matched to SvgApi by position, so their order must follow that struct. Creating
// returns a renderer even for unreadable SVG; the validity entry tells.
const platform::SvgApi kTable = {
    [](const QByteArray& bytes) -> void* { return new QSvgRenderer(bytes); },
    [](const QString& file) -> void* { return new QSvgRenderer(file); },
    [](void* picture) { delete Of(picture); },
    [](void* picture) { return Of(picture)->isValid(); },
    [](void* picture) { return Of(picture)->defaultSize(); },
    [](void* picture) { return Of(picture)->viewBoxF(); },
    [](void* picture, QPainter* painter, const QRectF& target) {
        // A rectangle is null only when width and height are both 0; then the picture fills the
        // painter's viewport.
        if (target.isNull())
            Of(picture)->render(painter);
        else
            Of(picture)->render(painter, target);
    },
    [](const QSize& size, const QString& title, const std::function<void(QPainter&)>& paint) {
        QByteArray svg;
        QBuffer buffer(&svg);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(title);
        {
            // The painter must end before `svg` is returned, since the generator writes the
            // document out at that point.
            QPainter painter(&generator);
            paint(painter);
        }
        return svg;
    },
};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* korvaModuleTable(uint32_t version) {
    return version == platform::SvgApi::kVersion ? &kTable : nullptr;
}
