#pragma once
// TSpeedButtonEx: a push button with a glyph and a caption that can be flat with hot tracking
// and can be one of a group of mutually exclusive buttons (the same GroupIndex under the same
// parent). The places bars of the file dialogs are made of it.
//
// The glyph bitmap holds NumGlyphs images side by side: up, disabled, down, exclusive (held
// down). The colour of an image's bottom-left pixel is its transparent colour.
#include "controls/ButtonLayout.h"

#include <QPixmap>
#include <QWidget>

#include <array>

namespace korva {

class TSpeedButtonEx : public QWidget {
    Q_OBJECT
public:
    enum ButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

    explicit TSpeedButtonEx(QWidget* parent = nullptr);

    bool AllowAllUp() const { return allowAllUp_; }
    void setAllowAllUp(bool value);
    int32_t GroupIndex() const { return groupIndex_; }
    void setGroupIndex(int32_t value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    const QPixmap& Glyph() const { return glyph_; }
    void setGlyph(const QPixmap& value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int32_t Margin() const { return margin_; }
    // Values below -1 are ignored.
    void SetMargin(int32_t value);
    int32_t NumGlyphs() const { return numGlyphs_; }
    void setNumGlyphs(int32_t value);
    int32_t Spacing() const { return spacing_; }
    void SetSpacing(int32_t value);
    bool Transparent() const { return transparent_; }
    void setTransparent(bool value);
    QColor Color() const { return color_; }
    void SetColor(QColor value);

    ButtonState state() const { return state_; }
    bool isHot() const { return hot_; }
    // The image shown in a state (built on demand, kept until the glyph changes).
    QPixmap glyphImage(ButtonState state);

    // Clicks the button as a mouse click inside it would.
    void Click();

signals:
    void OnClick();
    void OnDblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void groupWentDown(TSpeedButtonEx* other);
    void tellGroup();
    void dropImages();
    void updateShortcut();

    bool allowAllUp_ = false;
    int32_t groupIndex_ = 0;
    bool down_ = false;
    QString caption_;
    bool flat_ = false;
    QPixmap glyph_;
    TButtonLayout layout_ = blGlyphLeft;
    int32_t margin_ = -1;
    int32_t numGlyphs_ = 1;
    int32_t spacing_ = 4;
    bool transparent_ = true;
    QColor color_;
    ButtonState state_ = bsUp;
    bool dragging_ = false;
    bool hot_ = false;
    int shortcutId_ = 0;
    std::array<QPixmap, 4> images_;
};

} // namespace korva
