#pragma once
// TLEDBlock: a row, or a column from the bottom up, of rectangular LEDs in five states, used
// as a level meter and as strips of clickable cells. Its look is a TLEDStyle; the geometry and
// the states are LedBlockModel's (controls/LedLayout.h). The control sizes itself.
#include "controls/LedLayout.h"

#include <QColor>
#include <QPen>
#include <QWidget>

#include <functional>

namespace korva {

class TLEDBlock;

class TLEDStyle {
public:
    explicit TLEDStyle(TLEDBlock* owner = nullptr) : owner_(owner) {}
    int32_t LEDHeight() const { return ledHeight_; }
    int32_t LEDWidth() const { return ledWidth_; }
    QColor OnColor() const { return onColor_; }
    QColor OffColor() const { return offColor_; }
    QColor IdleColor() const { return idleColor_; }
    QColor ErrorColor() const { return errorColor_; }
    const QPen& Pen() const { return pen_; }
    void setLEDHeight(int32_t value);
    void SetLEDWidth(int32_t value);
    void SetOnColor(QColor value);
    void setOffColor(QColor value);
    void setIdleColor(QColor value);
    void setErrorColor(QColor value);
    void SetPen(const QPen& value);
    // Copies the LED size, the on and off colours and the pen.
    void Assign(const TLEDStyle& other);

private:
    void changed(bool layout);
    TLEDBlock* owner_;
    int32_t ledHeight_ = 5;
    int32_t ledWidth_ = 12;
    QColor onColor_{0xFF, 0x00, 0x00};
    QColor offColor_{0x80, 0x00, 0x00};
    QColor idleColor_{0xC0, 0xC0, 0xC0};
    QColor errorColor_{0xFF, 0xFF, 0x00};
    QPen pen_{QColor(Qt::black), 1, Qt::SolidLine};
};

class TLEDBlock : public QWidget {
    Q_OBJECT
public:
    explicit TLEDBlock(QWidget* parent = nullptr);

    TLEDOrientation Orientation() const { return model_.orientation; }
    void SetOrientation(TLEDOrientation value);
    QColor Color() const { return color_; }
    void SetColor(QColor value);
    uint8_t LEDCount() const { return model_.ledCount(); }
    void setLEDCount(uint8_t value);
    TLEDStyle& LEDStyle() { return style_; }
    void setLEDStyle(const TLEDStyle& value);
    int32_t Margin() const { return model_.margin; }
    void SetMargin(int32_t value);
    int32_t Meter() const { return model_.meter(); }
    void SetMeter(int32_t value);
    const QPen& Pen() const { return pen_; }
    void SetPen(const QPen& value);
    // 255 (the byte form of -1) makes neighbouring LEDs share their border.
    int32_t Spacing() const { return model_.spacing(); }
    void SetSpacing(int32_t value);

    void SwitchLED(int32_t index, bool on);
    TLEDState GetLEDState(int32_t index) const { return model_.ledState(index); }
    void SetLEDState(int32_t index, TLEDState state);
    void AllLEDsOff();
    int32_t LEDAtPos(int32_t x, int32_t y) const { return model_.ledAtPos(x, y); }

    // Lets the owner choose each LED's colour while it is painted.
    std::function<void(TLEDState state, QColor& color, int32_t index)> OnSetLEDColor;

    // Called by the style when it changed.
    void styleChanged(bool layout);

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void relayout();

    LedBlockModel model_;
    TLEDStyle style_{this};
    QColor color_;
    QPen pen_{QColor(Qt::black), 1, Qt::SolidLine};
};

} // namespace korva
