/*
 * Builds the reader's small Qt windows in code and carries their answers back to the caller.
 * Values enter through constructor arguments: SearchDialog writes accepted ones into the caller's
 * TQIRNOptions, and ShowConfirmDialog reads the check box after the modal run. ProgressPanel is a
 * child frame rather than a dialog, driven by show, setPosition and finish while a scan holds the
 * event loop. The about box and the splash share one builder but differ in who deletes the window.
 * Strings arrive in code page 1252 and are converted where they meet Qt.
 */
#include "reader/qt/ReaderDialogs.h"

#include "controls/qt/FormSaver.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtUiServices.h"
#include "reader/Handbook.h"
#include "reader/Library.h"
#include "reader/qt/HtmlView.h"
#include "reader/qt/ReaderWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace reader {

using platform::fromCp1252;
using platform::toCp1252;

// Keeps a reference to the caller's options, which must therefore outlive the dialog. The controls
// are filled from them here and written back in begin(), so Cancel leaves them as they were.
SearchDialog::SearchDialog(TQIRNOptions& options, bool inBook, bool fuzzyEnabled, QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName(QStringLiteral("QIRNDialog"));
    setWindowTitle(inBook ? QStringLiteral("QIRN Search: ") : QStringLiteral("Librarian Search: "));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter search words:")));
    edtSearchWords = new QLineEdit(fromCp1252(options.searchText));
    edtSearchWords->setObjectName(QStringLiteral("edtSearchWords"));
    layout->addWidget(edtSearchWords);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(QStringLiteral("Find search text  within")));
    edtSearchRange = new QSpinBox;
    // The range has to come before the value: a new QSpinBox stops at 99, so a stored 200 would be
    // cut. The upper bound 255 is what the uint8_t cast in begin() can hold.
    edtSearchRange->setRange(0, 255);
    edtSearchRange->setValue(options.range);
    rangeRow->addWidget(edtSearchRange);
    rangeRow->addWidget(new QLabel(QStringLiteral("words of each other.")));
    rangeRow->addStretch();
    layout->addLayout(rangeRow);
    auto* groups = new QHBoxLayout;
    auto* match = new QGroupBox(QStringLiteral("Matching Condition"));
    auto* matchLayout = new QVBoxLayout(match);
    const char* captions[3] = {" &Partial words from left", " &Whole words only",
                               " &Any substring"};
    // The button order must follow the numeric values of MatchCondition, because begin() casts the
    // index of the checked button back to that type.
    for (int i = 0; i < 3; ++i) {
        matchButtons[i] = new QRadioButton(QString::fromLatin1(captions[i]));
        matchLayout->addWidget(matchButtons[i]);
    }
    // A stored condition beyond the last button is held at index 2, so a value of 7 checks "Any
    // substring" instead of reading past the array.
    matchButtons[std::min<int>(static_cast<int>(options.condition), 2)]->setChecked(true);
    groups->addWidget(match);
    rgScope = new QGroupBox(QStringLiteral("Search Scope"));
    auto* scopeLayout = new QVBoxLayout(rgScope);
    scopeEntire = new QRadioButton(QStringLiteral("&Entire Book"));
    scopeContext = new QRadioButton(QStringLiteral("C&urrent Context Only"));
    scopeLayout->addWidget(scopeEntire);
    scopeLayout->addWidget(scopeContext);
    (options.entireBook ? scopeEntire : scopeContext)->setChecked(true);
    // Outside a book the group is hidden, but its radio buttons still hold options.entireBook, so
    // begin() writes the same scope back.
    rgScope->setVisible(inBook);
    rgScope->setEnabled(inBook);
    groups->addWidget(rgScope);
    layout->addLayout(groups);
    auto* opts = new QGroupBox(QStringLiteral("Options"));
    auto* optsLayout = new QVBoxLayout(opts);
    cbxFuzzy = new QCheckBox(QStringLiteral("Include &fuzzy logic"));
    // Without fuzzy support the box is unchecked and locked, so begin() stores false even if the
    // options came in with fuzzy set.
    cbxFuzzy->setChecked(options.fuzzy && fuzzyEnabled);
    cbxFuzzy->setEnabled(fuzzyEnabled);
    optsLayout->addWidget(cbxFuzzy);
    layout->addWidget(opts);
    auto* buttons = new QHBoxLayout;
    btnBegin = new QPushButton(QStringLiteral("&Begin"));
    btnBegin->setDefault(true);
    auto* btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    btnHelp = new QPushButton(QStringLiteral("&Help"));
    buttons->addStretch();
    buttons->addWidget(btnBegin);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);
    // Begin follows the text at each change. The direct call afterwards sets the first state,
    // since textChanged is not sent for the text given in the constructor.
    auto update = [this] { btnBegin->setEnabled(!edtSearchWords->text().trimmed().isEmpty()); };
    connect(edtSearchWords, &QLineEdit::textChanged, this, update);
    update();
    connect(btnBegin, &QPushButton::clicked, this, &SearchDialog::begin);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (onHelp) onHelp();
    });
    edtSearchWords->setFocus();
}

