/*
 * Gives option-list windows one shared behaviour: warning labels, selection wiring, keys and the
 * context menu. A window passes its own commands in OptionListActions; connectOptionList ties them
 * to the list's signals, and handleOptionListEvent maps key presses and context-menu requests to
 * the same commands. The returned bool lets an event filter stop an event that was used here.
 */
#include "setup/qt/OptionListWindow.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "controls/qt/HelpInfo.h"
#include "controls/qt/NewVlb.h"
#include "platform/qt/QtText.h"

namespace korva {

QLabel* WarningLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setStyleSheet("color: red");
    // The row keeps its room while the warning is hidden, so that the fields around it stay
    // where they are as warnings come and go while the user types.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->setVisible(false);
    return label;
}

QString crLines(const char* text) {
    return platform::fromCp1252(text).replace(QChar('\r'), QChar('\n'));
}

void connectOptionList(TNewVlb* list, QObject* context, const OptionListActions& actions) {
    // Each lambda holds its own copy of actions, so the caller's struct need not outlive this
    // call. Deselecting a row only refreshes the buttons.
    list->OnSelect = [actions](int32_t i, bool selected) {
        if (selected) {
            actions.select(i);
        } else {
            actions.updateButtons();
        }
    };
    QObject::connect(list, &TCustomNewVlb::OnClick, context,
                     [list, actions] { actions.select(list->ItemIndex()); });
    QObject::connect(list, &TCustomNewVlb::OnDblClick, context,
                     [actions] { actions.editSelected(); });
}

bool handleOptionListEvent(QObject* watched, QEvent* event, TNewVlb* list, QMenu* menu,
                           QWidget* window, const OptionListActions& actions) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
        const std::function<void()>* action = nullptr;
        if (watched == list && key->key() == Qt::Key_Delete) {
            action = &actions.deleteSelected;
        } else if (watched == list && ctrl && key->key() == Qt::Key_Up) {
            action = &actions.moveUp;
        } else if (watched == list && ctrl && key->key() == Qt::Key_Down) {
            action = &actions.moveDown;
        } else if (key->key() == Qt::Key_F2) {
            action = &actions.editSelected;
        } else if (key->key() == Qt::Key_F9) {
            action = &actions.sort;
        } else if (key->key() == Qt::Key_F1 && ctrl) {
            ShowKeyboardHelp(actions.keyboardHelp, window);
            return true;
        }
        // Other keys go back to their usual handling. The chosen action must hold a callable,
        // since calling an empty std::function throws.
        if (action == nullptr) return false;
        (*action)();
        return true;
    }
    if (watched == list && event->type() == QEvent::ContextMenu) {
        auto* click = static_cast<QContextMenuEvent*>(event);
        // The position is relative to the list, while ItemAtPos is given viewport coordinates, so
        // it is converted first. A negative row leaves the selection alone, and the menu still
        // opens.
        const int32_t row = list->ItemAtPos(list->viewport()->mapFrom(list, click->pos()), true);
        if (row >= 0) {
            list->SetItemIndex(row);
            actions.select(row);
        }
        menu->popup(click->globalPos());
        return true;
    }
    return false;
}

} // namespace korva
