// Every described field of templates, product risks, problems, questions and action items
// (model/ItemFields.h) survives each place that carries it: the element file, the XML export and
// import, the deep copy, the extract and the merge. Each field is given a value of its kind that
// no fixture holds; a field a place loses is named with the place still to change. The change-log
// codes of the description and of the sync descriptors name the same fields.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "OfflineFixture.h"
#include "SyncFixture.h"
#include "model/DeepCopy.h"
#include "model/ItemCaptions.h"
#include "model/ItemFields.h"
#include "model/MilestoneDates.h"
#include "model/XmlImport.h"
#include "model/XmlWriter.h"
#include "sync/Compare.h"
#include "sync/FieldTable.h"
#include "sync/Merge.h"
#include "sync/ServerSink.h"

namespace offline {

namespace {

using FT = ItemFieldType;

// The records the samples go to: the first template with its first question, the first product
// risk and problem of the persons' scopes, and the first action of a product risk.
struct Records {
    TTemplate* templ = nullptr;
    TQuestion* question = nullptr;
    TProdRisk* risk = nullptr;
    TProdRisk* problem = nullptr;
    TActionItem* action = nullptr;
};

Records recordsOf(TElement& e) {
    Records r;
    TRiskType& process = e.riskTypes[0];
    r.templ = asTemplate(process.items[0].get());
    if (r.templ) r.question = templateQuestion(process, *r.templ, 0);
    r.risk = asProdRisk(e.riskTypes[1].items[1].get());
    r.problem = asProdRisk(e.riskTypes[2].items[0].get());
    // Actions are kept in the order of their dates: the one of the lowest identity is found.
    if (r.risk) {
        for (uint16_t i = 0; i < r.risk->actions.count; ++i) {
            TActionItem* action = r.risk->actions.items[i].get();
            if (action && (!r.action || action->objectId < r.action->objectId)) r.action = action;
        }
    }
    return r;
}

// The sync descriptor of a code, the merge's own codes included.
const TFieldDescriptor* descriptorOf(std::string_view code) {
    for (const TFieldDescriptor* info : field::kAll)
        if (info->code == code) return info;
    return nullptr;
}

bool settable(FT type) {
    return type != FT::Identity && type != FT::Link && type != FT::Derived && type != FT::Session;
}

// A value of the field's kind, different from `current`. `n` makes values differ between fields.
int64_t numberSample(FT type, int32_t n, int64_t current, const TElement& e) {
    const auto other = [current](int64_t a, int64_t b) { return current == a ? b : a; };
    switch (type) {
    case FT::Letter:
        return other('L', 'M');
    case FT::Flag:
        return current ? 0 : 1;
    case FT::Weight:
        return other(40 + n % 50, 41 + n % 50);
    case FT::Likelihood:
        return other(4, 2);
    case FT::Impact:
        return other(5, 3);
    case FT::Tenths:
        return other(7, 3);
    case FT::Answer:
        return other(kAnswerNotApplicable, kAnswerNo);
    case FT::Bits:
        return current ^ 0x0001;
    case FT::Date:
        return other(2459000 + n, 2459100 + n);
    case FT::Milestone:
        return other(1, 2);
    case FT::Person:
        return other(e.personnel[0]->objectId, e.personnel[1]->objectId);
    case FT::Code:
        return TextToCode(std::string("SC") + static_cast<char>('A' + n % 26) + "X");
    default:
        return other(100 + n, 200 + n);
    }
}

void setSample(const ItemFieldRef& ref, FT type, int32_t n, const TElement& e) {
    std::visit(
        [&](auto* p) {
            using V = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<V, TText>) {
                *p = "Value of field " + std::to_string(n);
            } else if constexpr (std::is_same_v<V, UdvCodes>) {
                for (size_t i = 0; i < p->size(); ++i)
                    (*p)[i] = TextToCode(std::string("U") + static_cast<char>('A' + i) +
                                         static_cast<char>('A' + n % 26) + "Q");
            } else if constexpr (std::is_same_v<V, THistory>) {
                p->count = 2;
                p->entries.assign({THistoryEntry{static_cast<uint16_t>(0x2000 + n), 0x0101, 0},
                                   THistoryEntry{static_cast<uint16_t>(0x2100 + n), 0x0202, 0}});
            } else if constexpr (std::is_same_v<V, RecordBytes>) {
                p->assign({uint8_t{0xA5}, static_cast<uint8_t>(n)});
            } else if constexpr (std::is_same_v<V, float>) {
                *p = *p == 0.25f ? 0.5f : 0.25f;
            } else {
                *p = static_cast<V>(numberSample(type, n, static_cast<int64_t>(*p), e));
            }
        },
        ref);
}

// The places a field passes through, and what each must be told of a new field.
enum class Place { File, Xml, DeepCopy, Extract, Merge };

const char* placeText(Place place) {
    switch (place) {
    case Place::File:
        return "the element file writer and reader (model/ElementFileItems.cpp, "
               "ElementFileGroups.cpp)";
    case Place::Xml:
        return "the XML export and import (the field's `xmlAt` in model/ItemFields.cpp; an "
               "irregular form in model/XmlWriter.cpp and model/XmlFields.cpp)";
    case Place::DeepCopy:
        return "the deep copy (the field's copies in model/ItemFields.cpp)";
    case Place::Extract:
        return "the extract (the element file writer and reader, sync/Extract.cpp)";
    case Place::Merge:
        return "the merge (the field's `mergeAt` in model/ItemFields.cpp and its descriptor's "
               "merge letter in sync/FieldTable.h)";
    }
    return "";
}

// True when `place` is to carry the field of a record of the given kind.
template <class Record>
bool carries(Place place, const ItemField<Record>& field, bool risk, uint8_t deepCopies) {
    if (!settable(field.type)) return false;
    switch (place) {
    case Place::File:
    case Place::Extract:
        return field.store != ItemFieldStore::None;
    case Place::Xml:
        // The marking is exported for classified elements only, which the import refuses.
        return !field.xml.empty() && (field.kinds & (risk ? kOfRisks : kOfTemplates)) &&
               field.type != FT::Code;
    case Place::DeepCopy:
        return (field.copies & deepCopies) != 0;
    case Place::Merge: {
        const TFieldDescriptor* info = descriptorOf(field.codeFor(risk));
        return info && info->mergeLetter != 0 && field.store != ItemFieldStore::None;
    }
    }
    return false;
}

// One described record: its fields, whether it is a product risk's (or problem's) and its deep
// copy. Records of the same kind are found again in another element by `find`.
template <class Record> struct Kind {
    const char* name;
    std::span<const ItemField<Record>> fields;
    bool risk;
    uint8_t deepCopies;
    // The record's own rules applied after its samples, as the program keeps them.
    void (*settle)(TElement&, Record&) = nullptr;
};

// A record's fields and its base's, each with a sample.
struct Sampled {
    std::function<void(TElement&, int32_t&)> set;
    std::function<void(const TElement&, const TElement&, Place)> expectSame;
    std::function<void(const TElement&, const TElement&, Place)> expectDifferent;
};

template <class Record, class Find>
void addSampled(std::vector<Sampled>& out, Kind<Record> kind, Find find) {
    Sampled s;
    s.set = [kind, find](TElement& e, int32_t& n) {
        Record* record = find(e);
        ASSERT_NE(record, nullptr) << kind.name;
        for (const ItemField<Record>& field : kind.fields)
            if (settable(field.type)) setSample(field.of(*record), field.type, ++n, e);
        if (kind.settle) kind.settle(e, *record);
    };
    s.expectSame = [kind, find](const TElement& from, const TElement& to, Place place) {
        Record* a = find(const_cast<TElement&>(from));
        Record* b = find(const_cast<TElement&>(to));
        ASSERT_TRUE(a && b) << kind.name << " not found after " << placeText(place);
        for (const ItemField<Record>& field : kind.fields)
            if (carries(place, field, kind.risk, kind.deepCopies)) {
                EXPECT_TRUE(sameItemFieldValue(field.of(*a), field.of(*b)))
                    << kind.name << " field `" << field.name << "` is lost by " << placeText(place);
            }
    };
    s.expectDifferent = [kind, find](const TElement& from, const TElement& to, Place place) {
        Record* a = find(const_cast<TElement&>(from));
        Record* b = find(const_cast<TElement&>(to));
        ASSERT_TRUE(a && b) << kind.name;
        for (const ItemField<Record>& field : kind.fields)
            if (carries(place, field, kind.risk, kind.deepCopies)) {
                EXPECT_FALSE(sameItemFieldValue(field.of(*a), field.of(*b)))
                    << kind.name << " field `" << field.name
                    << "`: the master holds the sample already, the merge is not tested";
            }
    };
    out.push_back(std::move(s));
}

std::vector<Sampled> describedRecords() {
    std::vector<Sampled> all;
    const auto templ = [](TElement& e) { return recordsOf(e).templ; };
    const auto risk = [](TElement& e) { return recordsOf(e).risk; };
    const auto problem = [](TElement& e) { return recordsOf(e).problem; };
    const auto templItem = [](TElement& e) -> TItem* { return recordsOf(e).templ; };
    const auto riskItem = [](TElement& e) -> TItem* { return recordsOf(e).risk; };
    const auto problemItem = [](TElement& e) -> TItem* { return recordsOf(e).problem; };
    // A template's begin-activity date follows its milestone, and its start date the begin-activity
    // date, whenever its level is computed again.
    addSampled(all,
               Kind<TItem>{"Template", sharedItemFields(), false, kDeepCopyTemplate,
                           [](TElement& e, TItem& item) { MilestoneToActivityDate(e, item); }},
               templItem);
    addSampled(all, Kind<TTemplate>{"Template", templateFields(), false, kDeepCopyTemplate}, templ);
    addSampled(all, Kind<TItem>{"Product risk", sharedItemFields(), true, kDeepCopyRisk}, riskItem);
    addSampled(all, Kind<TProdRisk>{"Product risk", prodRiskFields(), true, kDeepCopyRisk}, risk);
    addSampled(all, Kind<TItem>{"Problem", sharedItemFields(), true, kDeepCopyRisk}, problemItem);
    addSampled(all, Kind<TProdRisk>{"Problem", prodRiskFields(), true, kDeepCopyRisk}, problem);
    addSampled(all, Kind<TQuestion>{"Question", questionFields(), false, kCopyEdited | kCopyStored},
               [](TElement& e) { return recordsOf(e).question; });
    addSampled(all, Kind<TActionItem>{"Action", actionFields(), true, kCopyEdited | kCopyStored},
               [](TElement& e) { return recordsOf(e).action; });
    return all;
}

} // namespace

