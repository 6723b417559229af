#pragma once
// The pieces the report viewers build their windows from: the flat tool buttons of the top
// bar, the coloured desk the pages lie on, and the error boxes they show.
#include <QColor>
#include <QString>
#include <string>

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QWidget;

namespace korva {

// Whether a tool button may take the keyboard focus.
enum class ButtonFocus { Keep, Never };

// A flat tool button with its hint and object name, added to the row.
QToolButton* addToolButton(QWidget* parent, QHBoxLayout* row, const QString& text,
                           const QString& hint, const char* name,
                           ButtonFocus focus = ButtonFocus::Never);

// A scroll area in the desk's colour that centres the page widget it will hold.
QScrollArea* makePageDesk(QWidget* parent, const QColor& desk, const char* name);

// Page Up, Page Down, Left, Right, Home and End turn the viewer's pages whichever of its controls
// has the keyboard focus: pressed in any of them, each goes to the window's own key handling
// instead, before the page desk could scroll with it or a tool button move the focus with it.
void keepPageKeysForWindow(QWidget* window);

// The help topic every report viewer's F1 opens.
inline constexpr const char* kViewReportHelpTopic = "View Report";

// The viewers' plain error box.
void showViewerError(const std::string& text);

// "Unable to create file!" naming the file.
std::string createFailedText(const std::string& path);

} // namespace korva
