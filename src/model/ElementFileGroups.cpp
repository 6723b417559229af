// The three groups: their headers (counts, category headers, template headers with their
// question headers, product-risk and problem headers) and their data (the group record, the
// category records, and each item's records in item order).
#include "model/ElementFileRecords.h"

#include "model/ItemCaptions.h"
#include "model/UteqBits.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

namespace korva::element_file {

namespace {

// True when `text` holds a byte below a blank (line breaks among them), eight bytes a step.
bool holdsControlByte(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHigh = 0x8080808080808080;
    // Subtracting 0x20 from each byte sets the high bit of a byte below it, and ~word rules out
    // bytes that had that bit already. 0x0A gives 0xEA and is a hit, 0x41 gives 0x21 and is none,
    // 0xC3 gives 0xA3 but is masked out. A borrow can disturb only the bytes above a true hit, so
    // the test against zero stays exact for the word as a whole.
    const auto below = [](uint64_t word) { return ((word - 0x20 * kOnes) & ~word & kHigh) != 0; };
    const char* bytes = text.data();
    const size_t size = text.size();
    // Too short for a whole word to be loaded; an empty text ends here as well, with false.
    if (size < 8) {
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 0x20) return true;
        return false;
    }
    size_t at = 0;
    for (; at + 8 <= size; at += 8)
        if (below(platform::detail::loadLittleEndian<uint64_t>(bytes + at))) return true;
    // The last load ends at the text's last byte and may overlap the one before. With 13 bytes the
    // loop covers 0 to 7 and this load covers 5 to 12. It needs the size of at least 8 ensured
    // above.
    return at < size && below(platform::detail::loadLittleEndian<uint64_t>(bytes + size - 8));
}

// A question text as CompactText leaves it. Most texts are short and on one line: those it would
// leave as they are skip it.
void compactQuestionText(TText& text) {
    if (text.size() > 255 || holdsControlByte(text.view())) CompactText(text);
}

// Reads one category header directly from the body. The header has no length of its own, so each
// field must be taken in the order and width writeGroupHeader uses, or everything after it is
// misread.
void readCategoryHeader(BodyReader& b, TRiskType& group, int32_t index) {
    FieldReader& in = b.in;
    auto category = std::make_unique<TCategory>();
    in.context = "a category header";
    in.Str(category->name, in.keepsTextsAt(category.get()));
    category->weight = in.U16();
    // A weight outside 1 to 100 is replaced rather than clamped: 0 and 250 both become 10.
    if (category->weight < 1 || category->weight > 100) category->weight = 10;
    category->childCount = in.U16();
    // Checked before the reserve, at two bytes per child, so that a damaged count is caught before
    // memory is set aside for it.
    in.checkCount(category->childCount, kChildEntrySize, "child count");
    category->children.reserve(category->childCount);
    for (uint16_t i = 0; i < category->childCount; ++i) category->children.push_back(in.U16());
    category->parentIndex = in.I16();
    category->prevIndex = in.I16();
    category->nextIndex = in.I16();
    category->depth = in.I16();
    category->itemCount = in.U16();
    category->firstItem = in.U16();
    category->objectId = in.U32();
    // Registered while the local pointer still owns it. The move below hands over ownership
    // without moving the object, so its address stays the same.
    b.Register(*category);
    group.categories[index] = std::move(category);
}

// Reads a template header and the headers of its questions, which follow it at once. A question's
// slot in the group comes from the template's firstQuestion, while its number comes from
// questionNumber, which the caller carries from template to template. Slots and numbers therefore
// differ when templates claim their ranges out of order.
void readTemplateHeader(BodyReader& b, TRiskType& group, int32_t k, int32_t& questionNumber) {
    FieldReader& in = b.in;
    auto item = std::make_unique<TTemplate>();
    in.context = "a template header";
    const bool keep = in.keepsTextsAt(item.get());
    in.Str(item->name, keep);
    item->objectId = in.U32();
    item->questionCount = in.U16();
    item->firstQuestion = in.I32();
    if (templateInfoInHeader(b.version)) in.Str(item->tempInfo, keep);
    item->position = static_cast<uint16_t>(k);
    // The extract selection is rebuilt from the names: an item that is not a placeholder gets the
    // bit of its zero-based position.
    if (item->name != kPlaceholder) SetBit(group.filterBits[kExtractSelection], k);

    const int32_t count = item->questionCount;
    // Where the questions' index entries will begin; the rotation at the end needs the count as it
    // was before they were registered.
    const int32_t questionsAt = b.element.objectRefCount;
    if (count > 0) {
        // Held in 64 bits so that first - 1 + count cannot overflow when the file gives a first
        // question near the int32 limit. The range is 1-based: first 4 with count 3 means
        // questions 4 to 6, which are slots 3 to 5, and a group of 5 questions is refused because
        // 6 exceeds 5.
        const int64_t first = item->firstQuestion;
        if (first < 1 || first - 1 + count > group.questionCount) {
            in.Damaged("questions " + std::to_string(first) + " to " +
                       std::to_string(first - 1 + count) + " of template " + std::to_string(k + 1) +
                       " outside the " + std::to_string(group.questionCount) + " questions");
        }
        for (int32_t j = 0; j < count; ++j) {
            const int32_t slot = item->firstQuestion - 1 + j;
            // A filled slot means that the ranges of two templates overlap. Storing over it would
            // destroy a question that is already registered and that the earlier template counts
            // as its own.
            if (group.questions.Get(slot)) {
                in.Damaged("question " + std::to_string(slot + 1) + " claimed by two templates");
            }
            auto question = std::make_unique<TQuestion>();
            in.context = "a question header";
            const bool keepQuestion = in.keepsTextsAt(question.get());
            in.Str(question->futureForm, keepQuestion);
            compactQuestionText(question->futureForm);
            in.Str(question->currentForm, keepQuestion);
            compactQuestionText(question->currentForm);
            question->objectId = in.U32();
            question->number = static_cast<uint16_t>(questionNumber);
            if (question->currentForm != kPlaceholder) {
                // The bit index is the running question number, not the slot, and must be used
                // before the number is advanced.
                SetBit(group.questionFilterBits[kExtractSelection], questionNumber);
            }
            ++questionNumber;
            b.Register(*question);
            group.questions[slot] = std::move(question);
        }
        // The template does not own its questions: it points at its first slot in the group's
        // array, so that storage has to stay in place for as long as the template uses the
        // pointer. A template without questions skips this.
        item->questions = group.questions.Data() + (item->firstQuestion - 1);
    }
    // Registered after its questions, which draws new identities in the order files have
    // always drawn them; the template's entry then goes ahead of its questions' entries, the
    // order of identities a file saved by this program holds, so that the index comes in a few
    // long sorted runs.
    b.Register(*item);
    group.items[k] = std::move(item);
    const auto refs = b.element.objectRefs.begin();
    // Brings the last entry to the front of this template's run. With questions at 10 to 12 and
    // the template at 13, the template moves to 10 and the questions to 11 to 13. Without
    // questions the run is one entry long and nothing moves.
    std::rotate(refs + questionsAt, refs + (b.element.objectRefCount - 1),
                refs + b.element.objectRefCount);
}

// Reads the header shared by product risks (group 1) and problems (group 2). Both are held as
// TProdRisk and differ here only in the type created and in the context named in errors.
void readRiskHeader(BodyReader& b, TRiskType& group, int32_t g, int32_t k) {
    FieldReader& in = b.in;
    std::unique_ptr<TProdRisk> item;
    if (g == 1) {
        item = std::make_unique<TProdRisk>();
    } else {
        item = std::make_unique<TProblem>();
    }
    in.context = g == 1 ? "a product-risk header" : "a problem header";
    const bool keep = in.keepsTextsAt(item.get());
    in.Str(item->name, keep);
    in.Str(item->desc, keep);
    item->objectId = in.U32();
    item->position = static_cast<uint16_t>(k);
    if (item->name != kPlaceholder) SetBit(group.filterBits[kExtractSelection], k);
    b.Register(*item);
    group.items[k] = std::move(item);
}

} // namespace