// Checks first and stores afterwards: a refused input leaves both the options and the open dialog
// untouched. The text is stored untrimmed; trimming serves just to detect blank input.
void SearchDialog::begin() {
    const std::string text = toCp1252(edtSearchWords->text());
    if (platform::trimmed(text).empty()) return;
    // The limit applies to phrases, not words. The message spells the number out, so it has to be
    // changed together with kMaxPhrases.
    if (SplitPhrases(text).size() > static_cast<size_t>(kMaxPhrases)) {
        platform::ui().messageBox(platform::MessageKind::Error,
                                  "You are only allowed to enter 15 phrases!", "",
                                  platform::buttons::OK);
        edtSearchWords->setFocus();
        return;
    }
    options_.searchText = text;
    options_.fuzzy = cbxFuzzy->isChecked();
    for (int i = 0; i < 3; ++i)
        if (matchButtons[i]->isChecked()) options_.condition = static_cast<MatchCondition>(i);
    options_.entireBook = scopeEntire->isChecked();
    options_.range = static_cast<uint8_t>(edtSearchRange->value());
    // Phrases kept from an earlier search belong to the old text and must not survive next to the
    // new one.
    options_.clearPhrases();
    accept();
}

// The panel lies over its owner as a plain child, outside any layout, and starts hidden until a
// scan calls show(total).
ProgressPanel::ProgressPanel(QWidget* owner, const QString& caption) : QFrame(owner) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setFixedSize(324, 144);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(caption);
    label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_);
    gauge_ = new QProgressBar;
    gauge_->setFixedSize(273, 18);
    gauge_->setTextVisible(true);
    layout->addWidget(gauge_, 0, Qt::AlignHCenter);
    QFrame::hide();
}

void ProgressPanel::show(int32_t total) {
    // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator, so an empty
    // scan gets a maximum of 1.
    gauge_->setMaximum(std::max(total, 1));
    // Centred across the owner and 40 pixels above its middle. With an owner of 1000 by 700 the
    // panel goes to x = (1000 - 324) / 2 = 338 and y = 350 - 72 - 40 = 238.
    if (QWidget* owner = parentWidget())
        move((owner->width() - width()) / 2, owner->height() / 2 - height() / 2 - 40);
    raise();
    // The base class is named because show(int32_t) hides the overload without arguments.
    QFrame::show();
    QCoreApplication::processEvents();
}

// Pumps the event loop so the gauge repaints during a scan. User input is delivered too, so
// commands can arrive in the middle of the work.
void ProgressPanel::setPosition(int32_t position) {
    gauge_->setValue(position);
    QCoreApplication::processEvents();
}

void ProgressPanel::finish(int32_t total) {
    gauge_->setValue(total);
    QFrame::hide();
}

