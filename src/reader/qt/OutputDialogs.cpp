/*
 * Builds the windows a print or export run goes through. The first returns the chosen scope as its
 * exec() result, and the second lets the user tick modules for a custom list. Ticks live in the
 * list widget until they are copied into the caller's module list, so the two must stay in the
 * same row order. The options dialog works straight on the caller's QPrinter and re-reads it after
 * each set-up. The progress window only shows what it is told. Book text is converted from code
 * page 1252 on its way into a widget, and the cover title is converted back on its way out.
 */
#include "reader/qt/OutputDialogs.h"

#include "platform/qt/QtText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace reader {

using platform::fromCp1252;

// Any kind other than output::Print gets the export wording and the export help topic. The dialog
// stores no answer of its own: the number passed to done() is the whole result.
OutputScopeDialog::OutputScopeDialog(int kind, bool hasResults, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOutput"));
    const bool print = kind == output::Print;
    setWindowTitle(print ? QStringLiteral("Select print options")
                         : QStringLiteral("Select file export options"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(print ? QStringLiteral("What would you like to print?")
                                   : QStringLiteral("What would you like to export?"));
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = title->font();
    f.setBold(true);
    f.setItalic(true);
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    layout->addWidget(title);
    // The order of these rows fixes the scope numbers, because a row's index plus one is what
    // exec() returns. Putting a new row between the others would renumber those after it, and the
    // loop below has to cover the same number of rows.
    struct Choice {
        const char* name;
        const char* caption;
        const char* explanation;
    } choices[] = {
        {"btnCurrentModule", "&Current Module", "Output the currently selected module only."},
        {"btnSearchResults", "Current &Search Results",
         "Output all modules in the current search results page."},
        {"btnAllBook", "&Entire Book", "Output the entire book."},
        {"btnCustomListing", "Custom L&isting",
         "Select which modules to output;  default is all modules which have been visited in "
         "this session."},
    };
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(choices[i].caption));
        b->setObjectName(QString::fromLatin1(choices[i].name));
        b->setFlat(true);
        // Push buttons in a dialog are auto-default unless told otherwise, so Enter could start an
        // output scope the user had not picked.
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("QPushButton{color:#0000FF;text-decoration:underline;"
                                        "font-weight:bold}QPushButton:disabled{color:gray}"));
        // Only row 1, the search results, depends on hasResults. With hasResults false, i = 1
        // gives false and greys the button, while i = 0, 2 and 3 stay enabled.
        b->setEnabled(i != 1 || hasResults);
        auto* text = new QLabel(QString::fromLatin1(choices[i].explanation));
        text->setAlignment(Qt::AlignHCenter);
        text->setWordWrap(true);
        layout->addWidget(b, 0, Qt::AlignHCenter);
        layout->addWidget(text);
        // The index is captured by value, since the loop variable is gone by the time of the
        // click. Adding one keeps 0 free for Cancel: "Entire Book" is i = 2 and returns 3.
        connect(b, &QPushButton::clicked, this, [this, i] { done(i + 1); });
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* help = new QPushButton(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("btnHelp"));
    row->addWidget(cancel);
    row->addWidget(help);
    layout->addLayout(row);
    // Zero equals QDialog::Rejected, so Escape and the title bar's close button give the caller
    // the same answer as Cancel.
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
    // onHelp is looked up at the click, so the caller can set it after construction. While it is
    // empty the button does nothing. Help leaves the dialog open.
    connect(help, &QPushButton::clicked, this, [this, print] {
        if (onHelp) onHelp(print ? kPrintingHelpTopic : kExportingHelpTopic);
    });
    setMinimumWidth(380);
}

