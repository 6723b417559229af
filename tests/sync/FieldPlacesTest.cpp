// Where a described text field shows in the Detailed Report. A field that one layout shows,
// every layout shows (data/detailed.rml, detailed_web.rml, detailed.cxl); a field the product
// risks show, the problems show too (each layout's problem section), and so for the actions of
// every kind of item; and a shown field stands behind a print switch of the filter, unless it is
// one of the few every report shows. A place a field is missing from is named with the field.
// See "Adding a field" in CONTRIBUTING.md.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "filtering/FilterDefinition.h"
#include "filtering/FilterDialogState.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ItemCaptions.h"
#include "model/ItemFields.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/SpitTemplate.h"
#include "reporting/DetailedReport.h"
#include "reporting/ReportOptions.h"

namespace {

using namespace korva;

constexpr const char* kLayouts[] = {"detailed.rml", "detailed_web.rml", "detailed.cxl"};

// The fields every report shows, switches or not: the item's name, the question's text (its
// current or its future form) and the action's text.
const std::set<std::string_view> kAlwaysShown = {"name", "currentForm", "futureForm", "text"};

std::string readLayout(const char* name) {
    std::ifstream in(std::string(KORVA_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One text field of one kind of record, holding a text no other field holds.
struct Marked {
    std::string kind;
    std::string_view field;
    std::string marker;
};

template <class Record>
void mark(std::vector<Marked>& out, const std::string& kind,
          std::span<const ItemField<Record>> fields, Record* record) {
    ASSERT_NE(record, nullptr) << kind;
    // Every text of the description, stored, derived or of the session alike.
    for (const ItemField<Record>& field : fields) {
        const ItemFieldRef ref = field.of(*record);
        auto* text = std::get_if<TText*>(&ref);
        if (!text) continue;
        std::string marker = "Zq" + std::to_string(out.size()) + "qZ";
        **text = marker;
        out.push_back({kind, field.name, std::move(marker)});
    }
}

TActionItem* firstAction(TActionItemList& list) {
    return list.count > 0 ? list.items[0].get() : nullptr;
}

class FieldPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        TElementShape shape = demoElementShape();
        shape.transactions = false;
        slot_[0] = makeFixtureElement(shape);
        TElement& e = *slot_[0];
        for (TRiskType& group : e.riskTypes) {
            group.filterBits[fmPrimary].fill(0xFF);
            group.questionFilterBits[fmPrimary].fill(0xFF);
        }
        TTemplate* templ = asTemplate(e.riskTypes[0].items[0].get());
        ASSERT_NE(templ, nullptr);
        TQuestion* question = templateQuestion(e.riskTypes[0], *templ, 0);
        TProdRisk* risk = asProdRisk(e.riskTypes[1].items[0].get());
        TProdRisk* problem = asProdRisk(e.riskTypes[2].items[0].get());
        ASSERT_TRUE(question && risk && problem);
        mark<TItem>(marked_, "Template", sharedItemFields(), templ);
        mark<TTemplate>(marked_, "Template", templateFields(), templ);
        for (auto [kind, item] : {std::pair{"Product risk", risk}, std::pair{"Problem", problem}}) {
            mark<TItem>(marked_, kind, sharedItemFields(), item);
            mark<TProdRisk>(marked_, kind, prodRiskFields(), item);
        }
        mark<TQuestion>(marked_, "Question", questionFields(), question);
        mark<TActionItem>(marked_, "Question action", actionFields(),
                          firstAction(question->actions));
        mark<TActionItem>(marked_, "Product risk action", actionFields(),
                          firstAction(risk->actions));
        mark<TActionItem>(marked_, "Problem action", actionFields(), firstAction(problem->actions));
        opts_.fontName = "Arial";
        opts_.fontSize = 10;
    }

    // The report of the element through a layout, with every print switch on or off.
    std::string report(const char* layoutName, bool switches) {
        // Every box of the filter's print page: a switch added there is taken as it comes.
        setResetFilterValues(filter_);
        for (const FilterCheckInfo& box : filterChecks()) {
            if (box.page != 4) continue;
            uint8_t& value = filter_.*box.field;
            const auto bit = static_cast<uint8_t>(box.bit < 0 ? 1 : 0x80u >> box.bit);
            value = static_cast<uint8_t>(switches ? value | bit : value & ~bit);
        }
        filter_.rptActions = 3; // every action, done or not
        const DetailedLayout layout = convertDetailedLayout(readLayout(layoutName));
        EXPECT_NE(layout.output, DetailedOutput::None) << layoutName;
        TSpitTemplate engine(false, layout.templateText);
        DetailedRunHooks hooks;
        hooks.confirmMarkingErrors = [](const TElement&) { return true; };
        const int32_t count = 1;
        addDetailedReportValues(engine, layout, opts_, filter_, OpenElements(slot_, count), 0,
                                hooks);
        return engine.GenerateToString();
    }

    std::unique_ptr<TElement> slot_[1];
    std::vector<Marked> marked_;
    TFilter filter_;
    TReportOpts opts_;
};

TEST_F(FieldPlaces, EachShownTextFieldReachesEveryLayoutSectionAndPrintSwitch) {
    // shown[marker][layout] with the switches on, and with them off.
    std::map<std::string, std::map<std::string, bool>> on, off;
    for (const char* layout : kLayouts) {
        const std::string withSwitches = report(layout, true);
        const std::string without = report(layout, false);
        for (const Marked& m : marked_) {
            on[m.marker][layout] = withSwitches.find(m.marker) != std::string::npos;
            off[m.marker][layout] = without.find(m.marker) != std::string::npos;
        }
    }
    const auto shownAnywhere = [&](const Marked& m) {
        for (const char* layout : kLayouts)
            if (on[m.marker][layout]) return true;
        return false;
    };
    const auto find = [&](const std::string& kind, std::string_view field) -> const Marked* {
        for (const Marked& m : marked_)
            if (m.kind == kind && m.field == field) return &m;
        return nullptr;
    };
    int32_t shownFields = 0;
    for (const Marked& m : marked_) {
        if (!shownAnywhere(m)) continue;
        ++shownFields;
        for (const char* layout : kLayouts)
            EXPECT_TRUE(on[m.marker][layout])
                << m.kind << " field `" << m.field << "` is shown by another layout but not by "
                << "data/" << layout << ": give it its line there";
        for (const char* layout : kLayouts)
            EXPECT_TRUE(!off[m.marker][layout] || kAlwaysShown.count(m.field))
                << m.kind << " field `" << m.field << "` shows in data/" << layout
                << " with every print switch off: give it a print switch of the filter (TFilter's "
                << "rpt... value, its incl flag in reporting/DetailedReport.cpp, its box on the "
                << "filter's print page and its key in the filter files)";
    }
    // What the product risks show, the problems show; what the actions of one kind of item
    // show, the actions of every kind show.
    const struct {
        const char* shown;
        const char* also;
        const char* section;
    } families[] = {
        {"Product risk", "Problem", "{PROB}"},
        {"Problem", "Product risk", "{RISK}"},
        {"Product risk action", "Problem action", "{PACTION}"},
        {"Problem action", "Product risk action", "{RACTION}"},
        {"Product risk action", "Question action", "{ACTION}"},
        {"Question action", "Product risk action", "{RACTION}"},
    };
    for (const auto& family : families) {
        for (const Marked& m : marked_) {
            if (m.kind != family.shown || !shownAnywhere(m)) continue;
            const Marked* other = find(family.also, m.field);
            ASSERT_NE(other, nullptr) << family.also << " " << m.field;
            EXPECT_TRUE(shownAnywhere(*other))
                << m.kind << " field `" << m.field << "` is shown, but not for the " << family.also
                << " records: give it its line in the " << family.section
                << " section of each layout (and its value in reporting/DetailedReport.cpp)";
        }
    }
    // The run showed what every report shows.
    EXPECT_GE(shownFields, 10);
    for (const char* kind : {"Template", "Product risk", "Problem"})
        EXPECT_TRUE(shownAnywhere(*find(kind, "name"))) << kind;
}

} // namespace
