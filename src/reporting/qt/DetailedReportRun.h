#pragma once
// The Detailed Report run: the progress window "Generating Detailed Report...", the layout
// read and expanded over the open elements, and the text handed to the rich-text or HTML
// viewer.
#include <QDialog>
#include <QImage>

#include <string>

#include "platform/NativePath.h"
#include "reporting/WmfReport.h"

class QLabel;
class QPushButton;

namespace korva {

struct TReportOpts;

class TfrmDetailRpt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDetailRpt(QWidget* parent = nullptr);
    QLabel* Label3 = nullptr; // the status line
    QPushButton* btnCancel = nullptr;
    bool cancelRequested = false;
    void btnCancelClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The report's cover page (title, logo and date from the cover template), drawn as a picture
// for the viewers; null when nothing could be drawn.
QImage detailedReportCover(const TReportOpts& options);

// Runs the report with the layout file `layoutFile` (one of the program folder) over the open
// elements, `currentElement` (-1 none) being the main window's current one. `done` is true
// when the viewer printed, saved or wrote the report; the options' fileName then holds the
// target the viewer left.
void GenerateDetailedReport(TPrintDestination destination, const platform::NativePath& layoutFile,
                            TReportOpts& options, const OpenElements& elements,
                            int32_t currentElement, bool& done);

} // namespace korva
