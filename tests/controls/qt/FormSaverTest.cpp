/*
 * Checks that a form's position, size and window state are read from the registry, applied, and
 * written back when the form is destroyed. A typical test stores a placement, gives a form the
 * matching object name, attaches a saver, sets its key and calls Loaded(). Loaded() moves and
 * sizes the form, while maximising waits for show(). The stored entries, the application's main
 * form and the start-up show command outlive a single test, so the fixture resets them.
 */
#include "controls/qt/FormSaver.h"

#include "controls/qt/MainForm.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace korva;

namespace {

const std::string kUserKey = "\\Software\\NORVEX\\KORVA\\Version 4";

class CountingForm : public QWidget {
public:
    // A count of 1 after the first show tells that the saver's part in showing neither swallows
    // nor repeats the event.
    int shows = 0;

protected:
    void showEvent(QShowEvent* event) override {
        ++shows;
        QWidget::showEvent(event);
    }
};

class FormSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // kUserKey lies beneath this key, so a placement stored by one test is not met by the
        // next.
        platform::registry().deleteKey(platform::Hive::CurrentUser, "Software\\NORVEX");
        setApplicationMainForm(nullptr);
        setStartupShowCommand(swShowNormal);
    }
    void TearDown() override {
        setApplicationMainForm(nullptr);
        setStartupShowCommand(swShowNormal);
    }

    static void Store(const std::string& form, int32_t left, int32_t top, int32_t width,
                      int32_t height, uint8_t state) {
        // The fields are filled by position, with top before left and height before width. Both
        // pairs run opposite to this function's parameters.
        TFormVars vars{form, top, left, height, width, state};
        ASSERT_TRUE(writeStoredPlacement(platform::registry(), kUserKey, vars));
    }
    static TStoredPlacement Stored(const std::string& form) {
        return readStoredPlacement(platform::registry(), kUserKey, form);
    }
};

} // namespace

TEST_F(FormSaverTest, StoredMaximisedMainFormMaximisesOnceAtFirstShow) {
    Store("main", 30, 40, 500, 400, wsMaximized);
    auto form = std::make_unique<CountingForm>();
    form->setObjectName("main");
    auto* saver = new TFormSaver(form.get());
    saver->setKey(kUserKey);
    saver->Loaded();
    EXPECT_FALSE(form->isMaximized()); // not before it is shown
    // The normal placement is applied first, so that a form maximised later has it to return to.
    EXPECT_EQ(form->pos(), QPoint(30, 40));
    EXPECT_EQ(form->size(), QSize(500, 400));

    form->show();
    EXPECT_TRUE(form->isMaximized());
    EXPECT_EQ(form->shows, 1); // the form's own show handling still ran

    // Shown again after the user restored it: the hook is gone.
    form->hide();
    form->setWindowState(Qt::WindowNoState);
    form->show();
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(form->shows, 2);
}

TEST_F(FormSaverTest, StartedMinimisedWithoutActivationLeavesTheStateToTheStartUp) {
    Store("main", 30, 40, 500, 400, wsMaximized);
    setStartupShowCommand(swShowMinNoActive);
    CountingForm form;
    form.setObjectName("main");
    auto* saver = new TFormSaver(&form);
    saver->setKey(kUserKey);
    saver->Loaded();
    form.show();
    EXPECT_FALSE(form.isMaximized());
    EXPECT_EQ(saver->formVars()->windowState, wsMaximized); // read by the start-up
    EXPECT_EQ(form.shows, 1);
}

TEST_F(FormSaverTest, StartedMaximisedMaximisesTheMainFormOnly) {
    setStartupShowCommand(swShowMaximized);
    QWidget mainForm;
    mainForm.setObjectName("main");
    auto* mainSaver = new TFormSaver(&mainForm);
    mainSaver->setKey(kUserKey);
    mainSaver->Loaded();
    setApplicationMainForm(&mainForm);
    mainForm.show();
    EXPECT_TRUE(mainForm.isMaximized());

    QWidget editor;
    editor.setObjectName("frmEditor");
    auto* saver = new TFormSaver(&editor);
    saver->Loaded();
    // The start-up command still says maximised, but `mainForm` is now the application's main
    // form, so this one has to open normal.
    editor.show();
    EXPECT_FALSE(editor.isMaximized());
}

