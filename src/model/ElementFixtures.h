#pragma once
// Elements built by our own code: the demo element, the largest element the model holds, and
// anything in between. Tests, benchmarks, the fuzzer's seeds and the make_element tool share
// them, so no fixture file lives on disk.
//
// Every field is filled with a value the element file keeps exactly: texts without trailing
// blanks, question forms on one line, dates and ratings in range, sorted actions, consistent
// scores, numbers and links. Writing such an element, reading it and writing it again gives
// the same bytes. Contents are derived from positions only, so a shape always gives the same
// element.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/Element.h"

namespace korva {

struct TElementShape {
    std::string name = "Demo element";
    uint8_t fileType = kFileTypeElement;
    std::array<int32_t, kGroupCount> categories{4, 3, 2}; // per group, at most 256
    std::array<int32_t, kGroupCount> items{8, 6, 4};      // per group, at most 2,048
    int32_t questionsPerTemplate = 3;                     // capped at 8,192 in all
    int32_t actionsPerItem = 2;                           // product risks and problems
    int32_t actionsPerQuestion = 1;
    int32_t persons = 5;        // at most 2,048
    int32_t milestones = 6;     // at most 32
    bool transactions = true;   // pending transactions, one of every value type
    bool server = false;        // held by an element server, with its server information
    bool classified = true;     // with a classification set-up
    bool demo = false;          // a demonstration element ("<D> " and a date)
    std::string securityKey;    // empty: not secured
    int32_t longTextBytes = 0;  // length of the element's notes (64 KB and more: long fields)
    int32_t baseDate = 2458180; // 1 March 2018: dates are spread from here
};

// A few of everything.
TElementShape DemoElementShape();
// 3 groups of 2,048 items in 256 categories, 8,192 questions, 2,048 persons, 32 milestones,
// actions on every product risk, problem and question, held by a server and classified.
TElementShape MaximumElementShape();

// Builds the element; its object index is built and sorted.
std::unique_ptr<TElement> MakeFixtureElement(const TElementShape& shape);

} // namespace korva
