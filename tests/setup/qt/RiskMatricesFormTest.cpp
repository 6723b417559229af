// The Edit Risk Matrices window on the offscreen platform: painting and picking with the mouse,
// Reset through default thresholds that Cancel throws away, Ok writing only changes, and Apply
// to all, which Cancel does not undo.
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "controls/OptWarning.h"
#include "controls/qt/LedBlock.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "platform/UiServices.h"
#include "setup/qt/RiskMatricesForm.h"

namespace korva {
namespace {

// Runs `act` on the modal window of type T as soon as it shows (exec() blocks the test).
template <class T> void WhenShown(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* form = qobject_cast<T*>(QApplication::activeModalWidget());
        if (form && form->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

class RiskMatricesFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::setUi(&ui_);
        previousWarnings_ = setOptionalWarningUi(&warnings_);
    }
    void TearDown() override {
        setOptionalWarningUi(previousWarnings_);
        platform::setUi(previousUi_);
    }

    // An open element whose problem matrix is not the default one.
    TElement* openElement() {
        std::unique_ptr<TElement> element = CreateElement();
        SetDefaultLevelThresholds(*element);
        element->riskTypes[2].maxLvlLow = {1, 1, 1, 1, 1};
        element->riskTypes[2].maxLvlMed = {3, 3, 3, 3, 3};
        return appendOpenElement(element);
    }

    static QPoint cellCentre(TLEDBlock* column, int32_t cell) {
        for (int32_t y = 0; y < column->height(); ++y) {
            const int32_t x = column->width() / 2;
            if (column->LEDAtPos(x, y) != cell) continue;
            int32_t bottom = y;
            while (column->LEDAtPos(x, bottom + 1) == cell) ++bottom;
            return {x, (y + bottom) / 2};
        }
        return {-1, -1};
    }

    platform::ScriptedUi ui_;
    ScriptedOptionalWarningUi warnings_;
    platform::UiServices* previousUi_ = nullptr;
    OptionalWarningUi* previousWarnings_ = nullptr;
};

TEST_F(RiskMatricesFormTest, ColumnsShowTheElementsThresholdsInTheLevelStates) {
    TElement* element = openElement();
    TfrmModiRiskRng form(OpenElements(gElements.data(), gElementCount));
    form.setLevelsFromElement(*element);
    // Problems, impact 1: low 1, medium 3 of five cells.
    TLEDBlock* column = form.column(2, 1);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->objectName(), QStringLiteral("LEDBlockR2I1"));
    EXPECT_EQ(column->LEDCount(), 5);
    EXPECT_EQ(form.column(0, 3)->LEDCount(), 20);
    EXPECT_EQ(column->GetLEDState(0), lsOff);  // low
    EXPECT_EQ(column->GetLEDState(2), lsOn);   // medium
    EXPECT_EQ(column->GetLEDState(3), lsIdle); // high
    EXPECT_TRUE(form.rbLowRisk->isChecked());
    EXPECT_EQ(form.currentLevel(), kPaintLow);
}

TEST_F(RiskMatricesFormTest, LeftClickPaintsAndRightOrCtrlClickPicksTheLevel) {
    TElement* element = openElement();
    TfrmModiRiskRng form(OpenElements(gElements.data(), gElementCount));
    form.setLevelsFromElement(*element);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TLEDBlock* column = form.column(2, 1); // L M M H H
    // Right click on a high cell: the current level becomes high, nothing is painted.
    QTest::mouseClick(column, Qt::RightButton, {}, cellCentre(column, 4));
    EXPECT_EQ(form.currentLevel(), kPaintHigh);
    EXPECT_TRUE(form.rbHighRisk->isChecked());
    EXPECT_EQ(column->GetLEDState(4), lsIdle);
    EXPECT_EQ(column->GetLEDState(1), lsOn);
    // A left click paints from that cell upwards.
    QTest::mouseClick(column, Qt::LeftButton, {}, cellCentre(column, 1));
    EXPECT_EQ(column->GetLEDState(1), lsIdle);
    EXPECT_EQ(column->GetLEDState(0), lsOff);
    // Ctrl+click on the low cell picks low without painting.
    QTest::mouseClick(column, Qt::LeftButton, Qt::ControlModifier, cellCentre(column, 0));
    EXPECT_EQ(form.currentLevel(), kPaintLow);
    EXPECT_EQ(column->GetLEDState(1), lsIdle);
    form.reject();
    EXPECT_EQ(element->riskTypes[2].maxLvlMed[0], 3); // nothing applied
}

TEST_F(RiskMatricesFormTest, ResetThenCancelLeavesTheElementUnchanged) {
    TElement* element = openElement();
    WhenShown<TfrmModiRiskRng>([](TfrmModiRiskRng* form) {
        form->btnReset->click();
        EXPECT_EQ(form->column(2, 1)->GetLEDState(3), lsOff); // default low 4
        form->CancelBtn->click();
    });
    EditRiskMatrices(*element, OpenElements(gElements.data(), gElementCount));
    EXPECT_EQ(element->riskTypes[2].maxLvlLow[0], 1);
    EXPECT_EQ(element->riskTypes[2].maxLvlMed[0], 3);
    EXPECT_EQ(element->modified, 0);
}

TEST_F(RiskMatricesFormTest, OkWritesOnlyChangedThresholds) {
    TElement* element = openElement();
    WhenShown<TfrmModiRiskRng>([](TfrmModiRiskRng* form) { form->OKBtn->click(); });
    EditRiskMatrices(*element, OpenElements(gElements.data(), gElementCount));
    EXPECT_EQ(element->modified, 0);

    WhenShown<TfrmModiRiskRng>([](TfrmModiRiskRng* form) {
        form->btnReset->click();
        QTest::keyClick(form, Qt::Key_F10);
    });
    EditRiskMatrices(*element, OpenElements(gElements.data(), gElementCount));
    EXPECT_EQ(element->modified, 1);
    EXPECT_EQ(element->riskTypes[2].maxLvlLow[0], 4);
    EXPECT_EQ(element->riskTypes[2].maxLvlMed[4], 1);
}

TEST_F(RiskMatricesFormTest, ApplyToAllIsKeptByCancelInEveryOpenElement) {
    TElement* first = openElement();
    TElement* second = openElement();
    second->riskTypes[1].maxLvlLow = {2, 2, 2, 2, 2};
    // The first time the warning is cancelled: nothing is applied.
    warnings_.queueAnswer(platform::idCancel);
    warnings_.queueAnswer(platform::idOk);
    WhenShown<TfrmModiRiskRng>([](TfrmModiRiskRng* form) {
        form->btnReset->click();
        form->btnApplyToAll->click();
        EXPECT_EQ(gElements[0]->modified, 0);
        form->btnApplyToAll->click();
        form->CancelBtn->click();
    });
    EditRiskMatrices(*first, OpenElements(gElements.data(), gElementCount));
    ASSERT_EQ(warnings_.calls().size(), 2u);
    EXPECT_NE(warnings_.calls()[0].text.find("for ALL\rcurrently open Elements"),
              std::string::npos);
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].text, "New risk definitions have been applied.");
    for (TElement* element : {first, second}) {
        EXPECT_EQ(element->modified, 1);
        EXPECT_EQ(element->riskTypes[2].maxLvlLow[0], 4);
        EXPECT_EQ(element->riskTypes[1].maxLvlLow[0], 4);
    }
}

} // namespace
} // namespace korva
