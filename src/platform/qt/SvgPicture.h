#pragma once
// SVG pictures (report logos, help graphics, the SVG copy of a report page), drawn through the
// SVG module, libkorva_svg.so, so that the program loads Qt's SVG library only when it first
// draws or writes one. Without the module a picture is not valid and says why.
#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QPainter;

namespace platform {

// The module's table (see platform/LoadableModule.h).
struct SvgApi {
    static constexpr uint32_t kVersion = 1;
    void* (*fromBytes)(const QByteArray& bytes);
    void* (*fromFile)(const QString& file);
    void (*close)(void* picture);
    bool (*isValid)(void* picture);
    QSize (*defaultSize)(void* picture);
    QRectF (*viewBox)(void* picture);
    // Into `target`, or into the painter's whole viewport when `target` is null.
    void (*render)(void* picture, QPainter* painter, const QRectF& target);
    // The SVG document of what `paint` draws on a page of `size` (view box the same).
    QByteArray (*generate)(const QSize& size, const QString& title,
                           const std::function<void(QPainter&)>& paint);
};

class SvgPicture {
public:
    explicit SvgPicture(const QByteArray& bytes);
    static SvgPicture fromFile(const QString& file);
    ~SvgPicture();
    SvgPicture(SvgPicture&& other) noexcept;
    SvgPicture& operator=(SvgPicture&&) = delete;
    SvgPicture(const SvgPicture&) = delete;
    SvgPicture& operator=(const SvgPicture&) = delete;

    bool isValid() const;
    QSize defaultSize() const;
    QRectF viewBox() const;
    void render(QPainter* painter, const QRectF& target = QRectF()) const;
    // Not empty when the picture could not be read because the SVG module is missing: the
    // message to show for it.
    const std::string& unavailableText() const { return unavailable_; }

private:
    SvgPicture() = default;
    void load(const std::function<void*(const SvgApi&)>& open);

    const SvgApi* api_ = nullptr;
    void* picture_ = nullptr;
    std::string unavailable_;
};

// The SVG document of what `paint` draws on a page of `size`; empty with `error` set when the
// SVG module is missing.
QByteArray svgOfPainting(const QSize& size, const QString& title,
                         const std::function<void(QPainter&)>& paint, std::string& error);

} // namespace platform
