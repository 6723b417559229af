/*
 * Builds three modal dialogs in code, without form files, and moves text between their fields and
 * the data behind them. The options form and the login form hold a reference to an object that the
 * caller owns and must keep alive as long as the dialog; the pick list copies its lines into rows.
 * Options travel from the held struct to the widgets when the form is built, shown or rejected,
 * and back only through accept. The login form hands its fields to the client and closes on
 * success. Text is converted at this border, since the data side holds Windows-1252 bytes and Qt
 * holds Unicode.
 */
#include "sync/qt/ServerDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/qt/AdvFileDialogs.h"
#include "controls/qt/FileIconsByName.h"
#include "model/References.h"
#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "sync/ServerClient.h"

namespace korva {

namespace {

// Windows-1252 bytes to Qt text, for whatever goes into a widget; S is the way back.
QString Q(std::string_view text) {
    return platform::fromCp1252(text);
}

// Qt text to Windows-1252 bytes, for whatever leaves a widget for the options or the client.
std::string S(const QString& text) {
    return platform::toCp1252(text);
}

// The parent owns the button and deletes it. An ampersand in the caption marks the shortcut
// letter, so "&Ok" answers to Alt+O.
QPushButton* Button(const char* caption, QWidget* parent) {
    return new QPushButton(QString::fromLatin1(caption), parent);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection options

TConfigurationOptionsForm::TConfigurationOptionsForm(ServerConnectionOptions& options,
                                                     QWidget* parent)
    : QDialog(parent), options_(options) {
    setWindowTitle("KORVA Server Connection Options");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ServerField = new QLineEdit(this);
    PortField = new QLineEdit(this);
    // Digits only. The pattern also matches empty text, so the field can be cleared while typing;
    // an empty port is caught by the completeness check behind OK, not here.
    PortField->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]*"), PortField));
    PortField->setMaxLength(5);
    chkUseIPv6 = new QCheckBox("IPv6", this);
    UserNameField = new QLineEdit(this);
    DefaultDomainField = new QLineEdit(this);
    OfflineDirectoryField = new QLineEdit(this);
    btnGetCacheDir = Button("...", this);
    CaFileField = new QLineEdit(this);
    btnGetCaFile = Button("...", this);
    btnGetCacheDir->setFixedWidth(32);
    btnGetCaFile->setFixedWidth(32);
    EMailAddressField = new QLineEdit(this);
    // Shown but not editable. ApplyScreenToValues still reads the field, so the stored address
    // goes back as it was loaded.
    EMailAddressField->setEnabled(false);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(PortField);
    portRow->addWidget(chkUseIPv6);
    portRow->addStretch();
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(OfflineDirectoryField);
    folderRow->addWidget(btnGetCacheDir);
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(CaFileField);
    caRow->addWidget(btnGetCaFile);
    form->addRow("Server", ServerField);
    form->addRow("Port", portRow);
    form->addRow("User Name", UserNameField);
    form->addRow("Default Domain", DefaultDomainField);
    form->addRow("Folder for Offline Files", folderRow);
    form->addRow("Trusted Certificates (CA File)", caRow);
    form->addRow("E-mail Address", EMailAddressField);
    layout->addLayout(form);

    auto* group = new QGroupBox("Notifications", this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel("Send E-mail notification when:", group));
    // The position in the array ties caption, check box and option together: box i shows
    // kNotificationCaptions[i] and stands for options_.notifications[i]. A change of order has to
    // be made in all of them.
    for (size_t i = 0; i < notifications.size(); ++i) {
        notifications[i] = new QCheckBox(kNotificationCaptions[i], group);
        groupLayout->addWidget(notifications[i]);
    }
    // Disabling the group disables the check boxes inside it, so they only display the stored
    // flags.
    group->setEnabled(false);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    f10Label = new QLabel("F10:", this);
    okbtn = Button("&Ok", this);
    okbtn->setDefault(true);
    cancelbtn = Button("Cancel", this);
    Helpbtn = Button("&Help", this);
    buttons->addStretch();
    buttons->addWidget(f10Label);
    buttons->addWidget(okbtn);
    buttons->addWidget(cancelbtn);
    buttons->addWidget(Helpbtn);
    layout->addLayout(buttons);

    // These five fields decide whether OK is available, so each edit checks them again. The CA
    // file is left out because it may stay empty.
    for (QLineEdit* edit :
         {ServerField, PortField, UserNameField, DefaultDomainField, OfflineDirectoryField}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { DataFieldChange(); });
    }
    // The button and the F10 key both end in accept, so the checks there hold for either way.
    connect(okbtn, &QPushButton::clicked, this, &TConfigurationOptionsForm::accept);
    connect(cancelbtn, &QPushButton::clicked, this, &TConfigurationOptionsForm::reject);
    connect(Helpbtn, &QPushButton::clicked, this, [] { ShowHelp("Server Connection Options"); });
    // The field changes only when a folder was picked; setting its text fires textChanged, which
    // brings OK up to date.
    connect(btnGetCacheDir, &QPushButton::clicked, this, [this] {
        TAdvGetDirDialog dialog(this);
        dialog.setTitle("Select Folder for Offline Files");
        dialog.Directory = platform::nativePath(OfflineDirectoryField->text());
        if (dialog.Execute())
            OfflineDirectoryField->setText(platform::displayPath(dialog.Directory));
    });
    // The dialog starts from the file named in the field now, and a cancelled dialog leaves that
    // name alone.
    connect(btnGetCaFile, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, QStringLiteral("Select Trusted Certificates"), CaFileField->text(),
                           QStringLiteral("Certificates (*.pem *.crt);;All files (*)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        korva::useFileIconsByName(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            CaFileField->setText(dialog.selectedFiles().first());
    });
    // Comes last because it writes to every field and to the OK button, which must exist by now.
    ApplyValuesToScreen();
}

// Overwrites whatever was typed with the held options. The constructor, each show and a cancel use
// it, so unsaved edits do not survive any of them.
void TConfigurationOptionsForm::ApplyValuesToScreen() {
    ServerField->setText(Q(options_.server));
    PortField->setText(QString::number(options_.port));
    chkUseIPv6->setChecked(options_.ipv6);
    UserNameField->setText(Q(options_.userName));
    DefaultDomainField->setText(Q(options_.defaultDomain));
    OfflineDirectoryField->setText(Q(options_.offlineDirectory));
    CaFileField->setText(Q(options_.caFile));
    EMailAddressField->setText(Q(options_.email));
    for (size_t i = 0; i < notifications.size(); ++i) {
        notifications[i]->setChecked(options_.notifications[i]);
    }
    // textChanged fires only when a text really differs, so loading equal values would leave the
    // OK state untested; this call settles it in every case.
    DataFieldChange();
}

// The F10 label is greyed along with OK, because accept refuses the key while the button is
// disabled.
void TConfigurationOptionsForm::DataFieldChange() {
    const bool complete = optionsFieldsComplete(
        S(ServerField->text()), S(PortField->text()), S(UserNameField->text()),
        S(DefaultDomainField->text()), S(OfflineDirectoryField->text()));
    okbtn->setEnabled(complete);
    f10Label->setEnabled(complete);
}

// The folder is settled first and the connection values are copied after it, so a Cancel at the
// question leaves server, port, names and folder in the options as they were.
bool TConfigurationOptionsForm::ApplyScreenToValues() {
    options_.optionsChanged = true;
    // The normalized form is put back into the field, so the user is asked about the same folder
    // that is then stored.
    const std::string folder = normalizeOfflineFolder(S(OfflineDirectoryField->text()));
    OfflineDirectoryField->setText(Q(folder));
    // This only asks; the folder is not created in this method. Any answer but OK returns false,
    // and accept then keeps the dialog open.
    if (!platform::fileSystem().isDirectory(platform::NativePath(folder))) {
        const int answer = platform::ui().messageBox(
            platform::MessageKind::Confirmation,
            "The specified folder for off-line files does not exist!\r\rIt will be created "
            "automatically.",
            "", platform::buttons::OKCancel);
        if (answer != platform::idOk) return false;
    }
    // Blanks around the server name are dropped, as they easily come along when a name is pasted;
    // user name and domain are taken exactly as typed.
    options_.server = S(ServerField->text().trimmed());
    options_.port = PortField->text().toInt();
    options_.ipv6 = chkUseIPv6->isChecked();
    options_.userName = S(UserNameField->text());
    options_.defaultDomain = S(DefaultDomainField->text());
    options_.offlineDirectory = folder;
    options_.caFile = S(CaFileField->text());
    options_.email = S(EMailAddressField->text());
    for (size_t i = 0; i < notifications.size(); ++i) {
        options_.notifications[i] = notifications[i]->isChecked();
    }
    return true;
}

// F10 calls this directly, without passing through the button, so the button's state has to be
// tested here as well. The dialog closes only when the values were taken over.
void TConfigurationOptionsForm::accept() {
    if (!okbtn->isEnabled()) return;
    if (ApplyScreenToValues()) QDialog::accept();
}

// Puts the fields back to the held options before closing, so a form that is kept and used again
// does not carry the discarded edits. Escape arrives here too, through QDialog.
void TConfigurationOptionsForm::reject() {
    ApplyValuesToScreen();
    QDialog::reject();
}

// The options may have changed since the form was built or last shown, so the fields are loaded
// again before they become visible.
void TConfigurationOptionsForm::showEvent(QShowEvent* event) {
    ApplyValuesToScreen();
    QDialog::showEvent(event);
}

// F10 stands for OK and F1 for Help. Other keys go to QDialog, which makes Escape a cancel and
// lets Enter press the default button.
void TConfigurationOptionsForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowHelp("Server Connection Options");
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Login

TClientLoginForm::TClientLoginForm(TClientFunctions& client, QWidget* parent)
    : QDialog(parent), client_(client) {
    setWindowTitle("Login to KORVA Server");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    UserNameField = new QLineEdit(this);
    // The limit holds for typed text and for text set by ApplyValuesToScreen: QLineEdit cuts both
    // at the maximum.
    UserNameField->setMaxLength(kLoginUserNameMax);
    PasswordField = new QLineEdit(this);
    PasswordField->setMaxLength(kLoginPasswordMax);
    PasswordField->setEchoMode(QLineEdit::Password);
    DomainField = new QLineEdit(this);
    DomainField->setMaxLength(kLoginDomainMax);
    form->addRow("User Name", UserNameField);
    form->addRow("Password", PasswordField);
    form->addRow("Domain", DomainField);
    layout->addLayout(form);
    // Stays empty until a login fails; doLogin then fills it and enlarges the window when the text
    // needs more room.
    ErrorMessageField = new QLabel(this);
    ErrorMessageField->setWordWrap(true);
    ErrorMessageField->setStyleSheet("color: red; font-weight: bold;");
    layout->addWidget(ErrorMessageField);

    auto* buttons = new QHBoxLayout;
    f10Label = new QLabel("F10:", this);
    loginBtn = Button("&Login", this);
    loginBtn->setDefault(true);
    cancelbtn = Button("Cancel", this);
    btnHelp = Button("&Help", this);
    buttons->addStretch();
    buttons->addWidget(f10Label);
    buttons->addWidget(loginBtn);
    buttons->addWidget(cancelbtn);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);

