/*
 * Builds the modal hub from the kButtons table and runs it for one open element. Each table row
 * becomes a button whose click passes the row's tag to run(), which finds the row again and calls
 * its service with the element, or opens the knowledge-base editor directly. ShowBaselining must
 * set elementIndex_ first, because run() does nothing when no element is found at that position.
 * The registry pointer may be null; of the table's buttons, only the knowledge-base one is then
 * enabled. Every deliberate way out sets closing_ before accept(), so that closeEvent can tell it
 * from the window's close box.
 */
#include "setup/qt/Baselining.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/OptWarning.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "model/KBase.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/Settings.h"
#include "platform/Paths.h"
#include "platform/qt/QtText.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "setup/qt/KBEditor.h"

namespace korva {

namespace {

constexpr int32_t kXButtonNoteSlot = 14;
// Must equal the tag of the one row in kButtons that has an empty service id, since run() branches
// on this number and not on the id.
constexpr int32_t kKnowledgeBaseTag = 3;

// The tag ties a row to its button: the constructor stores it as a widget property, and run() and
// buttonWithTag() search by it. Tags must therefore be unique and not 0, the value a button
// without the property yields.
struct HubButton {
    int32_t tag;
    const char* name;
    const char* caption;
    const char* hint;
    ServiceKey<void(TElement&)> service; // empty id: the knowledge base, built here
    bool required;
};

const HubButton kButtons[] = {
    {1, "nameBtn", "&Element Properties", "Edit project (Element) properties",
     service::kShowElementProperties, true},
    {2, "dateBTN", "Set &Milestone Dates", "Set project milestone dates",
     service::kSetMilestoneDates, true},
    {3, "QuestionBTN", "Modify &Knowledge Base", "Modify knowledge base structure", {""}, true},
    {4, "PersonnelBTN", "Edit &Personnel", "Edit personnel info", service::kEditPersonnel, true},
    {6, "WeightsBTN", "&Weight Files", "Load or save question weights", service::kShowWeightsDialog,
     false},
    {7, "RiskBTN", "Edit &Risk Matrices", "Edit high/med/low risk ranges",
     service::kEditRiskMatrices, false},
    {8, "btnSaveasTemplate", "&KORVA Models", "Save current structure as knowledge base",
     service::kManageKnowledgeModels, false},
    {10, "btnEditSecInfo", "Edit &Security Info", "Edit Classified Processing Information",
     service::kEditSecurityInfo, false},
};

// The glyphs of Set Milestone Dates (a calendar page) and Weight Files (a balance), drawn in
// black without smoothing on a clear ground, so that every stroke is exactly black.
QPixmap calendarGlyph() {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(2, 4, 15, 13);
    painter.fillRect(2, 4, 16, 4, Qt::black);
    painter.drawLine(6, 2, 6, 5);
    painter.drawLine(13, 2, 13, 5);
    // The extra pixel after the second column keeps the day squares symmetrical: they start at x =
    // 4, 7, 11 and 14, each 2 wide, so the page from x = 2 to 17 has the same margin on both
    // sides.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            painter.fillRect(4 + column * 3 + (column > 1 ? 1 : 0), 9 + row * 3, 2, 2, Qt::black);
    return pixmap;
}

QPixmap balanceGlyph() {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawLine(9, 3, 9, 16); // the post
    painter.drawLine(10, 3, 10, 16);
    painter.drawLine(2, 5, 17, 5);   // the beam
    painter.drawLine(5, 17, 14, 17); // the foot
    painter.drawLine(4, 18, 15, 18);
    // With the middles 4 and 15, the pans span x = 1 to 7 and 12 to 18; the second line under each
    // is one pixel shorter at both ends, which rounds the pan.
    for (const int middle : {4, 15}) { // the two pans on their strings
        painter.drawLine(middle, 5, middle - 3, 11);
        painter.drawLine(middle, 5, middle + 3, 11);
        painter.drawLine(middle - 3, 11, middle + 3, 11);
        painter.drawLine(middle - 2, 12, middle + 2, 12);
    }
    return pixmap;
}

// The glyph with every pixel that is exactly black redrawn in `colour`.
QPixmap inColour(const QPixmap& glyph, const QColor& colour) {
    // ARGB32 gives one unpremultiplied 32-bit value per pixel, so a pixel can be compared directly
    // with a QRgb. The transparent ground has alpha 0 and does not match opaque black, so it stays
    // clear.
    QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb black = qRgba(0, 0, 0, 255);
    const QRgb target = colour.rgba();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == black) line[x] = target;
    }
    return QPixmap::fromImage(image);
}

} // namespace

