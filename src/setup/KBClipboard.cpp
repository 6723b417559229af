/*
 * Copies a knowledge base node with everything below it to an XML text, and pastes such a text
 * into the tree. Pasting runs in stages: the text is parsed strictly into XNodes, these are read
 * into detached PRec records, the records are counted against the limits, and Placer then moves
 * them into the tree. A refusal or a declined question before the last stage leaves the tree
 * unchanged. Counting and placing share refusalOf(), so they agree on what a target accepts. The
 * `warned` flag, set by a confirmed question or a first refusal, silences later warnings in the
 * same paste.
 */
#include "setup/KBClipboard.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "model/DueDates.h"
#include "model/MilestoneDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/XmlFields.h"
#include "model/XmlWriter.h"
#include "platform/PlainText.h"
#include "setup/KBItemRules.h"

namespace korva::kb {

const char* const kNothingToPaste = "The clipboard does not contain anything to paste!";
const char* const kNoPasteLocation = "You must first select a location to paste to!";
const char* const kInvalidContent = "The clipboard does not contain valid KORVA content!";

namespace {

constexpr const char* kCrLf = "\r\n";

// ---------------------------------------------------------------------------------------------
// Copy

void appendActions(std::string& out, const TActionItemList& actions, const std::string& indent,
                   int32_t level, bool withRatings) {
    // The list keeps its own count beside the vector, and the vector may be longer, so the smaller
    // of the two bounds the loop. Empty slots are skipped.
    const size_t count = std::min<size_t>(actions.count, actions.items.size());
    for (size_t i = 0; i < count; ++i) {
        const TActionItem* action = actions.items[i].get();
        if (!action) continue;
        out += indent + "  <action>" + kCrLf;
        out += ActionXmlText(*action, level + 2, withRatings);
        out += indent + "  </action>" + kCrLf + kCrLf;
    }
}

// Writes a node and its subtree recursively, with two spaces of indent per level. Each kind of
// record gets its own tag, which readRecord() recognises when pasting.
void appendNode(std::string& out, const KBNode& node) {
    const int32_t level = node.level();
    const std::string indent(static_cast<size_t>(2 * level), ' ');
    // A group has no tag of its own; its categories are written one after another, so pasting them
    // elsewhere does not depend on the group they came from.
    if (node.isGroup()) {
        for (const auto& child : node.children) {
            if (!child->isCategory()) continue;
            appendNode(out, *child);
            out += kCrLf;
        }
        return;
    }
    const auto children = [&] {
        for (const auto& child : node.children) {
            appendNode(out, *child);
            out += kCrLf;
        }
    };
    if (const TCategory* category = node.category()) {
        out += indent + "<category>" + kCrLf + CategoryXmlText(*category, level + 1) + kCrLf;
        children();
        out += indent + "</category>" + kCrLf;
    } else if (const TTemplate* templ = node.templ()) {
        out += indent + "<template>" + kCrLf + TemplateXmlText(*templ, level + 1) + kCrLf;
        children();
        out += indent + "</template>" + kCrLf;
    } else if (const TQuestion* question = node.question()) {
        out += indent + "<question>" + kCrLf + QuestionXmlText(*question, level + 1) + kCrLf;
        // Actions of questions are written without ratings and those of risks with them.
        // readRecord() passes the same choice to readActionInto(), and the two sides have to stay
        // in step.
        appendActions(out, question->actions, indent, level, false);
        out += indent + "</question>" + kCrLf;
    } else if (const TProdRisk* risk = node.risk()) {
        // The tag follows the node's kind, but both tags are read back as the same record kind;
        // the target group decides what the pasted item becomes.
        const std::string tag = node.kind() == kKindProblem ? "problem" : "risk";
        out += indent + "<" + tag + ">" + kCrLf + RiskXmlText(*risk, level + 1) + kCrLf;
        appendActions(out, risk->actions, indent, level, true);
        out += indent + "</" + tag + ">" + kCrLf;
    }
}

// ---------------------------------------------------------------------------------------------
// A strict reader of the clipboard document: elements without attributes (the envelope's
// "clipboard" word apart), each holding either text or child elements separated by white space.

struct XNode {
    std::string name;
    // A view into the clipboard text, so the nodes must not outlive that text. Entities are still
    // escaped here; Unescaped() resolves them.
    std::string_view text;
    // Stays true for self-closing and blank elements, which readers therefore see as fields with
    // empty or blank text.
    bool leaf = true;
    std::vector<XNode> children;
};

constexpr int32_t kMaxNesting = 600; // categories nest at most 256 deep, records 3 more

bool IsBlank(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// Recursive descent over the text, with p_ as the read position. After a failure p_ is left where
// it was and the whole document is given up, so there is no recovery to maintain.
class StrictXml {
public:
    explicit StrictXml(std::string_view text) : s_(text) {}

    // Accepts exactly one root element with nothing but white space around it.
    bool parseDocument(XNode& root) {
        skipBlanks();
        if (!parseElement(root, 0)) return false;
        skipBlanks();
        return p_ == s_.size();
    }

private:
    void skipBlanks() {
        while (p_ < s_.size() && IsBlank(s_[p_])) ++p_;
    }

    bool parseElement(XNode& out, int32_t depth) {
        // The depth limit ends the recursion on deeply nested input before it can use up the
        // stack.
        if (depth > kMaxNesting || p_ >= s_.size() || s_[p_] != '<') return false;
        const size_t gt = s_.find('>', p_);
        if (gt == std::string_view::npos) return false;
        std::string_view tag = s_.substr(p_ + 1, gt - p_ - 1);
        // Rejects closing tags where an element should start, and also comments, CDATA sections,
        // declarations and processing instructions, which begin with '!' or '?'.
        if (tag.empty() || tag[0] == '/' || tag[0] == '!' || tag[0] == '?') return false;
        // A '<' before the next '>' means that the tag was not closed, as in "<risk <name>".
        if (tag.find('<') != std::string_view::npos) return false;
        const bool selfClosing = tag.back() == '/';
        if (selfClosing) tag.remove_suffix(1);
        // The name ends at the first blank and the rest of the tag is dropped: "xkorva clipboard"
        // gives the name "xkorva". Without a blank, substr takes the whole tag.
        const size_t blank = tag.find_first_of(" \t\r\n");
        out.name = platform::toAsciiLower(tag.substr(0, blank));
        if (out.name.empty()) return false;
        p_ = gt + 1;
        if (selfClosing) return true;

        // Looks ahead with q and leaves p_ alone, because the leading blanks belong to the text if
        // this turns out to be a leaf: "<a>  x</a>" keeps both blanks.
        size_t q = p_;
        while (q < s_.size() && IsBlank(s_[q])) ++q;
        if (q + 1 < s_.size() && s_[q] == '<' && s_[q + 1] != '/') {
            out.leaf = false;
            p_ = q;
            for (;;) {
                out.children.emplace_back();
                // The reference to the last child stays valid during the call, since the recursion
                // appends to that child's own vector and not to this one.
                if (!parseElement(out.children.back(), depth + 1)) return false;
                skipBlanks();
                if (p_ + 1 < s_.size() && s_[p_] == '<' && s_[p_ + 1] == '/') break;
                if (p_ >= s_.size() || s_[p_] != '<') return false; // text between elements
            }
        } else {
            // Text runs up to the next '<'. If a child element starts there, the closing tag check
            // below fails, so text mixed with child elements is rejected.
            const size_t lt = s_.find('<', p_);
            if (lt == std::string_view::npos) return false;
            out.text = s_.substr(p_, lt - p_);
            p_ = lt;
        }
        // The closing tag.
        if (p_ + 2 > s_.size() || s_[p_] != '<' || s_[p_ + 1] != '/') return false;
        const size_t end = s_.find('>', p_);
        if (end == std::string_view::npos) return false;
        std::string_view closing = s_.substr(p_ + 2, end - p_ - 2);
        while (!closing.empty() && IsBlank(closing.back())) closing.remove_suffix(1);
        // Names are compared in lower case, and blanks before the '>' were removed, so "<Risk>"
        // may be closed by "</RISK >".
        if (platform::toAsciiLower(closing) != out.name) return false;
        p_ = end + 1;
        return true;
    }

    std::string_view s_;
    size_t p_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Records read from the document, not yet in any element.

enum class RecKind { Category, Template, Question, Risk };

// Of the four pointers, the one matching `kind` is set by readRecord(). The record owns its data
// until Placer moves it into the tree, so dropping a PRec discards it without touching the
// element.
struct PRec {
    RecKind kind = RecKind::Category;
    std::unique_ptr<TCategory> category;
    std::unique_ptr<TTemplate> templ;
    std::unique_ptr<TQuestion> question;
    std::unique_ptr<TProdRisk> risk;
    std::vector<PRec> children;
};

// Shared by all records of one paste. Ignored tags are collected to be reported together, while
// tooManyActions makes the whole paste fail once reading is done.
struct ReadState {
    TElement& element;
    std::vector<std::string> ignored;
    bool tooManyActions = false;
};

std::string Unescaped(const XNode& node) {
    return xmlUnescape(node.text);
}

void Ignore(ReadState& state, const char* what, const std::string& tag) {
    // An unknown tag "foo" in a risk is listed as "Tag ignored: Risk.foo".
    state.ignored.push_back(std::string("Tag ignored: ") + what + "." + tag);
}

void readActionInto(ReadState& state, const XNode& node, bool withRatings, TActionItemList& list) {
    auto action = std::make_unique<TActionItem>();
    InitActionItem(*action);
    // A field that is unknown, unreadable or has children of its own is noted and skipped; it does
    // not fail the paste.
    for (const XNode& field : node.children) {
        if (!field.leaf ||
            !ReadXmlActionField(field.name, Unescaped(field), state.element, withRatings, *action))
            Ignore(state, "Action", field.name);
    }
    // Loose text in an action is noted as "#text", whereas loose text in a record makes
    // readRecord() refuse the document.
    if (node.leaf &&
        !platform::trimmed(std::string(node.text), platform::kBlanksTabsAndLineEnds).empty())
        Ignore(state, "Action", "#text");
    action->objectId = 0; // the element gives the pasted action its own identity
    // The element's own maximum, when it has one; an action list never holds more than its
    // 16-bit count can say.
    const int32_t maximum = state.element.maxActionCount;
    const int32_t limit =
        maximum > 0 ? std::min<int32_t>(kMaxActionItems, maximum) : kMaxActionItems;
    if (list.count >= limit) {
        // The action is dropped here, but pasteClipboardText() sees the flag and refuses
        // everything, so no shortened list reaches the element.
        state.tooManyActions = true;
        return;
    }
    // Taking the larger size keeps the vector from shrinking when it already has more slots than
    // count; the new action goes into the slot at count.
    list.items.resize(std::max<size_t>(list.items.size(), list.count + 1u));
    list.items[list.count] = std::move(action);
    list.count++;
}

// Declared ahead because readChildren() and readRecord() call each other.
bool readRecord(ReadState& state, const XNode& node, PRec& rec);

// Splits the children of a category or template: record tags become sub-records in document order,
// other tags go to `field`. Whether a sub-record fits its parent is not checked here but by
// refusalOf() when counting and placing.
bool readChildren(ReadState& state, const XNode& node, PRec& rec,
                  const std::function<bool(const XNode&)>& field) {
    for (const XNode& child : node.children) {
        if (child.name == "category" || child.name == "template" || child.name == "question" ||
            child.name == "risk" || child.name == "problem") {
            PRec sub;
            if (!readRecord(state, child, sub)) return false;
            rec.children.push_back(std::move(sub));
        } else if (!field(child)) {
            return false;
        }
    }
    return true;
}

bool readRecord(ReadState& state, const XNode& node, PRec& rec) {
    // An empty or blank record passes and keeps its initial values; other text directly inside a
    // record is an error.
    if (node.leaf &&
        !platform::trimmed(std::string(node.text), platform::kBlanksTabsAndLineEnds).empty())
        return false;
    if (node.name == "category") {
        rec.kind = RecKind::Category;
        rec.category = std::make_unique<TCategory>();
        InitCategory(*rec.category);
        TCategory& category = *rec.category;
        if (!readChildren(state, node, rec, [&](const XNode& field) {
                if (!field.leaf ||
                    !ReadXmlCategoryField(field.name, Unescaped(field), state.element, category))
                    Ignore(state, "Category", field.name);
                return true;
            }))
            return false;
        // Cleared after the fields are read, so an id taken from the text cannot survive into the
        // new record.
        category.objectId = 0;
        return true;
    }
    if (node.name == "template") {
        rec.kind = RecKind::Template;
        rec.templ = std::make_unique<TTemplate>();
        InitTemplate(*rec.templ);
        TTemplate& templ = *rec.templ;
        if (!readChildren(state, node, rec, [&](const XNode& field) {
                // Skipped without being listed as ignored, because the item gets a new number from
                // AssignItemNumber() when it is placed.
                if (field.name == "riskidnum") return true;
                if (!field.leaf ||
                    !ReadXmlTemplateField(field.name, Unescaped(field), state.element, templ))
                    Ignore(state, "Template", field.name);
                return true;
            }))
            return false;
        templ.objectId = 0;
        templ.riskidnum = 0;
        // The totals must start at zero here, since placing each question adds its share to them.
        // Totals read from the text would be counted twice.
        templ.weightTotal = 0;
        templ.scoreTotal = 0;
        templ.questionCount = 0;
        templ.firstQuestion = 0;
        templ.questions = nullptr;
        return true;
    }
    if (node.name == "question") {
        rec.kind = RecKind::Question;
        rec.question = std::make_unique<TQuestion>();
        InitQuestion(*rec.question);
        TQuestion& question = *rec.question;
        // A question holds no sub-records: a nested record with fields of its own is not a leaf
        // and ends up in the list of ignored tags.
        for (const XNode& field : node.children) {
            if (field.name == "action") {
                readActionInto(state, field, false, question.actions);
            } else if (!field.leaf || !ReadXmlQuestionField(field.name, Unescaped(field),
                                                            state.element, question)) {
                Ignore(state, "Question", field.name);
            }
        }
        question.objectId = 0;
        return true;
    }
    if (node.name == "risk" || node.name == "problem") {
        rec.kind = RecKind::Risk;
        rec.risk = std::make_unique<TProdRisk>();
        InitProdRisk(*rec.risk);
        TProdRisk& risk = *rec.risk;
        for (const XNode& field : node.children) {
            if (field.name == "action") {
                // The limit on actions applies to each list separately, because risk.actions
                // starts out fresh for every record.
                readActionInto(state, field, true, risk.actions);
            } else if (field.name == "riskidnum") {
                continue;
            } else if (!field.leaf ||
                       !ReadXmlRiskField(field.name, Unescaped(field), state.element, risk)) {
                Ignore(state, "Risk", field.name);
            }
        }
        risk.objectId = 0;
        risk.riskidnum = 0;
        return true;
    }
    // Reached for a name outside the five record tags; the callers filter by these names before
    // calling.
    return false;
}

// ---------------------------------------------------------------------------------------------
// Placement: where each record may go, first counted, then done.

struct Target {
    // The group index: 0 takes templates, 1 and 2 take risks and problems. The default -1 fits
    // none of them.
    int32_t group = -1;
    char kind = 0; // group letter or record kind
};

Target targetOf(const KBNode* node) {
    return {nodeGroup(node), node ? node->kind() : char(0)};
}

bool isGroupKind(char k) {
    return k == 'a' || k == 'b' || k == 'c';
}

// Returns a null pointer when the target accepts the record, otherwise the warning to show.
// Callers test the pointer and not the text, so even an empty string is a refusal.
const char* refusalOf(const PRec& rec, const Target& t) {
    switch (rec.kind) {
    case RecKind::Category:
        return t.kind == kKindCategory || isGroupKind(t.kind)
                   ? nullptr
                   : "You can not paste a Category here!";
    case RecKind::Template:
        return t.group == 0 && (t.kind == kKindCategory || t.kind == kKindTemplate)
                   ? nullptr
                   : "You can not paste a Template here!";
    case RecKind::Question:
        return t.kind == kKindQuestion || t.kind == kKindTemplate
                   ? nullptr
                   : "You can not paste a Question here!";
    case RecKind::Risk:
        // Group and kind are both checked because categories exist in every group: a category in
        // group 0 must not receive a risk.
        return (t.group == 1 || t.group == 2) && (t.kind == kKindCategory ||
                                                  t.kind == kKindProdRisk || t.kind == kKindProblem)
                   ? nullptr
                   : "You can not paste a Risk or Problem here!";
    }
    return "";
}

// Categories and items are limited per risk group, questions over the whole element, hence one
// number for the latter.
struct Counts {
    std::array<int32_t, kGroupCount> categories{};
    std::array<int32_t, kGroupCount> items{};
    int32_t questions = 0;
};

// Follows the path Placer will take, without changing anything. A refused record counts nothing,
// nor does anything below it: a category with two templates counts in group 1 as one category and
// no items.
void countPlacement(const PRec& rec, const Target& t, Counts& counts) {
    if (refusalOf(rec, t)) return;
    const auto g = static_cast<size_t>(std::clamp(t.group, 0, kGroupCount - 1));
    // Stands in for the node that would be created: the same group, with the record's own kind as
    // the target for its children.
    Target inner{t.group, 0};
    switch (rec.kind) {
    case RecKind::Category:
        ++counts.categories[g];
        inner.kind = kKindCategory;
        break;
    case RecKind::Template:
        ++counts.items[g];
        inner.kind = kKindTemplate;
        break;
    case RecKind::Question:
        ++counts.questions;
        return;
    case RecKind::Risk:
        ++counts.items[g];
        return;
    }
    for (const PRec& child : rec.children) countPlacement(child, inner, counts);
}

struct Placer {
    KBTree& tree;
    PasteUi& ui;
    // A reference to the caller's flag, so a mixing question already confirmed there also silences
    // refuse().
    bool& warned;

    void refuse(const char* text) {
        // Shows the first refusal only; a paste with many misplaced records would otherwise open a
        // box for each of them.
        if (!warned) ui.warning(text);
        warned = true;
    }

    // Places the record at `node`; its children follow into the new node.
    void place(PRec& rec, KBNode* node) {
        if (const char* refusal = refusalOf(rec, targetOf(node))) {
            refuse(refusal);
            return;
        }
        TElement& element = tree.element();
        switch (rec.kind) {
        case RecKind::Category: {
            KBNode* created = NewCategoryNode(tree, node, std::move(rec.category));
            // Without a node there is nowhere to put the children, so the whole branch is left
            // out.
            if (!created) return;
            created->category()->expanded = 1;
            tree.itemsChanged = true;
            for (PRec& child : rec.children) place(child, created);
            created->category()->owner = &element;
            break;
        }
        case RecKind::Template: {
            KBNode* created = NewTemplateNode(tree, node, std::move(rec.templ));
            if (!created) return;
            tree.itemsChanged = true;
            // The questions go in before the calculations below, so the start date and level are
            // computed for a template that has its questions and totals.
            for (PRec& child : rec.children) place(child, created);
            TTemplate& templ = *created->templ();
            ComputeStartDate(element, templ);
            int32_t number = 0;
            // Group 0 can be written as a constant because refusalOf() lets templates into no
            // other group.
            AssignItemNumber(element, 0, number);
            templ.riskidnum = number;
            templ.level = ComputeTemplateLevel(element, templ, false, kImpactActive);
            templ.owner = &element;
            break;
        }
        case RecKind::Question: {
            KBNode* created = NewQuestionNode(tree, node, std::move(rec.question));
            if (!created) return;
            tree.itemsChanged = true;
            TQuestion& question = *created->question();
            FindNextDueAction(question.actions);
            // Updates the totals of the template that received the question, whether it was pasted
            // along or was already in the tree.
            if (TTemplate* templ = created->parent ? created->parent->templ() : nullptr) {
                // A question that is not applicable adds to neither total; an unanswered one adds
                // its weight but no score. With one "yes" of weight 10 scoring 10 and one not
                // applicable of weight 5, the totals grow by 10 and 10.
                if (question.answer != kAnswerNotApplicable)
                    templ->weightTotal += question.maxWeight;
                if (question.answer == kAnswerYes || question.answer == kAnswerPartial)
                    templ->scoreTotal += question.compliant;
            }
            break;
        }
        case RecKind::Risk: {
            const int32_t group = nodeGroup(node);
            // The target group decides the kind, so a copied risk becomes a problem in group 2 and
            // a copied problem becomes a product risk in group 1.
            const char kind = group == 2 ? kKindProblem : kKindProdRisk;
            KBNode* created = NewProdRiskNode(tree, node, kind, std::move(rec.risk));
            if (!created) return;
            tree.itemsChanged = true;
            TProdRisk& risk = *created->risk();
            FindNextDueAction(risk.actions);
            risk.level = ComputeRiskLevel(element, risk, kImpactActive);
            risk.owner = &element;
            int32_t number = 0;
            AssignItemNumber(element, group, number);
            risk.riskidnum = number;
            break;
        }
        }
    }
};

size_t findFrom(const std::string& text, const char* what, size_t from = 0) {
    return text.find(what, from);
}

} // namespace

// Without a node the result is an empty string, which pasteClipboardText() reports as nothing to
// paste. The first and last tags have to match the ones it looks for.
std::string copyNodeToXml(const KBTree& tree, const KBNode* node) {
    if (!node) return {};
    // Tells the XML field writers which element the records belong to, so it has to precede
    // appendNode().
    SetXmlElement(&tree.element());
    std::string out = std::string("<xkorva clipboard>") + kCrLf;
    appendNode(out, *node);
    out += "</xkorva>";
    return out;
}

// Returns an outcome in every case: refusedBecause names a refusal, while a declined question
// leaves it unset with `pasted` untouched. The number added counts top-level records, not those
// nested in them.
PasteOutcome pasteClipboardText(KBTree& tree, std::string_view text, PasteUi& ui) {
    PasteOutcome outcome;
    const auto refuse = [&](const char* message) {
        ui.warning(message);
        outcome.refusedBecause = message;
        return outcome;
    };

    // The checks, each later finding replacing an earlier one.
    const char* problem = nullptr;
    if (!tree.focused) problem = kNoPasteLocation;
    // An empty clipboard is reported even when no location is selected, because this finding
    // replaces the earlier one.
    if (text.empty()) {
        problem = kNothingToPaste;
    } else if (text.size() > kMaxClipboardText) {
        problem = kInvalidContent;
    } else {
        // A quick look at the first and last tag, ignoring case and surrounding white space,
        // before the full parse. The word "clipboard" is checked only here, since the parser drops
        // it.
        const std::string lowered = platform::toAsciiLower(
            platform::trimmed(std::string(text), platform::kBlanksTabsAndLineEnds));
        const size_t gt = lowered.find('>');
        const size_t lt = lowered.rfind('<');
        if (gt == std::string::npos || lowered.substr(0, gt + 1) != "<xkorva clipboard>" ||
            lt == std::string::npos || lowered.substr(lt) != "</xkorva>")
            problem = kInvalidContent;
    }
    if (problem) return refuse(problem);

    // The whole document is read into detached records before anything changes.
    XNode root;
    if (!StrictXml(text).parseDocument(root) || root.name != "xkorva")
        return refuse(kInvalidContent);
    ReadState state{tree.element(), {}, false};
    std::vector<PRec> records;
    try {
        for (const XNode& top : root.children) {
            if (top.name != "category" && top.name != "template" && top.name != "question" &&
                top.name != "risk" && top.name != "problem")
                continue; // other top-level tags are skipped
            PRec rec;
            if (!readRecord(state, top, rec)) return refuse(kInvalidContent);
            records.push_back(std::move(rec));
        }
    } catch (const std::exception&) {
        // An exception from reading a field counts as invalid content. The records are still
        // detached, so discarding them is enough to undo the work.
        return refuse(kInvalidContent);
    }
    if (state.tooManyActions)
        return refuse("The clipboard holds more action items for one record than this element "
                      "allows; nothing was pasted.");

    // Kept because every top-level record is placed relative to this one node, and the focus is
    // set back to it at the end.
    KBNode* target = tree.focused;
    const Target where = targetOf(target);

    // Exactly what would be added must fit the element's arrays.
    Counts adding;
    for (const PRec& rec : records) countPlacement(rec, where, adding);
    const StructureReport now = checkStructure(tree);
    // Starts with the questions to be added and collects the existing ones of each group in the
    // loop, since their limit covers the element as a whole.
    int32_t questions = adding.questions;
    bool fits = true;
    for (size_t g = 0; g < kGroupCount; ++g) {
        // With 250 categories in a group and 7 more on the clipboard the sum is 257, above 256,
        // and the whole paste is refused.
        fits = fits && now.categories[g] + adding.categories[g] <= kMaxCategories &&
               now.items[g] + adding.items[g] <= kMaxItems;
        questions += now.questions[g];
    }
    if (!fits || questions > kMaxQuestions)
        return refuse("The knowledge base cannot hold what the clipboard contains (at most 256 "
                      "categories and 2048 items per risk group and 8192 questions); nothing "
                      "was pasted.");

    // Mixing warnings.
    bool warned = false;
    {
        const std::string lowered = platform::toAsciiLower(text);
        const size_t c = findFrom(lowered, "<category>");
        const size_t t = findFrom(lowered, "<template>");
        const size_t r = findFrom(lowered, "<risk>");
        const size_t p = findFrom(lowered, "<problem>");
        // Mixing is judged by position in the text: a category opens, the other tag follows, and a
        // category closes after that.
        const auto closesAfter = [&](size_t at) {
            return findFrom(lowered, "/category", at) != std::string::npos;
        };
        // Declining ends the paste with nothing added. Confirming sets `warned`, so Placer drops
        // the misfit records the user was just told about without another box.
        const auto ask = [&](const char* message) {
            if (!ui.confirm(message)) return false;
            warned = true;
            return true;
        };
        const auto npos = std::string::npos;
        if ((where.group == 1 || where.group == 2) && c != npos && t != npos && c < t &&
            closesAfter(t)) {
            if (!ask("You are about to paste one or more Process Categories into\rProduct "
                     "Risks/Problems; because of the inherent differences \rbetween Process "
                     "Risks and Product Risks/Problems, the\rProcess Risks can not be pasted "
                     "here. The Categories them-\rselves can (and will) be pasted, but any "
                     "Process Risks will \rbe discarded, resulting in empty Categories.\r\rWould "
                     "you like to proceed with this operation?"))
                return outcome;
        }
        if (where.group == 0 && c != npos && r != npos && c < r && closesAfter(r)) {
            if (!ask("You are about to paste one or more Product Risk Categories\rinto Process "
                     "Risks; because of the inherent differences \rbetween Process Risks and "
                     "Product Risks/Problems, the\rProduct Risks can not be pasted here. The "
                     "Categories them-\rselves can (and will) be pasted, but any Product Risks "
                     "will \rbe discarded, resulting in empty Categories.\r\rWould you like to "
                     "proceed with this operation?"))
                return outcome;
        }
        // Skipped when the risk question above was confirmed, so a text holding both risks and
        // problems asks once.
        if (where.group == 0 && c != npos && p != npos && c < p && closesAfter(p) && !warned) {
            if (!ask("You are about to paste one or more Problem Categories\rinto Process "
                     "Risks; because of the inherent differences \rbetween Process Risks and "
                     "Product Risks/Problems, the\rProblems can not be pasted here. The "
                     "Categories themselves\rcan (and will) be pasted, but any Problems will "
                     "be \rdiscarded, resulting in empty Categories.\r\rWould you like to "
                     "proceed with this operation?"))
                return outcome;
        }
    }

    // The ignored tags, told once for the whole paste.
    if (!state.ignored.empty()) {
        std::string list;
        // Lists at most 20 tags: 25 ignored ones give 20 lines and "... and 5 more".
        const size_t shown = std::min<size_t>(state.ignored.size(), 20);
        for (size_t i = 0; i < shown; ++i) list += state.ignored[i] + "\r";
        if (state.ignored.size() > shown)
            list += "... and " + std::to_string(state.ignored.size() - shown) + " more";
        ui.message(list);
    }

    const bool changedBefore = tree.itemsChanged;
    Placer placer{tree, ui, warned};
    for (PRec& rec : records) {
        const bool before = tree.itemsChanged;
        // The flag is borrowed as a signal for one record: cleared before placing and raised by
        // Placer as soon as a node is created. The earlier value is merged back afterwards.
        tree.itemsChanged = false;
        placer.place(rec, target);
        // A refused record leaves the flag false and is not counted; a category counts once even
        // if its contents were refused.
        if (tree.itemsChanged) ++outcome.added;
        tree.itemsChanged = tree.itemsChanged || before;
    }
    tree.newItemNode = nullptr;
    tree.focused = target;
    outcome.pasted = outcome.added > 0;
    // A paste that added nothing leaves the flag as it was before, so the tree does not appear
    // changed because of it.
    tree.itemsChanged = changedBefore || outcome.pasted;
    return outcome;
}

} // namespace korva::kb
