#pragma once
// What the option-list editors (user-defined selections, classification levels) share: the
// red warning labels, the list's selection wiring, and the keys and context menu of the list.
#include <QString>

#include <cstdint>
#include <functional>

class QEvent;
class QLabel;
class QMenu;
class QObject;
class QWidget;

namespace korva {

class TNewVlb;

// A red note, hidden until a check shows it.
QLabel* WarningLabel(const char* text, QWidget* parent);

// A stored text whose lines end in "\r", as lines a label shows.
QString crLines(const char* text);

// What the list's keys and menu do in one window.
struct OptionListActions {
    std::function<void(int32_t)> select; // the user picked this row
    std::function<void()> updateButtons;
    std::function<void()> deleteSelected;
    std::function<void()> moveUp;
    std::function<void()> moveDown;
    std::function<void()> editSelected;
    std::function<void()> sort;
    const char* keyboardHelp = nullptr;
};

// Selection, click and double-click of the list.
void connectOptionList(TNewVlb* list, QObject* context, const OptionListActions& actions);

// Del and Ctrl+Up/Down on the list, F2, F9 and Ctrl+F1 anywhere in the window, and the list's
// context menu, which first selects the row under the mouse. True when the event was used.
bool handleOptionListEvent(QObject* watched, QEvent* event, TNewVlb* list, QMenu* menu,
                           QWidget* window, const OptionListActions& actions);

} // namespace korva
