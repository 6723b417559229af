/*
 * Runs data entry from one RTF document into an element and shows, and on request prints, the log
 * followed by the document's text. ShowRtfDataEntry turns away unsuitable elements, asks for a
 * path, hands it to the dialog and runs it modally. Both the show event and a timer lead to
 * btnOpenFileClick, where processed_ lets the first arrival through and turns the other away. The
 * entry object then supplies the log, the text and the list of runs, which showResult and
 * printRtfDataEntry walk in the same way. Run positions count from 1 in the unconverted text, so a
 * run is cut out before its characters are converted.
 */
#include "setup/qt/RtfDataEntryForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/qt/AdvFileDialogs.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/MainForm.h"
#include "platform/FileSystem.h"
#include "platform/UiServices.h"
#include "platform/qt/PrintTarget.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

const QColor kGreyText(0x80, 0x80, 0x80);
const QColor kUnusedText(0xFF, 0x00, 0x00);

// Holds the replaceable chooser in a function-local static, which exists from the first call on,
// so it can be set at any point in start-up. While it is empty, the file dialog is used.
RtfDocumentChooser& Chooser() {
    static RtfDocumentChooser chooser;
    return chooser;
}

std::optional<platform::NativePath> askForDocument(const platform::NativePath& folder,
                                                   const platform::NativePath& proposed) {
    // An installed chooser replaces the dialog completely, so its result goes back without the
    // empty-name test below.
    if (Chooser()) return Chooser()(folder, proposed);
    TAdvOpenDialog dialog;
    dialog.setFilter("RTF Files (*.rtf)|*.rtf");
    dialog.DefaultExt = "rtf";
    dialog.InitialDir = folder;
    dialog.FileName = proposed;
    dialog.Options = ofHideReadOnly | ofFileMustExist | ofPathMustExist;
    if (!dialog.Execute() || dialog.FileName.empty()) return std::nullopt;
    return dialog.FileName;
}

// The program's sans-serif face: it ships with the program's dependencies.
QFont entryFont(int pointSize) {
    QFont font(platform::desktopFontFamily(QStringLiteral("Arial")));
    font.setPointSize(pointSize);
    return font;
}

// A run of code-page text for the view: CR LF (or a lone CR or LF) breaks the line.
QString viewText(std::string_view bytes) {
    QString text = platform::fromCp1252(bytes);
    // The pair has to go first. Replacing lone CRs first would turn CR LF into two line breaks; in
    // this order "a CR LF b CR c" gives three lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Prints runs of text, breaking at the character that would pass the right margin, starting a
// new line at CR (LF is ignored) and a new page when the next line would begin below the
// bottom margin. The position stays behind each run so the next run continues the line.
class WrappedTextPrinter {
public:
    // The painter must already be active, because the margins come from its viewport. They are
    // 1/17 of the width and 1/22 of the height on each side: a page of 5100 by 6600 units gives
    // left 300, right 4800, top 300 and bottom 6300.
    WrappedTextPrinter(QPagedPaintDevice& printer, QPainter& painter)
        : printer_(printer), painter_(painter) {
        const QRect page = painter.viewport();
        left_ = page.width() / 17;
        right_ = page.width() - page.width() / 17;
        top_ = page.height() / 22;
        bottom_ = page.height() - page.height() / 22;
        x_ = left_;
        y_ = top_;
    }

    void print(const QString& text, const QColor& colour, bool bold, bool underline) {
        QFont font = entryFont(10);
        font.setBold(bold);
        font.setUnderline(underline);
        painter_.setFont(font);
        painter_.setPen(colour);
        // Measuring against the painter's device gives widths in printer units. Screen metrics
        // would put the line breaks in the wrong places.
        const QFontMetrics metrics(font, painter_.device());
        lineHeight_ = metrics.height();
        // Characters of one line are collected and drawn together at pendingX, the place where the
        // batch began, while x_ runs ahead to the end of the batch.
        QString pending;
        int pendingX = x_;
        auto flush = [&] {
            if (pending.isEmpty()) return;
            // y_ is the top of the line, but drawText expects the baseline, hence the added
            // ascent.
            painter_.drawText(pendingX, y_ + metrics.ascent(), pending);
            pending.clear();
        };
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) continue;
            if (c == QLatin1Char('\r')) {
                flush();
                newLine();
                pendingX = x_;
                continue;
            }
            const int width = metrics.horizontalAdvance(c);
            // With right at 4800, a character 20 wide at x 4790 would end at 4810 and so moves to
            // the next line. The second test lets a character wider than the whole line print at
            // the left margin instead of leaving an empty line before it.
            if (x_ + width > right_ && x_ > left_) {
                flush();
                newLine();
                pendingX = x_;
            }
            pending += c;
            x_ += width;
        }
        // Draws the rest of the run but leaves x_ and y_ alone, so a following run in another
        // colour continues on the same line.
        flush();
    }

