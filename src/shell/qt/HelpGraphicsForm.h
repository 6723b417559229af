#pragma once
// THelpGraphForm, the help graphics viewer: the graphics "HELPGRFS.LST" names, one at a time,
// with previous/next, zoom in and out by steps of e^(1/10), zoom to fit, and printing. Bitmaps
// and the picture formats the program ships (PNG, SVG and the others the toolkit reads) are
// shown; a metafile drawing is not, and the viewer says so.
#include <QDialog>
#include <QImage>

#include <string>
#include <vector>

#include "shell/HelpGraphics.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QPushButton;

namespace korva {

class TFormSaver;

class THelpGraphForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpGraphForm(QWidget* parent = nullptr);
    ~THelpGraphForm() override;

    // Loads entry `index` of the list (nothing when it is the loaded one).
    void selectGraphic(int index);
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void previous();
    void next();
    // Prints through the print dialog.
    void print();

    const std::vector<THelpGraphic>& graphics() const { return list_; }
    int loadedIndex() const { return loaded_; }
    int zoomStep() const { return step_; }
    QSize naturalSize() const { return natural_; }
    QComboBox* graphList() const { return GraphList; }
    QToolButton* zoomInButton() const { return ZoomOutBtn; }
    QToolButton* zoomOutButton() const { return ZoomInBtn; }
    QToolButton* previousButton() const { return btnPrev; }
    QToolButton* nextButton() const { return btnNext; }
    QLabel* picture() const { return Image1; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool loadGraphic(int index);
    void layoutForStep();
    void updateNavigation();

    std::vector<THelpGraphic> list_;
    std::string listProblem_; // why the list could not be read, said when the form shows
    int loaded_ = -1;
    int step_ = 0;
    QSize natural_;
    QImage image_;   // bitmaps and pictures
    QByteArray svg_; // an SVG graphic, drawn at each size
    QComboBox* GraphList = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* ZoomOutBtn = nullptr; // "Zoom in"
    QToolButton* ZoomInBtn = nullptr;  // "Zoom out"
    QToolButton* zoomFitBtn = nullptr;
    QToolButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    TFormSaver* saver_ = nullptr;
};

// Shows the viewer modally.
void ShowHelpGraphics(QWidget* parent = nullptr);

} // namespace korva
