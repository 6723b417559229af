/*
 * Shows the knowledge base in a tree control and turns buttons, shortcuts, menus and drag and drop
 * into calls on the session's KBTree. Most commands change that tree and then call syncTree, which
 * discards the control's items, builds them anew from the nodes, runs the structure check and
 * refreshes the buttons. Items hold plain node pointers, so after a node is removed the control
 * must be rebuilt before an item is looked up. Commands act on tree().focused, and syncing_ stops
 * the control's own signals from altering it during a rebuild. ModifyKnowledgeBase runs the window
 * and cancels the session unless it ends with OK.
 */
#include "setup/qt/KBEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "controls/OptWarning.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/KeyLabel.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/KBClipboard.h"
#include "setup/KBItemRules.h"
#include "setup/KBMoves.h"
#include "setup/KBNaCommands.h"
#include "setup/qt/KBItemDialogs.h"

namespace korva {

namespace {

// The clipboard's own type beside plain text.
constexpr const char* kKorvaMime = "application/x-korva-knowledge-base";
// Index of the delete question's flag in gWarningFlags. It has to differ from 6, the slot
// QtPasteUi::confirm passes, or the two questions would share one flag.
constexpr int32_t kDeleteWarningSlot = 13;

void Warn(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Warning, text, "", platform::buttons::OK);
}

// The pictures of the node roles: category, the levels, questions (applicable or not), group.
QIcon nodeIcon(const kb::KBNode& node) {
    // The starting colour is also the default of the switch below, so an item whose level is none
    // of the five letters looks like a node without a level. Groups are tested first and questions
    // before items; round remembers the question for the shape drawn at the end.
    QColor fill(0xA0, 0xB8, 0xD0);
    bool round = false;
    if (node.isGroup()) {
        fill = QColor(0x80, 0x80, 0x80);
    } else if (const TQuestion* q = node.question()) {
        round = true;
        fill =
            q->answer == kAnswerNotApplicable ? QColor(0xC0, 0xC0, 0xC0) : QColor(0x30, 0x60, 0xC0);
    } else if (const TItem* item = node.item()) {
        switch (item->level) {
        case 'H':
            fill = QColor(0xFF, 0x00, 0x00);
            break;
        case 'M':
            fill = QColor(0xFF, 0xFF, 0x00);
            break;
        case 'L':
            fill = QColor(0x33, 0xC0, 0x33);
            break;
        case 'N':
            fill = QColor(0xD8, 0xD8, 0xD8);
            break;
        case 'T':
            fill = QColor(0xFF, 0xFF, 0xFF);
            break;
        default:
            fill = QColor(0xA0, 0xB8, 0xD0);
        }
    }
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it is cleared to transparent before painting;
    // otherwise the corners around the shape would show whatever was in memory.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(fill);
    if (round)
        painter.drawEllipse(3, 3, 10, 10);
    else if (node.isCategory() || node.isGroup())
        painter.drawRect(1, 3, 13, 10);
    else
        painter.drawRoundedRect(2, 2, 12, 12, 3, 3);
    return QIcon(pixmap);
}

// Gives pasteClipboardText a way to ask and tell the user without knowing about windows.
// btnPasteClick makes one on the stack for the length of a single paste.
class QtPasteUi : public kb::PasteUi {
public:
    void warning(const std::string& text) override { Warn(text); }
    // True for OK alone, so any other answer stops what was asked about. The flag in slot 6
    // belongs to this question.
    bool confirm(const std::string& text) override {
        return ShowOptionalWarning(text, platform::MessageKind::Warning,
                                   platform::buttons::OKCancel, gWarningFlags[6]) == platform::idOk;
    }
    void message(const std::string& text) override {
        platform::ui().messageBox(platform::MessageKind::Information, text, "",
                                  platform::buttons::OK);
    }
};

} // namespace