// The opening "Baselining [" takes 12 of the 76 characters, which leaves 64 for the name. A name
// of 70 gives 82, is cut back to 76, and the caption ends up 77 long with its bracket. The bracket
// is added after the cut so that it is never lost.
std::string baseliningCaption(const std::string& elementName) {
    std::string caption = "Baselining [" + elementName;
    if (caption.size() > 76) caption.resize(76);
    return caption + "]";
}

TBaselining::TBaselining(const ServiceRegistry* services, const OpenElements& elements,
                         QWidget* parent)
    : QDialog(parent), services_(services), elements_(elements) {
    setObjectName("Baselining");
    auto* required = new QGroupBox("Required", this);
    auto* optional = new QGroupBox("Optional", this);
    auto* requiredLayout = new QVBoxLayout(required);
    auto* optionalLayout = new QVBoxLayout(optional);
    for (const HubButton& b : kButtons) {
        auto* button = new QPushButton(b.caption, this);
        button->setObjectName(b.name);
        button->setProperty("tag", b.tag);
        button->setMinimumSize(220, 34);
        button->setAutoDefault(false);
        (b.required ? requiredLayout : optionalLayout)->addWidget(button);
        // Availability is settled once, while the hub is built: a service registered later does
        // not enable a button of a hub that already exists.
        const bool provided =
            b.service.id.empty() || (services_ && services_->find(b.service) != nullptr);
        button->setEnabled(provided);
        // A button whose dialog waits for a later part says so instead of its usual hint.
        button->setToolTip(provided ? QString::fromLatin1(b.hint)
                                    : platform::fromCp1252(notAvailableHint(b.caption)));
        // The click handler captures a copy of the number, not the loop's reference to the row,
        // and run() looks the row up afresh.
        const int32_t tag = b.tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { run(tag); });
    }
    // The two glyphs in the button-text colour of the system.
    for (const auto& [tag, glyph] : {std::pair{2, calendarGlyph()}, std::pair{6, balanceGlyph()}})
        if (QPushButton* button = buttonWithTag(tag)) {
            // The glyph is recoloured with the button's own palette, so it stays readable where
            // the system's button text is not black.
            button->setIcon(QIcon(inColour(glyph, button->palette().color(QPalette::ButtonText))));
            button->setIconSize(glyph.size());
        }
    // Assign Personnel (tag 5) does nothing and is never shown.
    auto* graphics = new QPushButton("&Graphics", this);
    graphics->setObjectName("HelpGrfsBtn");
    graphics->setAutoDefault(false);
    // The viewer shows the graphics "HELPGRFS.LST" names; without the list there is nothing to
    // show.
    graphics->setEnabled(!platform::findProgramFile("HELPGRFS.LST").empty() && services_ &&
                         services_->find(service::kShowHelpGraphics) != nullptr);
    connect(graphics, &QPushButton::clicked, this, [this] {
        // The service is looked up again at the click, and an empty result simply does nothing.
        if (const auto viewer = services_ ? services_->find(service::kShowHelpGraphics) : nullptr)
            viewer();
    });
    auto* help = new QPushButton("&Help", this);
    help->setObjectName("HelpBtn");
    auto* close = new QPushButton("Close/E&xit", this);
    close->setObjectName("btnClose");
    auto* f10 = KeyLabel("F10:", this);
    auto* groups = new QHBoxLayout;
    groups->addWidget(required);
    groups->addWidget(optional);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(graphics);
    bottom->addWidget(help);
    bottom->addStretch(1);
    bottom->addWidget(f10);
    bottom->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addLayout(groups);
    main->addLayout(bottom);
    setFixedSize(sizeHint().expandedTo(QSize(520, 300)));
    connect(help, &QPushButton::clicked, this, [] { ShowHelp("BASELINING SECTION"); });
    connect(close, &QPushButton::clicked, this, [this] {
        // Set before accept(), so that a close event arising from it passes without the close-box
        // note.
        closing_ = true;
        accept();
    });
}

