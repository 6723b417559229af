// The walk of one extract over the master: persons, templates with their questions, product
// risks and problems, each with its action items; every field settled three ways.
#include "sync/Merge.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "model/DeepCopy.h"
#include "model/DueDates.h"
#include "model/ElementStorage.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/PlainText.h"
#include "sync/Extract.h"
#include "sync/ExtractBase.h"
#include "sync/FieldTable.h"
#include "sync/FieldWalk.h"

namespace korva {

namespace {

using namespace field;

// The fields each record gives to the merge, in the order they are settled. Persons are not
// among the described item records: their list stays here.
constexpr const TFieldDescriptor* kPersonFields[] = {&UNAM, &UPHN, &UFAX, &UEML,
                                                     &UAD1, &UAD2, &UAD3, &UNTE};

constexpr bool allMerged() {
    for (const TFieldDescriptor* field : kPersonFields)
        if (field->mergeLetter == 0) return false;
    return true;
}
static_assert(allMerged(), "a field the merge walks has no merge letter");

// The address of a descriptor's field in a record of its kind. The merge handles its texts as
// record texts (TText): a text field of another type is refused, and the field left as it is.
void* fieldIn(const TFieldDescriptor& field, TModelRecord& record, TElement& element) {
    const FieldRef ref = field.at(&record, element);
    if ((field.mergeLetter == 'S' || field.mergeLetter == 's') &&
        !std::holds_alternative<TText*>(ref)) [[unlikely]]
        throw std::logic_error("a merged text field that is not a record text");
    return fieldAddress(ref);
}

// The code the merge report names a field by; a problem's with 'P' in front.
std::string MergeCode(const TFieldDescriptor& field, char kind) {
    std::string code(field.reportCode());
    if (kind == kKindProblem) code[0] = kKindProblem;
    return code;
}

size_t FieldWidth(char letter) {
    switch (letter) {
    case '0':
    case 'B':
        return 1;
    case 'w':
        return 2;
    case 'D':
    case 'I':
    case 'W':
    case 'R':
        return 4;
    default:
        return 0;
    }
}

// The comparison of the merge: by letter, other letters never differ. The merge walks record
// fields only, whose texts are TText.
bool Differs(char letter, const void* a, const void* b) {
    if (letter == 'S' || letter == 's')
        return *static_cast<const TText*>(a) != *static_cast<const TText*>(b);
    if (letter == 'R') {
        float x = 0, y = 0;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x != y;
    }
    const size_t width = FieldWidth(letter);
    return width != 0 && std::memcmp(a, b, width) != 0;
}

void copyField(char letter, void* to, const void* from) {
    if (letter == 'S' || letter == 's') {
        *static_cast<TText*>(to) = *static_cast<const TText*>(from);
        return;
    }
    if (const size_t width = FieldWidth(letter)) std::memmove(to, from, width);
}

// The label of a field code from the field-name list, "[" + code + "]" when it has none. "%s"
// in a label stands for the kind name of the item the code's letter names.
std::string fieldLabel(const std::string& code) {
    for (const std::string& line : gFieldNames) {
        if (line.size() >= code.size() && line.compare(0, code.size(), code) == 0 &&
            (line.size() == code.size() || line[code.size()] == '=' || line[code.size()] == ' ' ||
             line[code.size()] == '\t')) {
            const int32_t group = code[0] == kKindTemplate   ? 0
                                  : code[0] == kKindProdRisk ? 1
                                  : code[0] == kKindProblem  ? 2
                                                             : -1;
            const std::string label = TakeFrom(line, 6);
            return group < 0 ? label : ReplaceAll(label, "%s", ItemKindName(group));
        }
    }
    return "[" + code + "]";
}

// Whether two report texts of a field's values name one value: for a field shown by its value
// (a fraction to two places, a number, a date, a text). A person is named by the name, which two
// persons may share, and flag letters show only the six flags of the element: those values are
// told apart by what they hold.
bool readsTheSame(const TFieldDescriptor& field, const std::string& a, const std::string& b) {
    return field.show == FieldShow::Value && a == b;
}

bool isPlaceholderQuestion(const TQuestion& question) {
    return question.futureForm == "*" && question.currentForm == "*";
}

bool isPlaceholderItem(const TItem& item) {
    return item.level == '*' || item.name == "*";
}

// Whether the extract was written from this base copy. The extraction writes the records of
// its person in full and every other record as a placeholder; the base copy keeps those very
// bytes. An extract whose header names another person than it was written for holds
// placeholders where that person's base copy holds records in full.
bool writtenFromBase(const TElement& extract, const TElement& base) {
    std::unordered_set<uint32_t> placeholders;
    for (const TRiskType& group : extract.riskTypes) {
        for (int32_t k = 0; k < std::min<int32_t>(group.itemCount, kMaxItems); ++k) {
            const TItem* item = group.items.Get(k);
            if (item && isPlaceholderItem(*item)) placeholders.insert(item->objectId);
        }
    }
    const TRiskType& questions = extract.riskTypes[0];
    for (int32_t q = 0; q < std::min<int32_t>(questions.questionCount, kMaxQuestions); ++q) {
        const TQuestion* question = questions.questions.Get(q);
        if (question && isPlaceholderQuestion(*question)) placeholders.insert(question->objectId);
    }
    for (const TRiskType& group : base.riskTypes) {
        for (int32_t k = 0; k < std::min<int32_t>(group.itemCount, kMaxItems); ++k) {
            const TItem* item = group.items.Get(k);
            if (item && !isPlaceholderItem(*item) && placeholders.count(item->objectId))
                return false;
        }
    }
    const TRiskType& baseQuestions = base.riskTypes[0];
    for (int32_t q = 0; q < std::min<int32_t>(baseQuestions.questionCount, kMaxQuestions); ++q) {
        const TQuestion* question = baseQuestions.questions.Get(q);
        if (question && !isPlaceholderQuestion(*question) && placeholders.count(question->objectId))
            return false;
    }
    return true;
}

TActionItem* actionWithId(TActionItemList* list, uint32_t id) {
    if (!list || id == 0) return nullptr;
    for (size_t i = 0; i < list->items.size() && i < list->count; ++i)
        if (list->items[i] && list->items[i]->objectId == id) return list->items[i].get();
    return nullptr;
}

// A look-up in the base copy leaves the program's look-up counters as they were: they judge
// the extract alone.
template <class T> T* findInBase(TElement* base, char kind, uint32_t id) {
    if (!base) return nullptr;
    const int32_t hits = gObjectLookupHits;
    const int32_t misses = gObjectLookupMisses;
    T* found = findObjectAs<T>(*base, kind, id);
    gObjectLookupHits = hits;
    gObjectLookupMisses = misses;
    return found;
}

TPersonnel* personWithId(TElement& element, uint32_t id) {
    const int32_t index = FindPersonnelIndex(element, id);
    return index > 0 ? element.personnel.Get(index - 1) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct TMergeRun::Context {
    struct Key {
        int32_t group = 0;
        int32_t category = 0;
        int32_t item = 0;
        int32_t question = 0;
        int32_t action = 0;
    };

    Context(TMergeRun& run, TElement& master, TElement& start, TElement& extract, TElement* base,
            TMergeFileReport& report)
        : run(run), master(master), start(start), extract(extract), base(base), report(report) {}

    TMergeRun& run;
    TElement& master;
    TElement& start;
    TElement& extract;
    TElement* base;
    TMergeFileReport& report;
    std::string lastRecordId;
    bool applied = false;
    bool refused = false;
    bool scopeKnown = false;
    std::unordered_set<uint32_t> scope; // items and questions the extract may change
    uint32_t ownPerson = 0;             // the extract's person, by its master identity
    std::unordered_set<uint32_t> addedPersons;
    std::unordered_map<uint32_t, uint32_t> personMap; // extract identity -> master identity

    bool inScope(uint32_t id) const { return !scopeKnown || scope.count(id) != 0; }

    void taken() {
        applied = true;
        run.changedMaster_ = true;
    }

    std::string recordId(const Key& key) const {
        std::string id;
        const size_t g = static_cast<size_t>(key.group);
        if (key.category > 0) {
            if (const TCategory* category = master.riskTypes[g].categories.Get(key.category - 1))
                id = CategoryIdText(key.group, *category);
        }
        if (key.item > 0) id = ItemIdAt(master, key.group, key.category, key.item);
        if (key.question > 0) id += "." + std::to_string(key.question);
        if (key.action > 0) id += " (" + std::to_string(key.action) + ")";
        return id;
    }

    void addRow(const std::string& recordId, const std::string& label, std::string oldText,
                std::string newText) {
        if (recordId != lastRecordId) {
            report.rows.push_back({"&nbsp;", "", "", "", ""});
            lastRecordId = recordId;
        }
        if (oldText.find("*IGNORED*") != std::string::npos ||
            oldText.find("*CONFLICT*") != std::string::npos ||
            oldText.find("*REFUSED*") != std::string::npos) {
            oldText = "<font color=#800000><b>" + oldText + "</b></font>";
            newText = "<font color=#800000>" + newText + "</font>";
        }
        TMergeReportRow row;
        row.recNmbr = ReplaceAll(platform::escapeMarkup(recordId), " ", "&nbsp;") + "&nbsp;&nbsp;";
        row.fieldId = ReplaceAll(platform::escapeMarkup(label), " ", "&nbsp;") + "&nbsp;&nbsp;";
        row.oldvalu = std::move(oldText);
        row.actionc = "&nbsp;&#187;&nbsp;";
        row.newvalu = std::move(newText);
        report.rows.push_back(std::move(row));
    }

    // A record of the extract that lies outside its scope: reported, nothing of it taken.
    void refuseRecord(const Key& key, const std::string& what) {
        refused = true;
        addRow(recordId(key), what, kMergeRefused, "(outside the extract's scope)");
    }

    // Settles one field. `ref` is the version the extract started from (its base copy's record,
    // or the start copy's without a base); nullptr when the record is new to the extract.
    void settle(const TFieldDescriptor& field, char kind, const Key& key, TModelRecord& ext,
                TModelRecord& cur, TModelRecord* startRec, TModelRecord* ref, bool refuse = false) {
        try {
            const char letter = field.mergeLetter;
            const void* e = fieldIn(field, ext, master);
            void* c = fieldIn(field, cur, master);
            const void* r = ref ? fieldIn(field, *ref, master) : nullptr;
            if (r && !Differs(letter, e, r)) return; // the extract did not change it
            const std::string id = recordId(key);
            const std::string label = fieldLabel(MergeCode(field, kind));
            std::string newText = FieldValueText(master, field, e);
            std::string oldText =
                r ? FieldValueText(master, field, r) : std::string("<i>added:</i>");
            if (refuse) {
                refused = true;
                addRow(id, label, kMergeRefused, newText);
                return;
            }
            // A difference below what the report shows (a number that reads "0.42" on both
            // sides, as a value written to XML and read back does) is nothing the user made
            // or could check: the master keeps its value, and no row names it.
            if (r && readsTheSame(field, newText, oldText)) return;
            const bool masterUnchanged = !r || !Differs(letter, c, r);
            if (masterUnchanged) {
                if (!base && r) {
                    // Without a base copy the master's own later edit cannot be told from the
                    // extract's: the row is named and left to the user's choice.
                    if (!run.applyUnverified) {
                        newText += kMergeUnverifiedHeld;
                        ++run.heldRows_;
                        addRow(id, label, std::move(oldText), std::move(newText));
                        return;
                    }
                    newText += kMergeUnverified;
                }
                copyField(letter, c, e);
                taken();
            } else if ((base && !Differs(letter, c, e)) ||
                       readsTheSame(field, FieldValueText(master, field, c), newText)) {
                return; // the master already holds the extract's value, or reads as it does
            } else {
                const void* s = startRec ? fieldIn(field, *startRec, master) : nullptr;
                if (!base || (s && Differs(letter, c, s))) {
                    oldText = kMergeIgnored; // an earlier file of this run changed it
                } else {
                    oldText = std::string(kMergeConflict) + "&nbsp;(master:&nbsp;" +
                              FieldValueText(master, field, c) + ")";
                }
            }
            addRow(id, label, std::move(oldText), std::move(newText));
        } catch (...) {
            // One field that cannot be settled stays as it was; the merge goes on.
        }
    }

    // ---- persons ----

    bool prepare() {
        extract.flags = static_cast<uint16_t>(extract.flags & ~kElementFlagKindMismatch);
        const int32_t extractPersons = std::clamp(extract.personnelCount, 0, kMaxPersonnel);
        // Refuse the file whole before anything is added when its new persons would not fit.
        {
            std::unordered_set<std::string> newNames;
            for (int32_t i = 0; i < extractPersons; ++i) {
                const TPersonnel* person = extract.personnel.Get(i);
                if (!person || matchPerson(*person) != 0) continue;
                newNames.insert(person->name);
            }
            if (master.personnelCount + static_cast<int32_t>(newNames.size()) > kMaxPersonnel)
                return false;
        }
        for (int32_t i = 0; i < extractPersons; ++i) {
            TPersonnel* person = extract.personnel.Get(i);
            if (!person) continue;
            uint32_t masterId = matchPerson(*person);
            if (masterId == 0) {
                auto record = std::make_unique<TPersonnel>();
                InitPersonnel(*record);
                TPersonnel* added = appendPerson(master, record);
                if (!added) continue;
                RegisterObject(master, *added, true);
                masterId = added->objectId;
                addedPersons.insert(masterId);
                addRow("(" + std::to_string(master.personnelCount) + ")", "Personnel List",
                       "***Added***", platform::escapeMarkup(person->name));
                master.modified = 1;
                run.changedMaster_ = true;
                // Until its name arrives, a second extract person of that name finds it.
                addedNames.emplace(person->name, masterId);
            }
            personMap.emplace(person->objectId, masterId);
        }
        ownPerson = mapPerson(static_cast<uint32_t>(extract.sourceId));
        rewritePersons(extract, true);
        if (base) rewritePersons(*base, false);
        for (int32_t i = 0; i < extractPersons; ++i)
            if (TPersonnel* person = extract.personnel.Get(i))
                person->objectId = mapPerson(person->objectId);
        if (base) {
            for (int32_t i = 0; i < std::clamp(base->personnelCount, 0, kMaxPersonnel); ++i)
                if (TPersonnel* person = base->personnel.Get(i)) {
                    const auto it = personMap.find(person->objectId);
                    if (it != personMap.end()) person->objectId = it->second;
                }
        }
        gObjectLookupHits = 0;
        gObjectLookupMisses = 0;
        return true;
    }

    std::unordered_map<std::string, uint32_t> addedNames;

    // The master identity of an extract person: by name first, then by identity; 0 new.
    uint32_t matchPerson(const TPersonnel& person) const {
        for (int32_t i = 0; i < std::clamp(master.personnelCount, 0, kMaxPersonnel); ++i) {
            const TPersonnel* candidate = master.personnel.Get(i);
            if (candidate && candidate->name == person.name) return candidate->objectId;
        }
        if (const auto it = addedNames.find(person.name); it != addedNames.end()) return it->second;
        if (person.objectId != 0 && FindPersonnelIndex(master, person.objectId) > 0)
            return person.objectId;
        return 0;
    }

    uint32_t mapPerson(uint32_t id) const {
        if (id == 0) return 0;
        const auto it = personMap.find(id);
        return it == personMap.end() ? 0 : it->second;
    }

    // Person references of the records rewritten to master identities. In the extract a
    // reference to no person of it becomes no person; the base copy keeps what it cannot map.
    void rewritePersons(TElement& element, bool strict) {
        auto map = [&](uint32_t& id) {
            if (id == 0) return;
            const auto it = personMap.find(id);
            if (it != personMap.end())
                id = it->second;
            else if (strict)
                id = 0;
        };
        for (size_t g = 0; g < element.riskTypes.size(); ++g) {
            TRiskType& group = element.riskTypes[g];
            for (int32_t k = 0; k < std::min<int32_t>(group.itemCount, kMaxItems); ++k) {
                TItem* item = group.items.Get(k);
                if (!item) continue;
                map(item->initialize);
                map(item->monitor);
                map(item->approve);
                if (g != 0) map(item->perform);
            }
            if (g == 0) {
                for (int32_t q = 0; q < std::min<int32_t>(group.questionCount, kMaxQuestions); ++q)
                    if (TQuestion* question = group.questions.Get(q)) map(question->perform);
            }
        }
    }

    void mergePersonnel(int32_t index) {
        TPersonnel* ext = extract.personnel.Get(index);
        if (!ext) return;
        TPersonnel* cur = personWithId(master, ext->objectId);
        if (!cur) return;
        TPersonnel* startPerson = personWithId(start, ext->objectId);
        TPersonnel* ref = startPerson ? startPerson : cur;
        if (base) {
            TPersonnel* basePerson = personWithId(*base, ext->objectId);
            ref = basePerson ? basePerson : cur;
        }
        // The extract may change its own person's record and fill the persons it added.
        const bool refuse = ext->objectId != ownPerson && addedPersons.count(ext->objectId) == 0;
        Key key;
        key.action = index + 1;
        for (const TFieldDescriptor* field : kPersonFields)
            settle(*field, kKindPerson, key, *ext, *cur, startPerson, ref, refuse);
    }

    // ---- templates and questions ----

    void finishItem() {
        if (applied) {
            master.modified = 1;
            applied = false;
        }
    }

    void mergeTemplate(int32_t position) {
        TRiskType& group = master.riskTypes[0];
        TTemplate* cur = asTemplate(group.items.Get(position - 1));
        if (!cur) return;
        TTemplate* st = asTemplate(start.riskTypes[0].items.Get(position - 1));
        if (st && st->objectId != cur->objectId) st = nullptr;
        TTemplate* ext = findObjectAs<TTemplate>(extract, kKindTemplate, cur->objectId);
        if (!ext || ext->level == '*') return;
        Key key{0, cur->catIndex, cur->idnum, 0, 0};
        if (!inScope(cur->objectId)) {
            refuseRecord(key, ItemKindName(0));
            return;
        }
        TTemplate* ref = base ? findInBase<TTemplate>(base, kKindTemplate, cur->objectId) : st;
        if (ref && ref->level == '*') ref = nullptr;
        for (const TFieldDescriptor* field : walkedFields(FieldWalk::Merge, WalkedRecord::Template))
            settle(*field, kKindTemplate, key, *ext, *cur, st, ref);
        for (int32_t q = 1; q <= cur->questionCount; ++q) mergeQuestion(*cur, st, q);
        cur->level = ComputeTemplateLevel(master, *cur, true, -2);
        if (ext->lastUpdate > cur->lastUpdate) cur->lastUpdate = ext->lastUpdate;
        finishItem();
    }

    void mergeQuestion(TTemplate& item, TTemplate* startItem, int32_t position) {
        TQuestion* cur = templateQuestion(master.riskTypes[0], item, position - 1);
        if (!cur) return;
        TQuestion* st =
            startItem ? templateQuestion(start.riskTypes[0], *startItem, position - 1) : nullptr;
        if (st && st->objectId != cur->objectId) st = nullptr;
        TQuestion* ext = findObjectAs<TQuestion>(extract, kKindQuestion, cur->objectId);
        if (!ext || isPlaceholderQuestion(*ext)) return;
        Key key{0, item.catIndex, item.idnum, position, 0};
        if (!inScope(cur->objectId)) {
            refuseRecord(key, "Question");
            return;
        }
        TQuestion* ref = base ? findInBase<TQuestion>(base, kKindQuestion, cur->objectId) : st;
        if (ref && isPlaceholderQuestion(*ref)) ref = nullptr;
        for (const TFieldDescriptor* field : walkedFields(FieldWalk::Merge, WalkedRecord::Question))
            settle(*field, kKindQuestion, key, *ext, *cur, st, ref);
        if (ext->lastUpdate > cur->lastUpdate) cur->lastUpdate = ext->lastUpdate;
        ComputeQuestionScore(*cur);
        mergeActions(0, key, FormatRiskId(item) + "." + std::to_string(position), "Ques",
                     cur->actions, st ? &st->actions : nullptr, ext->actions,
                     ref ? &ref->actions : nullptr);
    }

    // ---- product risks and problems ----

    void mergeProdRisk(int32_t g, int32_t position) {
        TRiskType& group = master.riskTypes[static_cast<size_t>(g)];
        TProdRisk* cur = asProdRisk(group.items.Get(position - 1));
        if (!cur) return;
        TProdRisk* st = asProdRisk(start.riskTypes[static_cast<size_t>(g)].items.Get(position - 1));
        if (st && st->objectId != cur->objectId) st = nullptr;
        const char kind = g == 1 ? kKindProdRisk : kKindProblem;
        TProdRisk* ext = findObjectAs<TProdRisk>(extract, kind, cur->objectId);
        if (!ext || ext->level == '*') return;
        Key key{g, cur->catIndex, cur->idnum, 0, 0};
        if (!inScope(cur->objectId)) {
            refuseRecord(key, ItemKindName(g));
            return;
        }
        TProdRisk* ref = base ? findInBase<TProdRisk>(base, kind, cur->objectId) : st;
        if (ref && ref->level == '*') ref = nullptr;
        for (const TFieldDescriptor* field : walkedFields(FieldWalk::Merge, WalkedRecord::ProdRisk))
            settle(*field, kind, key, *ext, *cur, st, ref);
        mergeActions(g, key, FormatRiskId(*cur), g == 1 ? "Risk" : "Prob", cur->actions,
                     st ? &st->actions : nullptr, ext->actions, ref ? &ref->actions : nullptr);
        cur->level = ComputeRiskLevel(master, *cur, -2);
        if (ext->lastUpdate > cur->lastUpdate) cur->lastUpdate = ext->lastUpdate;
        finishItem();
    }

    // ---- action items ----

    void mergeActions(int32_t g, Key key, const std::string& ownerId, const std::string& kind,
                      TActionItemList& list, TActionItemList* startList, TActionItemList& extList,
                      TActionItemList* baseList) {
        const std::string label = kind + " Action List";
        // With a base copy an action is the same on both sides only when the base had it: the
        // master and the extract number the actions they add each on their own, so an action
        // new on one side may carry the identity of an action new on the other.
        for (int32_t i = 0; i < list.count && static_cast<size_t>(i) < list.items.size(); ++i) {
            TActionItem* action = list.items[static_cast<size_t>(i)].get();
            if (!action || action->kind == '-' || action->kind == '+') continue;
            const bool inBase = actionWithId(baseList, action->objectId) != nullptr;
            if (base && !inBase) continue; // added in the master after the extract was written
            if (TActionItem* ext = actionWithId(&extList, action->objectId)) {
                mergeAction(g, key, i, *action, *ext, startList, baseList, false);
                continue;
            }
            std::string newText = "(Action number " + std::to_string(i + 1) + ")";
            if (!base && !run.applyUnverified) {
                // The master may have added it after the extract was written.
                ++run.heldRows_;
                addRow(ownerId, label, "***DELETED***", newText + kMergeUnverifiedHeld);
                continue;
            }
            action->kind = '-';
            if (!base) newText += kMergeUnverified;
            addRow(ownerId, label, "***DELETED***", newText);
            run.changedMaster_ = true;
            applied = true;
        }
        for (int32_t i = 0; i < extList.count && static_cast<size_t>(i) < extList.items.size();
             ++i) {
            TActionItem* ext = extList.items[static_cast<size_t>(i)].get();
            if (!ext) continue;
            if (base) {
                if (TActionItem* original = actionWithId(baseList, ext->objectId)) {
                    if (actionWithId(&list, ext->objectId)) continue; // merged above
                    // Removed in the master after the extract was written: the removal stands,
                    // and edits the extract made to it are reported rather than dropped.
                    bool edited = false;
                    for (const TFieldDescriptor* field :
                         walkedFields(FieldWalk::Merge, WalkedRecord::RiskAction))
                        edited =
                            edited || Differs(field->mergeLetter, fieldIn(*field, *ext, master),
                                              fieldIn(*field, *original, master));
                    if (edited)
                        addRow(ownerId, label, kMergeConflict,
                               "(removed in the master; the extract's changes to \"" +
                                   platform::escapeMarkup(ext->text) + "\" were not taken)");
                    continue;
                }
            } else if (actionWithId(&list, ext->objectId)) {
                continue;
            }
            auto record = std::make_unique<TActionItem>();
            InitActionItem(*record);
            record->kind = '+';
            record->objectId = ext->objectId;
            TActionItem* added = appendActionItem(list, record);
            if (!added) continue;
            addRow(ownerId, label, "***ADDED***",
                   "(Action number " + std::to_string(list.count) + ")");
            mergeAction(g, key, list.count - 1, *added, *ext, startList, baseList, true);
            added->objectId = 0;
            run.changedMaster_ = true;
            applied = true;
        }
    }

    void mergeAction(int32_t g, Key key, int32_t index, TActionItem& cur, TActionItem& ext,
                     TActionItemList* startList, TActionItemList* baseList, bool added) {
        // The start record is found by identity: positions shift once actions come and go.
        TActionItem* st = added ? nullptr : actionWithId(startList, cur.objectId);
        TActionItem* ref = added ? nullptr : base ? actionWithId(baseList, cur.objectId) : st;
        key.action = index + 1;
        const WalkedRecord record =
            g == 0 ? WalkedRecord::QuestionAction : WalkedRecord::RiskAction;
        for (const TFieldDescriptor* field : walkedFields(FieldWalk::Merge, record))
            settle(*field, kKindAction, key, ext, cur, st, ref);
    }

    // Actions marked for removal go, added ones get their identities; next due dates again.
    void finish() {
        auto settleList = [&](TActionItemList& list) {
            for (int32_t i = 0; i < list.count && static_cast<size_t>(i) < list.items.size();) {
                auto& slot = list.items[static_cast<size_t>(i)];
                if (slot && slot->kind == '-') {
                    RemoveObjectRefs(master, slot->objectId);
                    list.items.erase(list.items.begin() + i);
                    --list.count;
                    continue;
                }
                if (slot && slot->kind == '+') {
                    slot->objectId = 0;
                    RegisterObject(master, *slot, false);
                    slot->kind = kKindAction;
                }
                ++i;
            }
            FindNextDueAction(list);
        };
        TRiskType& process = master.riskTypes[0];
        for (int32_t q = 0; q < std::min<int32_t>(process.questionCount, kMaxQuestions); ++q)
            if (TQuestion* question = process.questions.Get(q)) settleList(question->actions);
        for (size_t g = 1; g < master.riskTypes.size(); ++g) {
            TRiskType& group = master.riskTypes[g];
            for (int32_t k = 0; k < std::min<int32_t>(group.itemCount, kMaxItems); ++k)
                if (TProdRisk* risk = asProdRisk(group.items.Get(k))) settleList(risk->actions);
        }
        SortObjectRefs(master);
        if (applied) master.modified = 1;
        applied = false;
    }

    // The items and questions of the extract's person: those its base copy holds, or, without
    // one, those the person's roles give in the master now.
    void findScope() {
        if (base) {
            scopeKnown = true;
            for (size_t g = 0; g < base->riskTypes.size(); ++g) {
                const TRiskType& group = base->riskTypes[g];
                for (int32_t k = 0; k < std::min<int32_t>(group.itemCount, kMaxItems); ++k) {
                    const TItem* item = group.items.Get(k);
                    if (item && item->level != '*' && item->name != "*")
                        scope.insert(item->objectId);
                }
                if (g != 0) continue;
                for (int32_t q = 0; q < std::min<int32_t>(group.questionCount, kMaxQuestions);
                     ++q) {
                    const TQuestion* question = group.questions.Get(q);
                    if (question && !isPlaceholderQuestion(*question))
                        scope.insert(question->objectId);
                }
            }
            return;
        }
        const int32_t index = run.elements_.indexOf(&master);
        if (index < 0) return; // a master outside the list: the extract's own selection stands
        std::string name;
        if (const TPersonnel* person =
                personWithId(extract, static_cast<uint32_t>(extract.sourceId)))
            name = person->name;
        scopeKnown = true;
        if (platform::trimmed(name).empty()) return; // no person: nothing is in scope
        collectPersonScope(run.elements_, index, name, scope);
    }
};

// ---------------------------------------------------------------------------------------------

bool CheckExtractCompatibility(const TElement& element, const TElement& extract) {
    return extract.versionID >= 8 && extract.fileType == kFileTypeExtract &&
           extract.serverFileId == element.serverFileId;
}

TMergeRun::TMergeRun(const OpenElements& elements, std::unique_ptr<TElement>& master)
    : elements_(elements), master_(master) {
    masterModified_ = master->modified;
    DeepCopyElement(true, *master, start_);
    start_->modified = 0;
    findBase = [this](const TElement& extract) {
        return loadExtractBase(extract, master_->fileName);
    };
}

TMergeRun::~TMergeRun() = default;

void TMergeRun::undo() {
    if (!start_ || !master_) return;
    DeepCopyElement(false, *start_, master_);
    master_->modified = masterModified_;
    changedMaster_ = false;
}

void TMergeRun::mergeFile(const platform::NativePath& path) {
    const std::string name = platform::utf8ToCp1252(path.fileName());
    std::unique_ptr<TElement> extract;
    if (LoadElement(extract, path) != kLoadOk || !extract) {
        if (extract) CloseElement(extract);
        TMergeFileReport& report = reports_.emplace_back();
        report.elemname = platform::escapeMarkup(name);
        report.errmsg = kMergeFailedToOpen;
        return;
    }
    mergeExtract(*extract, name);
    CloseElement(extract);
}

void TMergeRun::mergeExtract(TElement& extract, const std::string& displayName) {
    TMergeFileReport& report = reports_.emplace_back();
    report.elemname = platform::escapeMarkup(displayName);
    if (!CheckExtractCompatibility(*start_, extract)) {
        report.errmsg = kMergeIncompatible;
        return;
    }
    std::unique_ptr<TElement> base = findBase ? findBase(extract) : nullptr;
    if (base && !writtenFromBase(extract, *base)) {
        report.errmsg = kMergeWrongPerson;
        CloseElement(base);
        return;
    }
    TElement& master = *master_;
    Context context{*this, master, *start_, extract, base.get(), report};
    context.findScope();
    if (!context.prepare()) {
        report.errmsg = kMergeTooManyPersons;
        if (base) CloseElement(base);
        return;
    }
    for (int32_t i = 0; i < std::clamp(extract.personnelCount, 0, kMaxPersonnel); ++i)
        context.mergePersonnel(i);
    for (int32_t k = 1; k <= master.riskTypes[0].itemCount; ++k) context.mergeTemplate(k);
    for (int32_t g = 1; g <= 2; ++g)
        for (int32_t k = 1; k <= master.riskTypes[static_cast<size_t>(g)].itemCount; ++k)
            context.mergeProdRisk(g, k);
    context.finish();

    std::string error;
    if (extract.flags & kElementFlagKindMismatch) error = kMergeMismatches;
    if (gObjectLookupMisses > gObjectLookupHits) error = kMergeManyMismatches;
    if (gObjectLookupHits == 0) error = kMergeNoMatches;
    auto append = [&error](const char* text) {
        if (!error.empty()) error += "<br>";
        error += text;
    };
    if (context.refused) append(kMergeRefusedRecords);
    if (!base) append(applyUnverified ? kMergeNoBaseApplied : kMergeNoBase);
    report.errmsg = error;
    if (base) CloseElement(base);
}

} // namespace korva