namespace kb {

// ---------------------------------------------------------------------------------------------
// The tree control

KBTreeWidget::KBTreeWidget(TfrmModiStructure* editor) : QTreeWidget(editor), editor_(editor) {
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // InternalMove confines dragging to this control. Qt's own moving of rows is still not used:
    // dropEvent passes the drop to the editor, which changes the node tree and rebuilds the rows.
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setRootIsDecorated(true);
    // Lets Qt measure one row instead of each one, which matters because the whole control is
    // refilled after nearly every command.
    setUniformRowHeights(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes Qt send customContextMenuRequested, which the editor connects to popupMenu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setTextElideMode(Qt::ElideRight);
    setIconSize(QSize(16, 16));
}

// The base class runs first because it keeps the drop indicator up to date, which dropEvent reads
// later. Its verdict is then replaced by the editor's: the drag must come from this control and
// isLegalDrop must accept the focused node, which is the one being dragged, on the node under the
// mouse.
void KBTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidget::dragMoveEvent(event);
    KBNode* target = editor_->nodeOf(itemAt(event->position().toPoint()));
    if (event->source() != this || !isLegalDrop(editor_->tree().focused, target)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// Translates Qt's indicator into a DropMode and leaves the move to dropAt. The base class is not
// called, since it would move the rows itself behind the node tree's back. A drop on the empty
// area below the rows gives a null target and the mode Nowhere.
void KBTreeWidget::dropEvent(QDropEvent* event) {
    KBNode* target = editor_->nodeOf(itemAt(event->position().toPoint()));
    DropMode mode = DropMode::Nowhere;
    switch (dropIndicatorPosition()) {
    case QAbstractItemView::AboveItem:
        mode = DropMode::Above;
        break;
    case QAbstractItemView::BelowItem:
        mode = DropMode::Below;
        break;
    case QAbstractItemView::OnItem:
        mode = DropMode::On;
        break;
    default:
        break;
    }
    // With MoveAction reported back, the view that began the drag would also delete the dragged
    // row when the drag ends.
    event->setDropAction(Qt::IgnoreAction); // the editor moves the node itself
    event->accept();
    if (event->source() == this) editor_->dropAt(target, static_cast<int32_t>(mode));
}

// ---------------------------------------------------------------------------------------------
// The window

TfrmModiStructure::TfrmModiStructure(KBEditorSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName("frmModiStructure");
    setWindowTitle("Modify Knowledge Base");
    setMinimumSize(1032, 544);

    treeview_ = new KBTreeWidget(this);
    treeview_->setObjectName("treeview");

    auto* right = new QVBoxLayout;
    const auto button = [&](const char* name, const QString& caption, const QString& hint = {}) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        if (!hint.isEmpty()) b->setToolTip(hint);
        // Auto-default is off and no button is made the default, so Enter pressed in the tree
        // triggers none of them.
        b->setAutoDefault(false);
        b->setMinimumHeight(36);
        return b;
    };
    btnEditItem_ = button("btnEditItem", " &Modify");
    lblF2_ = KeyLabel("F2:", this);
    auto* modifyRow = new QHBoxLayout;
    modifyRow->addWidget(lblF2_);
    modifyRow->addWidget(btnEditItem_, 1);
    right->addLayout(modifyRow);
    btnNewItem_ = button("btnNewItem", "&New");
    btnCopy_ = button("btnCopy", "Cop&y");
    btnPaste_ = button("btnPaste", "&Paste", "Paste objects from Clipboard");
    btnDelete_ = button("btnDelete", "&Delete");
    btnMakeNodeNA_ = button("btnMakeNodeNA", "Make ?s N/&A");
    btnRestoreNANode_ =
        button("btnRestoreNANode", "&Restore ?s\nfrom N/A", "Make n/a Object(s) Applicable");
    btnRenumberRisks_ =
        button("btnRenumberRisks", "Ren&umber\nRisks", "Renumber all Risks (Resets Risk IDs)");
    btnUndo_ = button("btnUndo", "&Undo Move", "Undo Last Drag & Drop Move");
    for (QPushButton* b : {btnNewItem_, btnCopy_, btnPaste_, btnDelete_, btnMakeNodeNA_,
                           btnRestoreNANode_, btnRenumberRisks_})
        right->addWidget(b);
    right->addStretch(1);
    right->addWidget(btnUndo_);
    btnUndo_->setEnabled(false);
    btnMakeNodeNA_->setEnabled(false);
    btnRestoreNANode_->setEnabled(false);

    pnlErrors_ = new QFrame(this);
    pnlErrors_->setFrameShape(QFrame::StyledPanel);
    auto* errors = new QHBoxLayout(pnlErrors_);
    lblErrorList_ = new QLabel(pnlErrors_);
    lblErrorList_->setStyleSheet("color: #C00000");
    label1_ = new QLabel(pnlErrors_);
    label1_->setFont(QFont("Monospace"));
    errors->addWidget(lblErrorList_, 1);
    errors->addWidget(label1_);

    auto* bottom = new QHBoxLayout;
    // Makes one button of the expansion row. The mode is captured by value because the lambda
    // outlives this constructor. The returned pointer is kept for Expand Branch alone, whose
    // enabled state follows the focused node.
    const auto expander = [&](const char* name, const QString& caption, int32_t mode) {
        QPushButton* b = button(name, caption);
        b->setMinimumHeight(28);
        connect(b, &QPushButton::clicked, this, [this, mode] { expandCollapse(mode); });
        bottom->addWidget(b);
        return b;
    };
    expander("btnExpandAll", "Expand All", kExpandAll);
    btnExpandBranch_ = expander("btnExpandBranch", "Expand Branch", kExpandBranch);
    expander("btnExpandToRisk", "Expand All Categories", kExpandCategories);
    expander("SpeedButton1", "Collapse Branch", kCollapseBranch);
    expander("btnCollapse", "Reset Tree", kResetTree);
    bottom->addStretch(1);
    lblF10_ = KeyLabel("F10:", this);
    btnOk_ = button("btnOk", "&Ok");
    btnOk_->setMinimumHeight(28);
    auto* cancel = button("CancelBtn", "&Cancel");
    cancel->setMinimumHeight(28);
    auto* help = button("HelpBtn", "&Help");
    help->setMinimumHeight(28);
    bottom->addWidget(lblF10_);
    bottom->addWidget(btnOk_);
    bottom->addWidget(cancel);
    bottom->addWidget(help);

    auto* left = new QVBoxLayout;
    left->addWidget(treeview_, 1);
    left->addWidget(pnlErrors_);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(bottom);

    buildMenus();
    connect(btnEditItem_, &QPushButton::clicked, this, [this] { btnEditItemClick(); });
    connect(btnNewItem_, &QPushButton::clicked, this, [this] { newItemMenu(); });
    connect(btnCopy_, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnPaste_, &QPushButton::clicked, this, [this] { btnPasteClick(); });
    connect(btnDelete_, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnMakeNodeNA_, &QPushButton::clicked, this, [this] { btnMakeNodeNAClick(); });
    connect(btnRestoreNANode_, &QPushButton::clicked, this, [this] { btnRestoreNANodeClick(); });
    connect(btnRenumberRisks_, &QPushButton::clicked, this, [this] { btnRenumberRisksClick(); });
    connect(btnUndo_, &QPushButton::clicked, this, [this] { btnUndoClick(); });
    connect(btnOk_, &QPushButton::clicked, this, [this] { okBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [] { ShowHelp("Modify Knowledge Base  (Optional)"); });
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this,
            [this] { okBtnClick(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
            [this] { btnEditItemClick(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [] { ShowHelp("Modify Knowledge Base  (Optional)"); });
    // btnCopyClick has no enabled test of its own, so the shortcut makes the test here.
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this, [this] {
        if (btnCopy_->isEnabled()) btnCopyClick();
    });
    connect(new QShortcut(QKeySequence::Paste, this), &QShortcut::activated, this, [this] {
        if (btnPaste_->isEnabled()) btnPasteClick();
    });

    // During a rebuild clear() and the refilling move the current item about. Without the syncing_
    // test those signals would overwrite the focused node that syncTree is about to select again.
    connect(treeview_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (syncing_) return;
        tree().focused = nodeOf(item);
        setNaButtonsForNode();
    });
    // Opening or closing a branch by hand is written into the node, because the next syncTree
    // restores the branches from node->expanded. Signals raised by the rebuild itself are ignored.
    connect(treeview_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (KBNode* node = nodeOf(item); node && !syncing_) node->expanded = true;
        if (!syncing_) setNaButtonsForNode();
    });
    connect(treeview_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (KBNode* node = nodeOf(item); node && !syncing_) node->expanded = false;
        if (!syncing_) setNaButtonsForNode();
    });
    // Questions and product risks or problems open their dialog. On other nodes the double click
    // keeps just its usual Qt effect of opening or closing the branch.
    connect(treeview_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        KBNode* node = nodeOf(item);
        if (node && (node->isQuestion() || node->risk())) btnEditItemClick();
    });
    connect(treeview_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupMenu(pos); });

