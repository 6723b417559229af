#include "shell/qt/ShellQtState.h"

#include <QApplication>
#include <QProxyStyle>

#include "platform/LayerReset.h"
#include "shell/qt/EmergencyHaltWindow.h"

namespace korva {

void resetShellQtState() {
    setEmergencyExitForTests({});
    // The program's start wraps the application's style in a proxy that makes its standard icons
    // on first use; the next start would keep that proxy, so the style it wraps comes back.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    if (const auto* proxy = dynamic_cast<const QProxyStyle*>(QApplication::style())) {
        if (const QStyle* base = proxy->baseStyle()) QApplication::setStyle(base->name());
    }
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(shell, platform::Layer::Shell, platform::LayerPart::Qt,
                           korva::resetShellQtState);