class FieldRoundTrip : public OfflineTest {
protected:
    // Every described field of the master's sample records set to its sample.
    void setSamples(TElement& e) {
        for (TUserVarDef& definition : e.userVarDefs) definition.active = true;
        e.milestoneCount = std::max(e.milestoneCount, 3);
        if (e.milestones.size() < 3) e.milestones.resize(3);
        for (int32_t i = 0; i < 3; ++i)
            e.milestones[static_cast<size_t>(i)].date = 2458000 + 400 * i;
        int32_t n = 0;
        for (Sampled& record : records_) record.set(e, n);
    }
    void expectSame(const TElement& from, const TElement& to, Place place) {
        for (Sampled& record : records_) record.expectSame(from, to, place);
    }

    std::vector<Sampled> records_ = describedRecords();
};

TEST_F(FieldRoundTrip, EveryDescribedFieldSurvivesSaveAndOpenXmlAndTheDeepCopy) {
    TElement& m = master();
    setSamples(m);

    const std::string copyPath = folder_ + "Copy.K4m";
    ASSERT_TRUE(SaveElementCopy(m, N(copyPath)));
    std::unique_ptr<TElement> reopened;
    ASSERT_EQ(LoadElement(reopened, N(copyPath)), kLoadOk);
    expectSame(m, *reopened, Place::File);

    XmlImportResult imported;
    ASSERT_TRUE(importXmlText(elementToXmlText(m), N(folder_ + "Copy.xml"), imported));
    ASSERT_TRUE(imported.element);
    expectSame(m, *imported.element, Place::Xml);

    std::unique_ptr<TElement> copy;
    ASSERT_TRUE(DeepCopyElement(true, m, copy));
    expectSame(m, *copy, Place::DeepCopy);
    CloseElement(reopened);
}