    // The first build must come before focusNode, which looks for the node among the items and
    // could not select it in an empty control.
    syncTree();
    focusNode(tree().group(0));
    btnEditItem_->setEnabled(false);
    lblF2_->setEnabled(false);
    btnDelete_->setEnabled(false);
    treeview_->setFocus();
    resize(sizeHint().expandedTo(minimumSize()));
    // Created after the default size is set, so that the saver works on a window that already has
    // its layout and size.
    saver_ = new TFormSaver(this);
    saver_->Loaded();
}

// QDialog's accept and reject both end in done, so the placement is captured for OK, Cancel,
// Escape and the close box alike, and before the base class hides the window.
void TfrmModiStructure::done(int result) {
    if (saver_) saver_->CapturePlacement();
    QDialog::done(result);
}

TfrmModiStructure::~TfrmModiStructure() = default;

KBNode* TfrmModiStructure::nodeOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    // addItem stored the node's address as an integer under UserRole. It is turned back without
    // any check, so it is good only while that node exists.
    return reinterpret_cast<KBNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// Walks the items from the top until one carries this node, so the cost grows with the size of the
// tree. Gives null for a null node and for one that has no item.
QTreeWidgetItem* TfrmModiStructure::itemOf(const KBNode* node) const {
    if (!node) return nullptr;
    QTreeWidgetItemIterator it(treeview_);
    for (; *it; ++it)
        if (nodeOf(*it) == node) return *it;
    return nullptr;
}

