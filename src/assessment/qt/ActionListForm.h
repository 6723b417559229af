#pragma once
// The List of Actions window of one question, product risk or problem: a header with six
// columns over an owner-drawn list of two-line rows, and the buttons that add, edit, delete and
// complete actions. Its rules are in assessment/ActionList.h.
#include <QDialog>

#include <cstdint>
#include <memory>

#include "assessment/ActionList.h"

class QHeaderView;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTimer;

namespace korva {

class TDrawPanel;
class TFormSaver;
class TNewVlb;

class TActionForm : public QDialog {
    Q_OBJECT
public:
    TActionForm(TElement& element, TModelRecord& owner, TActionItemList& list, bool editable,
                QWidget* parent = nullptr);
    ~TActionForm() override;

    ActionListSession& session() { return *session_; }
    // Runs the opening steps; false when the window is not to be shown.
    bool start();

    TDrawPanel* pnlTopBanner = nullptr;
    TDrawPanel* pnlBottomBanner = nullptr;
    QHeaderView* hdrActions = nullptr;
    TNewVlb* vlbActions = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnComplete = nullptr;
    QPushButton* btnIncomplete = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblF10 = nullptr;
    QPushButton* btnHelp = nullptr;
    QWidget* pnlBottom = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void refresh();
    void drawRow(QPainter& painter, int32_t index, QRect rect);
    void afterCommand(bool done);
    void fitColumns();
    void readColumnWidths();
    void writeColumnWidths();
    void demoTick();

    std::unique_ptr<ActionListSession> session_;
    TElement& element_;
    QStandardItemModel* headerModel_ = nullptr;
    TFormSaver* saver_ = nullptr;
    QTimer* demoTimer_ = nullptr;
    int32_t demoStep_ = 0;
    bool showObjectIds_ = false;
    bool closingByButton_ = false;
};

// The modal List of Actions of `owner`; true when anything in the list changed.
bool ShowActionList(TElement& element, TModelRecord& owner, TActionItemList& list, bool editable,
                    QWidget* parent = nullptr);

} // namespace korva
