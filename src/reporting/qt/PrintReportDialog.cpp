/*
 * Shows the options dialog of a report and runs the report with what was entered. ShowReportDialog
 * opens TdlgReportOpts, which fills its controls from the stored options of the report kind; once
 * accepted, it writes the controls into a copy, and the function generatorOf returns for that kind
 * prints or exports with it. Preview takes a similar path inside the open dialog through
 * runReport. The kind number ties the parts together: it selects the stored options, the options
 * page, the help topic and the generator. Controls must be built before they are connected, and
 * connected before options are loaded.
 */
#include "reporting/qt/PrintReportDialog.h"

#include <QApplication>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "controls/qt/HelpInfo.h"
#include "model/References.h"
#include "model/Settings.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "registry/CommandRegistry.h"
#include "reporting/MatrixReport.h"
#include "reporting/OverviewReport.h"
#include "reporting/ReportDialogRules.h"
#include "reporting/ReportOptions.h"
#include "reporting/RiskDetailReport.h"
#include "reporting/SummaryReport.h"
#include "reporting/qt/DetailedReportRun.h"
#include "reporting/qt/QtReportHost.h"
#include "reporting/qt/ReportExportDialog.h"
#include "reporting/qt/ReportPainter.h"
#include "reporting/qt/ReportPrintJob.h"

