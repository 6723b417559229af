#pragma once
// The classification banners of a window: a strip above and below its content that names the
// highest classification shown, painted with wide diagonal stripes in the level's colour.
// They are shown only when the installation allows classified processing.
#include <QWidget>

#include <string>

namespace korva {

class TClassificationBanner : public QWidget {
    Q_OBJECT
public:
    explicit TClassificationBanner(QWidget* parent = nullptr);

    // The caption, Windows-1252.
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string caption_;
};

// With classified processing off, hides both banners. Otherwise both show `levelText`
// upper-cased ("UNCLASSIFIED" when it is empty) and are repainted when that changed.
void ShowClassificationBanners(TClassificationBanner& top, TClassificationBanner& bottom,
                               const std::string& levelText);

} // namespace korva
