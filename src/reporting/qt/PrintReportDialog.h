#pragma once
// The Print Report dialog: title, destination, printer or output file, elements, font, colour
// and the report kind's own options; it previews the report or, once confirmed, prints or
// exports it with a private copy of the options.
#include <QDialog>

#include <functional>
#include <string>

#include "reporting/ReportDialogRules.h"
#include "reporting/ReportingState.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace korva {

// What the dialog needs of the rest of the program; each part may be missing.
struct ReportDialogServices {
    std::function<void()> refresh;            // the main window's refresh with recomputation
    std::function<bool()> editFilter;         // the filter dialog; true when confirmed
    std::function<std::string()> filterText;  // the primary filter's description
    std::function<std::string()> elementName; // the current element's name
    std::string versionLabel;                 // shown in the font sample
    // What a run reads of the workspace, asked when it starts.
    std::function<ReportWorkspace()> workspace;
};

// The Detailed Report's layout entries the format box offers: the ".cxl" list while classified
// processing is on, else the ".rml" list.
const std::vector<std::string>& shownLayoutList();
// The layout file of an entry ("description#FORMAT:file").
std::string layoutFileOf(const std::string& entry);

// The generator of a report kind; empty for kinds not built. Each run asks `workspace` for what
// it reads of the workspace (without it, nothing is current and the Overview has no rows).
using ReportGenerator = std::function<void(TPrintDestination, TReportOpts&, bool& printed)>;
ReportGenerator generatorOf(int32_t kind, std::function<ReportWorkspace()> workspace = {});

class TdlgReportOpts : public QDialog {
    Q_OBJECT
public:
    TdlgReportOpts(int32_t kind, int32_t destination, const ReportDialogServices& services,
                   QWidget* parent = nullptr);

    void setReportType(int32_t destination);
    void loadReportOpts(const TReportOpts& opts);
    void saveReportOpts(TReportOpts& opts) const;
    int32_t destination() const { return destination_; }
    int32_t kind() const { return kind_; }

    void OKBtnClick();
    void btnPreviewClick();
    void SetUpBTNClick();
    void btnSelectFilterClick();
    void getOutputFileDLGClick();
    void checkForLetterSizePaper();

    // The save dialog of the output-file choice: it gets the file it starts with, folder and
    // name; empty: the toolkit's (tests replace it).
    SaveFileDialog saveFileDialog;

    QLineEdit* TitleEdit = nullptr;
    QRadioButton* rbPrint = nullptr;
    QRadioButton* rbExport = nullptr;
    QLabel* printerLbl = nullptr;
    QLabel* FileNameLBL = nullptr;
    QLabel* FilterDescriptionLBL = nullptr;
    QLabel* CurrentElementLBL = nullptr;
    QRadioButton* allElementsCB = nullptr;
    QRadioButton* CurrentElementCB = nullptr;
    QComboBox* fontBox = nullptr;
    QComboBox* fontSizeBox = nullptr;
    QToolButton* btnBoldfont = nullptr;
    QToolButton* btnItalicFont = nullptr;
    QLabel* fontSample = nullptr;
    QRadioButton* ColorCB = nullptr;
    QRadioButton* BlackWhiteCB = nullptr;
    QComboBox* cbxCategoryBreakLevel = nullptr;
    QCheckBox* chkIndividualObjs = nullptr;
    QRadioButton* rbPortrait = nullptr; // Overview page
    QRadioButton* rbLandscape = nullptr;
    QRadioButton* rbPortrait2 = nullptr; // Summary page
    QRadioButton* rbLandscape2 = nullptr;
    QCheckBox* chkFitToPage = nullptr;
    QCheckBox* chkExpandAll = nullptr;
    QStackedWidget* optionsPages = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* SetUpBTN = nullptr;
    QPushButton* selectFileBtn = nullptr;
    QPushButton* btnSelectFilter = nullptr;
    QGroupBox* printerGBX = nullptr;
    QComboBox* cbxReportFmt = nullptr; // the Detailed Report's layouts
    QCheckBox* chkPrintTOC = nullptr;
    QCheckBox* chkTemplateBreaks = nullptr;
    QPushButton* HelpBtn = nullptr;
    // The layout file chosen in the format box, and the output file's extension it asks for.
    const std::string& layoutFileName() const { return layoutFileName_; }
    void cbxReportFmtChange();
    void HelpBtnClick();
    // False, with a message, when the title holds a character the stored options cannot keep.
    bool titleAccepted();
    // Ctrl+H and Ctrl+F1: the keys of the dialog.
    void showKeys();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window's controls, built a group box at a time in the order they stand.
    QGroupBox* buildTitleBox();
    QGroupBox* buildDestinationBox();
    QGroupBox* buildFilterBox();
    QGroupBox* buildElementsBox();
    QGroupBox* buildOptionsBox();
    QHBoxLayout* buildButtons();
    // Connects the controls; the format list is filled before its own handler is connected.
    void connectControls();
    void runReport(TPrintDestination destination, bool& printed);
    void updateSample();

    int32_t kind_;
    int32_t destination_ = 1;
    bool fileChosen_ = false;
    // The folder of the kind's last output file (its options' `directory`).
    std::string directory_;
    std::string layoutFileName_;
    std::string expectedExtension_ = ".rtf";
    QString outputFilter_ = QStringLiteral("Rich-text Files (*.rtf)");
    ReportDialogServices services_;
    QStackedWidget* destinationPages_ = nullptr;
};

// Opens the dialog for the kind in print (1) or export (0) mode, runs the chosen report and
// keeps the options for the next time; returns the destination the dialog ended with.
int32_t ShowReportDialog(int32_t destination, int32_t kind, const ReportDialogServices& services);

} // namespace korva
