/*
 * Builds a complete demonstration element in memory from constant tables whose dates are offsets
 * in days from a given day. The builder fills the header, persons and milestones first, then the
 * categories of the three groups, then the templates with their questions, and last the risks and
 * problems with their actions. Later steps lean on earlier ones: items name persons by table index
 * and are placed in categories that must already exist. One running counter supplies the object
 * ids throughout. When the records are in place, the object index is rebuilt, the levels are
 * computed and the modified mark is cleared.
 */
#include "model/DemoProgramme.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/DueDates.h"
#include "model/MilestoneDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/UteqDates.h"

namespace korva {

namespace {

// Object ids are handed out upwards from this value in building order, so the first person gets
// 0x00300000 and the second 0x00300001. Inserting a table row shifts the ids of the records built
// after it.
constexpr uint32_t kFirstDemoId = 0x00300000;

// One row of the person table. The role text ends up in the person's first address line, as
// addPerson shows.
struct PersonDef {
    const char* name;
    const char* role;
    bool administrator;
};

// The row order matters: the owner columns of the other tables are zero-based indexes into this
// one. Row 0 is also entered as initiator and approver of the items, so moving another person to
// the top changes those fields too.
const PersonDef kPersons[] = {
    {"Alex Morgan", "Programme manager", true},
    {"Priya Raman", "Systems engineering lead", false},
    {"Tomasz Kowal", "Procurement lead", false},
    {"Grace Okafor", "Safety manager", false},
    {"Daniel Reyes", "Construction manager", false},
    {"Mei Lin Chen", "Testing and commissioning lead", false},
};

// One milestone row. The caption is used twice, as the caption itself and as the start of the
// milestone's text.
struct MilestoneDef {
    const char* name;
    const char* caption;
    int32_t offset; // days from today
};

// The offsets run from -300 to 330 days, half of them past and half ahead. The begin dates in the
// template table, -250 to 300, lie inside that span; keep this in mind when moving either.
const MilestoneDef kMilestones[] = {
    {"SRR", "System Requirements Review", -300}, {"PDR", "Preliminary Design Review", -180},
    {"CDR", "Critical Design Review", -60},      {"CON", "Construction Start", 30},
    {"TST", "Integrated Testing", 200},          {"OPS", "Opening to Passengers", 330},
};

// One question in its two wordings, with the answer and weight it starts with. The partial value
// is stored whatever the answer is, so rows with another answer carry one as well.
struct QuestionDef {
    const char* future;  // before the template's begin date
    const char* current; // from then on
    uint8_t answer;
    uint16_t weight;
    uint8_t partial;
    const char* action; // empty: none
};

// One process template and its questions. The category is the one-based row number in the process
// category table.
struct TemplateDef {
    int32_t category;
    const char* name;
    int32_t begin; // begin-activity date, days from today
    // A single rating that is copied to the performance, safety, cost and schedule impacts alike.
    uint8_t impact;
    int32_t owner; // person index
    std::vector<QuestionDef> questions;
};

// One row for either a product risk or a problem; the group passed to buildRisks decides which
// record type is made. The category counts from 1 within the category table of that same group.
struct RiskDef {
    int32_t category;
    const char* name;
    const char* description;
    int16_t likelihood; // stored ratings 1 .. 5
    uint8_t perf, safe, cost, schd;
    int32_t owner;
    std::vector<const char*> actions;
};

// One category row. A parent is given as the one-based row number in the same table, and it must
// stand above its children because buildCategories looks the parent up while it adds the child.
struct CategoryDef {
    int32_t parent; // 0 top level
    const char* name;
};

// Rows 2 and 3 are children of row 1; the others are top level. Templates refer to these rows by
// number, so a row inserted in the middle means renumbering the parents here and the categories in
// the template table.
const std::vector<CategoryDef> kProcessCategories = {
    {0, "Requirements and Design"},
    {1, "Requirements Management"},
    {1, "Design Reviews"},
    {0, "Procurement"},
    {0, "Construction"},
    {0, "Testing and Commissioning"},
};

// Rows must stay grouped by category, here 2, 2, 3, 3 and so on up to 6, because placeItem records
// just the first item and a count for a category. Category 1 has no templates of its own.
const std::vector<TemplateDef> kTemplates = {
    {2,
     "Stakeholder requirements baseline",
     -250,
     3,
     1,
     {{"Will the stakeholder requirements be agreed with the city council?",
       "Have the stakeholder requirements been agreed with the city council?", kAnswerYes, 20, 5,
       ""},
      {"Will accessibility requirements be reviewed by user groups?",
       "Have accessibility requirements been reviewed by user groups?", kAnswerPartial, 10, 6,
       "Hold a second review with the accessibility forum"},
      {"Will the requirements be placed under change control?",
       "Are the requirements under change control?", kAnswerYes, 10, 5, ""}}},
    {2,
     "Requirements traceability",
     -200,
     3,
     1,
     {{"Will every requirement be traced to a verification method?",
       "Is every requirement traced to a verification method?", kAnswerPartial, 20, 4,
       "Complete the verification matrix for the depot"},
      {"Will derived requirements be traced to their source?",
       "Are derived requirements traced to their source?", kAnswerNo, 10, 5,
       "Trace derived signalling requirements"}}},
    {3,
     "Preliminary design review readiness",
     -190,
     2,
     1,
     {{"Will the design review entry criteria be met?",
       "Were the design review entry criteria met?", kAnswerYes, 20, 5, ""},
      {"Will review actions be closed before detailed design?",
       "Have review actions been closed before detailed design?", kAnswerPartial, 10, 7,
       "Close the open review actions on traction power"}}},
    {3,
     "Interface control documents",
     -70,
     2,
     1,
     {{"Will interface control documents exist for every external system?",
       "Do interface control documents exist for every external system?", kAnswerNo, 20, 5,
       "Draft the interface control document for the city traffic lights"},
      {"Will the interfaces be agreed with the bus operator?",
       "Have the interfaces been agreed with the bus operator?", kAnswerUnknown, 10, 5, ""}}},
    {4,
     "Rolling stock contract award",
     -120,
     4,
     2,
     {{"Will the tender evaluation criteria be published?",
       "Were the tender evaluation criteria published?", kAnswerYes, 10, 5, ""},
      {"Will the preferred bidder's delivery plan be assessed?",
       "Has the preferred bidder's delivery plan been assessed?", kAnswerPartial, 20, 5,
       "Visit the bidder's assembly plant"}}},
    {4,
     "Long-lead signalling equipment",
     -40,
     4,
     2,
     {{"Will long-lead items be ordered before the design freeze?",
       "Have long-lead items been ordered before the design freeze?", kAnswerNo, 20, 5,
       "Place the order for interlocking cabinets"},
      {"Will a second supplier be qualified?", "Has a second supplier been qualified?",
       kAnswerNotApplicable, 10, 5, ""}}},
    {5,
     "Utility diversions",
     -20,
     1,
     4,
     {{"Will all utility owners confirm their diversion designs?",
       "Have all utility owners confirmed their diversion designs?", kAnswerPartial, 20, 3,
       "Chase the water company for the Bridge Street diversion"},
      {"Will trial holes be dug where records are uncertain?",
       "Have trial holes been dug where records are uncertain?", kAnswerYes, 10, 5, ""}}},
    {5,
     "Site safety management",
     240,
     5,
     3,
     {{"Will a construction phase safety plan be approved?",
       "Has the construction phase safety plan been approved?", kAnswerUnknown, 20, 5, ""},
      {"Will site inductions cover tram-road interfaces?",
       "Do site inductions cover tram-road interfaces?", kAnswerUnknown, 10, 5, ""}}},
    {6,
     "Integrated test planning",
     260,
     3,
     5,
     {{"Will the integrated test plan cover degraded modes?",
       "Does the integrated test plan cover degraded modes?", kAnswerUnknown, 20, 5, ""},
      {"Will test tracks be available before vehicle delivery?",
       "Are test tracks available before vehicle delivery?", kAnswerUnknown, 10, 5, ""}}},
    {6,
     "Safety case approval",
     300,
     1,
     3,
     {{"Will the safety case be accepted by the regulator?",
       "Has the safety case been accepted by the regulator?", kAnswerUnknown, 30, 5, ""}}},
};

const std::vector<CategoryDef> kRiskCategories = {
    {0, "Rolling Stock"},
    {0, "Signalling and Control"},
    {0, "Track and Civil Works"},
};

// Grouped by category like the templates. The five numbers after the description are likelihood,
// performance, safety, cost and schedule, followed by the owner's person index. An empty action
// list is allowed.
const std::vector<RiskDef> kRisks = {
    {1,
     "Vehicle delivery slips past the testing window",
     "The first vehicles may arrive after integrated testing has begun.",
     2,
     4,
     5,
     3,
     1,
     2,
     {"Agree a delivery recovery plan with the supplier", "Add a shadow test slot in month 9"}},
    {1,
     "Traction power harmonics exceed limits",
     "Harmonics from the new vehicles may disturb the city's power network.",
     3,
     2,
     4,
     3,
     3,
     1,
     {"Run a harmonic study with the network operator"}},
    {2,
     "Signalling software certification delay",
     "The independent assessor may not certify the software in time.",
     2,
     3,
     2,
     3,
     2,
     5,
     {"Book assessor reviews for each release"}},
    {2,
     "Radio interference at the depot",
     "Depot radio may interfere with the hospital's equipment next door.",
     4,
     4,
     3,
     5,
     5,
     5,
     {"Measure radio levels at the site boundary"}},
    {3,
     "Unexpected ground at the river crossing",
     "Soft ground may need deeper piles for the bridge.",
     3,
     5,
     4,
     1,
     2,
     4,
     {"Commission additional boreholes", "Prepare a piling contingency"}},
    {3,
     "Noise and vibration complaints",
     "Residents near the curve at Mill Lane may object to wheel squeal.",
     2,
     5,
     5,
     4,
     3,
     4,
     {}},
};

const std::vector<CategoryDef> kProblemCategories = {
    {0, "Design"},
    {0, "Supply Chain"},
};

// Same layout and grouping rule as the risk table, with categories counted in the problem category
// table.
const std::vector<RiskDef> kProblems = {
    {1,
     "Depot drainage design rejected",
     "The water authority rejected the depot drainage design.",
     3,
     5,
     5,
     5,
     4,
     1,
     {"Revise the drainage design with attenuation tanks"}},
    {2,
     "Cable tray supplier in administration",
     "The cable tray supplier has gone into administration.",
     1,
     4,
     5,
     2,
     2,
     2,
     {"Transfer the order to the reserve supplier"}},
    {2,
     "Late utility records from the city",
     "Utility records for the eastern section arrived six weeks late.",
     1,
     2,
     4,
     2,
     1,
     4,
     {}},
};

// Carries the state shared by the building steps: the target element, the reference day, the next
// free id and the ids of the persons added so far. The counter and the person list are not reset,
// so a builder serves for one Build call.
class DemoBuilder {
public:
    // Keeps a reference to the element, which therefore has to outlive the builder.
    DemoBuilder(TElement& element, int32_t today) : e_(element), today_(today) {}

