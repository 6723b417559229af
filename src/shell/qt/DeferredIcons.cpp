#include "shell/qt/DeferredIcons.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

namespace korva {

namespace {

// An icon of the style taken from it the first time it is needed.
class DeferredIconEngine final : public QIconEngine {
public:
    DeferredIconEngine(QStyle* style, QStyle::StandardPixmap which)
        : style_(style), which_(which) {}
    DeferredIconEngine(const DeferredIconEngine& other)
        : QIconEngine(other), style_(other.style_), which_(other.which_), icon_(other.icon_),
          resolved_(other.resolved_) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("KorvaDeferredStandardIcon"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon() {
        if (!resolved_) {
            resolved_ = true;
            // A style that is gone (the application changed its style) leaves the icon empty.
            if (style_) icon_ = style_->standardIcon(which_);
        }
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QIcon icon_;
    bool resolved_ = false;
};

class DeferredIconStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // The option and widget are left out: the base style draws these icons the same for every
    // widget.
    QIcon standardIcon(StandardPixmap which, const QStyleOption*, const QWidget*) const override {
        return QIcon(new DeferredIconEngine(baseStyle(), which));
    }
};

} // namespace

void installDeferredStandardIcons(QApplication& app) {
    // Once is enough: a later start in the same process finds the style installed.
    if (dynamic_cast<DeferredIconStyle*>(QApplication::style()) != nullptr) return;
    // The proxy makes its own instance of the current style by name; the application owns the
    // proxy and lets the style it had go.
    app.setStyle(new DeferredIconStyle(QApplication::style()->name()));
}

} // namespace korva
