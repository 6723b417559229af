/*
 * Draws and writes SVG through a table of functions that `Svg` gets from a loadable module. A
 * picture keeps that table with an opaque handle, and its queries and `render` go through both.
 * Without a handle they return empty values or draw nothing, so callers need no check of their
 * own.
 */
#include "platform/qt/SvgPicture.h"

#include "platform/LoadableModule.h"

namespace platform {

namespace {

const SvgApi* Svg(std::string& unavailable) {
    std::string error;
    const SvgApi* api = loadModule<SvgApi>("svg", error);
    if (!api) unavailable = moduleFailureText("Drawing SVG pictures", error);
    return api;
}

} // namespace

SvgPicture::SvgPicture(const QByteArray& bytes) {
    load([&bytes](const SvgApi& api) { return api.fromBytes(bytes); });
}

SvgPicture SvgPicture::fromFile(const QString& file) {
    SvgPicture picture;
    picture.load([&file](const SvgApi& api) { return api.fromFile(file); });
    return picture;
}

// `open` runs only with a loaded module, so a handle implies a table. When `open` itself returns
// null, `unavailable_` stays empty.
void SvgPicture::load(const std::function<void*(const SvgApi&)>& open) {
    api_ = Svg(unavailable_);
    if (api_) picture_ = open(*api_);
}

SvgPicture::~SvgPicture() {
    if (picture_) api_->close(picture_);
}

SvgPicture::SvgPicture(SvgPicture&& other) noexcept
    : api_(other.api_), picture_(other.picture_), unavailable_(std::move(other.unavailable_)) {
    // The handle now has one owner; otherwise both destructors would close it.
    other.picture_ = nullptr;
}

bool SvgPicture::isValid() const {
    return picture_ && api_->isValid(picture_);
}

QSize SvgPicture::defaultSize() const {
    return picture_ ? api_->defaultSize(picture_) : QSize();
}

QRectF SvgPicture::viewBox() const {
    return picture_ ? api_->viewBox(picture_) : QRectF();
}

void SvgPicture::render(QPainter* painter, const QRectF& target) const {
    if (picture_) api_->render(picture_, painter, target);
}

QByteArray svgOfPainting(const QSize& size, const QString& title,
                         const std::function<void(QPainter&)>& paint, std::string& error) {
    // `error` is written only when the module fails to load.
    const SvgApi* api = Svg(error);
    return api ? api->generate(size, title, paint) : QByteArray();
}

} // namespace platform