// Adds the node and, by recursion, everything below it; a null parent makes a top-level row.
// Groups get no drag flag, so they stay where they are but can still be dropped on. The branch is
// opened after its children are in place, and the signal this raises is ignored because syncTree
// has set syncing_.
QTreeWidgetItem* TfrmModiStructure::addItem(QTreeWidgetItem* parent, KBNode& node) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeview_);
    item->setText(0, platform::fromCp1252(nodeText(node)));
    item->setIcon(0, nodeIcon(node));
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (!node.isGroup()) flags |= Qt::ItemIsDragEnabled;
    item->setFlags(flags);
    for (auto& child : node.children) addItem(item, *child);
    item->setExpanded(node.expanded);
    return item;
}

// Rebuilds everything instead of patching single rows, so rows and nodes cannot drift apart.
// Screen updates are off meanwhile to avoid flicker. The focused node is selected again if it is
// among the new items. The structure check and the button states come last, after syncing_ is
// cleared, since they depend on the finished tree.
void TfrmModiStructure::syncTree() {
    syncing_ = true;
    treeview_->setUpdatesEnabled(false);
    treeview_->clear();
    for (int32_t g = 0; g < kGroupCount; ++g) addItem(nullptr, *tree().group(g));
    if (QTreeWidgetItem* focused = itemOf(tree().focused)) {
        treeview_->setCurrentItem(focused);
        treeview_->scrollToItem(focused);
    }
    treeview_->setUpdatesEnabled(true);
    syncing_ = false;
    validateStructure();
    setNaButtonsForNode();
}