    // Runs the steps in their required order. Persons come before items, because PersonId yields 0
    // while no person has been added, and categories come before items, because placeItem
    // dereferences the category record.
    void Build() {
        InitElement(e_);
        allocateMilestoneSlots(e_);
        e_.programID = "KORVA 4";
        e_.versionID = 13;
        e_.fileType = kFileTypeElement;
        int32_t year = 0;
        int32_t month = 0;
        int32_t day = 0;
        DecodeJulian(today_, year, month, day);
        char marker[16];
        // The text takes 12 characters plus the terminator, which fits the 16 bytes; the remainder
        // by 10000 keeps the year to four digits. For 5 March 2025 it gives "<D> 20250305".
        std::snprintf(marker, sizeof marker, "<D> %04d%02d%02d", static_cast<int>(year % 10000),
                      static_cast<int>(month), static_cast<int>(day));
        e_.demo = marker;
        e_.name = kDemoProgrammeName;
        e_.headerLength = kElementFileHeaderLength;
        e_.openMode = kOpenModeWritable;
        e_.expanded = 1;
        e_.notes = "Demonstration element: a fictional light-rail programme that extends the "
                   "Northgate tramway by 9 km with a new depot and a river crossing.";
        e_.notesViewed = 1;
        // Six names in one string, separated by carriage return and line feed, with no separator
        // after the last.
        e_.udfNames = "UDF (A)\r\nUDF (B)\r\nUDF (C)\r\nUDF (D)\r\nUDF (E)\r\nUDF (F)";
        // Done ahead of computeLevels, which hands this element to the level functions.
        SetDefaultLevelThresholds(e_);

        for (const PersonDef& def : kPersons) addPerson(def);
        for (const MilestoneDef& def : kMilestones) {
            TMilestone* milestone = addMilestone(e_);
            milestone->objectId = nextId_++;
            milestone->name = def.name;
            milestone->caption = def.caption;
            milestone->text = std::string(def.caption) + " of the Northgate Tramway Extension.";
            milestone->date = today_ + def.offset;
        }

        buildCategories(0, kProcessCategories);
        buildCategories(1, kRiskCategories);
        buildCategories(2, kProblemCategories);
        buildTemplates();
        buildRisks(1, kRisks);
        buildRisks(2, kProblems);

        // The counter points at the next free id, so the last one used is one less. This has to
        // follow the last step that takes an id.
        e_.lastObjectId = nextId_ - 1;
        // Runs after the last record has been appended, so that the index is built from the
        // finished element.
        RebuildObjectRefs(e_);
        computeLevels();
        // Cleared as the final step, so that nothing done while building leaves the new element
        // marked as changed.
        e_.modified = 0;
    }

private:
    // Turns a table index into a person's object id. The remainder wraps an index past the end:
    // with six persons, index 6 gives the first again. Without persons the result is 0, which also
    // avoids a division by zero.
    uint32_t PersonId(int32_t index) const {
        return persons_.empty() ? 0 : persons_[static_cast<size_t>(index) % persons_.size()];
    }

