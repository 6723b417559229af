#pragma once
// The element-server client's dialogs: the connection options, the login, and the pick list
// that offers the server's files.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "sync/ServerOptions.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korva {

class TClientFunctions;

// "KORVA Server Connection Options": edits the held options; OK is enabled only while server,
// port, user name, default domain and offline folder are all filled in.
class TConfigurationOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TConfigurationOptionsForm(ServerConnectionOptions& options, QWidget* parent = nullptr);

    void ApplyValuesToScreen();
    // Copies the controls into the options; false (dialog stays open) when the user cancels at
    // the note about a missing offline folder.
    bool ApplyScreenToValues();
    void DataFieldChange();

    QLineEdit* ServerField = nullptr;
    QLineEdit* PortField = nullptr;
    QCheckBox* chkUseIPv6 = nullptr;
    QLineEdit* UserNameField = nullptr;
    QLineEdit* DefaultDomainField = nullptr;
    QLineEdit* OfflineDirectoryField = nullptr;
    QPushButton* btnGetCacheDir = nullptr;
    QLineEdit* CaFileField = nullptr;
    QPushButton* btnGetCaFile = nullptr;
    QLineEdit* EMailAddressField = nullptr;
    std::array<QCheckBox*, 6> notifications{};
    QPushButton* okbtn = nullptr;
    QLabel* f10Label = nullptr;
    QPushButton* cancelbtn = nullptr;
    QPushButton* Helpbtn = nullptr;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ServerConnectionOptions& options_;
};

// "Login to KORVA Server": logs in through the client and closes with OK only after a
// successful login. The password lives in its field only while the dialog is up.
class TClientLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TClientLoginForm(TClientFunctions& client, QWidget* parent = nullptr);

    void ApplyValuesToScreen();
    void doLogin();

    QLineEdit* UserNameField = nullptr;
    QLineEdit* PasswordField = nullptr;
    QLineEdit* DomainField = nullptr;
    QLabel* ErrorMessageField = nullptr;
    QPushButton* loginBtn = nullptr;
    QLabel* f10Label = nullptr;
    QPushButton* cancelbtn = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    TClientFunctions& client_;
};

// The pick list: the lines sorted, each keeping the index it was given with.
class TfrmSelectListItem : public QDialog {
    Q_OBJECT
public:
    TfrmSelectListItem(const QString& caption, const std::vector<std::string>& items,
                       const std::string& preselected, QWidget* parent = nullptr);
    // The index (in the given items) of the selected line, -1 when none.
    int32_t selectedIndex() const;
    QListWidget* list = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The chosen line's index in `items`, -1 when cancelled.
int32_t chooseListIndex(const std::string& caption, const std::vector<std::string>& items,
                        const std::string& preselected);
// The chosen line (from "\n"-separated `itemsText`), empty when cancelled.
std::string SelectListItem(const std::string& caption, const std::string& itemsText,
                           const std::string& preselected);

} // namespace korva
