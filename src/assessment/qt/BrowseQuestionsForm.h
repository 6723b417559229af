#pragma once
// The Browse Questions and Risks window: every process risk and question, product risk and
// problem of one element that passes the main filter, one owner-drawn row each with its level
// icon, identifier and text. Enter or a double click opens the row in its editor (the answer
// window for a question, the process-risk editor for a template, the product-risk editor for a
// product risk or problem); typing an identifier jumps to it; Ctrl+F changes the main filter.
// While the window is open it holds the current-item hook, so that its selection follows the
// item the editors opened from it show, and hands every call on to the previous handler.
//
// The rules are in assessment/BrowseList.h.
#include <QDialog>

#include <cstdint>
#include <functional>

#include "assessment/BrowseList.h"
#include "model/ModelState.h"
#include "registry/OpenElements.h"

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace korva {

class TDrawPanel;
class TFormSaver;
class TNewVlb;

// How the window reaches the editors and the filter; each is called only when given.
struct BrowseOpeners {
    // The answer window on a question: (element, category index, template number, question
    // number, restrictToTemplate).
    std::function<bool(TElement&, int32_t, int32_t, int32_t, bool)> answerQuestions;
    // The process-risk editor: (element, group 0, category index, template number).
    std::function<bool(TElement&, int32_t, int32_t, int32_t)> editTemplate;
    // The product-risk editor: (element, group, category index, item number).
    std::function<bool(TElement&, int32_t, int32_t, int32_t)> editProdRisk;
    // The filter dialog on the primary filter; true when the filter was changed and applied.
    // Without one the program's filter dialog runs, over `elements`.
    std::function<bool()> filterDialog;
    OpenElements elements = OpenElements::none();
    // Told after the filter changed (the main display follows it).
    std::function<void()> filterChanged;
};

class TfrmBrowseQues : public QDialog {
    Q_OBJECT
public:
    // Loads the element's classification markings, builds the rows, selects the first and
    // takes over the current-item hook (given back by the destructor).
    TfrmBrowseQues(TElement& element, BrowseOpeners openers, QWidget* parent = nullptr);
    ~TfrmBrowseQues() override;

    // The current-item hook's handler: selects the first row with exactly these values (none
    // when there is none), then calls the previous handler.
    void updateBrowseIndex(int32_t kind, int32_t itemIndex, int32_t questionIndex);

    // Opens the selected row in its editor; nothing without a selection or on a separator.
    void openSelected();
    // The filter dialog; on Ok the rows are rebuilt and the remembered row selected again.
    void editFilter();

    const BrowseList& list() const { return list_; }
    TNewVlb* rowList() const { return lbxQuestions; }
    int32_t selectedRow() const;
    void selectRow(int32_t index);
    const IdentifierSearch& search() const { return search_; }
    QLabel* searchLabel() const { return lblFind; }
    QFrame* searchShape() const { return shpFind; }
    QLabel* hintLabel() const { return lblHint; }
    QLabel* templateCounter() const { return lblTemplates; }
    QLabel* prodRiskCounter() const { return lblProdRisks; }
    QLabel* problemCounter() const { return lblProblems; }
    QPushButton* closeButton() const { return btnClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void rebuild();
    void drawRow(QPainter& painter, int32_t index, QRect rect);
    bool handleListKey(QKeyEvent* event);
    void typedForSearch(char ch);
    void showSearch(bool found);
    void endSearch();
    void keyboardHelp();

    TElement& element_;
    BrowseOpeners openers_;
    BrowseList list_;
    IdentifierSearch search_;
    UpdateIndexHandler previousHook_;

    TDrawPanel* pnlTopBanner = nullptr;
    TDrawPanel* pnlBottomBanner = nullptr;
    TNewVlb* lbxQuestions = nullptr;
    QWidget* pnlBottom = nullptr;
    QLabel* lblTemplates = nullptr;
    QLabel* lblProdRisks = nullptr;
    QLabel* lblProblems = nullptr;
    QLabel* lblHint = nullptr;
    QFrame* shpFind = nullptr;
    QLabel* lblFind = nullptr;
    QLabel* lblF10 = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    TFormSaver* FormSaver = nullptr;
};

// The window over the element, modal; registered among the child windows while it is open.
void ShowBrowseQuestions(TElement& element, const BrowseOpeners& openers);

// The keyboard help's extra text of the window.
inline constexpr const char* kBrowseKeyboardHelp = "Enter: Edit selected Question/Risk\r";
inline constexpr const char* kBrowseHelpTopic = "Browse Questions and Risks";

} // namespace korva