    void addPerson(const PersonDef& def) {
        auto person = std::make_unique<TPersonnel>();
        person->objectId = nextId_++;
        person->name = def.name;
        std::string user;
        for (const char* c = def.name; *c != 0; ++c) {
            // Setting bit 0x20 turns an ASCII capital into its small letter ('A' 0x41 becomes 'a'
            // 0x61) and leaves small letters alone. Spaces are dropped, so the parts of a name run
            // together. Names with digits, accents or punctuation would need other handling.
            if (*c != ' ') user += static_cast<char>(*c | 0x20);
        }
        person->email = user + "@northgate-tramway.example";
        person->userid = user;
        person->address1 = def.role;
        person->flags = def.administrator ? kPersonFlagAdministrator : 0;
        // Stored in table order, which is what lets PersonId resolve the owner indexes.
        persons_.push_back(person->objectId);
        appendPerson(e_, person);
    }

    // Adds the categories of group `g` and links them into a tree. Parent, previous and next links
    // are one-based positions in the group's list, hence the -1 at each array access; -1 as a link
    // means none. Siblings are chained through the last one seen under the same parent.
    void buildCategories(int32_t g, const std::vector<CategoryDef>& defs) {
        TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        group.kind = kGroupKinds[static_cast<size_t>(g)];
        group.weight = 1;
        group.expanded = 1;
        // Indexed by the one-based parent number, so it needs one entry more than there are rows;
        // -1 means that the parent has no child yet.
        std::vector<int32_t> lastChild(defs.size() + 1, -1);
        int32_t lastTop = -1;
        int32_t topCount = 0;
        for (size_t i = 0; i < defs.size(); ++i) {
            const int32_t index = static_cast<int32_t>(i) + 1;
            auto record = std::make_unique<TCategory>();
            record->objectId = nextId_++;
            record->name = defs[i].name;
            record->weight = 10;
            record->expanded = 1;
            TCategory* category = appendCategory(group, record);
            const int32_t parent = defs[i].parent;
            if (parent > 0) {
                TCategory& up = *group.categories[parent - 1];
                category->parentIndex = static_cast<int16_t>(parent);
                category->depth = static_cast<int16_t>(up.depth + 1);
                up.children.push_back(static_cast<uint16_t>(index));
                up.childCount = static_cast<uint16_t>(up.children.size());
                // The number among its siblings, starting at 1. In the process table, row 3 is the
                // second child of row 1 and gets 2.
                category->idnum = up.childCount;
                int32_t& previous = lastChild[static_cast<size_t>(parent)];
                category->prevIndex = static_cast<int16_t>(previous);
                // The next link of the earlier sibling can be filled in just now, when its
                // successor is known. For row 3 of the process table the previous child is 2, so
                // record 2 gets next link 3.
                if (previous > 0) {
                    group.categories[previous - 1]->nextIndex = static_cast<int16_t>(index);
                }
                previous = index;
                // Counts levels rather than depth: a child at depth 1 makes the group two levels
                // deep.
                group.levelDepth = std::max<uint16_t>(group.levelDepth,
                                                      static_cast<uint16_t>(category->depth + 1));
            } else {
                category->parentIndex = -1;
                category->depth = 0;
                // Top-level categories have their own numbering and chain. Row 4 of the process
                // table becomes number 2 with previous link 1, skipping the two children between
                // them.
                category->idnum = ++topCount;
                category->prevIndex = static_cast<int16_t>(lastTop);
                if (lastTop > 0) {
                    group.categories[lastTop - 1]->nextIndex = static_cast<int16_t>(index);
                }
                lastTop = index;
                group.levelDepth = std::max<uint16_t>(group.levelDepth, 1);
            }
        }
    }