private:
    // The test asks whether the whole new line fits, not just its top. With bottom 6300 and a line
    // height of 160, moving down from 6000 gives 6160, whose line would end at 6320, so a new page
    // starts.
    void newLine() {
        x_ = left_;
        y_ += lineHeight_;
        if (y_ + lineHeight_ > bottom_) {
            printer_.newPage();
            y_ = top_;
        }
    }

    QPagedPaintDevice& printer_;
    QPainter& painter_;
    int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
    int x_ = 0, y_ = 0;
    int lineHeight_ = 1;
};

} // namespace

// The element is held by reference and must outlive the dialog.
TfrmRtfAde::TfrmRtfAde(TElement& element, AdeActionListEdits edits, QWidget* parent)
    : QDialog(parent ? parent : applicationMainForm()), element_(element),
      entry_(element, std::move(edits)) {
    setObjectName(QStringLiteral("frmRtfAde"));
    setWindowTitle(QStringLiteral("Automated Data-Entry from RTF"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    memo1 = new QTextEdit(this);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setReadOnly(true);
    memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1->setFont(entryFont(11));
    memo1->clear();
    column->addWidget(memo1, 1);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Current Element:"), this));
    lblCurrentElement = new QLabel(platform::fromCp1252(element.name), this);
    lblCurrentElement->setObjectName(QStringLiteral("lblCurrentElement"));
    QFont bold = lblCurrentElement->font();
    bold.setBold(true);
    lblCurrentElement->setFont(bold);
    bar->addWidget(lblCurrentElement);
    bar->addStretch(1);
    btnPrint = new QToolButton(this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setAutoRaise(true);
    btnPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    btnPrint->setText(QStringLiteral("Print"));
    // A theme without this icon yields a null one; the button then shows its text alone.
    btnPrint->setToolButtonStyle(btnPrint->icon().isNull() ? Qt::ToolButtonTextOnly
                                                           : Qt::ToolButtonTextBesideIcon);
    btnPrint->setToolTip(QStringLiteral("Print the log and the document"));
    bar->addWidget(btnPrint);
    auto* keyLabel = new QLabel(QStringLiteral("F10:"), this);
    keyLabel->setStyleSheet(QStringLiteral("QLabel { color: #008080 }"));
    bar->addWidget(keyLabel);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bar->addWidget(btnClose);
    column->addLayout(bar);

    connect(btnPrint, &QToolButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    auto* actClose = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(actClose, &QShortcut::activated, this, [this] { btnCloseClick(); });

    // The timer is prepared here but started by setDocument, and it can fire once an event loop
    // runs.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(150);
    connect(Timer1, &QTimer::timeout, this, [this] { btnOpenFileClick(); });

    FormSaver = new TFormSaver(this);
    FormSaver->setScreenCentred(true);
    resize(890, 851);
}

TfrmRtfAde::~TfrmRtfAde() = default;

// Call this before showing the window: showEvent does nothing while the path is empty.
void TfrmRtfAde::setDocument(const platform::NativePath& path) {
    document_ = path;
    Timer1->start();
}

void TfrmRtfAde::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Queued rather than called directly, so the show event finishes before the processing blocks
    // the event loop.
    if (!processed_ && !document_.empty())
        QTimer::singleShot(0, this, [this] { btnOpenFileClick(); });
}

void TfrmRtfAde::btnOpenFileClick() {
    Timer1->stop();
    if (processed_ || document_.empty()) return;
    // Set before loading, so a failed load also counts as the one run and a second call arriving
    // while the error message is open returns above.
    processed_ = true;
    std::string text, error;
    if (!loadRtfDocument(document_, text, error)) {
        platform::ui().messageBox(platform::MessageKind::Error, error, {}, platform::buttons::OK);
        return;
    }
    // The wait cursor starts after the load, so it does not cover the error message.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    entry_.process(text);
    showResult();
    QApplication::restoreOverrideCursor();
}

void TfrmRtfAde::showResult() {
    memo1->clear();
    QTextCursor cursor(memo1->document());
    QTextCharFormat plain;
    plain.setForeground(palette().text());
    cursor.insertText(viewText(entry_.log()), plain);
    const std::string& text = entry_.text();
    for (const AdeTextRun& run : entry_.runs()) {
        QTextCharFormat format;
        format.setForeground(run.processed ? kGreyText : kUnusedText);
        // The start counts from 1: start 1 with length 5 takes bytes 0 to 4. Line breaks are
        // converted after the cut, since converting the whole text first would shorten it and
        // shift later runs.
        cursor.insertText(viewText(std::string_view(text).substr(static_cast<size_t>(run.start) - 1,
                                                                 static_cast<size_t>(run.length))),
                          format);
    }
    // Inserting text carries the view's cursor along to the end; this brings the log's first line
    // back into sight.
    memo1->moveCursor(QTextCursor::Start);
}

void TfrmRtfAde::btnPrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog setup(&printer, this);
    if (setup.exec() != QDialog::Accepted) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    printRtfDataEntry(printer, QFileInfo(platform::displayPath(document_)).fileName(), entry_.log(),
                      entry_.text(), entry_.runs());
    QApplication::restoreOverrideCursor();
}

void TfrmRtfAde::btnCloseClick() {
    accept();
}

void TfrmRtfAde::closeEvent(QCloseEvent* event) {
    // Taken before the base handler, which hides the dialog.
    FormSaver->CapturePlacement();
    QDialog::closeEvent(event);
}

// Passing an empty function brings the file dialog back.
void setRtfDocumentChooser(RtfDocumentChooser chooser) {
    Chooser() = std::move(chooser);
}

void ShowRtfDataEntry(TElement& element, const AdeActionListEdits& edits) {
    const std::string refusal = dataEntryRefusal(element);
    if (!refusal.empty()) {
        platform::ui().messageBox(platform::MessageKind::Warning, refusal, {},
                                  platform::buttons::OK);
        return;
    }
    const platform::NativePath& file = element.fileName;
    const platform::NativePath folder = file.empty() ? platform::NativePath() : file.folder();
    platform::NativePath proposed;
    if (!file.empty()) {
        std::string name = file.bytes();
        const size_t slash = name.find_last_of('/');
        const size_t dot = name.find_last_of('.');
        // The dot must come after the last slash, or it belongs to a folder. "/data/plan.abc"
        // loses its extension, while "/data.v2/plan" has its dot at 5 and its slash at 8 and just
        // gains ".rtf".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            name.erase(dot);
        name += ".rtf";
        if (platform::fileSystem().isRegularFile(platform::NativePath(name)))
            proposed = platform::NativePath(name);
    }
    const std::optional<platform::NativePath> chosen = askForDocument(folder, proposed);
    if (!chosen) return;
    TfrmRtfAde form(element, edits);
    form.setDocument(*chosen);
    form.exec();
}

void printRtfDataEntry(QPrinter& printer, const QString& fileName, const std::string& log,
                       const std::string& text, const std::vector<AdeTextRun>& runs) {
    // Overrides the number of copies chosen in the printer dialog.
    printer.setCopyCount(1);
    platform::PrintTarget target(printer);
    if (!target.begin()) return;
    QPainter painter;
    if (!painter.begin(&target.device())) return;
    WrappedTextPrinter out(target.device(), painter);
    // The first CR ends the name's line and the second leaves a blank one before the log.
    out.print(fileName + QStringLiteral("\r\r"), Qt::black, true, true);
    // Converted without viewText, because the printer class breaks at CR and skips LF; viewText
    // would leave it no CR to break at.
    out.print(platform::fromCp1252(log), Qt::black, false, false);
    for (const AdeTextRun& run : runs) {
        const QString part = platform::fromCp1252(std::string_view(text).substr(
            static_cast<size_t>(run.start) - 1, static_cast<size_t>(run.length)));
        out.print(part, run.processed ? kGreyText : kUnusedText, !run.processed, false);
    }
    // The painter has to let go of the device before the print job is finished.
    painter.end();
    target.finish();
}

} // namespace korva