QPushButton* TBaselining::buttonWithTag(int32_t tag) const {
    // The layouts have moved the buttons into the group boxes, so they are no longer direct
    // children; findChildren searches the whole tree and still reaches them.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->property("tag").toInt() == tag) return button;
    return nullptr;
}

void TBaselining::run(int32_t tag) {
    TElement* element = elements_.at(elementIndex_);
    if (!element) return;
    // The dialog opens modally above the hub (hiding a dialog that runs modally would end it).
    if (tag == kKnowledgeBaseTag) {
        // This is only the fallback. If the registry provides a rule for the current user, its
        // answer replaces the value entirely, so it can also withdraw the rights that admin mode
        // or a master file would give.
        bool admin = gAdminMode || element->fileType == kFileTypeMaster;
        if (services_) {
            if (const auto rule =
                    services_->find<bool(const TElement&)>(service::kCurrentUserIsAdmin))
                admin = rule(*element);
        }
        ModifyKnowledgeBase(*element, admin);
    } else {
        for (const HubButton& b : kButtons) {
            if (b.tag != tag || b.service.id.empty() || !services_) continue;
            if (const auto dialog = services_->find(b.service)) dialog(*element);
        }
    }
}

// Returns without showing anything if there is no element at the index. The flag `modified` is
// cleared for the run so that a change made from the hub can be told from an earlier one. For an
// element that was already modified and is left alone, the flag is still 0 after exec(),
// baselineCount stays as it was, and the flag goes back to 1.
void TBaselining::ShowBaselining(int32_t elementIndex) {
    elementIndex_ = elementIndex;
    TElement* element = elements_.at(elementIndex);
    if (!element) return;
    setWindowTitle(platform::fromCp1252(baseliningCaption(element->name)));
    // Decided on each run rather than in the constructor, from the current value of
    // classifiedProcessing.
    if (QPushButton* security = buttonWithTag(10)) security->setVisible(classifiedProcessing);
    const uint8_t wasModified = element->modified;
    element->modified = 0;
    exec();
    // The element may have been closed meanwhile by nothing here; it is still at its place.
    if (element->modified) ++element->baselineCount;
    if (wasModified) element->modified = 1;
}

void TBaselining::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // The window's close box: the note that closing cannot undo what was done.
    QPushButton* close = findChild<QPushButton*>("btnClose");
    // Any answer other than OK keeps the hub open. Accepting the event hides the dialog, which
    // ends exec() in ShowBaselining.
    if (close && ShowOptionalWarning(XButtonNoteText(*close), platform::MessageKind::Warning,
                                     platform::buttons::OKCancel,
                                     gWarningFlags[kXButtonNoteSlot]) != platform::idOk) {
        event->ignore();
        return;
    }
    event->accept();
}

void TBaselining::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10) {
        closing_ = true;
        accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowHelp("BASELINING SECTION");
        return;
    }
    // Escape is handled here and not passed on, because QDialog would reject the dialog at once
    // without asking.
    if (event->key() == Qt::Key_Escape) {
        QPushButton* close = findChild<QPushButton*>("btnClose");
        if (close && ConfirmEscapeClose(*close)) {
            closing_ = true;
            accept();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

// The stored service keeps a reference to `services`, so the registry must stay alive as long as
// the service can be called; `elements` and `refresh` are copied. A new hub is built for each
// call, which gives it fresh button states and a cleared closing_. The refresh runs even if the
// index had no element.
void installBaselining(ServiceRegistry& services, const OpenElements& elements,
                       std::function<void()> refresh) {
    services.provide<void(int32_t)>(
        service::kShowBaselining, [&services, elements, refresh](int32_t elementIndex) {
            TBaselining hub(&services, elements, QApplication::activeWindow());
            hub.ShowBaselining(elementIndex);
            if (refresh) refresh();
        });
}

} // namespace korva