TEST_F(FieldRoundTrip, EveryDescribedFieldReachesTheExtractAndComesBackByTheMerge) {
    setSamples(master());
    Extract();
    std::unique_ptr<TElement> extract;
    ASSERT_EQ(LoadElement(extract, N(ExtractPath(1))), kLoadOk);
    expectSame(master(), *extract, Place::Extract);
    CloseElement(extract);

    // The extract's person changes every field back to another sample; the merge brings them.
    editExtract(ExtractPath(1), [&](TElement& e) {
        int32_t n = 1000;
        for (Sampled& record : records_) record.set(e, n);
    });
    std::unique_ptr<TElement> edited;
    ASSERT_EQ(LoadElement(edited, N(ExtractPath(1))), kLoadOk);
    for (Sampled& record : records_) record.expectDifferent(*edited, master(), Place::Merge);
    TMergeRun run(openList(), masterSlot());
    run.mergeFile(N(ExtractPath(1)));
    expectSame(*edited, master(), Place::Merge);
    CloseElement(edited);
}

TEST(FieldDescription, ChangeLogCodesNameTheSameFieldsAsTheSyncDescriptors) {
    TElement e;
    TTemplate templ;
    TProdRisk risk;
    TQuestion question;
    TActionItem action;
    const auto check = [&e](auto fields, auto& record, bool isRisk, const char* kind) {
        for (const auto& field : fields) {
            const std::string_view code = field.codeFor(isRisk);
            if (code.empty()) continue;
            const TFieldDescriptor* info = descriptorOf(code);
            ASSERT_NE(info, nullptr) << kind << " `" << field.name << "`: no descriptor for "
                                     << code << " in sync/FieldTable.h";
            ASSERT_NE(info->at, nullptr) << code;
            EXPECT_EQ(fieldAddress(info->at(&record, e)),
                      std::visit([](auto* p) -> void* { return p; }, field.of(record)))
                << kind << " `" << field.name << "`: " << code
                << " names another field in sync/FieldTable.h";
        }
    };
    check(sharedItemFields(), static_cast<TItem&>(templ), false, "Template");
    check(templateFields(), templ, false, "Template");
    check(sharedItemFields(), static_cast<TItem&>(risk), true, "Product risk");
    check(prodRiskFields(), risk, true, "Product risk");
    check(questionFields(), question, false, "Question");
    check(actionFields(), action, false, "Action");

    // Every code of these records the change log knows is described.
    for (const TFieldDescriptor* info : field::kAll) {
        if (!info->at || std::string_view("TQROA").find(info->code[0]) == std::string_view::npos)
            continue;
        bool described = false;
        const auto find = [&](auto fields) {
            for (const auto& field : fields)
                described |= field.code == info->code || field.riskCode == info->code;
        };
        find(sharedItemFields());
        find(templateFields());
        find(prodRiskFields());
        find(questionFields());
        find(actionFields());
        EXPECT_TRUE(described) << info->code
                               << " names a field model/ItemFields.cpp does not "
                                  "describe";
    }
}