TEST_F(FormSaverTest, OtherFormsTakeTheMainSaverKeyAndWriteTheirPlacementWhenDestroyed) {
    QWidget mainForm;
    mainForm.setObjectName("main");
    auto* mainSaver = new TFormSaver(&mainForm);
    // Forward slashes become backslashes and the one at the end is dropped.
    mainSaver->setKey("Software/NORVEX/KORVA/Version 4/");
    EXPECT_EQ(mainSaver->Key(), "Software\\NORVEX\\KORVA\\Version 4");
    mainSaver->Loaded();
    // The editor's saver gets no setKey() and takes its key from the main form's saver, so the
    // main form has to be known before the editor's Loaded().
    setApplicationMainForm(&mainForm);

    Store("frmEditor", 100, 80, 420, 310, wsMinimized);
    auto editor = std::make_unique<QWidget>();
    editor->setObjectName("frmEditor");
    auto* saver = new TFormSaver(editor.get());
    saver->Loaded();
    EXPECT_EQ(saver->Key(), mainSaver->Key());
    EXPECT_EQ(editor->pos(), QPoint(100, 80));
    EXPECT_EQ(editor->size(), QSize(420, 310));
    EXPECT_FALSE(editor->isMinimized()); // a stored minimised state opens normal

    editor->show();
    editor->move(120, 90);
    editor->resize(400, 300);
    // Records 120, 90 and 400 x 300 as the normal placement. The second capture below may change
    // only the state, or the maximised size would be stored in its place.
    saver->CapturePlacement();
    editor->showMaximized();
    saver->CapturePlacement(); // maximised: the last normal placement stays
    EXPECT_EQ(saver->formVars()->windowState, wsMaximized);
    // Destroying the form writes the placement, so the registry is read only after this.
    editor.reset();

    const TStoredPlacement stored = Stored("frmEditor");
    EXPECT_EQ(stored.left, 120);
    EXPECT_EQ(stored.top, 90);
    EXPECT_EQ(stored.width, 400);
    EXPECT_EQ(stored.height, 300);
    EXPECT_EQ(stored.windowState, 2u);
}

TEST_F(FormSaverTest, FixedBorderKeepsItsDesignedSizeAndConstraintsLimitTheStoredOne) {
    Store("dlgFixed", 50, 60, 900, 700, wsNormal);
    QDialog fixed;
    fixed.setObjectName("dlgFixed");
    // A form of fixed size takes the stored position 50, 60 but ignores the stored 900 x 700.
    fixed.setFixedSize(320, 200);
    auto* saver = new TFormSaver(&fixed);
    saver->setKey(kUserKey);
    saver->Loaded();
    EXPECT_EQ(fixed.pos(), QPoint(50, 60));
    EXPECT_EQ(fixed.size(), QSize(320, 200));

    Store("frmSized", 50, 60, 100, 700, wsNormal);
    QWidget sized;
    sized.setObjectName("frmSized");
    sized.setMinimumWidth(250);
    sized.setMaximumHeight(400);
    auto* sizedSaver = new TFormSaver(&sized);
    sizedSaver->setKey(kUserKey);
    sizedSaver->Loaded();
    // Each side is limited separately: the stored width of 100 rises to the minimum of 250, and
    // the height of 700 drops to the maximum of 400.
    EXPECT_EQ(sized.size(), QSize(250, 400));
}

// A damaged stored size far beyond any screen gives a window no larger than the desktop.
TEST_F(FormSaverTest, AHugeStoredSizeIsLimitedToTheDesktop) {
    // Two billion still fits an int32_t, but the sum of two such values does not, so the limiting
    // has to avoid such sums.
    Store("frmHuge", 0, 0, 2000000000, 2000000000, wsNormal);
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Both variants read the same entry. Each round uses a new form of 300 x 200, so the desktop
    // size can only come from the saver.
    for (FormSaverVariant variant : {FormSaverVariant::Korva, FormSaverVariant::Reader}) {
        QWidget form;
        form.setObjectName("frmHuge");
        form.resize(300, 200);
        auto* saver = new TFormSaver(&form, variant);
        saver->setKey(kUserKey);
        saver->Loaded();
        EXPECT_EQ(form.size(), desktop.size());
    }
}

TEST_F(FormSaverTest, WithoutMainFormAndKeyTheCaptionNamesTheKey) {
    QWidget form;
    form.setObjectName("frmAbout");
    // With no key set and no main form, the title becomes the last part of the key, so it has to
    // be set before Loaded().
    form.setWindowTitle("About KORVA");
    auto* saver = new TFormSaver(&form);
    saver->Loaded();
    EXPECT_EQ(saver->Key(), "\\Software\\NORVEX\\About KORVA");
}

TEST_F(FormSaverTest, CentredFormWithNothingStoredOpensInTheMiddleOfTheWorkArea) {
    QWidget form;
    form.setObjectName("frmCentred");
    form.resize(200, 100);
    auto* saver = new TFormSaver(&form);
    saver->setKey(kUserKey);
    saver->setScreenCentred(true);
    saver->Loaded();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Half the spare room goes on each side, and the work area's own corner is added because it
    // need not be 0, 0. For an area of 1920 x 1040 at 0, 0, the form opens at 860, 470.
    EXPECT_EQ(form.x(), (work.width() - 200) / 2 + work.left());
    EXPECT_EQ(form.y(), (work.height() - 100) / 2 + work.top());
}
