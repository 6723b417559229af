#pragma once
// The Baselining hub: one button per set-up dialog of an element, the only way into the
// knowledge-base structure editor. It counts the runs in which the element became modified in
// the element's baselineCount. Buttons whose dialog is provided by another part of the program
// (through the service registry) run it; a dialog nobody provides yet shows its
// button disabled.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string_view>

#include "registry/OpenElements.h"

class QPushButton;

namespace korva {

class ServiceRegistry;
struct TElement;

class TBaselining : public QDialog {
    Q_OBJECT
public:
    TBaselining(const ServiceRegistry* services, const OpenElements& elements,
                QWidget* parent = nullptr);

    // Runs the hub modally for the open element at that position.
    void ShowBaselining(int32_t elementIndex);

    QPushButton* buttonWithTag(int32_t tag) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void run(int32_t tag);

    const ServiceRegistry* services_;
    OpenElements elements_;
    int32_t elementIndex_ = -1;
    bool closing_ = false;
};

// The caption "Baselining [name]", the name cut so that the text before "]" has at most 76
// characters.
std::string baseliningCaption(const std::string& elementName);

// Provides the Baselining command's service (setup.showBaselining): the hub for the element at
// the index, then `refresh` (the main window's display refresh).
void installBaselining(ServiceRegistry& services, const OpenElements& elements,
                       std::function<void()> refresh);

} // namespace korva