// Makes a node the one that commands act on and brings it into view. Its ancestors are marked
// expanded in the node tree as well as in the control, so the branch stays open at the next
// rebuild. With null, nothing is selected and just the buttons are refreshed.
void TfrmModiStructure::focusNode(KBNode* node) {
    tree().focused = node;
    for (KBNode* n = node ? node->parent : nullptr; n; n = n->parent) n->expanded = true;
    if (QTreeWidgetItem* item = itemOf(node)) {
        syncing_ = true;
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
        treeview_->setCurrentItem(item);
        treeview_->scrollToItem(item);
        syncing_ = false;
    }
    setNaButtonsForNode();
}

// The report's lines end in CR LF, which becomes a plain line feed for the labels. The error panel
// appears only while there are errors, and OK with its F10 label is enabled only without them;
// okBtnClick relies on that state.
void TfrmModiStructure::validateStructure() {
    const StructureReport report = checkStructure(tree());
    QString errors = platform::fromCp1252(report.errors);
    errors.replace("\r\n", "\n");
    QString stats = platform::fromCp1252(report.statistics);
    stats.replace("\r\n", "\n");
    lblErrorList_->setText(errors);
    label1_->setText(stats);
    pnlErrors_->setVisible(!report.ok());
    btnOk_->setEnabled(report.ok());
    lblF10_->setEnabled(report.ok());
}

// Sets the buttons from the focused node. Modify, Delete and the N/A handlers test their button's
// enabled state before acting, so this also decides what the F2 shortcut may do. It has to run
// after each change of focus or of an open branch.
void TfrmModiStructure::setNaButtonsForNode() {
    KBNode* node = tree().focused;
    const bool record = node && node->isRecordNode();
    btnEditItem_->setEnabled(record);
    lblF2_->setEnabled(record);
    btnDelete_->setEnabled(record);
    btnExpandBranch_->setEnabled(isNodeExpandable(node));
    const NaScan scan = scanNodeForNAs(node);
    btnMakeNodeNA_->setEnabled(scan.applicableFound);
    btnRestoreNANode_->setEnabled(scan.notApplicableFound);
}

void TfrmModiStructure::buildMenus() {
    pmNewItemType_ = new QMenu(this);
}

// Offers what can be added at the focused node: a category anywhere, the group's own kind of item
// from a record node, and a question from a question or a template.
void TfrmModiStructure::newItemMenu() {
    KBNode* node = tree().focused;
    if (!node) {
        Warn("You must first select a location for the new item!");
        return;
    }
    QMenu menu(this);
    const int32_t group = nodeGroup(node);
    const bool itemNode = node->isRecordNode();
    menu.addAction("&Category", this, [this] { addEditItem(1); });
    const char* caption =
        group == 0 ? "&Template" : (group == 1 ? "&Product Risk" : "P&roblem Entry");
    // The type number for addEditItem: group 0 makes templates (2), group 1 product risks (4) and
    // the remaining group problem entries (5). popupMenu repeats this choice, so change both
    // together.
    const int32_t tag = group == 0 ? 2 : (group == 1 ? 4 : 5);
    menu.addAction(caption, this, [this, tag] { addEditItem(tag); })->setEnabled(itemNode);
    menu.addAction("&Question", this, [this] { addEditItem(3); })
        ->setEnabled(node->isQuestion() || node->templ());
    menu.exec(
        btnNewItem_->mapToGlobal(QPoint(btnNewItem_->width() / 2, btnNewItem_->height() / 2)));
}