    // Places the item in its category; items arrive category by category.
    void placeItem(TRiskType& group, TItem& item, int32_t category) {
        // Must be called before appendItem, since the numbers are taken from the group's item
        // count without the new item. The third template, first in category 3, gets position 2,
        // risk number 3 and number 1 within its category, whose first item becomes 3.
        TCategory& owner = *group.categories[category - 1];
        if (owner.itemCount == 0) owner.firstItem = static_cast<uint16_t>(group.itemCount + 1);
        ++owner.itemCount;
        item.catIndex = category;
        item.catRef = static_cast<int16_t>(category);
        item.idnum = owner.itemCount;
        item.position = group.itemCount;
        item.riskidnum = group.itemCount + 1;
    }

    // Fills what templates, risks and problems have in common and takes the item's id. The level
    // is a placeholder until computeLevels; the last update may be replaced by the caller
    // afterwards.
    void commonFields(TItem& item, int32_t owner) {
        item.objectId = nextId_++;
        item.weight = 10;
        item.level = kLevelTbd;
        item.affectsPerf = 1;
        item.affectsCost = 1;
        item.affectsSchd = 1;
        item.initialize = PersonId(0);
        item.monitor = PersonId(owner);
        item.approve = PersonId(0);
        item.perform = PersonId(owner);
        item.lastUpdate = today_ - 7;
    }