// Creates the group's categories, items and questions from the headers; readGroupData later fills
// in those same objects. The counts are checked against the program's limits before the loops use
// them as bounds and indexes.
void readGroupHeader(BodyReader& b, int32_t g) {
    FieldReader& in = b.in;
    TRiskType& group = b.element.riskTypes[static_cast<size_t>(g)];
    group.kind = kGroupKinds[static_cast<size_t>(g)];
    in.context = "a group header";
    group.weight = in.I32();
    const uint16_t categoryCount = in.U16();
    group.levelDepth = in.U16();
    const uint16_t itemCount = in.U16();
    const int32_t questionCount = in.I32();
    const std::string name = "group " + std::to_string(g);
    if (categoryCount > kMaxCategories) {
        in.Damaged("a category count of " + std::to_string(categoryCount) + " in " + name);
    }
    if (itemCount > kMaxItems) {
        in.Damaged("an item count of " + std::to_string(itemCount) + " in " + name);
    }
    // Only group 0 has questions. The other groups must state zero, which is what writeGroupHeader
    // stores for them.
    if (g == 0 ? (questionCount < 0 || questionCount > kMaxQuestions) : questionCount != 0) {
        in.Damaged("a question count of " + std::to_string(questionCount) + " in " + name);
    }

    for (int32_t i = 0; i < categoryCount; ++i) readCategoryHeader(b, group, i);
    group.categoryCount = categoryCount;
    // Must be set before the templates are read, since readTemplateHeader checks each question
    // range against it.
    group.questionCount = questionCount;
    int32_t questionNumber = 0;
    for (int32_t k = 0; k < itemCount; ++k) {
        if (g == 0) {
            readTemplateHeader(b, group, k, questionNumber);
        } else {
            readRiskHeader(b, group, g, k);
        }
        // Raised only once the item is in its slot, so that the count covers no empty slot if
        // reading ends part-way.
        group.itemCount = static_cast<uint16_t>(k + 1);
    }
}