// A right click first makes the row under the mouse the focused one, so the menu acts on what was
// clicked. The focus is set directly too, as Qt sends no signal when the row was already current.
// A click beside the rows keeps the earlier focus.
void TfrmModiStructure::popupMenu(const QPoint& pos) {
    if (QTreeWidgetItem* item = treeview_->itemAt(pos)) {
        treeview_->setCurrentItem(item);
        tree().focused = nodeOf(item);
        setNaButtonsForNode();
    }
    KBNode* node = tree().focused;
    const std::string noun = nodeNoun(node);
    const bool itemNode = node && node->isRecordNode();
    const int32_t group = nodeGroup(node);
    QMenu menu(this);
    const auto add = [&](const QString& text, bool enabled, auto&& handler) {
        QAction* action = menu.addAction(text, this, handler);
        action->setEnabled(enabled);
        return action;
    };
    add(QString::fromStdString("Modify " + noun), itemNode, [this] { btnEditItemClick(); });
    menu.addSeparator();
    add("New Category", true, [this] { addEditItem(1); });
    const char* newItem =
        group == 0 ? "New Template" : (group == 1 ? "New Product Risk" : "New Problem Entry");
    const int32_t tag = group == 0 ? 2 : (group == 1 ? 4 : 5);
    add(newItem, itemNode, [this, tag] { addEditItem(tag); });
    add("New Question", node && (node->isQuestion() || node->templ()), [this] { addEditItem(3); });
    menu.addSeparator();
    add("Indent Category", canIndent(node), [this] { indentCategory(); });
    add("Outdent Category", canOutdent(node), [this] { outdentCategory(); });
    add("Expand Branch", btnExpandBranch_->isEnabled(), [this] { expandCollapse(kExpandBranch); });
    menu.addSeparator();
    add(QString::fromStdString("Copy " + noun), itemNode, [this] { btnCopyClick(); });
    add(QString::fromStdString("Delete " + noun), itemNode, [this] { btnDeleteClick(); });
    menu.addSeparator();
    add("Make Template N/&A", btnMakeNodeNA_->isEnabled(), [this] { btnMakeNodeNAClick(); });
    add("Restore N/A Template", btnRestoreNANode_->isEnabled(),
        [this] { btnRestoreNANodeClick(); });
    menu.exec(treeview_->viewport()->mapToGlobal(pos));
}

// editNodeDialog may move its node reference on to another record when the user steps about. Here
// that changes just this parameter; addEditItem reads the final node from tree().focused.
int32_t TfrmModiStructure::openDialogFor(KBNode* node) {
    return editNodeDialog(this, tree(), node);
}

// Type 0 edits the focused node; 1 to 5 first create a category, template, question, product risk
// or problem. The loop goes on while the dialog closes with an "add" code, so a user can enter a
// row of records without returning to the tree, and ends on OK, Cancel or when nothing could be
// created.
void TfrmModiStructure::addEditItem(int32_t type) {
    KBTree& t = tree();
    for (;;) {
        t.newItemNode = nullptr;
        session_.undo().clear();
        btnUndo_->setEnabled(false);
        // The focus from before the creation, put back if the new node is cancelled and removed.
        KBNode* remembered = t.focused;
        if (type >= 1) {
            KBNode* created = nullptr;
            switch (type) {
            case 1:
                created = NewCategoryNode(t, t.focused);
                break;
            case 2:
                created = NewTemplateNode(t, t.focused);
                break;
            case 3:
                created = NewQuestionNode(t, t.focused);
                break;
            case 4:
                created = NewProdRiskNode(t, t.focused, kKindProdRisk);
                break;
            case 5:
                created = NewProdRiskNode(t, t.focused, kKindProblem);
                break;
            default:
                break;
            }
            if (!created) break;
            t.itemsChanged = true;
            syncTree();
        }
        KBNode* node = t.focused;
        if (!node || !node->isRecordNode()) break;
        const int32_t result = openDialogFor(node);
        if (result == kResultOk || result == kResultCancel) {
            // newItemNode is null when an existing node was edited, and also once a new category
            // has been saved in its dialog. In both cases Cancel removes nothing.
            if (result == kResultCancel && t.newItemNode) {
                t.remove(t.newItemNode);
                t.newItemNode = nullptr;
                t.focused = remembered;
            }
            break;
        }
        if (result == kAddCategory) {
            // The new category is created from the parent of the current category, not from the
            // category itself. A group has no parent to climb to and is used as it is.
            KBNode* at = categoryOrGroupOf(t.focused);
            if (at && at->parent) at = at->parent;
            t.focused = at;
            type = 1;
        } else if (result >= kAddTemplate && result <= kAddProblem) {
            // The dialog's codes lie 100 above the type numbers of the switch, so 103 becomes 3, a
            // question.
            type = result - 100;
        }
    }
    t.newItemNode = nullptr;
    syncTree();
    focusNode(t.focused);
}