ConfirmDialog::ConfirmDialog(const std::string& line, const std::string& checkCaption, bool checked,
                             const std::string& helpTopic,
                             std::function<void(const std::string&)> help, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfirm"));
    setWindowTitle(QStringLiteral("Confirm"));
    auto* layout = new QVBoxLayout(this);
    // The box takes the size of what it shows, and keeps it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* question = new QHBoxLayout;
    question->setSpacing(12);
    picture = new QLabel;
    picture->setObjectName(QStringLiteral("Image1"));
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    picture->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(side, side));
    question->addWidget(picture, 0, Qt::AlignTop);

    const QString text = platform::messageFromCp1252(line);
    lblLine1 = new QLabel(text);
    lblLine1->setObjectName(QStringLiteral("lblLine1"));
    lblLine1->setTextFormat(Qt::PlainText);
    lblLine1->setWordWrap(true);
    // As wide as its widest line, within the bounds; as high as its lines at that width.
    const QFontMetrics metrics(lblLine1->font());
    // The label gets a fixed size worked out from the font. A widest line of 100 pixels gives 186,
    // one of 300 gives 302, and one of 600 is held at 420 and wraps.
    int widest = 0;
    for (const QString& part : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(part));
    const int width = std::clamp(widest + 2, kLineWidth, kWidestLine);
    // The height of 100000 is just room enough for the wrapped text; the resulting rectangle tells
    // how high it really is. An empty question still gets the height of one line.
    const QRect lines =
        metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, text);
    lblLine1->setFixedSize(width, std::max(lines.height(), metrics.height()));
    question->addWidget(lblLine1, 1, Qt::AlignVCenter);
    layout->addLayout(question);

    checkBox = new QCheckBox(fromCp1252(checkCaption));
    checkBox->setObjectName(QStringLiteral("checkBox"));
    checkBox->setChecked(checked);
    // A box without a caption is hidden but keeps `checked`, so ShowConfirmDialog hands the
    // caller's value back unchanged.
    checkBox->setVisible(!checkCaption.empty());
    checkBox->setEnabled(!checkCaption.empty());
    layout->addWidget(checkBox);

    auto* row = new QHBoxLayout;
    btnYes = new QPushButton(QStringLiteral("&Yes"));
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setDefault(true);
    btnNo = new QPushButton(QStringLiteral("&No"));
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnHelp = new QPushButton(QStringLiteral("Help"));
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setVisible(!helpTopic.empty());
    btnHelp->setEnabled(!helpTopic.empty());
    row->addStretch();
    row->addWidget(btnYes);
    row->addWidget(btnNo);
    row->addWidget(btnHelp);
    row->addStretch();
    layout->addLayout(row);
    connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
    // The callback and the topic are held by value because the button can be pressed long after
    // the constructor's arguments are gone. Help leaves the dialog open.
    connect(btnHelp, &QPushButton::clicked, this, [help = std::move(help), helpTopic] {
        if (help) help(helpTopic);
    });
    platform::pressButtonsByTheirLetters(*this);
    btnYes->setFocus();
}

// `checked` is taken over after No as well as after Yes, so a caller that wants it for Yes alone
// must look at the result first.
int ShowConfirmDialog(QWidget* parent, const std::string& line, const std::string& checkCaption,
                      bool& checked, const std::string& helpTopic,
                      const std::function<void(const std::string&)>& help) {
    ConfirmDialog dlg(line, checkCaption, checked, helpTopic, help, parent);
    const int result = dlg.exec();
    checked = dlg.checkBox->isChecked();
    return result;
}

namespace {

// The caller owns the returned box: ShowAboutBox deletes it after exec(), while ShowSplash lets it
// delete itself on closing.
QDialog* makeAboutBox(QWidget* parent, const std::string& version, bool splash) {
    auto* box =
        new QDialog(parent, splash ? Qt::SplashScreen | Qt::WindowStaysOnTopHint : Qt::Dialog);
    box->setObjectName(QStringLiteral("AboutBox"));
    box->setWindowTitle(QStringLiteral("About Veltrum"));
    auto* frame = new QFrame(box);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(splash ? 3 : 1);
    frame->setStyleSheet(QStringLiteral("background:#FFCC99"));
    auto* inner = new QVBoxLayout(frame);
    auto* title = new QLabel(QStringLiteral("<h1>Veltrum</h1><p>Electronic Library</p>"));
    title->setAlignment(Qt::AlignCenter);
    inner->addWidget(title);
    auto* lblVersion = new QLabel(QStringLiteral("Version ") + fromCp1252(version));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    inner->addWidget(lblVersion);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(frame);
    if (!splash) {
        auto* ok = new QPushButton(QStringLiteral("OK"));
        QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);
        layout->addWidget(ok, 0, Qt::AlignHCenter);
    }
    box->resize(360, 220);
    return box;
}

} // namespace