// Writes the whole structure of the group even for an extract. Items and questions left out have
// their names or wording replaced by the placeholder but keep their identities, counts and places,
// so that indexes such as firstQuestion still hold when the file is read back.
void writeGroupHeader(BodyWriter& w, int32_t g) {
    platform::ByteWriter& out = w.out;
    const TRiskType& group = w.element.riskTypes[static_cast<size_t>(g)];
    out.i32(group.weight);
    out.u16(group.categoryCount);
    out.u16(group.levelDepth);
    out.u16(group.itemCount);
    out.i32(g == 0 ? group.questionCount : 0);
    for (int32_t i = 0; i < group.categoryCount; ++i) {
        const TCategory& category = *group.categories[i];
        // The count written is also the loop bound, so it is cut to the children held: a count of
        // 4 with 3 entries writes 3.
        const uint16_t children =
            static_cast<uint16_t>(std::min<size_t>(category.childCount, category.children.size()));
        w.Str(category.name);
        // The size must equal the bytes the lambda writes. With three children it is 2 + 2 + 6 + 8
        // + 2 + 2 + 4 = 26.
        out.fixed(2 + 2 + size_t{children} * 2 + 4 * 2 + 2 + 2 + 4, [&](auto& f) {
            f.u16(category.weight);
            f.u16(children);
            for (uint16_t k = 0; k < children; ++k) f.u16(category.children[k]);
            f.i16(category.parentIndex);
            f.i16(category.prevIndex);
            f.i16(category.nextIndex);
            f.i16(category.depth);
            f.u16(category.itemCount);
            f.u16(category.firstItem);
            f.u32(category.objectId);
        });
    }
    for (int32_t k = 0; k < group.itemCount; ++k) {
        const TItem& item = *group.items[k];
        const bool selected = w.itemSelected(g, item);
        if (g == 0) {
            const TTemplate* templ = static_cast<const TTemplate*>(&item);
            w.Str(selected ? std::string_view(item.name) : kPlaceholder);
            out.fixed(4 + 2 + 4, [&](auto& f) {
                f.u32(item.objectId);
                f.u16(templ->questionCount);
                f.i32(templ->firstQuestion);
            });
            w.Str(templ->tempInfo);
            for (int32_t j = 0; j < templ->questionCount; ++j) {
                const TQuestion& question = *templateQuestion(group, *templ, j);
                // Selection is asked for each question on its own and does not follow from the
                // template's selection.
                const bool shown = w.questionSelected(question);
                w.Str(shown ? std::string_view(question.futureForm) : kPlaceholder);
                w.Str(shown ? std::string_view(question.currentForm) : kPlaceholder);
                out.u32(question.objectId);
            }
        } else {
            const TProdRisk& risk = static_cast<const TProdRisk&>(item);
            w.Str(selected ? std::string_view(risk.name) : kPlaceholder);
            w.Str(selected ? std::string_view(risk.desc) : kPlaceholder);
            out.u32(risk.objectId);
        }
    }
}

