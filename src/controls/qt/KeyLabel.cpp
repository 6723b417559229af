/*
 * Creates a label whose style sheet changes its colour with the enabled state, tagged through the
 * dynamic property `keyHint`.
 */
#include "controls/qt/KeyLabel.h"

#include <QLabel>

namespace korva {

QLabel* KeyLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: #008080 } QLabel:disabled { color: gray }"));
    label->setProperty("keyHint", true);
    return label;
}

} // namespace korva
