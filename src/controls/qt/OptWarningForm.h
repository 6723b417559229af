#pragma once
// The optional-warning box as a Qt dialog, and the OptionalWarningUi that shows it. The
// program installs QtOptionalWarningUi at start (setOptionalWarningUi); ShowOptionalMessage
// and its short forms then show this box.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "controls/OptWarning.h"

namespace korva {

class TfrmOptionalWarning : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptionalWarning(QWidget* parent = nullptr);

    // Fills the box for one message: texts, caption, symbol, size and buttons.
    void Prepare(std::string_view text, std::string_view checkBoxText, MessageKind kind,
                 MessageButtons buttons);

    QLabel* messageLabel() const { return Label1; }

    QLabel* imgWarning;
    QLabel* imgInformation;
    QLabel* imgConfirmation;
    QLabel* Label1; // the message text
    QPushButton* btnOk;
    QPushButton* btnNo;
    QPushButton* btnCancel;
    QCheckBox* chkDontShow;

public slots:
    // The window's close button gives Cancel.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chkDontShowClick(bool checked);
    void placeBottomControls();

    OptionalWarningBoxState state_;
};

class QtOptionalWarningUi : public OptionalWarningUi {
public:
    int32_t showOptionalMessageBox(std::string_view text, std::string_view checkBoxText,
                                   MessageKind kind, MessageButtons buttons,
                                   bool& checked) override;
};

} // namespace korva