    // Makes an action that begins 45 days before it is due. A completed one is dated 3 days before
    // the due date, an open one has 0. `rated` is the item whose ratings the action improves, or
    // null, in which case the action's ratings are left untouched.
    std::unique_ptr<TActionItem> Action(const char* text, int32_t due, bool completed,
                                        const TItem* rated) {
        auto action = std::make_unique<TActionItem>();
        action->objectId = nextId_++;
        action->text = text;
        action->description = std::string(text) + ".";
        action->beginDate = due - 45;
        action->dueDate = due;
        action->completed = completed ? due - 3 : 0;
        action->started = action->beginDate;
        if (rated != nullptr) {
            // After the action the item is expected one step better in every rating (1 is
            // the best of the scale, 5 the worst); a rating already at its best, or not
            // given, stays as it is.
            auto better = [](int value) { return value > 1 ? value - 1 : value; };
            // Ratings of 2, 4, 5, 3 and 1 become 1, 3, 4, 2 and 1.
            action->probability = static_cast<int16_t>(better(rated->probability));
            action->perfImpact = static_cast<uint8_t>(better(rated->perfImpact));
            action->safeImpact = static_cast<uint8_t>(better(rated->safeImpact));
            action->costImpact = static_cast<uint8_t>(better(rated->costImpact));
            action->schdImpact = static_cast<uint8_t>(better(rated->schdImpact));
        }
        return action;
    }

