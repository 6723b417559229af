#pragma once
// TFormSaver keeps a form's position, size and window state in the per-user registry.
//
// Put one on a form (it becomes a child object of the form), set its properties, and call
// Loaded() once the form has its name, caption, size constraints and designed geometry: the
// form then gets its remembered placement, kept inside the visible desktop. The form's close
// handler calls CapturePlacement(); when the form is destroyed the saver writes the last
// captured placement (or, for a form never closed, the one applied at load) under
// HKEY_CURRENT_USER + Key() + "\Forms\" + form name.
//
// The main window's saver carries the key of the user's preferences; every other saver with an
// empty key takes the main form's saver key (the main form is the one given to
// SetApplicationMainForm). A saver loaded while there is no main form and with an empty key
// uses "\Software\NORVEX\" + the form's caption.
#include "controls/FormPlacement.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace korva {

// Kept for forms that name it; placements always go to the registry.
enum FormSaverDestination { fdRegistry, fdIniFile };

class TFormSaver : public QObject {
    Q_OBJECT
public:
    explicit TFormSaver(QWidget* form, FormSaverVariant variant = FormSaverVariant::Korva);
    ~TFormSaver() override;

    // Registry key below HKEY_CURRENT_USER (Windows-1252), normalised when set: "/" becomes
    // "\" and one trailing "\" is dropped.
    const std::string& Key() const { return key_; }
    void setKey(std::string_view key);

    int32_t DefTopMargin() const { return defTopMargin_; }
    int32_t DefLeftMargin() const { return defLeftMargin_; }
    int32_t DefBottomMargin() const { return defBottomMargin_; }
    int32_t DefRightMargin() const { return defRightMargin_; }
    void setDefTopMargin(int32_t value) { defTopMargin_ = value; }
    void setDefLeftMargin(int32_t value) { defLeftMargin_ = value; }
    void setDefBottomMargin(int32_t value) { defBottomMargin_ = value; }
    void setDefRightMargin(int32_t value) { defRightMargin_ = value; }
    void setDefaultMargins(int32_t top, int32_t left, int32_t bottom, int32_t right);

    FormSaverDestination Destination() const { return destination_; }
    void setDestination(FormSaverDestination value) { destination_ = value; }

    // The form asks to be centred on the screen when nothing is stored.
    bool ScreenCentred() const { return screenCentred_; }
    void setScreenCentred(bool value) { screenCentred_ = value; }

    // Whether the form's border can be sized. Unless set, a form is taken as fixed when its
    // minimum and maximum sizes are equal or it asks for a fixed-size dialog frame.
    void setSizeableBorder(bool value) { sizeable_ = value; }

    // Restores the placement; runs once (later calls do nothing).
    void Loaded();

    // Records the form's current placement. A minimised or maximised form records only its
    // state, so the last normal position and size are kept.
    void CapturePlacement();

    // The placement record; nothing before Loaded().
    const TFormVars* formVars() const { return vars_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool formIsSizeable() const;
    void applyWindowState(uint8_t state);

    QWidget* form_;
    FormSaverVariant variant_;
    std::string key_;
    int32_t defTopMargin_ = 0;
    int32_t defLeftMargin_ = 0;
    int32_t defBottomMargin_ = 0;
    int32_t defRightMargin_ = 0;
    FormSaverDestination destination_ = fdRegistry;
    bool screenCentred_ = false;
    std::optional<bool> sizeable_;
    std::unique_ptr<TFormVars> vars_;
    bool showHookInstalled_ = false;
};

} // namespace korva