// The list is held by reference and must outlive the dialog. Ticks are written to it on OK and
// when the display-all box is clicked; Cancel itself writes nothing.
CustomPrintDialog::CustomPrintDialog(int kind, output::CustomModuleList& list, QWidget* parent)
    : QDialog(parent), rules_(list) {
    setObjectName(QStringLiteral("frmCustomPrint"));
    const bool exporting = kind == output::Export;
    setWindowTitle(exporting ? QStringLiteral("Custom Export") : QStringLiteral("Custom Printer"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("OvcCheckList"));
    // Lets the view measure one row and reuse its size, which keeps a long module list quick to
    // lay out.
    list_->setUniformItemSizes(true);
    layout->addWidget(list_, 1);
    // A click anywhere on a row toggles it.
    connect(list_, &QListWidget::itemClicked, this, [](QListWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    auto* bottom = new QHBoxLayout;
    auto* all = new QToolButton;
    all->setObjectName(QStringLiteral("btnCheckAll"));
    all->setText(QStringLiteral("\u2611"));
    all->setToolTip(QStringLiteral("Check All"));
    auto* none = new QToolButton;
    none->setObjectName(QStringLiteral("btnUncheckAll"));
    none->setText(QStringLiteral("\u2610"));
    none->setToolTip(QStringLiteral("Uncheck All"));
    displayAll_ = new QCheckBox(QStringLiteral("Display all modules in book"));
    displayAll_->setObjectName(QStringLiteral("cbDisplaAll"));
    clearMarks_ = new QCheckBox(exporting ? QStringLiteral("Clear marks after exporting")
                                          : QStringLiteral("Clear marks after printing"));
    clearMarks_->setObjectName(QStringLiteral("cbClearMask"));
    clearMarks_->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* help = new QPushButton(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("btnHelp"));
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(displayAll_);
    boxes->addWidget(clearMarks_);
    bottom->addWidget(all);
    bottom->addWidget(none);
    bottom->addLayout(boxes, 1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    bottom->addWidget(help);
    layout->addLayout(bottom);
    connect(all, &QToolButton::clicked, this, [this] { checkAll(true); });
    connect(none, &QToolButton::clicked, this, [this] { checkAll(false); });
    // The order matters. The ticks are taken while the widget still matches the rows it was filled
    // from; after displayAll() the same index could mean another module, and fill() throws the
    // widget's ticks away. The signal is clicked, not toggled, so setting the box from code does
    // not run this.
    connect(displayAll_, &QCheckBox::clicked, this, [this](bool on) {
        takeTicks();
        rules_.displayAll(on);
        fill();
    });
    // The ticks must be in the list before accept(), as the caller goes on from exec() with the
    // list and not with the widget.
    connect(ok, &QPushButton::clicked, this, [this] {
        takeTicks();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this, exporting] {
        if (onHelp) onHelp(exporting ? kExportingHelpTopic : kPrintingHelpTopic);
    });
    resize(460, 420);
    fill();
}

// Reports the user's wish only; the dialog clears no marks itself, so acting on it is up to the
// caller.
bool CustomPrintDialog::clearMarks() const {
    return clearMarks_->isChecked();
}

// Changes the widget alone. The module list learns of it at the next takeTicks(), so Check All
// followed by Cancel leaves the list's ticks as they were.
void CustomPrintDialog::checkAll(bool ticked) {
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Rebuilds the widget so that item i stands for row i of rules_.rows(). The widget must not be
// sorted or filtered, since takeTicks() relies on these positions. Ticks not yet taken are lost
// here.
void CustomPrintDialog::fill() {
    list_->clear();
    for (const auto& row : rules_.rows()) {
        auto* item = new QListWidgetItem(fromCp1252(rules_.title(row)));
        // Selection is left out of the flags, so a clicked row changes its tick without being
        // highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // An item without a check state shows no check box at all, so the state is set for
        // unticked rows too.
        item->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
        list_->addItem(item);
    }
}

// Matches by position: the item at index 2 sets the tick of row 2. Call it only while the rows are
// those of the last fill().
void CustomPrintDialog::takeTicks() {
    for (int i = 0; i < list_->count(); ++i)
        rules_.setTicked(static_cast<size_t>(i), list_->item(i)->checkState() == Qt::Checked);
}

// The printer is held by reference and must outlive the dialog. What is changed in the set-up
// reaches the caller's printer at once, before OK is pressed.
PrintOptionsDialog::PrintOptionsDialog(QPrinter& printer, bool withContents,
                                       const std::string& coverTitle, QWidget* parent)
    : QDialog(parent), printer_(printer) {
    setObjectName(QStringLiteral("frmPrintOptions"));
    setWindowTitle(QStringLiteral("Print Options"));
    auto* layout = new QVBoxLayout(this);
    auto* printerBox = new QGroupBox(QStringLiteral("Printer"));
    auto* p = new QHBoxLayout(printerBox);
    printerLabel_ = new QLabel;
    printerLabel_->setObjectName(QStringLiteral("PrinterLabel"));
    // The PDF printer's file, typed or chosen in the set-up.
    pdfFile_ = new QLineEdit;
    pdfFile_->setObjectName(QStringLiteral("editPdfFile"));
    pdfFile_->setMinimumWidth(280);
    printerLabel_->setBuddy(pdfFile_);
    auto* setup = new QPushButton(QStringLiteral("Setup"));
    setup->setObjectName(QStringLiteral("btnPsetup"));
    // Otherwise Enter would open the set-up while this button has the focus, instead of going to
    // OK.
    setup->setAutoDefault(false);
    p->addWidget(printerLabel_);
    p->addWidget(pdfFile_, 1);
    p->addWidget(setup);
    layout->addWidget(printerBox);
    auto* options = new QGroupBox(QStringLiteral("Options"));
    auto* o = new QGridLayout(options);
    title_ = new QLineEdit(fromCp1252(coverTitle));
    title_->setObjectName(QStringLiteral("editTitle"));
    title_->setMaxLength(255);
    auto* label = new QLabel(QStringLiteral("Cover Page &Title :"));
    label->setBuddy(title_);
    contents_ = new QCheckBox(QStringLiteral("include table of &Contents"));
    contents_->setObjectName(QStringLiteral("cboxTOC"));
    contents_->setChecked(withContents);
    o->addWidget(label, 0, 0);
    o->addWidget(title_, 0, 1);
    o->addWidget(contents_, 1, 0, 1, 2);
    layout->addWidget(options);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The typed file name goes to the printer first, so that the set-up starts from it and
    // showPrinter() does not replace it with an older one. The result of exec() is not needed,
    // because the display is read back from the printer either way.
    connect(setup, &QPushButton::clicked, this, [this] {
        takePdfFile();
        QPrintDialog dialog(&printer_, this);
        dialog.exec();
        showPrinter();
    });
    setMinimumWidth(420);
    showPrinter();
    title_->setFocus(); // the cover title is what the user usually types
}

// One label serves both cases. For PDF it is the caption of the file field, and its shortcut
// reaches that field as its buddy; otherwise the field is hidden and the label holds the printer's
// name. A default printer called "Laser" shows as "Default Printer (Laser)".
void PrintOptionsDialog::showPrinter() {
    const bool pdf = printer_.outputFormat() == QPrinter::PdfFormat;
    pdfFile_->setVisible(pdf);
    if (pdf) {
        printerLabel_->setText(QStringLiteral("PDF &file:"));
        pdfFile_->setText(printer_.outputFileName());
        return;
    }
    QString name = printer_.printerName();
    if (name == QPrinterInfo::defaultPrinterName())
        name = QStringLiteral("Default Printer (") + name + QLatin1Char(')');
    printerLabel_->setText(name);
}

// Must leave other output formats alone: QPrinter switches to PDF when given a file name ending in
// .pdf, so old text in the hidden field could turn a paper printer into a PDF one.
void PrintOptionsDialog::takePdfFile() {
    if (printer_.outputFormat() == QPrinter::PdfFormat)
        printer_.setOutputFileName(pdfFile_->text().trimmed());
}

bool PrintOptionsDialog::withContents() const {
    return contents_->isChecked();
}

// The cut is made after the conversion, so the limit holds for the bytes returned, whatever the
// field's own limit counted. A result of 300 bytes is cut to 255; a shorter one is unchanged.
std::string PrintOptionsDialog::coverTitle() const {
    return platform::toCp1252(title_->text()).substr(0, 255);
}

// Customised hints with only a title leave out the close button, and the window stays on top
// during the run.
PrintingWindow::PrintingWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmPrinting"));
    setWindowTitle(QStringLiteral("Printing"));
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(QStringLiteral("Printing:"));
    status_->setObjectName(QStringLiteral("lblStatus"));
    module_ = new QLabel(QStringLiteral("Module: "));
    module_->setObjectName(QStringLiteral("lblModule"));
    module_->setWordWrap(true);
    // With the width fixed, a long title wraps and makes the label taller instead of making the
    // window jump in width from module to module.
    module_->setFixedWidth(315);
    layout->addWidget(status_);
    layout->addWidget(module_);
}

// The numbers are shown as given: k = 3 and count = 12 read "Printing: 3 of 12". Setting the text
// only schedules a repaint, so it becomes visible once the run lets Qt process events.
void PrintingWindow::setModule(int k, int count, const std::string& title) {
    status_->setText(QStringLiteral("Printing: %1 of %2").arg(k).arg(count));
    module_->setText(QStringLiteral("Module: ") + fromCp1252(title));
}

} // namespace reader
