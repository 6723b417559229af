#include "controls/qt/FormSaver.h"

#include "controls/qt/MainForm.h"
#include "platform/Registry.h"
#include "platform/qt/QtText.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace korva {

namespace {

TScreenRect toScreenRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

uint8_t stateOf(Qt::WindowStates states) {
    // Minimised wins: a maximised window that was then minimised is iconic.
    if (states & Qt::WindowMinimized) return wsMinimized;
    if (states & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

} // namespace

TFormSaver::TFormSaver(QWidget* form, FormSaverVariant variant)
    : QObject(form), form_(form), variant_(variant) {
    setObjectName(QStringLiteral("FormSaver"));
}

TFormSaver::~TFormSaver() {
    // The form may be half destroyed by now: write from the record only.
    if (vars_) writeStoredPlacement(platform::registry(), key_, *vars_);
}

void TFormSaver::setKey(std::string_view key) {
    key_ = normaliseFormSaverKey(key);
}

void TFormSaver::setDefaultMargins(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    defTopMargin_ = top;
    defLeftMargin_ = left;
    defBottomMargin_ = bottom;
    defRightMargin_ = right;
}

bool TFormSaver::formIsSizeable() const {
    if (sizeable_) return *sizeable_;
    if (form_->windowFlags() & Qt::MSWindowsFixedSizeDialogHint) return false;
    return form_->minimumSize() != form_->maximumSize();
}

void TFormSaver::applyWindowState(uint8_t state) {
    Qt::WindowStates states = form_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == wsMinimized) states |= Qt::WindowMinimized;
    if (state == wsMaximized) states |= Qt::WindowMaximized;
    form_->setWindowState(states);
}

void TFormSaver::Loaded() {
    if (vars_ || !form_) return;
    QWidget* mainForm = applicationMainForm();
    const bool noMainForm = mainForm == nullptr;
    const bool ownKey = noMainForm || !key_.empty();
    TFormSaver* mainSaver = nullptr;
    if (!ownKey)
        mainSaver = mainForm->findChild<TFormSaver*>(QString(), Qt::FindDirectChildrenOnly);

    vars_ = std::make_unique<TFormVars>();
    if (ownKey && key_.empty()) {
        QString caption = form_->windowTitle();
        if (caption.isEmpty()) caption = QGuiApplication::applicationDisplayName();
        setKey("\\Software\\NORVEX\\" + platform::toCp1252(caption));
    }
    if (key_.empty() && mainSaver) key_ = mainSaver->Key();

    TFormPlacementInput in;
    in.formLeft = form_->x();
    in.formTop = form_->y();
    in.formWidth = form_->width();
    in.formHeight = form_->height();
    in.formWindowState = stateOf(form_->windowState());
    in.formName = platform::toCp1252(form_->objectName());
    if (in.formName.empty()) in.formName = form_->metaObject()->className();
    in.screenCentred = screenCentred_;
    in.defTopMargin = defTopMargin_;
    in.defLeftMargin = defLeftMargin_;
    in.defBottomMargin = defBottomMargin_;
    in.defRightMargin = defRightMargin_;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        in.workArea = toScreenRect(screen->availableGeometry());
        in.desktop = toScreenRect(screen->virtualGeometry());
    }
    in.minWidth = form_->minimumWidth();
    in.minHeight = form_->minimumHeight();
    in.maxWidth = form_->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : form_->maximumWidth();
    in.maxHeight = form_->maximumHeight() >= QWIDGETSIZE_MAX ? 0 : form_->maximumHeight();

    const TStoredPlacement stored = readStoredPlacement(platform::registry(), key_, in.formName);
    // Stored values replace any centring the form asked for.
    if (stored.left || stored.top || stored.width || stored.height || stored.windowState)
        screenCentred_ = false;
    *vars_ = restoreFormPlacement(in, stored, variant_);

    form_->move(vars_->left, vars_->top);
    if (formIsSizeable() || variant_ == FormSaverVariant::Reader) {
        // A stored size never makes the window larger than the desktop (unless the form was
        // designed larger): a damaged value of millions of pixels would otherwise ask for a
        // window, and a backing store, of that size.
        const int width = in.desktop.width > 0
                              ? std::min(vars_->width, std::max(in.desktop.width, in.formWidth))
                              : vars_->width;
        const int height = in.desktop.height > 0
                               ? std::min(vars_->height, std::max(in.desktop.height, in.formHeight))
                               : vars_->height;
        form_->resize(width, height);
    }

    const bool korva = variant_ == FormSaverVariant::Korva;
    const bool isMain = noMainForm || mainForm == form_;
    if (korva && isMain && startupShowCommand() == swShowMaximized)
        vars_->windowState = wsMaximized;
    if (isMain && vars_->windowState == wsMaximized) {
        // Maximise when the form is first shown, so that it takes the work area of the monitor
        // it appears on.
        form_->installEventFilter(this);
        showHookInstalled_ = true;
    } else {
        applyWindowState(vars_->windowState);
    }
}

bool TFormSaver::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && showHookInstalled_ && event->type() == QEvent::Show) {
        showHookInstalled_ = false;
        form_->removeEventFilter(this);
        const bool korva = variant_ == FormSaverVariant::Korva;
        // A start minimised without activation leaves the state to the start-up, which
        // restores it when the user brings the window back.
        if (!korva || startupShowCommand() != swShowMinNoActive)
            applyWindowState(vars_->windowState);
        // The form's own show handling runs next, as usual.
    }
    return QObject::eventFilter(watched, event);
}

void TFormSaver::CapturePlacement() {
    if (!vars_ || !form_) return;
    vars_->windowState = stateOf(form_->windowState());
    if (vars_->windowState != wsNormal) return;
    vars_->left = form_->x();
    vars_->top = form_->y();
    vars_->width = form_->width();
    vars_->height = form_->height();
}

} // namespace korva