// Fills the objects readGroupHeader created. This part of the body repeats no category, item or
// question counts: the number of records expected comes from the headers, so those must have been
// read in full first.
void readGroupData(BodyReader& b, int32_t g) {
    TRiskType& group = b.element.riskTypes[static_cast<size_t>(g)];
    {
        // The inner block ends this record's reader before the next record is opened on the same
        // input.
        RecordReader r(b.in, "a group data record");
        group.reservedInt = r.I32();
        group.expanded = r.U8();
        for (int16_t& value : group.maxLvlMed) value = r.I16();
        for (int16_t& value : group.maxLvlLow) value = r.I16();
        group.itemNumberCounter = r.I32();
        r.Tail(group.bytes);
    }
    for (int32_t i = 0; i < group.categoryCount; ++i) {
        TCategory& category = *group.categories[i];
        RecordReader r(b.in, "a category data record");
        category.expanded = r.U8();
        r.Tail(category.bytes);
    }
    for (int32_t k = 0; k < group.itemCount; ++k) {
        TItem& item = *group.items[k];
        // The casts rest on readGroupHeader, which puts templates in group 0 and product risks or
        // problems in the others.
        if (g == 0) {
            TTemplate* templ = static_cast<TTemplate*>(&item);
            readItemData(b, g, item, templ, nullptr);
            for (int32_t j = 0; j < templ->questionCount; ++j) {
                TQuestion* question = templateQuestion(group, *templ, j);
                readQuestionData(b, *question, j);
            }
        } else {
            TProdRisk* risk = static_cast<TProdRisk*>(&item);
            // The action count lies inside the data record but the actions come after it, so the
            // count is handed back and used once that record is finished.
            const uint16_t actions = readItemData(b, g, item, nullptr, risk);
            readActions(b, risk->actions, actions);
            // Must follow readActions, because the repair depends on whether an action has been
            // completed.
            repairInitialRatings(b, *risk);
        }
    }
}

// Writes the records in the order readGroupData takes them. An item left out of an extract still
// gets a record, since the reader expects one per item in the header.
void writeGroupData(BodyWriter& w, int32_t g) {
    platform::ByteWriter& out = w.out;
    const TRiskType& group = w.element.riskTypes[static_cast<size_t>(g)];
    size_t at = w.beginRecord();
    out.i32(group.reservedInt);
    out.u8(group.expanded);
    for (int16_t value : group.maxLvlMed) out.i16(value);
    for (int16_t value : group.maxLvlLow) out.i16(value);
    out.i32(group.itemNumberCounter);
    w.Bytes(group.bytes);
    w.endRecord(at);
    for (int32_t i = 0; i < group.categoryCount; ++i) {
        const TCategory& category = *group.categories[i];
        at = w.beginRecord();
        out.u8(category.expanded);
        w.Bytes(category.bytes);
        w.endRecord(at);
    }
    for (int32_t k = 0; k < group.itemCount; ++k) {
        const TItem& item = *group.items[k];
        const bool selected = w.itemSelected(g, item);
        const TTemplate* templ = g == 0 ? static_cast<const TTemplate*>(&item) : nullptr;
        const TProdRisk* risk = g == 0 ? nullptr : static_cast<const TProdRisk*>(&item);
        if (selected) {
            writeItemData(w, item, templ, risk);
        } else {
            at = w.beginRecord();
            // Weight and level are the first two fields readItemData takes, so this 5-byte record
            // can simply end here and later fields get their defaults. The action count is among
            // those, which is why no actions are written for such an item.
            out.i32(item.weight);
            out.u8(kPlaceholderLevel);
            w.endRecord(at);
        }
        if (templ) {
            // Runs for unselected templates too: the reader expects a record for each question,
            // and writeQuestionData shortens those left out.
            for (int32_t j = 0; j < templ->questionCount; ++j) {
                writeQuestionData(w, *templateQuestion(group, *templ, j));
            }
        } else if (selected) {
            writeActions(w, risk->actions);
        }
    }
}

} // namespace korva::element_file