void ShowAboutBox(QWidget* parent, const std::string& version) {
    QDialog* box = makeAboutBox(parent, version, false);
    box->exec();
    // Closing merely hides this box; left alone it would live on as a child until the parent is
    // destroyed.
    delete box;
}

// The returned pointer is valid until the box closes, because closing deletes it. A caller must
// not delete it or use it after that.
QWidget* ShowSplash(const std::string& version) {
    QDialog* box = makeAboutBox(nullptr, version, true);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    // Painting is requested at once, since start-up work may keep the event loop from running for
    // a while.
    box->repaint();
    // The box is the timer's context object, so the timer does nothing if the splash has already
    // been deleted.
    QTimer::singleShot(1500, box, &QWidget::close);
    return box;
}

void ShowBookSummary(QWidget* parent, const platform::NativePath& fileName,
                     const std::function<void(const QString&)>& openLink) {
    BookSummary book;
    std::string message;
    // A book that cannot be read ends in the error message, before any window is built.
    if (!readBookSummary(fileName, book, message)) {
        platform::ui().messageBox(platform::MessageKind::Error, message, "", platform::buttons::OK);
        return;
    }
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("frmBookInfo"));
    dlg.setWindowTitle(QStringLiteral("Book Summary"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* form = new QFormLayout;
    // Plain text format shows markup characters in a header field as they stand, where QLabel
    // might otherwise take them for rich text.
    auto label = [&](const std::string& text) {
        auto* l = new QLabel(fromCp1252(text));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    form->addRow(QStringLiteral("Title: "), label(book.title));
    form->addRow(QStringLiteral("Subject: "), label(book.subject));
    form->addRow(QStringLiteral("Document ID: "), label(book.documentId));
    form->addRow(QStringLiteral("Author: "), label(book.author));
    form->addRow(QStringLiteral("Publication date:"), label(summaryDateText(book.publicationDate)));
    layout->addLayout(form);
    auto* hvSummary = new HtmlView;
    hvSummary->showPage(book.summary);
    QObject::connect(hvSummary, &HtmlView::linkClicked, &dlg, [&](const QString& href) {
        if (openLink) openLink(href);
    });
    layout->addWidget(hvSummary, 1);
    dlg.resize(520, 420);
    // At first over the middle of the reader; then it keeps its size and position from one
    // showing to the next.
    if (parent) {
        const QRect frame = parent->window()->geometry();
        // Uses the size set by resize() above, so the order matters: half of 520 by 420 is taken
        // off the centre, and a centre of (600, 400) gives (340, 190).
        dlg.move(frame.center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    }
    auto* saver = new korva::TFormSaver(&dlg, korva::FormSaverVariant::Reader);
    saver->setKey(kReaderKey);
    // Runs after the default size and position are set, so that a remembered placement can replace
    // them.
    saver->Loaded();
    // The finished signal comes while the dialog still exists, before exec() returns and the local
    // object is destroyed.
    QObject::connect(&dlg, &QDialog::finished, saver, [saver] { saver->CapturePlacement(); });
    dlg.exec();
}

// Cuts at the first NUL, trims, raises ASCII letters, then cuts at the first dot: " desk.two "
// becomes "DESK". A name that starts with a dot gives an empty string.
std::string networkUserNameOf(std::string_view name) {
    std::string out = platform::toAsciiUpper(platform::trimmed(name.substr(0, name.find('\0'))));
    const size_t dot = out.find('.');
    if (dot != std::string::npos) out.erase(dot);
    return out;
}

// Looks up the real user id in the password database; a missing entry or name gives an empty
// string.
std::string GetNetworkUserName() {
    const passwd* pw = getpwuid(getuid());
    return networkUserNameOf(pw && pw->pw_name ? pw->pw_name : "");
}

} // namespace reader