// An element server that notes the codes of the fields it is handed.
class CodeSink : public ServerChangeSink {
public:
    bool Connected() const override { return true; }
    uint16_t QueueUpdate(const TValue&, const TValue&, std::string_view code, uint32_t,
                         TElement&) override {
        codes.emplace(code);
        return kReplyOk;
    }
    uint16_t SendUpdateTransaction(TElement&, TTransaction&) override { return kReplyOk; }
    void ShowLastError() override {}
    TTransaction& scratchTransaction() override { return scratch; }

    std::set<std::string> codes;
    TTransaction scratch;
};

class FieldCompare : public syncfix::SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        classifiedProcessing = true;
        s.el().openMode = kOpenModeServer;
        setServerSink(&sink);
    }
    void TearDown() override {
        setServerSink(nullptr);
        SyncTest::TearDown();
    }

    // Every described field of `record` that the change log records under a code of its own
    // is set to a sample; `compare` runs the record's comparison; each code must reach the
    // server.
    template <class Record>
    void expectCompared(const char* kind, std::span<const ItemField<Record>> fields, Record& record,
                        bool risk, const std::function<void()>& compare) {
        sink.codes.clear();
        int32_t n = 0;
        std::vector<std::string_view> expected;
        for (const ItemField<Record>& field : fields) {
            const TFieldDescriptor* info = descriptorOf(field.codeFor(risk));
            // The level follows from the ratings and is never compared on its own.
            if (!info || !settable(field.type) || field.name == "level") continue;
            if (info->logLetter == 0 || info->effect == FieldStoreEffect::NextDue) continue;
            setSample(field.of(record), field.type, ++n, s.el());
            expected.push_back(info->code);
        }
        compare();
        for (const std::string_view code : expected)
            EXPECT_EQ(sink.codes.count(std::string(code)), 1u)
                << kind << " " << code << " is not compared: give it its place in the "
                << "comparison (`compareAt` in model/ItemFields.cpp)";
    }

    syncfix::Sample s = syncfix::makeSample();
    CodeSink sink;
};

