#pragma once
// TDrawPanel: a panel whose owner paints it through OnPaint. The classification banners at
// the top and bottom of the program's windows are such panels (see KSecClassQt.h).
#include <QFrame>

#include <functional>
#include <string>

namespace korva {

class TDrawPanel : public QFrame {
    Q_OBJECT
public:
    explicit TDrawPanel(QWidget* parent = nullptr);

    // The panel's caption, Windows-1252 bytes.
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);

    // The panel's colour (the background the painting starts from).
    QColor color() const;
    void setColor(const QColor& color);

    // Raised after the panel's own painting, inside its paint event.
    std::function<void(TDrawPanel&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string caption_;
};

} // namespace korva
