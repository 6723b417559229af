#pragma once
// THelpGraphForm, "View Graphics": the images of the current module one at a time, with zoom,
// fit, one-to-one, previous and next, printing and saving.
#include "reader/ViewerRules.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;

namespace korva {
class TFormSaver;
}

namespace reader {

class GraphViewer : public QDialog {
    Q_OBJECT
public:
    // `images`: (path of the extracted file, caption) pairs.
    GraphViewer(std::vector<std::pair<std::string, std::string>> images, int index,
                QWidget* parent = nullptr);

    // Copies the graph-list entry of an image (by its plain file name) to a file.
    std::function<bool(const std::string& imageName, const std::string& target)> saveImage;
    // The save dialog: the chosen name, or empty when cancelled. Tests replace it.
    std::function<QString(const QString& proposed, const QString& filter)> saveDialog;
    // The print dialog: true to print. Tests replace it.
    std::function<bool(QPrinter& printer)> printDialog;

    void zoomIn();
    void zoomOut();
    void zoomOneToOne();
    void previous();
    void next();
    void selectImage(int index);
    void print();
    void save();

    int zoomStep() const { return step_; }
    int shownIndex() const { return shown_; }
    QSize imageSize() const;
    QSize panelSize() const;

    // The tool buttons: ZoomOutBtn enlarges ("Zoom in"), ZoomInBtn reduces ("Zoom out").
    QToolButton* ZoomOutBtn = nullptr;
    QToolButton* ZoomInBtn = nullptr;
    QToolButton* CloseBtn = nullptr;
    QToolButton* zoom11Btn = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnSave = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    void done(int result) override;

protected:
private:
    void showSelected();
    void fit();
    void rescale();
    void updateStepButtons();

    std::vector<std::pair<std::string, std::string>> images_;
    int shown_ = -1;
    int step_ = 0;
    QImage image_;
    QComboBox* graphList_ = nullptr;
    QScrollArea* box_ = nullptr;
    QLabel* panel_ = nullptr;
    korva::TFormSaver* saver_ = nullptr;
};

} // namespace reader
