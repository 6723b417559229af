// The person fields of the item editors: the shared name list, typing known, blank, cleared
// and new names, and validation adding a person or refusing one in an extract.
#include <gtest/gtest.h>

#include "../setup/PeopleFixture.h"
#include "assessment/PersonFields.h"

namespace peoplefix {
namespace {

// The reference points into the element, so the element must outlive it. Group 1 items carry the
// roles tested here; group 0 holds the templates.
TItem& FirstRisk(TElement& element) {
    return *element.riskTypes[1].items.Get(0);
}

TEST_F(PeopleTest, NameListHoldsNamedPersonsAndTheClearEntrySorted) {
    auto element = SmallElement();
    // The blank name must not reach the list: five fixture persons, "aaron" and the clear entry
    // make 7, where counting this one would give 8.
    addPerson(*element, "   ", 0x50001);
    addPerson(*element, "aaron", 0x50002);
    const std::vector<std::string> names = personFieldNames(*element);
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "<<clear assignment>>");
    EXPECT_EQ(names[1], "aaron");
    EXPECT_EQ(names[2], "Person 1");
}

TEST_F(PeopleTest, TypingAssignsKnownNamesAndClearsButWaitsForNewNames) {
    auto element = SmallElement();
    TItem& risk = FirstRisk(*element);
    const uint32_t third = personAt(*element, 2).objectId;
    bool clear = true;
    EXPECT_EQ(personFieldEdited(*element, risk, kRoleMonitor, " PERSON 3", clear),
              risk.monitor != third);
    EXPECT_EQ(risk.monitor, third);
    EXPECT_FALSE(clear);
    // An unknown name may be the start of a longer one still being typed, so it leaves the last
    // assignment in place; adding a person is left to validation.
    EXPECT_FALSE(personFieldEdited(*element, risk, kRoleMonitor, "Somebody New", clear));
    EXPECT_EQ(risk.monitor, third);
    EXPECT_TRUE(personFieldEdited(*element, risk, kRoleMonitor, "<<Clear Assignment>>", clear));
    EXPECT_TRUE(clear);
    EXPECT_EQ(risk.monitor, 0u);
    // Assigned first so that the blanks typed next have something to clear; the true result
    // reports that the assignment changed.
    personFieldEdited(*element, risk, kRolePerform, "Person 2", clear);
    EXPECT_TRUE(personFieldEdited(*element, risk, kRolePerform, "    ", clear));
    EXPECT_EQ(risk.perform, 0u);
    // A template has no performer of its own.
    TItem& process = *element->riskTypes[0].items.Get(0);
    EXPECT_EQ(roleField(process, kRolePerform), nullptr);
    EXPECT_EQ(roleField(process, 9), nullptr);
}

TEST_F(PeopleTest, ValidationShowsTheStoredNameAndAddsNewPersons) {
    auto element = SmallElement();
    TItem& risk = FirstRisk(*element);
    // Neither case nor trailing blanks hinder the match, and the text is rewritten to the stored
    // spelling. A false result means the field was accepted.
    std::string text = "person 4  ";
    bool changed = false;
    EXPECT_FALSE(validatePersonField(*element, risk, kRoleApprove, text, changed));
    EXPECT_EQ(text, "Person 4");
    EXPECT_EQ(risk.approve, personAt(*element, 3).objectId);

    text = "<<CLEAR ASSIGNMENT>>";
    EXPECT_FALSE(validatePersonField(*element, risk, kRoleApprove, text, changed));
    EXPECT_EQ(text, "");
    EXPECT_EQ(risk.approve, 0u);

    // Takes the place of the record dialog and accepts the proposed fields as they are. It stays
    // in force until the next call replaces it.
    setPersonRecordEditor([](TElement& e, TPersonnel& person, bool allow) {
        PersonRecordSession session(e, person, allow);
        bool changed = false;
        return session.accept(session.initialFields(), changed) ==
               PersonRecordSession::Outcome::Accepted;
    });
    text = "Brand New";
    changed = false;
    EXPECT_FALSE(validatePersonField(*element, risk, kRoleInitiate, text, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(text, "Brand New");
    EXPECT_EQ(risk.initialize, personAt(*element, 5).objectId);

    // When the record editor declines, validation returns true to refuse the field, and the count
    // stays at 6: five fixture persons plus "Brand New".
    setPersonRecordEditor([](TElement&, TPersonnel&, bool) { return false; });
    text = "Cancelled One";
    EXPECT_TRUE(validatePersonField(*element, risk, kRoleInitiate, text, changed));
    EXPECT_EQ(element->personnelCount, 6);
}

TEST_F(PeopleTest, AnExtractRefusesNewNamesButTakesKnownOnes) {
    auto extract = SmallElement(kFileTypeExtract);
    TItem& risk = FirstRisk(*extract);
    std::string text = "Stranger";
    bool changed = false;
    EXPECT_TRUE(validatePersonField(*extract, risk, kRoleMonitor, text, changed));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kUnableToAddNameMessage);
    // A name the extract already holds needs no new person, so the same field accepts it.
    text = "Person 5";
    EXPECT_FALSE(validatePersonField(*extract, risk, kRoleMonitor, text, changed));
    EXPECT_EQ(risk.monitor, personAt(*extract, 4).objectId);
}

} // namespace
} // namespace peoplefix