    // Builds the process templates. The questions of the templates share one array in the group,
    // so a template stores its first question's one-based number and a count, and its questions
    // must be appended together.
    void buildTemplates() {
        TRiskType& group = e_.riskTypes[0];
        int32_t running = 0;
        for (const TemplateDef& def : kTemplates) {
            auto templ = std::make_unique<TTemplate>();
            commonFields(*templ, def.owner);
            templ->name = def.name;
            templ->perfImpact = def.impact;
            templ->safeImpact = def.impact;
            templ->costImpact = def.impact;
            templ->schdImpact = def.impact;
            templ->begActivityDate = today_ + def.begin;
            // Assessed since the activity began, so opening raises nothing.
            if (def.begin < 0) templ->lastUpdate = today_ + def.begin / 2;
            templ->tempInfo = std::string("Process risk of the ") +
                              kProcessCategories[static_cast<size_t>(def.category) - 1].name +
                              " area.";
            ActivityDateToMilestone(e_, *templ);
            templ->endActivityDate = templ->begActivityDate + 90;
            placeItem(group, *templ, def.category);

            templ->questionCount = static_cast<uint16_t>(def.questions.size());
            // Read before the template's own questions are added. The first template has three
            // questions, so the second starts at 4.
            templ->firstQuestion = group.questionCount + 1;
            int32_t position = 0;
            for (const QuestionDef& q : def.questions) {
                auto question = std::make_unique<TQuestion>();
                question->objectId = nextId_++;
                question->futureForm = q.future;
                question->currentForm = q.current;
                question->answer = q.answer;
                question->partial = q.partial;
                question->maxWeight = q.weight;
                question->baseWeight = q.weight;
                // Needs the answer, the partial value and the weights, so it comes after they are
                // assigned.
                ComputeQuestionScore(*question);
                question->perform = PersonId(def.owner);
                question->reference = "Northgate Tramway Extension handbook";
                question->keywords = "tramway";
                // A question without an answer yet has no assessment date.
                question->lastUpdate = q.answer == kAnswerUnknown ? 0 : today_ - 10;
                // This number runs on from 0 through the whole group, while the position restarts
                // at 1 for each template: the first question of the second template has number 3
                // and position 1.
                question->number = static_cast<uint16_t>(running++);
                question->position = ++position;
                // The action text is tested by its first character, so a row without an action
                // needs an empty string and not a null pointer.
                if (q.action[0] != 0) {
                    // Due dates are staggered by the question's position: 28 days ahead for the
                    // first question, 35 for the second. No rated item is passed, so no ratings
                    // are derived.
                    auto action = Action(q.action, today_ + 21 + 7 * position, false, nullptr);
                    appendActionItem(question->actions, action);
                }
                FindNextDueAction(question->actions);
                appendQuestion(group, question);
            }
            // The first question number counts from 1, the array from 0: a first question of 4
            // points at element 3.
            templ->questions = group.questions.Data() + (templ->firstQuestion - 1);
            // The list takes base class pointers. `templ` is empty after the move, so whatever
            // uses it has to come before.
            std::unique_ptr<TItem> record = std::move(templ);
            appendItem(group, record);
        }
        // Equals the highest risk number that placeItem gave out in this group.
        group.itemNumberCounter = group.itemCount;
    }