namespace korva {

namespace {

// The position in this table is the report kind: buildOptionsBox creates the pages in this order
// and then fetches them with widget(rkDetailed), widget(rkSummary) and so on. Reordering the names
// without the kinds would put controls on the wrong page. The nameless first entry keeps place 0
// filled.
const char* const kOptionPages[] = {"",          "DetailedOpts", "QuadOpts",
                                    "DRiskOpts", "SummaryOpts",  "OverviewOpts"};

// Strips the '&' marks of the menu text, so "&Risk" would become "Risk" for window titles, file
// names and print jobs. The kind indexes gReportNames directly, without the clamp used for pages
// and help topics, so it has to be a valid kind.
std::string captionOf(int32_t kind) {
    std::string caption = gReportNames[static_cast<size_t>(kind)];
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

// Starts with three fixed names, so these are offered even where the system does not have them,
// and adds the installed families. Names are compared after conversion to code page 1252, so two
// families that convert to the same text appear once.
std::vector<std::string> fontList() {
    std::vector<std::string> fonts = {"Arial", "Arial Narrow", "Times New Roman"};
    for (const QString& family : QFontDatabase::families()) {
        const std::string name = platform::toCp1252(family);
        if (std::find(fonts.begin(), fonts.end(), name) == fonts.end()) fonts.push_back(name);
    }
    // The sort compares plain char values, so a family starting with a lower-case letter comes
    // after those starting with capitals, and the three fixed names lose their place at the front.
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

} // namespace

// Whoever stores a position in this list must use the matching field: classifiedLayoutIndex while
// classifiedProcessing is on, layoutIndex otherwise. The same number can mean different layouts in
// the two lists.
const std::vector<std::string>& shownLayoutList() {
    return classifiedProcessing ? ClassifiedLayoutList() : DetailedLayoutList();
}

// Takes the file name out of a layout entry. "Standard#HTML: std.htm" is cut after '#' to "HTML:
// std.htm", then after the colon to " std.htm", and trimmed to "std.htm". An entry without '#' is
// searched from its start; one without a colon gives an empty string, which the Detailed Report's
// generator answers with an error message.
std::string layoutFileOf(const std::string& entry) {
    const size_t hash = entry.find('#');
    const std::string rest = hash == std::string::npos ? entry : entry.substr(hash + 1);
    // The colon is looked for after the '#', so one in the display text does no harm: "Part 1:
    // short#HTML: a.htm" still gives "a.htm".
    const size_t colon = rest.find(':');
    std::string file = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    while (!file.empty() && file.front() == ' ') file.erase(0, 1);
    while (!file.empty() && file.back() == ' ') file.pop_back();
    return file;
}

// Returns the function that runs a report of this kind, or an empty one for an unknown kind, which
// callers test before calling. The workspace function is captured by value but called when the
// report runs, so a run sees the workspace of that moment and not of the time the generator was
// made.
ReportGenerator generatorOf(int32_t kind, std::function<ReportWorkspace()> workspace) {
    if (kind == rkDetailed) {
        // The layout is the one the options name by its place in the shown list.
        return [workspace](TPrintDestination destination, TReportOpts& opts, bool& printed) {
            // List and index are both chosen by classifiedProcessing at the time of the run. An
            // index past the end, for instance 3 stored when the list now has 2 entries, gives an
            // empty layout name instead of a read outside the list.
            const std::vector<std::string>& list = shownLayoutList();
            const size_t index =
                classifiedProcessing ? opts.classifiedLayoutIndex : opts.layoutIndex;
            const std::string layout =
                index < list.size() ? layoutFileOf(list[index]) : std::string();
            if (layout.empty()) {
                platform::ui().messageBox(platform::MessageKind::Error,
                                          "No layout file of the Detailed Report was found in "
                                          "the program folder.",
                                          "", platform::buttons::OK);
                // Leaves `printed` as the caller set it; the callers here start with false, so a
                // run without a layout counts as not printed.
                return;
            }
            // An unset workspace function is allowed and gives a default-constructed
            // ReportWorkspace.
            const ReportWorkspace view = workspace ? workspace() : ReportWorkspace();
            GenerateDetailedReport(destination,
                                   platform::NativePath(platform::programFolder()) / layout, opts,
                                   view.elements, view.currentElementIndex, printed);
        };
    }
    // The host of one run, with what the run reads of the workspace.
    const auto hostOf = [kind, workspace] {
        // Every run gets a host of its own, so nothing kept in the host carries over from a
        // preview to a later print. In the calls below, *hostOf() is a temporary that lives until
        // the end of the full statement, so the host outlasts the print function that uses it.
        auto host = std::make_unique<QtReportHost>(captionOf(kind));
        if (workspace) host->workspace = workspace();
        return host;
    };
    if (kind == rkRiskMatrix) {
        return [hostOf](TPrintDestination destination, TReportOpts& opts, bool& printed) {
            PrintMatrixReport(*hostOf(), destination, opts, printed);
        };
    }
    if (kind == rkRiskDetail) {
        return [hostOf](TPrintDestination destination, TReportOpts& opts, bool& printed) {
            PrintRiskDetailReport(*hostOf(), destination, opts, printed);
        };
    }
    if (kind == rkSummary) {
        return [hostOf](TPrintDestination destination, TReportOpts& opts, bool& printed) {
            PrintSummaryReport(*hostOf(), destination, opts, printed);
        };
    }
    if (kind == rkOverview) {
        return [hostOf](TPrintDestination destination, TReportOpts& opts, bool& printed) {
            PrintOverviewReport(*hostOf(), destination, opts, printed);
        };
    }
    // An empty std::function; calling it would throw std::bad_function_call, hence the tests in
    // runReport and ShowReportDialog.
    return {};
}

// Builds the boxes from top to bottom, connects the controls and then loads the stored options, so
// signals raised by loading already reach their slots. The build functions fill the member
// pointers that connectControls, loadReportOpts and setReportType use without null checks, so a
// new control must be created before those calls.
TdlgReportOpts::TdlgReportOpts(int32_t kind, int32_t destination,
                               const ReportDialogServices& services, QWidget* parent)
    : QDialog(parent), kind_(kind), services_(services) {
    setObjectName(QStringLiteral("dlgReportOpts"));
    setWindowTitle(QStringLiteral("Print Report "));
    setFixedWidth(733);
    auto* column = new QVBoxLayout(this);
    column->addWidget(buildTitleBox());
    column->addWidget(buildDestinationBox());
    column->addWidget(buildFilterBox());
    column->addWidget(buildElementsBox());
    column->addWidget(buildOptionsBox());
    column->addLayout(buildButtons());
    connectControls();

    // Only the graphic reports place their texts as separate objects of a presentation.
    chkIndividualObjs->setVisible(kind_ != rkDetailed);

    // The clamp keeps the page index inside the six entries of kOptionPages; QStackedWidget
    // ignores an index it does not have and would stay on its current page.
    optionsPages->setCurrentIndex(std::clamp(kind_, 0, 5));
    cbxCategoryBreakLevel->setCurrentIndex(0);
    FilterDescriptionLBL->setText(
        platform::fromCp1252(services_.filterText ? services_.filterText() : std::string()));
    printerLbl->setText(reportPrinterName(captionOf(kind_)));
    CurrentElementLBL->setText(
        platform::fromCp1252(services_.elementName ? services_.elementName() : std::string()));
    // This changes the printer object the report code shares, not a copy. Summary and Overview
    // start as landscape here too; SetUpBTNClick replaces that with the orientation of their radio
    // buttons before it opens the printer dialog.
    reportPrinter().setPageOrientation(kind_ == rkDetailed ? QPageLayout::Portrait
                                                           : QPageLayout::Landscape);
    loadReportOpts(reportOptions(static_cast<ReportKind>(kind_)));
    setReportType(destination);
    // Has to follow setReportType: the warning quotes the window title, which until then is the
    // general "Print Report ". It also has to follow the orientation change above, since the page
    // is measured as it is turned.
    if (kind_ == rkDetailed || kind_ == rkRiskDetail) checkForLetterSizePaper();
}

// The title, the destination and, for the Detailed Report, the format.
QGroupBox* TdlgReportOpts::buildTitleBox() {
    auto* titleBox = new QGroupBox(QStringLiteral("&Title: "), this);
    auto* titleRow = new QHBoxLayout(titleBox);
    TitleEdit = new QLineEdit(titleBox);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    // The limit also cuts text set by the program, so a longer stored title is shortened to 140
    // characters when it is loaded, and saved that way.
    TitleEdit->setMaxLength(140);
    titleRow->addWidget(TitleEdit, 1);
    titleRow->addWidget(new QLabel(QStringLiteral("Destination:"), titleBox));
    // The two destination buttons exclude each other because radio buttons with the same parent
    // are auto-exclusive in Qt. Giving one of them another parent would let both be checked.
    rbPrint = new QRadioButton(QStringLiteral("Printer"), titleBox);
    rbPrint->setObjectName(QStringLiteral("rbPrint"));
    rbExport = new QRadioButton(QStringLiteral("File (Export)"), titleBox);
    rbExport->setObjectName(QStringLiteral("rbExport"));
    titleRow->addWidget(rbPrint);
    titleRow->addWidget(rbExport);
    auto* formatPanel = new QWidget(titleBox);
    auto* formatRow = new QHBoxLayout(formatPanel);
    formatRow->setContentsMargins(0, 0, 0, 0);
    formatRow->addWidget(new QLabel(QStringLiteral(" Format:"), formatPanel));
    cbxReportFmt = new QComboBox(formatPanel);
    cbxReportFmt->setObjectName(QStringLiteral("cbxReportFmt"));
    formatRow->addWidget(cbxReportFmt);
    titleRow->addWidget(formatPanel);
    // Hides the panel but keeps the combo box: it is filled, loaded and saved for the other kinds
    // too, so the stored layout index passes through their dialogs.
    formatPanel->setVisible(kind_ == rkDetailed);
    return titleBox;
}

// The printer with its setup, or the output file with its choice.
QGroupBox* TdlgReportOpts::buildDestinationBox() {
    printerGBX = new QGroupBox(QStringLiteral("Printer: "), this);
    auto* printerRow = new QVBoxLayout(printerGBX);
    destinationPages_ = new QStackedWidget(printerGBX);
    auto* exportPage = new QWidget;
    auto* exportRow = new QHBoxLayout(exportPage);
    FileNameLBL = new QLabel(exportPage);
    FileNameLBL->setObjectName(QStringLiteral("FileNameLBL"));
    chkIndividualObjs = new QCheckBox(QStringLiteral("Generate Individual Objects"), exportPage);
    selectFileBtn = new QPushButton(QStringLiteral("Select\nOutput File"), exportPage);
    selectFileBtn->setToolTip(QStringLiteral("Select output file"));
    exportRow->addWidget(FileNameLBL, 1);
    exportRow->addWidget(chkIndividualObjs);
    exportRow->addWidget(selectFileBtn);
    auto* printPage = new QWidget;
    auto* printRow = new QHBoxLayout(printPage);
    printRow->addWidget(new QLabel(QStringLiteral("Name:"), printPage));
    printerLbl = new QLabel(printPage);
    printerLbl->setObjectName(QStringLiteral("printerLbl"));
    SetUpBTN = new QPushButton(QStringLiteral("Setup\nOptions"), printPage);
    SetUpBTN->setObjectName(QStringLiteral("SetUpBTN"));
    SetUpBTN->setToolTip(QStringLiteral("Printer setup"));
    printRow->addWidget(printerLbl, 1);
    printRow->addWidget(SetUpBTN);
    // The order of these two pages is fixed by the destination numbers: page 0 is the export page
    // for destination 0, page 1 the printer page for destination 1. The pages are created without
    // a parent; the stacked widget takes them over here.
    destinationPages_->addWidget(exportPage);
    destinationPages_->addWidget(printPage);
    printerRow->addWidget(destinationPages_);
    return printerGBX;
}

// The filter button and the filter's description.
QGroupBox* TdlgReportOpts::buildFilterBox() {
    auto* filterBox = new QGroupBox(QStringLiteral("Filter: "), this);
    auto* filterRow = new QHBoxLayout(filterBox);
    btnSelectFilter = new QPushButton(QStringLiteral("Filter/Report\nOptions"), filterBox);
    btnSelectFilter->setObjectName(QStringLiteral("btnSelectFilter"));
    btnSelectFilter->setToolTip(QStringLiteral("Filter/Report options"));
    // A disabled button does not stop Ctrl+F, which calls btnSelectFilterClick directly, so that
    // method tests editFilter again.
    btnSelectFilter->setEnabled(static_cast<bool>(services_.editFilter));
    filterRow->addWidget(btnSelectFilter);
    filterRow->addWidget(new QLabel(QStringLiteral("Filter Description:"), filterBox));
    FilterDescriptionLBL = new QLabel(filterBox);
    FilterDescriptionLBL->setObjectName(QStringLiteral("FilterDescriptionLBL"));
    filterRow->addWidget(FilterDescriptionLBL, 1);
    return filterBox;
}

// The current element and the choice of all elements or that one.
QGroupBox* TdlgReportOpts::buildElementsBox() {
    auto* elementsBox = new QGroupBox(QStringLiteral("&Elements to print: "), this);
    auto* elementsRow = new QHBoxLayout(elementsBox);
    elementsRow->addWidget(new QLabel(QStringLiteral("Current Element:"), elementsBox));
    CurrentElementLBL = new QLabel(elementsBox);
    CurrentElementLBL->setObjectName(QStringLiteral("CurrentElementLBL"));
    elementsRow->addWidget(CurrentElementLBL, 1);
    // Shares its parent with the button below, which makes the pair exclusive; saveReportOpts
    // therefore reads this one alone to set includeAll.
    allElementsCB = new QRadioButton(QStringLiteral("Include all elements"), elementsBox);
    CurrentElementCB = new QRadioButton(QStringLiteral("Current element only"), elementsBox);
    elementsRow->addWidget(allElementsCB);
    elementsRow->addWidget(CurrentElementCB);
    return elementsBox;
}

// The output font with its sample, colour, and each report's own options page.
QGroupBox* TdlgReportOpts::buildOptionsBox() {
    auto* optionsBox = new QGroupBox(QStringLiteral("Additional &Options: "), this);
    auto* grid = new QGridLayout(optionsBox);
    grid->addWidget(new QLabel(QStringLiteral("Output Font:   (Sample)"), optionsBox), 0, 0, 1, 4);
    fontBox = new QComboBox(optionsBox);
    fontBox->setObjectName(QStringLiteral("fontBox"));
    for (const std::string& font : fontList()) fontBox->addItem(platform::fromCp1252(font));
    fontSizeBox = new QComboBox(optionsBox);
    fontSizeBox->setObjectName(QStringLiteral("fontSizeBox"));
    for (const int32_t size : reportFontSizes()) fontSizeBox->addItem(QString::number(size));
    btnBoldfont = new QToolButton(optionsBox);
    btnBoldfont->setText(QStringLiteral("B"));
    btnBoldfont->setCheckable(true);
    btnItalicFont = new QToolButton(optionsBox);
    btnItalicFont->setText(QStringLiteral("i"));
    btnItalicFont->setCheckable(true);
    fontSample = new QLabel(optionsBox);
    fontSample->setObjectName(QStringLiteral("fontSample"));
    fontSample->setAlignment(Qt::AlignCenter);
    fontSample->setFrameShape(QFrame::Panel);
    fontSample->setFrameShadow(QFrame::Sunken);
    fontSample->setMinimumSize(220, 40);
    grid->addWidget(fontBox, 1, 0);
    grid->addWidget(fontSizeBox, 1, 1);
    grid->addWidget(btnBoldfont, 1, 2);
    grid->addWidget(btnItalicFont, 1, 3);
    grid->addWidget(fontSample, 1, 4);
    ColorCB = new QRadioButton(QStringLiteral("Color"), optionsBox);
    BlackWhiteCB = new QRadioButton(QStringLiteral("Black/White"), optionsBox);
    // An explicit group keeps the colour choice a pair of its own, apart from other radio buttons
    // that may come to share optionsBox as parent.
    auto* colourGroup = new QButtonGroup(this);
    colourGroup->addButton(ColorCB);
    colourGroup->addButton(BlackWhiteCB);
    grid->addWidget(ColorCB, 2, 0);
    grid->addWidget(BlackWhiteCB, 2, 1);
    optionsPages = new QStackedWidget(optionsBox);
    // Creates a page for each kind, whatever report is open, and the code below fills four of
    // them. Loading and saving can then use the controls of every page without asking whether they
    // exist; the page of the open kind is the one shown.
    for (const char* name : kOptionPages) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        optionsPages->addWidget(page);
    }
    {
        QWidget* detailed = optionsPages->widget(rkDetailed);
        auto* row = new QHBoxLayout(detailed);
        chkPrintTOC = new QCheckBox(QStringLiteral(" Print index"), detailed);
        chkPrintTOC->setObjectName(QStringLiteral("chkPrintTOC"));
        chkTemplateBreaks =
            new QCheckBox(QStringLiteral(" Insert page-break between templates"), detailed);
        chkTemplateBreaks->setObjectName(QStringLiteral("chkTemplateBreaks"));
        row->addWidget(chkPrintTOC);
        row->addWidget(chkTemplateBreaks);
        row->addStretch(1);
    }
    {
        QWidget* quad = optionsPages->widget(rkRiskMatrix);
        auto* row = new QHBoxLayout(quad);
        row->addWidget(new QLabel(QStringLiteral("Page-break at Category Level:"), quad));
        cbxCategoryBreakLevel = new QComboBox(quad);
        cbxCategoryBreakLevel->setObjectName(QStringLiteral("cbxCategoryBreakLevel"));
        // The item positions are the stored values of categoryBreakLevel: "n/a" is 0, the levels 1
        // to 8 sit at their own number and "ALL" is 9. Inserting an item before the end would
        // shift the meaning of stored options, and the clamp to 0..9 in loadReportOpts depends on
        // these ten items.
        cbxCategoryBreakLevel->addItem(QStringLiteral("n/a"));
        for (int i = 1; i <= 8; ++i) cbxCategoryBreakLevel->addItem(QString::number(i));
        cbxCategoryBreakLevel->addItem(QStringLiteral("ALL"));
        row->addWidget(cbxCategoryBreakLevel);
        row->addStretch(1);
    }
    // Summary and Overview: the page layout, and each its own switch.
    const auto layoutPage = [this](int32_t kind, QRadioButton*& portrait, QRadioButton*& landscape,
                                   QCheckBox*& check, const QString& checkText,
                                   const QString& checkName) {
        // The control pointers come in by reference, so the assignments below fill the dialog's
        // members and not local copies. The page must already be in the stack, since it is looked
        // up by its kind.
        QWidget* page = optionsPages->widget(kind);
        auto* row = new QHBoxLayout(page);
        row->addWidget(new QLabel(QStringLiteral("Page layout:"), page));
        portrait = new QRadioButton(QStringLiteral("Portrait"), page);
        landscape = new QRadioButton(QStringLiteral("Landscape"), page);
        auto* group = new QButtonGroup(page);
        group->addButton(portrait);
        group->addButton(landscape);
        check = new QCheckBox(checkText, page);
        check->setObjectName(checkName);
        row->addWidget(portrait);
        row->addWidget(landscape);
        row->addSpacing(24);
        row->addWidget(check);
        row->addStretch(1);
    };
    layoutPage(rkSummary, rbPortrait2, rbLandscape2, chkFitToPage,
               QStringLiteral("Fit each risk type on a single page"),
               QStringLiteral("chkFitToPage"));
    layoutPage(rkOverview, rbPortrait, rbLandscape, chkExpandAll,
               QStringLiteral("Expand all Categories"), QStringLiteral("chkExpandAll"));
    rbPortrait2->setObjectName(QStringLiteral("rbPortrait2"));
    rbLandscape2->setObjectName(QStringLiteral("rbLandscape2"));
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    grid->addWidget(optionsPages, 3, 0, 1, 5);
    return optionsBox;
}

// Help, Preview, Print and Cancel with their keys.
QHBoxLayout* TdlgReportOpts::buildButtons() {
    auto* buttons = new QHBoxLayout;
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addWidget(HelpBtn);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(QStringLiteral("F3:"), this));
    btnPreview = new QPushButton(QStringLiteral("Pre&view"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    buttons->addWidget(btnPreview);
    buttons->addWidget(new QLabel(QStringLiteral("F10:"), this));
    OKBtn = new QPushButton(QStringLiteral("&Print"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Enter presses this button unless another push button of the dialog has the focus, because
    // buttons in a QDialog are auto-default.
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return buttons;
}

// Connects the controls to their handlers and fills the format list. The destination buttons are
// connected by `clicked`, which Qt sends for a user's click but not for setChecked, so
// setReportType can set both buttons without calling itself again.
void TdlgReportOpts::connectControls() {
    connect(rbPrint, &QRadioButton::clicked, this, [this] { setReportType(1); });
    connect(rbExport, &QRadioButton::clicked, this, [this] { setReportType(0); });
    connect(OKBtn, &QPushButton::clicked, this, &TdlgReportOpts::OKBtnClick);
    connect(btnPreview, &QPushButton::clicked, this, &TdlgReportOpts::btnPreviewClick);
    connect(SetUpBTN, &QPushButton::clicked, this, &TdlgReportOpts::SetUpBTNClick);
    connect(btnSelectFilter, &QPushButton::clicked, this, &TdlgReportOpts::btnSelectFilterClick);
    connect(fontBox, &QComboBox::currentIndexChanged, this, [this] { updateSample(); });
    connect(fontSizeBox, &QComboBox::currentIndexChanged, this, [this] { updateSample(); });
    connect(btnBoldfont, &QToolButton::toggled, this, [this] { updateSample(); });
    connect(btnItalicFont, &QToolButton::toggled, this, [this] { updateSample(); });
    connect(chkFitToPage, &QCheckBox::toggled, this, [this](bool fit) {
        // The box is enabled or disabled before the sample is drawn, because updateSample asks
        // whether the size box is enabled and shows 10 points when it is not.
        if (kind_ == rkSummary) fontSizeBox->setEnabled(!fit);
        updateSample();
    });
    connect(selectFileBtn, &QPushButton::clicked, this, [this] { getOutputFileDLGClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, &TdlgReportOpts::HelpBtnClick);
    // Rows are added in list order, so row number and position in shownLayoutList are the same.
    // The change signal is connected afterwards, because the first item added moves the current
    // index from -1 to 0 and would call the handler during filling; loadReportOpts calls it once
    // the stored row is set.
    for (const std::string& entry : shownLayoutList())
        cbxReportFmt->addItem(platform::fromCp1252(layoutDisplayText(entry)));
    connect(cbxReportFmt, &QComboBox::currentIndexChanged, this,
            &TdlgReportOpts::cbxReportFmtChange);
    // Without a filter dialog the button has nothing to open.
    if (!services_.editFilter)
        btnSelectFilter->setToolTip(
            platform::fromCp1252(notAvailableHint("Filter/Report Options")));
}

// Warns about paper that is not Letter size and then switches the shared printer to Letter; the
// message has just an OK button, so the user cannot keep the other size.
void TdlgReportOpts::checkForLetterSizePaper() {
    QPrinter& printer = reportPrinter();
    const QRectF page = printer.pageLayout().fullRect(QPageLayout::Inch);
    // Sizes are compared in whole tenths of an inch, which absorbs small rounding differences.
    // Letter in portrait, 8.5 by 11 inches, gives 85 and 110; A4, about 8.27 by 11.69 inches,
    // gives 83 and 117.
    const int32_t width = static_cast<int32_t>(std::lround(page.width() * 10.0));
    const int32_t height = static_cast<int32_t>(std::lround(page.height() * 10.0));
    // An empty page rectangle means the printer has no usable page layout; there is nothing to
    // judge then, so neither the warning nor the change of size happens.
    if (page.isEmpty() || isLetterSizePage(width, height)) return;
    platform::ui().messageBox(platform::MessageKind::Warning,
                              letterSizeWarning(platform::toCp1252(windowTitle())), "",
                              platform::buttons::OK);
    printer.setPageSize(QPageSize(QPageSize::Letter));
}

// Asks for the output file and records in fileChosen_ whether one was given. It does nothing while
// the printer is the destination, which matters for Ctrl+S, since that key works whichever page is
// shown.
void TdlgReportOpts::getOutputFileDLGClick() {
    if (destination_ != 0) return;
    // Cleared before asking, so a cancelled dialog also withdraws an earlier choice: the old name
    // stays in the label, but OKBtnClick will ask again before it exports.
    fileChosen_ = false;
    // The graphic reports write presentation files; the Detailed Report the file type of its
    // layout.
    const bool detailed = kind_ == rkDetailed;
    const std::string expected = detailed ? expectedExtension_ : std::string(".pptx");
    const QString filter = detailed ? outputFilter_ : QStringLiteral("Presentation File (*.pptx)");
    // A saveFileDialog that is set takes the place of the file dialog built here. The fallback
    // passes the extension without its dot, so ".pptx" becomes "pptx".
    const SaveFileDialog choose =
        saveFileDialog ? saveFileDialog : [this, filter, expected](const std::string& start) {
            return runReportFileDialog(this, QStringLiteral("Select Output File"), start, filter,
                                       platform::fromCp1252(expected.substr(1)));
        };
    // The dialog starts with the file's name, or the report's, where the last report file went,
    // else in the kind's own folder, else where reports go.
    const SaveFileDialog dialog = [this, &choose, &expected](const std::string& offered) {
        // This wrapper refers to `choose` and `expected` by reference, so it must not outlive this
        // call. The caption, the extension and the last directory go into the proposed start,
        // whichever dialog is used.
        const std::string chosen =
            choose(reportFileDialogStart(offered, captionOf(kind_), expected, directory_));
        rememberReportFileFolder(chosen);
        return chosen;
    };
    const std::string file =
        chooseReportOutputFile(platform::toCp1252(FileNameLBL->text()), expected, dialog);
    if (file.empty()) return;
    FileNameLBL->setText(platform::fromCp1252(file));
    // Keeps the folder for the next proposal: "/home/reports/risk.pptx" leaves "/home/reports". A
    // name without a slash leaves directory_ unchanged.
    if (const size_t slash = file.find_last_of('/'); slash != std::string::npos)
        directory_ = file.substr(0, slash);
    fileChosen_ = true;
}

// Switches the dialog between printer (1) and export (0): page, captions, radio buttons and window
// title change together. fileChosen_ is left alone, so a file chosen before a switch to the
// printer still counts after switching back.
void TdlgReportOpts::setReportType(int32_t destination) {
    destination_ = destination;
    destinationPages_->setCurrentIndex(destination == 1 ? 1 : 0);
    const bool print = destination == 1;
    printerGBX->setTitle(print ? QStringLiteral("Printer: ") : QStringLiteral("Export to: "));
    OKBtn->setText(print ? QStringLiteral("&Print") : QStringLiteral("Ex&port"));
    rbPrint->setChecked(print);
    rbExport->setChecked(!print);
    setWindowTitle((print ? QStringLiteral("Print ") : QStringLiteral("Export ")) +
                   platform::fromCp1252(captionOf(kind_)));
}

// Writes stored options into the controls. For the radio pairs both buttons are set, because Qt
// ignores setChecked(false) on the checked button of an exclusive group; the change happens when
// the other one is set to true.
void TdlgReportOpts::loadReportOpts(const TReportOpts& opts) {
    TitleEdit->setText(platform::fromCp1252(opts.title));
    std::vector<std::string> fonts;
    // The names are read back from the combo box rather than from a new fontList call, so the
    // position found is a row of this very box.
    for (int i = 0; i < fontBox->count(); ++i)
        fonts.push_back(platform::toCp1252(fontBox->itemText(i)));
    fontBox->setCurrentIndex(fontPosition(fonts, opts.fontName));
    fontSizeBox->setCurrentIndex(fontSizePosition(opts.fontSize, opts.fontSizeIndex));
    btnBoldfont->setChecked(reportBold(opts));
    btnItalicFont->setChecked(reportItalic(opts));
    FileNameLBL->setText(platform::fromCp1252(opts.fileName));
    directory_ = opts.directory;
    allElementsCB->setChecked(opts.includeAll);
    CurrentElementCB->setChecked(!opts.includeAll);
    ColorCB->setChecked(opts.color);
    BlackWhiteCB->setChecked(!opts.color);
    cbxCategoryBreakLevel->setCurrentIndex(std::clamp<int>(opts.categoryBreakLevel, 0, 9));
    chkIndividualObjs->setChecked(opts.individualObjects);
    // One stored orientation is shown on the Summary page and the Overview page alike, as both
    // pairs exist in every dialog.
    const bool portrait = opts.orientation == kOrientationPortrait;
    rbPortrait->setChecked(portrait);
    rbLandscape->setChecked(!portrait);
    rbPortrait2->setChecked(portrait);
    rbLandscape2->setChecked(!portrait);
    chkFitToPage->setChecked(opts.fitToPage);
    chkExpandAll->setChecked(opts.expandAll);
    chkPrintTOC->setChecked(opts.printTOC);
    chkTemplateBreaks->setChecked(opts.templatePageBreak);
    if (cbxReportFmt->count() > 0) {
        const int32_t at = classifiedProcessing ? opts.classifiedLayoutIndex : opts.layoutIndex;
        // A stored row the list no longer has falls back to the first layout, for example 4 with
        // three layouts present.
        cbxReportFmt->setCurrentIndex(at < cbxReportFmt->count() ? at : 0);
        // Called directly because setCurrentIndex sends no signal when the row stays the same.
        // With stored row 0 the box is already at 0, and the extension and file filter would
        // otherwise not be set.
        cbxReportFmtChange();
    }
    // Repeats what the toggled handler does, since setChecked sends no signal when the box already
    // has that state.
    if (kind_ == rkSummary) fontSizeBox->setEnabled(!opts.fitToPage);
    updateSample();
}

// Writes the controls over `opts` and leaves its other fields as they are, so callers pass the
// stored options or a copy of them rather than an empty object.
void TdlgReportOpts::saveReportOpts(TReportOpts& opts) const {
    opts.title = platform::toCp1252(TitleEdit->text());
    opts.fontName = platform::toCp1252(fontBox->currentText());
    opts.fontSizeIndex = fontSizeBox->currentIndex();
    opts.fontSize = fontSizeBox->currentText().toInt();
    opts.workFontSize = opts.fontSize;
    opts.fontStyle = static_cast<uint8_t>((btnBoldfont->isChecked() ? kFontStyleBold : 0) |
                                          (btnItalicFont->isChecked() ? kFontStyleItalic : 0));
    opts.fileName = platform::toCp1252(FileNameLBL->text());
    opts.directory = directory_;
    opts.includeAll = allElementsCB->isChecked();
    opts.color = ColorCB->isChecked();
    // currentIndex is -1 when nothing is selected; the max turns that into 0, "n/a", before the
    // cast to an unsigned byte, where -1 would become 255.
    opts.categoryBreakLevel =
        static_cast<uint8_t>(std::max(0, cbxCategoryBreakLevel->currentIndex()));
    // Not a control of this dialog: the impact factor active at the moment of saving is taken
    // along.
    opts.impactType = activeImpactFactor;
    opts.individualObjects = chkIndividualObjs->isChecked();
    // These kinds have a fixed orientation, so the value is set here whatever was stored before.
    if (kind_ == rkDetailed) opts.orientation = kOrientationPortrait;
    if (kind_ == rkRiskMatrix || kind_ == rkRiskDetail) opts.orientation = kOrientationLandscape;
    if (kind_ == rkSummary) rbPortrait->setChecked(rbPortrait2->isChecked());
    if (kind_ == rkSummary || kind_ == rkOverview)
        opts.orientation = rbPortrait->isChecked() ? kOrientationPortrait : kOrientationLandscape;
    opts.fitToPage = chkFitToPage->isChecked();
    opts.expandAll = chkExpandAll->isChecked();
    opts.printTOC = chkPrintTOC->isChecked();
    opts.templatePageBreak = chkTemplateBreaks->isChecked();
    // With no layouts the index is -1 and the stored one is kept. Otherwise just the field of the
    // list now shown is written, and the choice made for the other list survives.
    if (cbxReportFmt->currentIndex() >= 0) {
        const auto at = static_cast<uint8_t>(cbxReportFmt->currentIndex());
        (classifiedProcessing ? opts.classifiedLayoutIndex : opts.layoutIndex) = at;
    }
}

// Derives the export file type from the chosen layout. For "Standard#html: std.htm" the text
// between '#' and ':' is upper-cased to "HTML", which selects ".html". An unrecognised format
// leaves the previous extension and filter in place.
void TdlgReportOpts::cbxReportFmtChange() {
    const int32_t at = cbxReportFmt->currentIndex();
    const std::vector<std::string>& list = shownLayoutList();
    if (at < 0 || static_cast<size_t>(at) >= list.size()) return;
    const std::string& entry = list[static_cast<size_t>(at)];
    layoutFileName_ = layoutFileOf(entry);
    const size_t hash = entry.find('#');
    const std::string rest = hash == std::string::npos ? entry : entry.substr(hash + 1);
    QString format = platform::fromCp1252(rest.substr(0, rest.find(':'))).toUpper();
    if (format == QLatin1String("QMKRTF")) {
        expectedExtension_ = ".rtf";
        outputFilter_ = QStringLiteral("Rich-text Files (*.rtf)");
    } else if (format == QLatin1String("HTML")) {
        expectedExtension_ = ".html";
        outputFilter_ = QStringLiteral("HTML Files (*.html)");
    }
}

// The topics are in the order of the report kinds, like kOptionPages; place 0 is the general
// topic.
void TdlgReportOpts::HelpBtnClick() {
    static const char* const kTopics[] = {
        "Reports",        "Detailed Report", "Risk Matrix Report", "Risk Detail Report",
        "Summary Report", "Overview Report"};
    ShowHelp(kTopics[std::clamp(kind_, 0, 5)]);
}

void TdlgReportOpts::showKeys() {
    // The text names ctrl-O for the output file, as it always has; the key is Ctrl+S.
    ShowKeyboardHelp("ctrl-F: Filter/Report Options\rctrl-O: Select Output File (Export Only)\r"
                     "ctrl-P: Printer Setup Options (Print Only)\r\rF3: Preview\rF10: "
                     "Print/Export Report",
                     this);
}

void TdlgReportOpts::updateSample() {
    FontSpec spec;
    spec.name = platform::toCp1252(fontBox->currentText());
    spec.bold = btnBoldfont->isChecked();
    spec.italic = btnItalicFont->isChecked();
    // A disabled size box means Fit to page on a Summary, where the chosen size does not apply, so
    // the sample falls back to 10 points.
    const int32_t points = fontSizeBox->isEnabled() ? fontSizeBox->currentText().toInt() : 10;
    // Points become pixels at 96 per inch in whole numbers: 12 points give 16, 10 points give 960
    // / 72 = 13. An empty size text reads as 0, and the max keeps the height at 1 or more.
    spec.pixelHeight = std::max(1, points * 96 / 72);
    fontSample->setFont(reportQFont(spec));
    fontSample->setText(QStringLiteral("Korva ") + QString::fromStdString(services_.versionLabel));
}

// Runs the report from the open dialog on a copy of the options, so what the generator changes in
// it does not reach the stored options directly. The file name is the exception: after a print it
// goes into the label, from where the next save picks it up.
void TdlgReportOpts::runReport(TPrintDestination destination, bool& printed) {
    const ReportGenerator generator = generatorOf(kind_, services_.workspace);
    if (!generator) return;
    TReportOpts copy = reportOptions(static_cast<ReportKind>(kind_));
    saveReportOpts(copy);
    generator(destination, copy, printed);
    if (printed && !copy.fileName.empty())
        FileNameLBL->setText(platform::fromCp1252(copy.fileName));
}

// Refuses a title holding the report options' separator, puts the focus back on the title and
// returns false. Print and Preview both ask this before they save or run anything.
bool TdlgReportOpts::titleAccepted() {
    if (!holdsReportOptsSeparator(platform::toCp1252(TitleEdit->text()))) return true;
    platform::ui().messageBox(platform::MessageKind::Warning, kTitleSeparatorRefused, "",
                              platform::buttons::OK);
    TitleEdit->setFocus();
    return false;
}

void TdlgReportOpts::OKBtnClick() {
    // F10 calls this method without going through the button, so the disabled state set by a
    // running preview has to be tested here.
    if (!OKBtn->isEnabled() || !btnPreview->isEnabled()) return;
    if (!titleAccepted()) return;
    // A resolution of zero or less is taken as a printer that cannot be used; the dialog stays
    // open so another one can be set up.
    if (destination_ == 1 && reportPrinter().resolution() <= 0) {
        platform::ui().messageBox(platform::MessageKind::Error, "Error!  Unable to print report!",
                                  "", platform::buttons::OK);
        return;
    }
    // Export needs a file chosen in this dialog, so a name loaded from the stored options is not
    // enough. The user is asked once, and the second test stops the export when that was
    // cancelled.
    if (destination_ == 0 && !fileChosen_) getOutputFileDLGClick();
    if (destination_ == 0 && !fileChosen_) return;
    // Only closes the dialog; ShowReportDialog runs the report after exec returns.
    accept();
}

// Runs the report to the screen while the dialog stays open, then stores the options, so they are
// kept even if the dialog is cancelled afterwards.
void TdlgReportOpts::btnPreviewClick() {
    if (!OKBtn->isEnabled() || !btnPreview->isEnabled()) return;
    if (!titleAccepted()) return;
    // Both buttons double as the sign that a preview is running: F3, F10 and Escape look at their
    // state. They are disabled before processEvents, which may deliver a waiting key press.
    OKBtn->setEnabled(false);
    btnPreview->setEnabled(false);
    QApplication::processEvents();
    bool printed = false;
    runReport(pdScreen, printed);
    // Comes after runReport, because a print from the viewer may have put a new file name into the
    // label.
    saveReportOpts(reportOptions(static_cast<ReportKind>(kind_)));
    OKBtn->setEnabled(true);
    btnPreview->setEnabled(true);
    // Printed from the viewer: nothing must run a second time.
    if (printed) reject();
}

// Opens the printer dialog on the shared printer and brings the dialog and the report's needs back
// in line afterwards. Ctrl+P gets here during an export too, where it does nothing.
void TdlgReportOpts::SetUpBTNClick() {
    if (destination_ != 1) return;
    QPrinter& printer = reportPrinter();
    if (kind_ == rkSummary || kind_ == rkOverview) {
        // The chosen page layout goes to the printer first, so the printer dialog opens with it;
        // further down the orientation is read back into the same buttons.
        const bool landscape =
            kind_ == rkSummary ? rbLandscape2->isChecked() : rbLandscape->isChecked();
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    const QString before = reportPrinterName(captionOf(kind_));
    ReportPrintJob::proposeFile(printer, captionOf(kind_));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    if (dialog.exec() == QDialog::Accepted) ReportPrintJob::printDialogAccepted(printer);
    const QPageLayout::Orientation needed =
        kind_ == rkDetailed ? QPageLayout::Portrait : QPageLayout::Landscape;
    // The comparison relies on the order of the kinds: Detailed, Risk Matrix and Risk Detail come
    // before Summary and Overview, whose orientation is free. The test also runs after a cancelled
    // dialog.
    if ((kind_ <= rkRiskDetail) && printer.pageLayout().orientation() != needed) {
        platform::ui().messageBox(platform::MessageKind::Warning,
                                  "WARNING!\r\rThe page orientation that you have selected\ris not "
                                  "supported for this style of report!\r\rThe page orientation "
                                  "will be reset.",
                                  "", platform::buttons::OK);
        printer.setPageOrientation(needed);
    }
    // Checked again because the printer dialog can change the paper size.
    if (kind_ == rkDetailed || kind_ == rkRiskDetail) checkForLetterSizePaper();
    if (kind_ == rkSummary || kind_ == rkOverview) {
        const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
        (kind_ == rkSummary ? rbPortrait2 : rbPortrait)->setChecked(portrait);
        (kind_ == rkSummary ? rbLandscape2 : rbLandscape)->setChecked(!portrait);
    }
    if (const QString now = reportPrinterName(captionOf(kind_)); now != before)
        printerLbl->setText(now);
}

void TdlgReportOpts::btnSelectFilterClick() {
    if (!services_.editFilter) return;
    // False means there is nothing to update. Otherwise refresh runs first, so the description
    // shown below is read after the program has taken up the new filter.
    if (services_.editFilter()) {
        if (services_.refresh) services_.refresh();
        FilterDescriptionLBL->setText(
            platform::fromCp1252(services_.filterText ? services_.filterText() : std::string()));
    }
}

// Handles the dialog's keys and passes the rest to QDialog, which gives Escape and Enter their
// usual effect. The handlers are called directly, past any disabled button, so each of them checks
// for itself whether it may run.
void TdlgReportOpts::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_F10) {
        OKBtnClick();
    } else if (event->key() == Qt::Key_F3) {
        btnPreviewClick();
    } else if (ctrl && event->key() == Qt::Key_P) {
        SetUpBTNClick();
    } else if (ctrl && event->key() == Qt::Key_F) {
        btnSelectFilterClick();
    } else if ((ctrl && event->key() == Qt::Key_H) || (ctrl && event->key() == Qt::Key_F1)) {
        showKeys();
    } else if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        HelpBtnClick();
    } else if (ctrl && event->key() == Qt::Key_S) {
        getOutputFileDLGClick();
    } else if (ctrl && event->key() == Qt::Key_A) {
        // The cast gives null when the focus is on something other than a line edit, or nowhere,
        // and the key then does nothing.
        if (auto* edit = qobject_cast<QLineEdit*>(focusWidget())) edit->selectAll();
    } else if (event->key() == Qt::Key_Escape && !btnPreview->isEnabled()) {
        // A preview is running from this dialog: Escape must not close the dialog under it.
    } else {
        QDialog::keyPressEvent(event);
    }
}

// Shows the dialog and, once accepted, runs the report. The destination last selected is returned
// after a cancel as well, so the result does not tell whether a report was made.
int32_t ShowReportDialog(int32_t destination, int32_t kind, const ReportDialogServices& services) {
    // The constructor takes kind before destination, the reverse of this function. Both are
    // int32_t, so the compiler would accept them swapped.
    TdlgReportOpts dialog(kind, destination, services, QApplication::activeWindow());
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        bool printed = false;
        TReportOpts copy = reportOptions(static_cast<ReportKind>(kind));
        // The dialog object still exists after exec has returned, so its controls can be read
        // although the window is closed.
        dialog.saveReportOpts(copy);
        const ReportGenerator generator = generatorOf(kind, services.workspace);
        if (generator) generator(dialog.destination() == 1 ? pdPrinter : pdFile, copy, printed);
        // Stores the options from the controls and not from `copy`, so changes the generator made
        // for its own run are not kept.
        dialog.saveReportOpts(reportOptions(static_cast<ReportKind>(kind)));
    }
    return dialog.destination();
}

} // namespace korva