void TfrmModiStructure::btnEditItemClick() {
    if (!btnEditItem_->isEnabled()) return;
    if (!tree().focused) {
        Warn("You must first select an item to edit!");
        return;
    }
    addEditItem(0);
}

void TfrmModiStructure::btnDeleteClick() {
    if (!btnDelete_->isEnabled()) return;
    KBNode* node = tree().focused;
    if (!node) {
        Warn("You must first select an item to delete!");
        return;
    }
    if (node->isGroup()) {
        Warn("You cannot delete an entire risk group!");
        return;
    }
    session_.undo().clear();
    btnUndo_->setEnabled(false);
    std::string noun = node->isCategory()   ? "Category"
                       : node->isQuestion() ? "Question"
                                            : groupLabel(nodeGroup(node));
    if (ShowOptionalWarning("You are about to delete a " + noun + "...\r\rContinue?",
                            platform::MessageKind::Warning, platform::buttons::OKCancel,
                            gWarningFlags[kDeleteWarningSlot]) != platform::idOk)
        return;
    // Chosen before the removal, while the siblings can still be asked: the next one, else the
    // previous one, else the parent. Deleting the second of three leaves the third focused;
    // deleting an only child leaves its parent.
    KBNode* next = node->nextSibling()   ? node->nextSibling()
                   : node->prevSibling() ? node->prevSibling()
                                         : node->parent;
    tree().remove(node);
    tree().focused = next;
    // The rows still point to the deleted node until this rebuild, so nothing may look at them in
    // between.
    syncTree();
}

void TfrmModiStructure::btnCopyClick() {
    KBNode* node = tree().focused;
    if (!node) {
        Warn("You must first select an item to copy!");
        return;
    }
    const std::string text = copyNodeToXml(tree(), node);
    // The clipboard takes ownership of the QMimeData. The same XML goes in twice: as text for
    // other programs, and under the editor's own type as unconverted bytes, which btnPasteClick
    // prefers.
    auto* mime = new QMimeData;
    mime->setText(platform::fromCp1252(text));
    mime->setData(kKorvaMime, QByteArray::fromStdString(text));
    QApplication::clipboard()->setMimeData(mime);
}

void TfrmModiStructure::btnPasteClick() {
    if (!btnPaste_->isEnabled()) return;
    // processEvents lets the button repaint as disabled, but it also lets further clicks and keys
    // in. As the button is already off, a second paste started that way returns at once.
    btnPaste_->setEnabled(false);
    QApplication::processEvents();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    std::string text;
    // The own type is taken byte for byte. Plain text is converted to code page 1252 first, the
    // encoding the tree's texts are kept in. With neither on the clipboard, an empty text goes to
    // pasteClipboardText.
    if (mime && mime->hasFormat(kKorvaMime))
        text = mime->data(kKorvaMime).toStdString();
    else if (mime && mime->hasText())
        text = platform::toCp1252(mime->text());
    session_.undo().clear();
    btnUndo_->setEnabled(false);
    QtPasteUi ui;
    const PasteOutcome outcome = pasteClipboardText(tree(), text, ui);
    btnPaste_->setEnabled(true);
    if (outcome.pasted) syncTree();
}

