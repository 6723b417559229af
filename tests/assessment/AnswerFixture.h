/*
 * Lets a test drive an AnswerSession without a window or a server. SetUp builds the element,
 * brings its questions and templates to one known state, and creates the session with FakePrompts
 * standing in for the user. A test then sets up prompts, calls Open to land on a question, acts on
 * the session, and checks the session, the element's log and what prompts recorded. SetUp reads
 * fileType, server and classified, so a derived test must set them before SetUp runs.
 */
#pragma once
// A small element for the answer-window session tests: two categories of two templates with
// three plain questions each (weight 10, Unknown, no reference, no performer, no actions), a
// fixed "today", and scripted prompts that record every message and answer from a queue.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assessment/AnswerSession.h"
#include "fixtures/ElementFixtures.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "setup/PersonRecord.h"
#include "sync/ChangeLog.h"

namespace answerfix {

using namespace korva;
using platform::MessageButtons;
using platform::MessageKind;

// 1 June 2020, after every date of the fixture element.
constexpr int32_t kToday = 2459002;

// Each override records its call, returns what the test put in a public field, or both. The
// defaults describe an offline user who picks no file and accepts the filter dialog.
class FakePrompts : public AnswerPrompts {
public:
    struct Shown {
        MessageKind kind;
        std::string text;
        MessageButtons buttons;
        int32_t slot; // -1 for a plain message
    };

    int32_t message(MessageKind kind, const std::string& text, MessageButtons buttons) override {
        return answer({kind, text, buttons, -1});
    }
    int32_t optionalWarning(const std::string& text, MessageButtons buttons,
                            int32_t slot) override {
        // Optional warnings share the answer queue with plain messages, so a test queues answers
        // in the order the boxes appear, whichever call shows them.
        return answer({MessageKind::Warning, text, buttons, slot});
    }
    uint32_t personIdByNameOrAdd(TElement& element, std::string_view name,
                                 bool& cancelled) override {
        cancelled = false;
        // A known name returns its id and an empty name returns whatever the lookup gave, both
        // without counting as cancelled.
        if (const uint32_t id = PersonIdByName(element, name); id != 0 || name.empty()) return id;
        // An unknown name is never added here: it is either refused with kCannotAddPerson or
        // treated as if the user had cancelled, which returns 0.
        if (refuseNewPerson) return kCannotAddPerson;
        cancelled = true;
        return 0;
    }
    bool chooseReferenceFile(const std::string& folder, std::string& fileName) override {
        dialogFolder = folder;
        fileName = chosenFile;
        // An empty chosenFile plays the user cancelling; the folder is recorded either way.
        return !chosenFile.empty();
    }
    void viewPersonnelInfo(TElement&, uint32_t personId, const std::string& caption) override {
        viewed.emplace_back(personId, caption);
    }
    void logout() override { connected = false; }
    void openReference(const TElement&, std::string_view reference) override {
        opened.emplace_back(reference);
    }
    std::string selectFileFromList(std::string_view) override { return selectedFile; }
    bool showFilterDialog() override {
        ++filterDialogs;
        // Runs before the result is returned and also when filterAccepted is false, so a test of a
        // cancelled dialog has to clear onFilter if the filter must stay as it was.
        if (onFilter) onFilter();
        return filterAccepted;
    }
    void refreshDisplay(bool recompute) override { refreshes.push_back(recompute); }
    void lockMainWindow(bool locked) override { mainLocked = locked; }
    void getUpdates(TElement&) override { ++updatesFetched; }
    bool serverConnected() override { return connected; }
    bool slipActionDueDate(TActionItemList& actions, int32_t index, int32_t newDueDate) override {
        if (refuseSlip) return false;
        // Unless refused, the base class does the real work, so the due date logic itself is under
        // test.
        return AnswerPrompts::slipActionDueDate(actions, index, newDueDate);
    }
    bool editAdminMessage(TAdminMessage& message, bool reviewMode) override {
        adminReview = reviewMode;
        // Empty text means the edit was cancelled and leaves the message untouched; adminReview
        // has been recorded by then.
        if (adminText.empty()) return false;
        message.text = adminText;
        return true;
    }
    void sendPendingTransactions(TElement& element) override {
        // The countdown comes first, so a failed send neither raises sends nor runs onSend. With
        // failSends at 2, the first two calls throw and the third goes through.
        if (failSends > 0) {
            --failSends;
            throw std::runtime_error("the connection broke");
        }
        ++sends;
        if (onSend) onSend(element);
    }

    // Answers in order; without one, the first button of the box (OK for OK and Cancel).
    std::deque<int32_t> answers;
    std::vector<Shown> shown;
    std::string chosenFile;
    std::string dialogFolder;
    std::string selectedFile;
    std::vector<std::string> opened;
    std::vector<std::pair<uint32_t, std::string>> viewed;
    bool refuseNewPerson = false;
    bool refuseSlip = false;
    std::string adminText;
    bool adminReview = false;
    bool filterAccepted = true;
    std::function<void()> onFilter;
    int32_t filterDialogs = 0;
    std::vector<bool> refreshes;
    bool mainLocked = false;
    int32_t updatesFetched = 0;
    bool connected = false;
    int32_t failSends = 0;
    // Runs after a send that went through (a new baseline arriving with the reply, say).
    std::function<void(TElement&)> onSend;
    int32_t sends = 0;

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const Shown& s : shown) result.push_back(s.text);
        return result;
    }

