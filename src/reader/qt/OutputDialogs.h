#pragma once
// The dialogs of printing and export: the scope choice, the custom module list, the print
// options and the small window shown while a print run goes on.
#include "reader/ModuleOutput.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;

namespace reader {

// TfrmOutput: the four scope buttons, each with its explanation. exec() gives the scope (1 to
// 4), or 0 for Cancel.
class OutputScopeDialog : public QDialog {
    Q_OBJECT
public:
    OutputScopeDialog(int kind, bool hasResults, QWidget* parent = nullptr);
    std::function<void(const std::string& topic)> onHelp;
};

// TfrmCustomPrint over the rules of the custom list.
class CustomPrintDialog : public QDialog {
    Q_OBJECT
public:
    CustomPrintDialog(int kind, output::CustomModuleList& list, QWidget* parent = nullptr);
    std::function<void(const std::string& topic)> onHelp;
    bool clearMarks() const;
    QListWidget* checkList() const { return list_; }
    QCheckBox* displayAllBox() const { return displayAll_; }
    void checkAll(bool ticked);

private:
    void fill();
    void takeTicks();
    output::CustomModuleList& rules_;
    QListWidget* list_ = nullptr;
    QCheckBox* displayAll_ = nullptr;
    QCheckBox* clearMarks_ = nullptr;
};

// TfrmPrintOptions: the printer with its set-up, the cover title and the contents page. The
// printer is only set up here, never printed on.
class PrintOptionsDialog : public QDialog {
    Q_OBJECT
public:
    PrintOptionsDialog(QPrinter& printer, bool withContents, const std::string& coverTitle,
                       QWidget* parent = nullptr);
    bool withContents() const;
    std::string coverTitle() const; // at most 255 characters
    QLineEdit* titleEdit() const { return title_; }
    // The PDF printer's file, shown while the printer writes PDF, to be typed over.
    QLineEdit* pdfFileEdit() const { return pdfFile_; }

private:
    void showPrinter();
    void takePdfFile();
    QPrinter& printer_;
    QLabel* printerLabel_ = nullptr;
    QLineEdit* pdfFile_ = nullptr;
    QLineEdit* title_ = nullptr;
    QCheckBox* contents_ = nullptr;
};

// TfrmPrinting: which module is being printed.
class PrintingWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrintingWindow(QWidget* parent = nullptr);
    void setModule(int k, int count, const std::string& title);

private:
    QLabel* status_ = nullptr;
    QLabel* module_ = nullptr;
};

inline constexpr const char* kPrintingHelpTopic = "7.1  Printing";
inline constexpr const char* kExportingHelpTopic = "7.2  Exporting";

} // namespace reader
