/*
 * Builds a whole element in memory from a shape that gives the counts, the file type and the
 * optional parts wanted. MakeFixtureElement runs one Builder over a new element, which fills the
 * header fields, properties, persons, milestones and groups, then classification and server
 * information where asked, and indexes the objects at the end. The values set here follow from the
 * shape and from running indexes, so equal shapes get equal values. Persons must be built before
 * the groups, because items and questions pick their person identities from the list kept while
 * persons are made. One counter hands out the identities of persons, milestones, categories,
 * items, questions and actions, so changing the order of the steps renumbers the records.
 */
#include "model/ElementFixtures.h"

#include "model/DueDates.h"
#include "model/NumUtils.h"
#include "model/ObjectIds.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"

#include <algorithm>
#include <utility>

namespace korva {

namespace {

// The first identity NewId() gives. BuildTransactions also counts from it, so a pending
// transaction names whichever object received that number, if one did.
constexpr uint32_t kFirstFixtureId = 0x00200000;

std::string Numbered(std::string_view what, int32_t n) {
    return std::string(what) + " " + std::to_string(n);
}

// A few bytes that change from record to record, standing for fields a later version appended.
Abyte TailBytes(int32_t n, int32_t length) {
    // A length of 0 gives no bytes. Each value keeps only its low eight bits: for n = 99 the first
    // sum is 693, stored as 181.
    Abyte bytes(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(n * 7 + i * 13);
    return bytes;
}

// Packs the first four characters into a number with the first one in the lowest byte; shorter
// texts are filled up with blanks and characters after the fourth are ignored. "U" becomes
// 0x20202055 and "OP10" becomes 0x3031504F.
int32_t CodeOf(std::string_view text) {
    std::string padded = std::string(text) + "    ";
    uint32_t code = 0;
    for (int i = 3; i >= 0; --i)
        code = code << 8 | static_cast<uint8_t>(padded[static_cast<size_t>(i)]);
    return static_cast<int32_t>(code);
}

// Serves for one Build() on a new element: records are appended and the identity counter runs on,
// so a second call would not start afresh. It keeps references to the shape and the element, and
// both must live as long as it does.
class Builder {
public:
    Builder(const TElementShape& shape, TElement& element) : s_(shape), e_(element) {}

    void Build() {
        InitElement(e_);
        AllocateMilestoneSlots(e_);
        e_.kind = kKindElement;
        e_.objectId = kElementObjectId;
        e_.programID = "KORVA 4";
        e_.versionID = 13;
        e_.fileType = s_.fileType;
        e_.demo = s_.demo ? "<D> 20180301" : "";
        e_.name = s_.name;
        e_.UpdateCounter = 41;
        e_.baselineCount = 3;
        e_.sourceId = 0;
        e_.fileKey = 0x5EED1234;
        e_.flags = kElementFlagOneTime | kElementFlagNotifyNotes;
        if (s_.classified) e_.flags |= kElementFlagClassified;
        e_.reservedHeader = 0x01020304;
        e_.headerLength = kElementFileHeaderLength;
        e_.openMode = s_.server ? kOpenModeServer : kOpenModeWritable;
        e_.securityKey = s_.securityKey;
        // The flag goes with a key that is not empty. The buffer takes at most
        // kSecurityKeyCapacity bytes, so a longer key is cut there while securityKey holds it
        // whole.
        if (!s_.securityKey.empty()) {
            e_.flags |= kElementFlagSecurityKey;
            std::copy_n(s_.securityKey.begin(),
                        std::min(s_.securityKey.size(), kSecurityKeyCapacity),
                        e_.keyBuffer.begin());
        }

        BuildProperties();
        BuildPersons();
        BuildMilestones();
        for (int32_t g = 0; g < kGroupCount; ++g) BuildGroup(g);
        if (s_.classified) BuildClassification();
        if (s_.server) BuildServerInfo();
        e_.trailingBytes = TailBytes(99, 24);
        // The counter stands one past the last identity given. Each group has at least one
        // category, so by now some identity has been handed out.
        e_.lastObjectId = nextId_ - 1;
        // Needs all the records in place, so it comes after the last step that creates one. The
        // modified mark is cleared after it, whatever the steps before did to that mark.
        RebuildObjectRefs(e_);
        e_.modified = 0;
    }

private:
    uint32_t NewId() { return nextId_++; }

    // Wraps after 700 days to keep the dates close to the base date: offset 705 gives the same day
    // as offset 5. Two wrapped dates need not be in the order of their offsets, so callers that
    // need an order add the distance outside this call.
    int32_t Date(int32_t offset) const { return s_.baseDate + offset % 700; }

    // Goes round the persons made so far: with three persons, n = 4 gives the second. With no
    // persons it gives 0, the value for nobody.
    uint32_t PersonId(int32_t n) const {
        if (personIds_.empty()) return 0;
        return personIds_[static_cast<size_t>(n) % personIds_.size()];
    }

    void BuildProperties() {
        // \xE9 and \xE8 are single bytes above the ASCII range, not UTF-8 sequences, so code that
        // handles this text must take bytes as they are.
        e_.notes = "Notes of the element: caf\xE9 cr\xE8me, \"quoted\" text.\r\nSecond line.";
        if (s_.longTextBytes > 0) {
            std::string text;
            text.reserve(static_cast<size_t>(s_.longTextBytes));
            while (text.size() < static_cast<size_t>(s_.longTextBytes)) {
                text += "A long line of notes that goes on. ";
            }
            // The loop adds whole sentences and may overshoot, so the text is cut to the exact
            // size wanted.
            text.resize(static_cast<size_t>(s_.longTextBytes));
            // The repeated sentence is 35 characters long and ends in a blank, so a size of 35 or
            // 70 would leave a blank at the end. FieldReader::Str drops trailing blanks, and such
            // a text would come back shorter than it was written.
            text.back() = '.';
            e_.notes = std::move(text);
        }
        e_.notesViewed = 0;
        e_.expanded = 1;
        e_.udfNames = "Cost centre\r\nReviewed\r\nUDF (C)\r\nExternal\r\nUDF (E)\r\nSigned off\r\n";
        e_.udfActive = 0xF4;
        // The two server numbers are also set without the server option when the file type is not
        // kFileTypeElement; lastServerTx is set for the server option alone.
        e_.serverFileId = s_.server || s_.fileType != kFileTypeElement ? 5150 : 0;
        e_.serverValue = s_.server || s_.fileType != kFileTypeElement ? 77 : 0;
        e_.lastServerTx = s_.server ? 9001 : 0;
        for (int32_t slot = 0; slot < kUserVarDefCount; ++slot) {
            TUserVarDef& definition = e_.userVarDefs[static_cast<size_t>(slot)];
            definition.name = Numbered("Selection", slot + 1);
            // Slots take 0, 1, 2 and 3 options in turn. Texts and codes are added in the same pass
            // to stay in step: slot 3 gets three text lines and the codes OP30, OP31 and OP32.
            const int32_t options = slot % 4; // slots with no option are inactive
            definition.optionCount = options;
            definition.active = options > 0;
            for (int32_t k = 0; k < options; ++k) {
                if (k > 0) definition.optionTexts += "\r\n";
                definition.optionTexts += Numbered("Option", k + 1);
                definition.optionCodes.push_back(
                    CodeOf("OP" + std::to_string(slot) + std::to_string(k)));
            }
        }
        e_.maxActionCount = 25;
        e_.propertyBytes = TailBytes(1, 12);
        if (s_.transactions) BuildTransactions();
    }

    void BuildTransactions() {
        struct Sample {
            TValueType type;
            std::string text;
        };
        // One text per value type listed, in the form that type is written in. The unsigned
        // samples lie beyond the signed range of their width: 200 is over 127, 60000 over 32767
        // and 4000000000 over 2147483647.
        const Sample samples[] = {
            {vtNone, ""},
            {vtByte, "200"},
            {vtWord, "60000"},
            {vtCardinal, "4000000000"},
            {vtSmallInt, "-1234"},
            {vtInteger, "-123456789"},
            {vtBoolean, "True"},
            {vtChar, "Q"},
            {vtDate, JulianToText(Date(30))},
            {vtDateTime, "2019-03-15 13:45:30"},
            {vtImpacts, "1,2,3,4"},
            {vtByteBits, ByteToBitText(0xA5)},
            {vtWordBits, WordToBitText(0xA55A)},
            {vtString, "A new text, caf\xE9"},
            {vtPointer, ""},
            {vtBlock8, ""},
            {vtAnswer, "P,7"},
            {vtWeightedAnswer, "P,7 [25]"},
            {vtCode, "ABCD"},
        };
        uint32_t sequence = 500;
        for (const Sample& sample : samples) {
            TTransaction& tx = e_.pending.emplace_back();
            tx.sequence = sequence++;
            tx.command = sample.type % 2 ? 'C' : 'x';
            tx.secondId = kElementObjectId;
            tx.objectId = kFirstFixtureId + sample.type;
            // Both codes have four characters, the most readPendingTransactions keeps, so neither
            // is cut on reading.
            tx.fieldCode = sample.type % 3 ? "QANS" : "RNAM";
            tx.timeStamp = 43500.5 + sample.type;
            tx.userName = Numbered("user", sample.type);
            tx.oldValue.SetText(sample.text, sample.type);
            tx.newValue.SetText(sample.text, sample.type);
        }
        // The reader takes the number of records from pendingCount and not from the list, so the
        // two must agree.
        e_.pendingCount = static_cast<int32_t>(e_.pending.size());
        e_.sentCount = 0;
    }

    void BuildPersons() {
        const int32_t count = std::clamp(s_.persons, 0, kMaxPersonnel);
        for (int32_t i = 0; i < count; ++i) {
            auto person = std::make_unique<TPersonnel>();
            person->objectId = NewId();
            person->name = Numbered("Person", i + 1);
            // The last three digits run from 100 to 999 and start again after 900 persons, which
            // keeps the number's length constant.
            person->phone = "+1 555 0" + std::to_string(100 + i % 900);
            person->fax = "+1 555 1" + std::to_string(100 + i % 900);
            person->email = "person" + std::to_string(i + 1) + "@example.org";
            person->address1 = Numbered("Street", i + 1);
            person->address2 = "Building " + std::to_string(i % 7);
            person->address3 = "Town";
            person->notes = Numbered("Notes of person", i + 1);
            person->nameType = static_cast<uint8_t>(i % 3);
            person->userid = "user" + std::to_string(i + 1);
            person->flags = i % 5 == 0 ? kPersonFlagAdministrator : 0;
            person->bytes = TailBytes(i, i % 3);
            // The identity is noted while the record is still held here; after AppendPerson the
            // pointer is not used again.
            personIds_.push_back(person->objectId);
            AppendPerson(e_, person);
        }
        // An extract names its first person as the source. This replaces the 0 set in Build, so it
        // has to run after that assignment.
        if (s_.fileType == kFileTypeExtract && !personIds_.empty()) {
            e_.sourceId = static_cast<int32_t>(personIds_[0]);
        }
    }

    void BuildMilestones() {
        const int32_t count = std::clamp(s_.milestones, 0, kMilestoneSlots);
        for (int32_t i = 0; i < count; ++i) {
            TMilestone* milestone = AddMilestone(e_);
            milestone->objectId = NewId();
            milestone->name = "MS" + std::to_string(i + 1);
            milestone->caption = Numbered("Milestone", i + 1);
            milestone->text = Numbered("What milestone", i + 1) + " means.";
            // Milestones lie 60 days apart until Date wraps: the twelfth is 660 days after the
            // base date, but the thirteenth, at offset 720, is only 20 days after it. The list is
            // therefore not in date order when it is long.
            milestone->date = Date(60 * i);
            milestone->bytes = TailBytes(i, 4);
        }
    }

    void BuildGroup(int32_t g) {
        TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        group.kind = kGroupKinds[static_cast<size_t>(g)];
        group.weight = g == 0 ? 10 : (g == 1 ? 3 : 1);
        group.expanded = static_cast<uint8_t>(g % 2);
        group.reservedInt = 1000 + g;
        // Whole-number division lowers the limits by one at every second step: 5, 5, 4, 4, 3 for
        // the first array and 3, 3, 2, 2, 1 for the second.
        for (int32_t i = 0; i < 5; ++i) {
            group.maxLvlMed[static_cast<size_t>(i)] = static_cast<int16_t>(5 - i / 2);
            group.maxLvlLow[static_cast<size_t>(i)] = static_cast<int16_t>(3 - i / 2);
        }
        group.bytes = TailBytes(g, 6);

        // At least one category is made even when the shape asks for none, since the items are
        // divided by this number below.
        const int32_t categories =
            std::clamp(s_.categories[static_cast<size_t>(g)], 1, kMaxCategories);
        const int32_t items = std::clamp(s_.items[static_cast<size_t>(g)], 0, kMaxItems);
        BuildCategories(group, g, categories);

        // Items spread over the categories in order, each category's items contiguous.
        int32_t next = 0;
        for (int32_t c = 0; c < categories; ++c) {
            TCategory& category = *group.categories[c];
            // The first categories take one item more when the division leaves a remainder. Ten
            // items in four categories give shares of 3, 3, 2 and 2, with first items 1, 4, 7 and
            // 9. Positions count from 1, and a category without items has 0. These ranges hold
            // only because the items are appended afterwards in the same order.
            const int32_t share = items / categories + (c < items % categories ? 1 : 0);
            category.firstItem = static_cast<uint16_t>(share > 0 ? next + 1 : 0);
            category.itemCount = static_cast<uint16_t>(share);
            next += share;
        }

        // Caps the questions per template so that all templates together stay within
        // kMaxQuestions. The test for items also keeps the division from meeting a zero. Only the
        // first group uses the result.
        const int32_t perTemplate =
            items > 0 ? std::clamp(s_.questionsPerTemplate, 0, kMaxQuestions / items) : 0;
        for (int32_t k = 0; k < items; ++k) {
            std::unique_ptr<TItem> record;
            if (g == 0) {
                auto templ = std::make_unique<TTemplate>();
                FillItem(*templ, g, k);
                BuildQuestions(group, *templ, perTemplate);
                record = std::move(templ);
            } else {
                // Held as a TProdRisk until FillRisk is done, because a TItem pointer would not
                // give access to the description and actions.
                std::unique_ptr<TProdRisk> risk;
                if (g == 1) {
                    risk = std::make_unique<TProdRisk>();
                } else {
                    risk = std::make_unique<TProblem>();
                }
                FillItem(*risk, g, k);
                // Must follow FillItem, whose current ratings it may copy into the ratings before
                // actions.
                FillRisk(*risk, k);
                record = std::move(risk);
            }
            AppendItem(group, record);
        }
        group.itemNumberCounter = items;
        if (s_.fileType == kFileTypeExtract) {
            // Every other item and question is outside the extract.
            for (int32_t k = 0; k < items; k += 2) SetBit(group.filterBits[fmExtractScope], k);
            for (int32_t q = 0; q < group.questionCount; q += 2) {
                SetBit(group.questionFilterBits[fmExtractScope], q);
            }
        }
    }

    // Top-level categories, each followed by up to three children.
    void BuildCategories(TRiskType& group, int32_t g, int32_t count) {
        // The first pass only creates the records; the second links them, since a link may name a
        // category further on in the list.
        for (int32_t i = 0; i < count; ++i) {
            auto category = std::make_unique<TCategory>();
            category->objectId = NewId();
            category->name = Numbered(g == 0 ? "Process area" : "Area", i + 1);
            category->weight = static_cast<uint16_t>(1 + i % 100);
            category->expanded = static_cast<uint8_t>(i % 2);
            category->bytes = TailBytes(i, i % 4);
            AppendCategory(group, category);
        }
        int32_t previousTop = -1;
        // Links use positions counted from 1, hence the - 1 on each access, and -1 stands for
        // none. With six categories, 1 is a top category with children 2, 3 and 4, and 5 is the
        // next top with child 6. Categories 1 and 5 are linked as neighbours, as are 2, 3 and 4.
        int32_t index = 1;
        while (index <= count) {
            TCategory& top = *group.categories[index - 1];
            top.parentIndex = -1;
            top.depth = 0;
            top.prevIndex = static_cast<int16_t>(previousTop);
            if (previousTop > 0)
                group.categories[previousTop - 1]->nextIndex = static_cast<int16_t>(index);
            previousTop = index;
            int32_t previousChild = -1;
            for (int32_t k = 1; k <= 3 && index + k <= count; ++k) {
                const int32_t childIndex = index + k;
                TCategory& child = *group.categories[childIndex - 1];
                child.parentIndex = static_cast<int16_t>(index);
                child.depth = 1;
                child.prevIndex = static_cast<int16_t>(previousChild);
                if (previousChild > 0) {
                    group.categories[previousChild - 1]->nextIndex =
                        static_cast<int16_t>(childIndex);
                }
                previousChild = childIndex;
                top.children.push_back(static_cast<uint16_t>(childIndex));
            }
            top.childCount = static_cast<uint16_t>(top.children.size());
            // Steps over the top category and the children it just took. As it advances by at
            // least one, the loop ends.
            index += 1 + top.childCount;
        }
        // The second category is a child of the first, so two levels exist as soon as there is
        // more than one category.
        group.levelDepth = count > 1 ? 2 : 1;
    }

    // Fills what templates, product risks and problems have in common. The remainders differ from
    // field to field, so neighbouring fields and records mostly hold different values and an
    // exchanged field shows up.
    void FillItem(TItem& item, int32_t g, int32_t k) {
        static constexpr char kLevels[] = "HMLTNX";
        item.objectId = NewId();
        item.name = Numbered(g == 0 ? "Template" : (g == 1 ? "Product risk" : "Problem"), k + 1) +
                    " \xE0 caf\xE9";
        item.weight = 1 + k % 1000;
        item.level = kLevels[k % 6];
        item.udf = static_cast<uint16_t>(k % 256);
        // Likelihoods stay within 0 to 5 and impacts within 0 to 6, the ranges likelihoodInRange
        // and impactInRange let through unchanged. For k = 5 the four impacts are 5, 6, 0 and 1.
        item.probability = static_cast<int16_t>(k % 6);
        item.perfImpact = static_cast<uint8_t>(k % 7);
        item.safeImpact = static_cast<uint8_t>((k + 1) % 7);
        item.costImpact = static_cast<uint8_t>((k + 2) % 7);
        item.schdImpact = static_cast<uint8_t>((k + 3) % 7);
        item.affectsCost = static_cast<uint8_t>(k % 2);
        item.affectsSchd = static_cast<uint8_t>((k + 1) % 2);
        item.affectsPerf = 1;
        item.lastUpdate = Date(k);
        item.updateSpare = k * 3;
        item.history.count = 2;
        // A history date is kept in 16 bits as days after 0x250000: day 2458558 is stored as
        // 33726. The base date must leave the result between 0 and 65535. The number of entries
        // has to match the count set above.
        item.history.entries = {
            {static_cast<uint16_t>(Date(k) - 0x250000), static_cast<uint16_t>(k),
             static_cast<uint16_t>(g == 0 ? k + 1 : 0)},
            {static_cast<uint16_t>(Date(k + 5) - 0x250000), static_cast<uint16_t>(k + 1),
             static_cast<uint16_t>(g == 0 ? k + 2 : 0)},
        };
        // The four roles take consecutive persons, so with fewer than four persons some of them
        // share one.
        item.initialize = PersonId(k);
        item.monitor = PersonId(k + 1);
        item.approve = PersonId(k + 2);
        item.perform = PersonId(k + 3);
        item.startDate = Date(k + 10);
        item.begActivityDate = Date(k + 20);
        // 0.25 and 0.75 are exact in binary, so they can be compared for equality after being
        // stored as a float.
        item.beginActivityPct = 0.25f;
        item.beginActivityMS = static_cast<uint8_t>(k % 32);
        // The 30 days are added outside Date, so the end stays after the beginning where the
        // offset wraps. For k = 679 the beginning is day 699 and the end day 729, while Date(k +
        // 50) would fall back to day 29.
        item.endActivityDate = Date(k + 20) + 30;
        item.endActivityPct = 0.75f;
        item.endActivityMS = static_cast<uint8_t>((k + 1) % 32);
        item.notes = Numbered("Notes of item", k + 1) + "\r\nwith a second line";
        item.oldPerfImpact = static_cast<uint8_t>((k + 4) % 7);
        item.oldSafeImpact = static_cast<uint8_t>((k + 5) % 7);
        item.oldCostImpact = static_cast<uint8_t>((k + 6) % 7);
        item.oldSchdImpact = static_cast<uint8_t>(k % 7);
        item.admin.text = k % 3 == 0 ? Numbered("Message to the administrator about", k + 1) : "";
        // These differ from the current ratings on purpose of the offsets: k = 0 has likelihood 0
        // now and 2 before. FillRisk overwrites them for a risk or problem without a completed
        // action.
        item.origProbability = static_cast<int16_t>((k + 2) % 6);
        item.origPerfImpact = static_cast<uint8_t>((k + 1) % 7);
        item.origSafeImpact = static_cast<uint8_t>((k + 2) % 7);
        item.origCostImpact = static_cast<uint8_t>((k + 3) % 7);
        item.origSchdImpact = static_cast<uint8_t>((k + 4) % 7);
        // Slots 0, 4, 8 and so on have no options in BuildProperties and so get no code. The
        // others select their slot's first option, such as OP50 for slot 5.
        for (size_t i = 0; i < item.udv.size(); ++i)
            item.udv[i] = i % 4 ? CodeOf("OP" + std::to_string(i) + "0") : 0;
        item.riskidnum = k + 1;
        item.classified = k % 4;
        item.position = static_cast<uint16_t>(k);
        item.bytes = TailBytes(k, k % 5);
        if (TTemplate* templ = AsTemplate(&item))
            templ->tempInfo = Numbered("Template information", k + 1);
    }

    void FillRisk(TProdRisk& risk, int32_t k) {
        risk.desc = Numbered("Description of item", k + 1);
        risk.refFiles = "http://example.org/item" + std::to_string(k + 1) + "\r\nplans\\item.doc";
        // A negative number of actions counts as none.
        const int32_t actions = std::max(s_.actionsPerItem, 0);
        bool completed = false;
        for (int32_t i = 0; i < actions; ++i) {
            auto action = MakeAction(k, i);
            // Asked before AppendActionItem, after which the action is not used here again.
            completed |= action->completed > 0;
            AppendActionItem(risk.actions, action);
        }
        // The same rule repairInitialRatings keeps on reading. With other values here, an element
        // written and read back would differ from the one built.
        if (!completed) {
            // Without a completed action the ratings before actions are the current ones.
            risk.origProbability = risk.probability;
            risk.origPerfImpact = risk.perfImpact;
            risk.origSafeImpact = risk.safeImpact;
            risk.origCostImpact = risk.costImpact;
            risk.origSchdImpact = risk.schdImpact;
        }
        // Runs once the list is complete, as an action appended later would not be considered.
        FindNextDueAction(risk.actions);
    }

    // Actions in due-date order, the first of every third list completed.
    std::unique_ptr<TActionItem> MakeAction(int32_t owner, int32_t i) {
        auto action = std::make_unique<TActionItem>();
        action->objectId = NewId();
        action->text = Numbered("Action", i + 1) + " of " + std::to_string(owner + 1);
        // The 14 days per action are added outside Date, so due dates rise within a list even
        // where the owner's offset wraps. Owner 0 has actions due on days 40, 54 and 68 after the
        // base date.
        action->dueDate = Date(owner + 40) + 14 * i;
        // 0 marks an action not completed. Owners 0, 3, 6 and so on have their first action
        // completed.
        action->completed = owner % 3 == 0 && i == 0 ? Date(owner + 41) : 0;
        action->beginDate = Date(owner + 30);
        action->started = Date(owner + 31);
        action->actionSpare = static_cast<int16_t>(i);
        action->probability = static_cast<int16_t>((owner + i) % 6);
        action->perfImpact = static_cast<uint8_t>((owner + i) % 7);
        action->safeImpact = static_cast<uint8_t>((owner + i + 1) % 7);
        action->costImpact = static_cast<uint8_t>((owner + i + 2) % 7);
        action->schdImpact = static_cast<uint8_t>((owner + i + 3) % 7);
        action->description = Numbered("What action", i + 1) + " does.";
        action->bytes = TailBytes(i, i % 3);
        return action;
    }

    // Appends the template's questions to the group's one list, where each template owns a
    // contiguous run. With three questions per template, the second template has firstQuestion 4,
    // and its first question has number 3 and position 1.
    void BuildQuestions(TRiskType& group, TTemplate& templ, int32_t count) {
        templ.questionCount = static_cast<uint16_t>(count);
        templ.firstQuestion = count > 0 ? group.questionCount + 1 : 0;
        for (int32_t j = 0; j < count; ++j) {
            auto question = std::make_unique<TQuestion>();
            // Counts over the whole group, unlike j, which starts again in each template. It
            // relies on AppendQuestion raising questionCount before the next pass.
            const int32_t n = group.questionCount;
            question->objectId = NewId();
            question->futureForm = "Will the team " + Numbered("check point", n + 1) + "?";
            question->currentForm = "Has the team " + Numbered("checked point", n + 1) + "?";
            question->answer = static_cast<uint8_t>(n % 5);
            question->maxWeight = static_cast<uint16_t>(1 + n % 1000);
            question->baseWeight = question->maxWeight;
            question->partial = static_cast<uint8_t>(1 + n % 9);
            switch (question->answer) {
            case kAnswerYes:
                question->compliant = static_cast<int16_t>(question->maxWeight);
                break;
            case kAnswerPartial: {
                // partial is in tenths of the full weight and runs from 1 to 9: weight 20 with
                // partial 2 scores 4. Small weights can miss the open range between 0 and the full
                // weight; weight 1 has no whole number inside it, so that answer becomes unknown.
                const int32_t score = MulDiv(question->maxWeight, question->partial, 10);
                if (score < 1 || score >= question->maxWeight) {
                    question->answer = kAnswerUnknown; // a Partial answer must score between
                    question->compliant = 0;
                } else {
                    question->compliant = static_cast<int16_t>(score);
                }
                break;
            }
            default:
                question->compliant = 0;
                break;
            }
            question->reference = Numbered("Reference", n + 1);
            question->refFile = "refs\\question" + std::to_string(n + 1) + ".pdf";
            question->keywords = "risk, review, " + std::to_string(n + 1);
            question->perform = PersonId(n);
            question->notes = Numbered("Notes of question", n + 1);
            question->admin.text = n % 4 == 1 ? Numbered("Question message", n + 1) : "";
            question->lastUpdate = Date(n);
            question->questionSpare = n;
            question->history.count = 1;
            question->history.entries = {{static_cast<uint16_t>(Date(n) - 0x250000),
                                          static_cast<uint16_t>(n), static_cast<uint16_t>(n + 7)}};
            question->flags = n % 2 ? kQuestionFlagInvertYesNo : 0;
            question->classified = n % 3;
            question->number = static_cast<uint16_t>(n);
            question->position = j + 1;
            question->bytes = TailBytes(n, n % 4);
            for (int32_t i = 0; i < std::max(s_.actionsPerQuestion, 0); ++i) {
                auto action = MakeAction(n, i);
                AppendActionItem(question->actions, action);
            }
            FindNextDueAction(question->actions);
            AppendQuestion(group, question);
        }
        // Points at the template's first question, with - 1 turning the position into an offset.
        // Later templates append to the same list, so the pointer relies on the list's storage
        // staying where it is.
        if (count > 0) templ.questions = group.questions.Data() + (templ.firstQuestion - 1);
    }

    void BuildClassification() {
        TSecClassInfo& info = e_.secClassInfo;
        info.classType = 'D';
        info.reasons = 0x54;
        info.classifiedBy = "Security officer";
        info.declassify = "On completion";
        info.sources = {{"Source guide A", "2030"}, {"Source guide B", "OADR"}};
        info.sourceCount = static_cast<uint16_t>(info.sources.size());
        info.markerTexts = "(U)\r\n(C)\r\n(S)";
        info.definitionTexts = "UNCLASSIFIED\r\nCONFIDENTIAL\r\nSECRET";
        info.definitionCodes = {CodeOf("U"), CodeOf("C"), CodeOf("S")};
        // Must equal the number of codes and of lines in definitionTexts, which run in parallel.
        info.definitionCount = 3;
    }

    void BuildServerInfo() {
        e_.svrInfo = std::make_unique<TSvrInfo>();
        TSvrInfo& info = *e_.svrInfo;
        info.serverType = 'T';
        info.svrConnection = "server.example.org:7070";
        info.svrNumber = 12;
        info.svrFlag1 = 0;
        info.svrFlag2 = 1;
        info.serverUser = "user1";
        info.svrText1 = "EXAMPLE";
        info.svrText2 = "";
        info.serverFileName = "plan.k4c";
        info.svrText3 = "spare";
        info.svrSpare = {17, -17};
        info.bytes = TailBytes(3, 8);
    }

    const TElementShape& s_;
    TElement& e_;
    uint32_t nextId_ = kFirstFixtureId;
    // Identities in the order the persons were made; filled by BuildPersons and only read
    // afterwards.
    std::vector<uint32_t> personIds_;
};

} // namespace

TElementShape DemoElementShape() {
    return TElementShape{};
}

TElementShape MaximumElementShape() {
    TElementShape shape;
    shape.name = "Maximum element";
    shape.categories = {kMaxCategories, kMaxCategories, kMaxCategories};
    shape.items = {kMaxItems, kMaxItems, kMaxItems};
    // Rounded down, so the questions of a full set of templates do not exceed kMaxQuestions; the
    // cap in BuildGroup comes to the same number.
    shape.questionsPerTemplate = kMaxQuestions / kMaxItems;
    shape.actionsPerItem = 2;
    shape.actionsPerQuestion = 1;
    shape.persons = kMaxPersonnel;
    shape.milestones = kMilestoneSlots;
    shape.server = true;
    shape.classified = true;
    return shape;
}

// The caller owns the element. The Builder lasts for this one statement, so its references to the
// shape and element end with it.
std::unique_ptr<TElement> MakeFixtureElement(const TElementShape& shape) {
    auto element = std::make_unique<TElement>();
    Builder(shape, *element).Build();
    return element;
}

} // namespace korva