    // The filter selects a field's whole content when it gets the focus, so typing replaces the
    // old entry.
    for (QLineEdit* edit : {UserNameField, PasswordField, DomainField})
        edit->installEventFilter(this);
    connect(loginBtn, &QPushButton::clicked, this, &TClientLoginForm::doLogin);
    connect(cancelbtn, &QPushButton::clicked, this, &TClientLoginForm::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp("Connect to KORVA Server"); });
}

// Offers the client's last user name and domain and puts the cursor on the first thing still to be
// typed: the password when a name is known, otherwise the name. The form does not call this
// itself, so whoever opens it has to do so when these values are wanted.
void TClientLoginForm::ApplyValuesToScreen() {
    PasswordField->clear();
    UserNameField->setText(Q(client_.loginUserName));
    DomainField->setText(Q(client_.loginDomain));
    if (!client_.loginUserName.empty()) {
        PasswordField->setFocus();
    } else {
        UserNameField->setFocus();
    }
}

// Removes the error and the password of an earlier attempt; user name and domain stay, so a second
// try needs less typing.
void TClientLoginForm::showEvent(QShowEvent* event) {
    ErrorMessageField->clear();
    PasswordField->clear();
    QDialog::showEvent(event);
}

// The disabled button doubles as a lock. processEvents below can deliver a second F10 or Enter
// while a login is starting, and that call has to return at once.
void TClientLoginForm::doLogin() {
    if (!loginBtn->isEnabled()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    loginBtn->setEnabled(false);
    f10Label->setEnabled(false);
    // The normal palette is kept so that the window can be given back its colours after the
    // attempt.
    const QPalette face = palette();
    QPalette grey = face;
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(grey);
    // Login runs in this thread and holds up painting, so the grey window and the disabled button
    // must be drawn before it starts.
    QCoreApplication::processEvents();
    const bool ok =
        client_.Login(S(UserNameField->text()), S(PasswordField->text()), S(DomainField->text()));
    // Colours, button, label and cursor are restored before the result is looked at, so success
    // and failure both leave the form usable. The override cursor is a stack in Qt: each set needs
    // its one restore.
    setPalette(face);
    loginBtn->setEnabled(true);
    f10Label->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (ok) {
        PasswordField->clear();
        accept();
        return;
    }
    // After a failure the dialog stays open with the fields as typed, so a single mistake can be
    // corrected.
    ErrorMessageField->setText(platform::messageFromCp1252(client_.lastError));
    // A wrapped label does not make its window taller by itself: a long error (a certificate
    // that could not be verified, with the reasons) would be cut at the dialog's bottom.
    if (QLayout* box = layout()) {
        // The layout has to take in the new text before it is asked for a height. The window only
        // grows: at 200 pixels high with 260 needed it becomes 260, while a need of 180 leaves it
        // at 200.
        box->activate();
        const int needed = box->totalHeightForWidth(width());
        if (needed > height()) resize(width(), needed);
    }
}

// accept and reject both finish through done, so clearing the field here covers a login, a cancel
// and Escape alike.
void TClientLoginForm::done(int result) {
    // The password does not outlive the dialog.
    PasswordField->clear();
    QDialog::done(result);
}

// Enter starts the login directly and is not passed on, so QDialog does not press its default
// button as well.
void TClientLoginForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10) {
        doLogin();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowHelp("Connect to KORVA Server");
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        doLogin();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A mouse click gives the field the focus first and then places the cursor, which would undo a
// selection made right now. The zero timer selects once that event is finished, and is dropped if
// the field is deleted before. The event itself goes on as usual.
bool TClientLoginForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Pick list

TfrmSelectListItem::TfrmSelectListItem(const QString& caption,
                                       const std::vector<std::string>& items,
                                       const std::string& preselected, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    list = new QListWidget(this);
    list->setUniformItemSizes(true);
    // The positions are sorted rather than the strings, so each row can remember where its line
    // stood. With the items "b", "a" the order becomes 1, 0 and the rows read "a" (1) and "b" (0).
    // Strings compare by byte, so capitals come before small letters, and equal lines keep their
    // given order.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a] < items[b]; });
    int selected = -1;
    for (size_t i : order) {
        auto* row = new QListWidgetItem(Q(items[i]), list);
        // The row number changes with sorting; this stored position is what selectedIndex returns.
        row->setData(Qt::UserRole, static_cast<int>(i));
        row->setSizeHint(QSize(0, 20));
        // The new row was just appended, so it is the last one. Of several equal lines the first
        // is preselected.
        if (selected < 0 && items[i] == preselected) selected = list->count() - 1;
    }
    // Without a match the first row is chosen. An empty list selects nothing, and OK then yields
    // -1.
    if (list->count() > 0) list->setCurrentRow(selected < 0 ? 0 : selected);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* ok = Button("&Ok", this);
    ok->setDefault(true);
    auto* cancel = Button("Cancel", this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(320, 360);
}

// The current row can be unselected, for instance after a Ctrl+click on it, so both conditions are
// tested.
int32_t TfrmSelectListItem::selectedIndex() const {
    const QListWidgetItem* row = list->currentItem();
    return row && row->isSelected() ? row->data(Qt::UserRole).toInt() : -1;
}

void TfrmSelectListItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Also gives -1 when OK is pressed with no row selected, so callers need only test for a negative
// index.
int32_t chooseListIndex(const std::string& caption, const std::vector<std::string>& items,
                        const std::string& preselected) {
    TfrmSelectListItem dialog(Q(caption), items, preselected, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return -1;
    return dialog.selectedIndex();
}

std::string SelectListItem(const std::string& caption, const std::string& itemsText,
                           const std::string& preselected) {
    // Empty lines are left out before the indexes are given, so the index must be applied to this
    // list and not to the lines of the text: "a", "", "b" becomes "a", "b", and index 1 means "b".
    // An empty result therefore means that nothing was chosen.
    const std::vector<std::string> items =
        platform::splitLines(itemsText, {.lfOnly = true, .skipEmpty = true});
    const int32_t index = chooseListIndex(caption, items, preselected);
    return index < 0 ? std::string() : items[static_cast<size_t>(index)];
}

} // namespace korva