private:
    // The box is recorded before an answer is chosen, so shown also lists the boxes that took the
    // default. Each queued answer serves one box.
    int32_t answer(Shown s) {
        shown.push_back(s);
        if (!answers.empty()) {
            const int32_t a = answers.front();
            answers.pop_front();
            return a;
        }
        return platform::defaultAnswer(s.buttons, 0);
    }
};

// Members are destroyed in reverse order of declaration, so session goes first, while the prompts
// and element it works on still exist.
class AnswerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTestMode = true;
        // The fixed date is a global and is set before the element is built, so the dates below
        // and any date the session derives from it do not depend on the day of the run.
        gVirtualDate = kToday;
        TElementShape shape;
        shape.categories = {2, 1, 1};
        shape.items = {4, 1, 1};
        shape.questionsPerTemplate = 3;
        shape.actionsPerQuestion = 0;
        shape.persons = 5;
        shape.transactions = false;
        shape.classified = classified;
        shape.fileType = fileType;
        shape.server = server;
        element = makeFixtureElement(shape);
        // The counts are cleared along with their lists because loggedCodes goes by logCount, not
        // by the size of logInfo. A test then sees just the entries its own actions add.
        element->logCount = 0;
        element->logInfo.clear();
        element->pendingCount = 0;
        element->pending.clear();
        element->fileName = platform::NativePath("/data/elements/demo.k4e");
        TRiskType& g = group();
        // Each template knows its category and its number there, as a read element does.
        for (int32_t c = 0; c < g.categoryCount; ++c) {
            const TCategory& category = *g.categories.Get(c);
            for (int32_t k = 0; k < category.itemCount; ++k) {
                // firstItem counts from 1 and Get from 0. Category 2 starts at template 3, so k =
                // 0 gives entry 2 of the table, which becomes number 1 of category 2.
                TItem& item = *g.items.Get(category.firstItem - 1 + k);
                item.catIndex = c + 1;
                item.catRef = static_cast<int16_t>(c + 1);
                item.idnum = k + 1;
                item.owner = element.get();
            }
        }
        for (int32_t k = 0; k < g.itemCount; ++k) {
            TTemplate& t = *asTemplate(g.items.Get(k));
            t.perfImpact = t.safeImpact = t.costImpact = t.schdImpact = 3;
            t.startDate = kToday - 100;
            t.begActivityDate = kToday - 50;
            t.tempInfo = "Because it matters.";
        }
        for (int32_t i = 0; i < g.questionCount; ++i) {
            TQuestion& q = *g.questions.Get(i);
            q.answer = kAnswerUnknown;
            q.compliant = 0;
            q.maxWeight = 10;
            q.baseWeight = 0;
            q.partial = 5;
            q.reference.clear();
            q.refFile.clear();
            q.perform = 0;
            q.flags = 0;
            q.classified = 0;
            q.admin.text.clear();
            // The bit is chosen by the question's own number, not by its place in the table. Every
            // question starts out inside the primary filter.
            SetBit(g.questionFilterBits[fmPrimary], q.number);
        }
        // Done after the loop above, so that the stored levels match the reset questions.
        for (int32_t k = 0; k < g.itemCount; ++k)
            asTemplate(g.items.Get(k))->level =
                ComputeTemplateLevel(*element, *asTemplate(g.items.Get(k)), true, -2);
        session =
            std::make_unique<AnswerSession>(prompts, OpenElements(gElements.data(), gElementCount));
    }

    TRiskType& group() { return element->riskTypes[0]; }
    TTemplate& templ(int32_t index) { return *asTemplate(group().items.Get(index - 1)); }
    TQuestion& question(int32_t index) { return *group().questions.Get(index - 1); }
    // Question `number` (1-based) of template `templateIndex` (1-based in the item table).
    TQuestion& questionOf(int32_t templateIndex, int32_t number) {
        return *templateQuestion(group(), templ(templateIndex), number - 1);
    }
    // Unlike templ and question, this passes the index on as it is, without subtracting 1.
    uint32_t personId(int32_t index) { return element->personnel.Get(index)->objectId; }

    // Opens on question `number` of template `templateIndex`.
    bool Open(int32_t templateIndex, int32_t number, bool restrict = false) {
        const TTemplate& t = templ(templateIndex);
        // The session wants the category and the template's number within it, not its index in the
        // table: Open(3, 2) asks for category 2, template 1, question 2.
        return session->open(*element, static_cast<uint16_t>(t.catIndex),
                             static_cast<uint16_t>(t.idnum), static_cast<uint16_t>(number),
                             restrict);
    }

    std::vector<std::string> loggedCodes() const {
        std::vector<std::string> codes;
        for (int32_t i = 0; i < element->logCount; ++i)
            codes.push_back(logEntryFieldCode(element->logInfo[static_cast<size_t>(i)]));
        return codes;
    }
    bool Logged(const std::string& code) const {
        for (const std::string& c : loggedCodes())
            if (c == code) return true;
        return false;
    }

    uint8_t fileType = kFileTypeElement;
    bool server = false;
    bool classified = false;
    std::unique_ptr<TElement> element;
    FakePrompts prompts;
    std::unique_ptr<AnswerSession> session;
};

} // namespace answerfix
