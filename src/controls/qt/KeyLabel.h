#pragma once
// The small teal key labels beside buttons and fields ("F10:", "PgDn", "F5: Action Started"):
// grey while disabled, and marked as key hints so that a window can show or hide all of them.
#include <QString>

class QLabel;
class QWidget;

namespace korva {

QLabel* KeyLabel(const QString& text, QWidget* parent);

} // namespace korva