void TfrmModiStructure::btnMakeNodeNAClick() {
    if (!btnMakeNodeNA_->isEnabled() || !tree().focused) return;
    makeNodeNA(tree(), tree().focused);
    syncTree();
}

void TfrmModiStructure::btnRestoreNANodeClick() {
    if (!btnRestoreNANode_->isEnabled() || !tree().focused) return;
    restoreNodeFromNA(tree(), tree().focused);
    syncTree();
}

void TfrmModiStructure::btnRenumberRisksClick() {
    // In the order process risks, product risks, problems, as SetRiskIdBaseNumbers fills them. A
    // cancelled dialog leaves the numbers alone.
    int32_t bases[3] = {0, 0, 0};
    if (!SetRiskIdBaseNumbers(this, bases)) return;
    renumberRisks(tree(), bases[0], bases[1], bases[2]);
    syncTree();
    platform::ui().messageBox(platform::MessageKind::Information, "Risks renumbered.", "",
                              platform::buttons::OK);
}

// One step only: the button goes off here, and nothing but a successful drop in dropAt turns it on
// again.
void TfrmModiStructure::btnUndoClick() {
    if (!btnUndo_->isEnabled()) return;
    btnUndo_->setEnabled(false);
    undoMove(tree(), session_.undo());
    syncTree();
}

// Works on the nodes' expanded marks and lets the rebuild open and close the rows.
void TfrmModiStructure::expandCollapse(int32_t mode) {
    setTreeExpansion(tree(), mode);
    syncTree();
}

void TfrmModiStructure::indentCategory() {
    if (IndentCategory(tree(), tree().focused)) syncTree();
}

void TfrmModiStructure::outdentCategory() {
    if (OutdentCategory(tree(), tree().focused)) syncTree();
}

// The dragged node is the focused one. If dropNode refuses, the control and the Undo button stay
// as they are; otherwise dropNode has been given the session's undo record for the move and Undo
// becomes available.
bool TfrmModiStructure::dropAt(KBNode* target, int32_t dropMode) {
    if (!dropNode(tree(), tree().focused, target, static_cast<DropMode>(dropMode), session_.undo()))
        return false;
    btnUndo_->setEnabled(true);
    syncTree();
    return true;
}

// The F10 shortcut arrives here even while the button is disabled, so the check runs again and its
// result is read from the button. If the session does not accept, the window stays open.
void TfrmModiStructure::okBtnClick() {
    validateStructure();
    if (!btnOk_->isEnabled()) return;
    if (!session_.accept()) return;
    done(QDialog::Accepted);
}

void TfrmModiStructure::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kb

void ModifyKnowledgeBase(TElement& element, bool userIsAdmin) {
    // An empty text means the element may be edited; otherwise the text itself is the message
    // shown.
    const std::string refusal = kb::restructureRefusal(element, userIsAdmin);
    if (!refusal.empty()) {
        Warn(refusal);
        return;
    }
    kb::KBEditorSession session(element);
    if (!session.ok()) {
        platform::ui().messageBox(platform::MessageKind::Error,
                                  "The knowledge base of this element cannot be edited: the "
                                  "element could not be copied for Cancel.",
                                  "", platform::buttons::OK);
        return;
    }
    // Declared after the session, so it is destroyed first; the window keeps a reference to the
    // session. Every result other than Accepted, the close box included, cancels the session.
    kb::TfrmModiStructure editor(session, QApplication::activeWindow());
    if (editor.exec() != QDialog::Accepted) session.cancel();
}

} // namespace korva
