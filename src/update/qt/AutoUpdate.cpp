/*
 * Runs an update check from the look-up to the choice of packages, and separately starts the
 * updater. CheckForUpdates builds the check and the form, lets the form look for updates with or
 * without the status box, and executes the form only when there is something to offer. The ticks
 * live in the check: the form draws its page from them, sends each click on a box back and draws
 * again. The form's schedule controls change the global gUpdateSchedule at once, and
 * CheckForUpdates writes it to disk at the end.
 */
#include "update/qt/AutoUpdate.h"

#include "platform/FileSystem.h"
#include "platform/JulianDay.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "update/PackageUnpack.h"
#include "update/UpdateSchedule.h"
#include "update/qt/DownloadWindow.h"
#include "update/qt/StatusBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <unistd.h>

namespace korva {

namespace {

// The picture of a check box, ticked or not, as the page shows it.
QImage boxImage(bool checked, QWidget* widget) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels and the style paints just the indicator, so the ground
    // is cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 16, 16);
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
    return image;
}

platform::NativePath programPath() {
    return platform::nativePath(QCoreApplication::applicationFilePath());
}

} // namespace

// The form keeps a reference to the check, so the check must outlive it. The widgets have the form
// or its bottom panel as parent and go with it.
TfrmAutoUpdate::TfrmAutoUpdate(UpdateCheck& check, QWidget* parent)
    : QDialog(parent), check_(check) {
    setObjectName("frmAutoUpdate");
    setWindowTitle("Automatic Update System");
    setMinimumSize(425, 450);
    resize(560, 450);
    lblHeading = new QLabel("New updates are available!", this);
    QFont heading = lblHeading->font();
    heading.setBold(true);
    heading.setItalic(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.6);
    lblHeading->setFont(heading);
    lblHeading->setAlignment(Qt::AlignCenter);

    HTMLViewer = new QTextBrowser(this);
    HTMLViewer->setObjectName("HTMLViewer");
    // Without this the browser would try to load a clicked link itself and replace the page.
    // anchorClicked still arrives.
    HTMLViewer->setOpenLinks(false);
    HTMLViewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // These two addresses are the picture names that renderPage writes into the page.
    HTMLViewer->document()->addResource(QTextDocument::ImageResource, QUrl("box:on"),
                                        boxImage(true, this));
    HTMLViewer->document()->addResource(QTextDocument::ImageResource, QUrl("box:off"),
                                        boxImage(false, this));
    // A link check:abc has the scheme check and the path abc, so boxClicked gets abc. Links of
    // other schemes do nothing.
    connect(HTMLViewer, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == "check") boxClicked(url.path().toStdString());
    });

    auto* bottom = new QWidget(this);
    cbCheckUpdates = new QCheckBox("Check for updates every", bottom);
    OvcNumberDays = new QSpinBox(bottom);
    // The limits must match the clamp in lookForUpdates.
    OvcNumberDays->setRange(1, 369);
    btnBegin = new QPushButton("Begin Downloading", bottom);
    btnCancel = new QPushButton("Cancel", bottom);
    btnBegin->setDefault(true);
    auto* schedule = new QHBoxLayout;
    schedule->addWidget(cbCheckUpdates);
    schedule->addWidget(OvcNumberDays);
    schedule->addWidget(new QLabel("days.", bottom));
    schedule->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBegin);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->addLayout(schedule);
    bottomLayout->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(HTMLViewer, 1);
    layout->addWidget(bottom);

    // The schedule takes each change at once; it is written when the check ends.
    connect(OvcNumberDays, &QSpinBox::valueChanged, this,
            [](int v) { gUpdateSchedule.daysInBetween = v; });
    connect(cbCheckUpdates, &QCheckBox::toggled, this,
            [](bool on) { gUpdateSchedule.checkUpdates = on; });
    // accept makes exec return Accepted; with any other result CheckForUpdates sets the check's
    // state to cancelled.
    connect(btnBegin, &QPushButton::clicked, this, [this] {
        check_.beginDownloading();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns 1 when the status box has nothing more to say and 2 when it has to stay open with a
// text. Without a box the result carries no meaning and CheckForUpdates drops it.
int32_t TfrmAutoUpdate::lookForUpdates(TfrmAuStatus* box) {
    // Both values are kept aside because filling the controls fires their handlers, which write
    // into the schedule. With 400 days stored, the spin box shows 369 and its handler stores 369;
    // the assignments after it bring back 400, so merely opening the form changes nothing.
    const int32_t days = gUpdateSchedule.daysInBetween;
    const bool on = gUpdateSchedule.checkUpdates;
    OvcNumberDays->setValue(std::clamp(days, 1, 369));
    cbCheckUpdates->setChecked(on);
    gUpdateSchedule.daysInBetween = days;
    gUpdateSchedule.checkUpdates = on;
    const bool offered = check_.lookForUpdates();
    if (offered) renderPage();
    if (offered) return 1;
    // A refusal without a text falls through to the tests below, where the failed state closes the
    // box and is not reported as up to date.
    if (check_.state() == updatestate::kFailed) {
        // The check ends with what it refused and why, never as up to date and never in
        // silence, with the status box or without it.
        const std::string text = refusalText(check_);
        if (!text.empty()) {
            if (!box) {
                platform::ui().messageBox(platform::MessageKind::Warning, text, "",
                                          platform::buttons::OK);
                return 1;
            }
            box->setText(" " + text + " ");
            return 2;
        }
    }
    if (!box) return 1;
    if (check_.state() != updatestate::kNothing) return 1;
    box->setText(" Your system is up to date! ");
    box->showInformationPicture();
    // The box gets the addresses of the schedule's own fields, so a change made through them is in
    // what CheckForUpdates writes afterwards.
    box->enableSchedulePanel(&gUpdateSchedule.daysInBetween, &gUpdateSchedule.checkUpdates);
    return 2;
}

void TfrmAutoUpdate::renderPage() {
    // Check boxes become pictures that are links; a click goes to the page's ticking rules.
    QString html = platform::fromCp1252(check_.packagePage());
    // Matches only inputs whose type comes first, in double quotes, with the name later in the
    // same tag. Other inputs are copied to the output as they stand.
    static const QRegularExpression input(R"re(<input type="checkbox"[^>]*name="([^"]*)"[^>]*>)re",
                                          QRegularExpression::CaseInsensitiveOption);
    QString out;
    // Marks the end of the last replaced input; the text from there to the next match is copied
    // unchanged, and the rest after the loop.
    qsizetype at = 0;
    auto it = input.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        out += html.mid(at, m.capturedStart() - at);
        const std::string name = m.captured(1).toStdString();
        const PackageBox* b = check_.box(name);
        // A name the check has no box for is drawn unticked. Both markers are filled in one call,
        // so a name that contains %2 is not filled in again.
        out += QString("<a href=\"check:%1\"><img src=\"box:%2\" width=\"16\" height=\"16\"></a>")
                   .arg(m.captured(1), b && b->checked ? "on" : "off");
        at = m.capturedEnd();
    }
    out += html.mid(at);
    // Setting the page anew loses the scroll position, and without restoring it each click on a
    // box would jump away from the place the user was reading.
    const int scroll = HTMLViewer->verticalScrollBar()->value();
    HTMLViewer->setHtml(out);
    HTMLViewer->verticalScrollBar()->setValue(scroll);
}

// The box is flipped before click runs, as a browser does for a page's own handlers. The whole
// page is drawn again because click may have changed other boxes too. Unknown names are ignored.
void TfrmAutoUpdate::boxClicked(const std::string& name) {
    const PackageBox* b = check_.box(name);
    if (!b) return;
    check_.setChecked(name, !b->checked);
    check_.click(name);
    renderPage();
}

// Takes the caller's pointer by reference because the environment has to exist before the check
// that is built from it; the caller sets the pointer afterwards. The download function holds
// copies of both paths, so it stays valid after this function returns.
UpdateCheckEnvironment korvaUpdateEnvironment(UpdateCheck*& current) {
    const platform::NativePath program = programPath();
    const platform::NativePath folder(platform::programFolder());
    return updateCheckEnvironment(program, folder, {}, true, current,
                                  [program, folder](const std::vector<DownloadItem>& files,
                                                    bool silent, bool,
                                                    int32_t expectedFiles) -> uint8_t {
                                      UnpackContext context;
                                      context.programPath = program;
                                      context.programFolder = folder;
                                      context.expectedFiles = expectedFiles;
                                      return korvaGetInternetFiles(files, silent, context);
                                  });
}

uint8_t CheckForUpdates(bool showStatus) {
    UpdateCheck* current = nullptr;
    UpdateCheck check(korvaUpdateEnvironment(current));
    current = &check;
    {
        // The inner block destroys the form, which refers to the check, before the schedule is
        // written and the state returned.
        TfrmAutoUpdate form(check, QApplication::activeWindow());
        bool offered = false;
        if (showStatus) {
            ShowUpdateStatus(
                "Automatic Update System", " Checking for updates... ", 3,
                [&form, &offered, &check](TfrmAuStatus& box) {
                    const int32_t result = form.lookForUpdates(&box);
                    // Both conditions count: outdated packages without a page would open an empty
                    // form.
                    offered = check.outdatedPackages() > 0 && !check.packagePage().empty();
                    return result;
                },
                0, statusbutton::kOk);
        } else {
            form.lookForUpdates(nullptr);
            offered = check.outdatedPackages() > 0 && !check.packagePage().empty();
        }
        // The form is not executed when nothing is offered, and the state the look-up left is then
        // returned unchanged.
        if (offered && form.exec() != QDialog::Accepted) check.setState(updatestate::kCancelled);
    }
    // The date is set whatever the outcome, so a failed or cancelled check counts as the last one
    // too.
    gUpdateSchedule.lastUpdate = TodayJulian();
    writeUpdateSchedule(programPath());
    return check.state();
}

// The name is appended without a separator, so programFolder has to end with one.
platform::NativePath updaterPath() {
    return platform::NativePath(platform::programFolder() + "korva-updater");
}

// Returns false, with the program still running, when the updater is not executable or does not
// start. quit only asks the event loop to end, so the caller still gets its true.
bool StartUpdater() {
    const platform::NativePath updater = updaterPath();
    if (!platform::fileSystem().isExecutable(updater)) return false;
    // The program file comes first and mid(1) drops the program's own name: a start with the
    // arguments a and b gives the updater the program path, a and b.
    QStringList arguments{platform::displayPath(programPath())};
    // The program comes back with the arguments it was started with.
    arguments << QCoreApplication::arguments().mid(1);
    // The updater waits for this process to end before it touches the program file.
    QProcess process;
    process.setProgram(platform::displayPath(updater));
    process.setArguments(arguments);
    // The environment set on a process replaces the inherited one, so it starts as a full copy;
    // otherwise the updater would lose variables such as the display's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVA_UPDATER_WAIT_PID", QString::number(::getpid()));
    process.setProcessEnvironment(environment);
    if (!process.startDetached()) return false;
    QCoreApplication::quit();
    return true;
}

} // namespace korva
