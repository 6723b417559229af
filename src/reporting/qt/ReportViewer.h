#pragma once
// The View Report window: pages of a screen run, paged, zoomed, copied to the clipboard and
// printed, with a page index of LEDs at the bottom.
#include <QDialog>

#include <functional>
#include <string>

#include "reporting/ViewerRules.h"
#include "reporting/WmfReport.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace korva {

class ReportPaper;
class TFormSaver;
class PageLedBar;

class TfrmReport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReport(TWmfReport& report, QWidget* parent = nullptr);

    int32_t currentPage() const { return page_; }
    int32_t pageCount() const { return count_; }
    int32_t zoomStep() const { return zoom_; }
    int32_t fitStep() const { return fitStep_; }
    PageLedBar* ledBar() const { return leds_; }
    const std::string& exportFileName() const { return exportFileName_; }

    void showPage(int32_t page);
    void zoomToFit();
    void enlarge();
    void reduce();
    void copyPage();
    void printReport();
    // Export (Ctrl+S): the Export dialog, then the chosen pages into a presentation file.
    void exportReport();
    // The pages of `opts` (from its from-page to its to-page, cut to the page count) into its
    // file; false when the export did not start or a page failed.
    bool exportPages(const TExportOpts& opts);
    // The save dialog of the Export dialog's file choice; empty: the desktop's (tests).
    std::function<std::string(const std::string& offered)> saveFileDialog;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    // Gives the page index's LEDs the room the window's width leaves them.
    void layoutPageIndex();
    QSizeF paperSize() const;

    TWmfReport& report_;
    int32_t page_ = 1;
    int32_t count_ = 0;
    int32_t zoom_ = 0;
    int32_t fitStep_ = 0;
    bool fitMode_ = true;
    // Set while this window minimises the program's windows, which minimises it again.
    bool minimizing_ = false;
    std::string exportFileName_;
    QToolButton* closeBtn_ = nullptr;
    QToolButton* fitBtn_ = nullptr;
    QToolButton* ZoomOutBtn = nullptr; // enlarges
    QToolButton* ZoomInBtn = nullptr;  // reduces
    QToolButton* prevBtn_ = nullptr;
    QToolButton* nextBtn_ = nullptr;
    QToolButton* printBtn_ = nullptr;
    QToolButton* copyBtn_ = nullptr;
    QToolButton* exportBtn_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QScrollArea* box_ = nullptr;
    ReportPaper* paper_ = nullptr;
    PageLedBar* leds_ = nullptr;
    QLabel* firstLabel_ = nullptr;
    QLabel* lastLabel_ = nullptr;
    TFormSaver* saver_ = nullptr;
};

// "Click to go to page " + the page number: the hint of the page index's LEDs and labels.
QString pageHint(int32_t page);

// The page index: one LED per page, or per group of pages when they do not fit.
class PageLedBar : public QWidget {
    Q_OBJECT
public:
    explicit PageLedBar(QWidget* parent = nullptr);
    void setPages(int32_t pages);
    void setCurrent(int32_t page);
    const LedBarLayout& layout() const { return layout_; }
    int32_t litLed() const { return lit_; }
    // The page of the LED under a point of the bar; 0 for none.
    int32_t pageAt(const QPoint& point) const;
    // Lays the LEDs out in `room` pixels; the bar takes the width they need.
    void setRoom(int32_t room);
    void relayout();

signals:
    void pageClicked(int32_t page);

protected:
    // Over a light the tip names its page; elsewhere on the bar it says what the bar is for.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect ledRect(int32_t index) const;
    int32_t pages_ = 0;
    int32_t room_ = 0;
    int32_t lit_ = -1;
    LedBarLayout layout_;
};

} // namespace korva