    // Builds product risks for group 1 and problems otherwise, filling both through the product
    // risk type. The row number `n` spreads the dates, so that the records do not share the same
    // ones.
    void buildRisks(int32_t g, const std::vector<RiskDef>& defs) {
        TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
        int32_t n = 0;
        for (const RiskDef& def : defs) {
            std::unique_ptr<TProdRisk> risk;
            if (g == 1) {
                risk = std::make_unique<TProdRisk>();
            } else {
                risk = std::make_unique<TProblem>();
            }
            commonFields(*risk, def.owner);
            risk->name = def.name;
            risk->desc = def.description;
            risk->probability = def.likelihood;
            risk->perfImpact = def.perf;
            risk->safeImpact = def.safe;
            risk->costImpact = def.cost;
            risk->schdImpact = def.schd;
            // The original ratings start out equal to the current ones.
            risk->origProbability = def.likelihood;
            risk->origPerfImpact = def.perf;
            risk->origSafeImpact = def.safe;
            risk->origCostImpact = def.cost;
            risk->origSchdImpact = def.schd;
            // Start dates lie 15 days apart: 200 days ago for the first row, 185 for the second.
            risk->startDate = today_ - 200 + 15 * n;
            risk->begActivityDate = risk->startDate;
            int32_t k = 0;
            for (const char* text : def.actions) {
                // The ratings must be set by now, because the action derives its own from them.
                // The second action (k = 1) of the fifth risk (n = 4) is due in 30 + 40 + 20 = 90
                // days.
                auto action = Action(text, today_ + 30 + 40 * k + 5 * n, false, risk.get());
                appendActionItem(risk->actions, action);
                ++k;
            }
            // Sorts the actions by due date and notes the first open one. For a row without
            // actions it leaves index -1 and date 0.
            FindNextDueAction(risk->actions);
            placeItem(group, *risk, def.category);
            std::unique_ptr<TItem> record = std::move(risk);
            appendItem(group, record);
            ++n;
        }
        group.itemNumberCounter = group.itemCount;
    }

    // Gives the items their owner and their level. The template test comes first, so the group
    // number is left to tell product risks from problems.
    void computeLevels() {
        for (int32_t g = 0; g < kGroupCount; ++g) {
            TRiskType& group = e_.riskTypes[static_cast<size_t>(g)];
            for (int32_t i = 0; i < group.itemCount; ++i) {
                TItem& item = *group.items[i];
                item.owner = &e_;
                if (TTemplate* templ = asTemplate(&item)) {
                    item.level = ComputeTemplateLevel(e_, *templ, true, kImpactActive);
                } else if (g == 1) {
                    item.level = ComputeRiskLevel(e_, item, kImpactActive);
                } else {
                    item.level = ComputeProblemLevel(e_, item, kImpactActive);
                }
                // Both levels start equal, so a new element shows no change of level.
                item.earlierLevel = item.level;
            }
        }
    }

    TElement& e_;
    int32_t today_;
    uint32_t nextId_ = kFirstDemoId;
    // Object ids of the persons, in the order of the person table.
    std::vector<uint32_t> persons_;
};

} // namespace

std::unique_ptr<TElement> makeDemoProgrammeElement(int32_t today) {
    auto element = std::make_unique<TElement>();
    DemoBuilder(*element, today).Build();
    // The items hold the element's address as their owner. Returning the pointer moves ownership
    // and not the element itself, so those addresses stay valid.
    return element;
}

} // namespace korva