TEST_F(FieldCompare, EveryDescribedFieldTheChangeLogKnowsIsCompared) {
    bool changed = false;
    std::unique_ptr<TTemplate> oldTemplate;
    DeepCopyTemplate(true, *s.t1, oldTemplate, &s.el());
    const auto compareTemplate = [&] {
        CompareTemplate(s.el(), 2, 1, *s.t1, *oldTemplate, changed);
    };
    expectCompared<TItem>("Template", sharedItemFields(), *s.t1, false, compareTemplate);
    expectCompared<TTemplate>("Template", templateFields(), *s.t1, false, compareTemplate);

    std::unique_ptr<TProdRisk> oldRisk;
    DeepCopyProdRisk(true, *s.r1, oldRisk, &s.el());
    const auto compareRisk = [&] { CompareRisk(s.el(), 1, 1, 1, *s.r1, *oldRisk, changed); };
    expectCompared<TItem>("Product risk", sharedItemFields(), *s.r1, true, compareRisk);
    expectCompared<TProdRisk>("Product risk", prodRiskFields(), *s.r1, true, compareRisk);
    expectCompared<TActionItem>("Action", actionFields(), *s.ra1, true, compareRisk);

    std::unique_ptr<TQuestion> oldQuestion;
    DeepCopyQuestion(true, *s.q1, oldQuestion);
    expectCompared<TQuestion>("Question", questionFields(), *s.q1, false,
                              [&] { CompareQuestion(s.el(), 2, 1, *s.q1, *oldQuestion, changed); });
}

// A field added to a record but not to its description would pass every test above unseen: the
// records keep the sizes the description was written for.
TEST(FieldDescription, RecordsHoldNoFieldTheDescriptionLacks) {
    const struct {
        const char* record;
        size_t size;
        size_t described;
    } records[] = {
        {"TItem", sizeof(TItem), 208},
        {"TTemplate", sizeof(TTemplate), 240},
        {"TProdRisk", sizeof(TProdRisk), 248},
        {"TQuestion", sizeof(TQuestion), 168},
        {"TActionItem", sizeof(TActionItem), 72},
    };
    for (const auto& r : records)
        EXPECT_EQ(r.size, r.described)
            << r.record << " changed: describe its new field in model/ItemFields.cpp (see "
            << "\"Adding a field\" in CONTRIBUTING.md), then give its new size here";
}

} // namespace offline
