// The client's dialogs on the offscreen platform: connection options, login, pick list and the
// editing-conflict dialog, and a conflict resolved through the dialog end to end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ScrambleStream.h"
#include "peer/TestPeer.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "sync/ApplyEngine.h"
#include "sync/FieldCodes.h"
#include "sync/ServerClient.h"
#include "sync/ServerConflict.h"
#include "sync/qt/ConflictDialog.h"
#include "sync/qt/ServerDialogs.h"

namespace {

using namespace korva;

// The dialogs are tested at two levels: built directly and read through their widgets, and opened
// by the client itself when the server answers a change with a conflict. The helpers stand in for
// the user by sending key presses, letting events run and acting on whichever modal dialog is
// open. NoUi joins the two levels, since it passes conflicts and pick lists on to the real
// dialogs. The end-to-end tests run two clients against one in-memory server: both fetch the
// element, one sends its change, and the other then sends a change whose old value no longer
// matches.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Events are handled before and after the sleep but not during it, so a timer that falls due
// meanwhile fires in the second call.
void Wait(int ms) {
    QCoreApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(ms));
    QCoreApplication::processEvents();
}

// Runs `action` on the next modal dialog once it is shown.
void whenModalShows(std::function<void(QWidget*)> action) {
    // The timer may fire before the dialog is up, so the lambda polls up to 200 times, 10 ms
    // apart, and returns without running the action if none appears in those two seconds. `action`
    // is captured by copy because this function has returned by then.
    QTimer::singleShot(0, [action] {
        for (int i = 0; i < 200; ++i) {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                action(modal);
                return;
            }
            Wait(10);
        }
    });
}

// Login and options are answered without a dialog, so a test has to log in itself, while conflicts
// and lists open the real modal dialogs.
struct NoUi : ClientUi {
    bool showLoginDialog(TClientFunctions&) override { return false; }
    void showConnectionOptions(TClientFunctions&) override {}
    bool resolveConflict(TElement& e, uint32_t id, std::string& code, const std::string& who,
                         TValue& own, TValue& theirs) override {
        return ResolveEditingConflict(e, id, code, who, own, theirs);
    }
    int32_t chooseFromList(const std::string& caption,
                           const std::vector<std::string>& items) override {
        return chooseListIndex(caption, items, "");
    }
};

TEST(ConnectionOptionsDialog, OkNeedsEveryFieldAndThePortTakesDigitsOnly) {
    ServerConnectionOptions options;
    options.server = "korva.example";
    options.userName = "anna";
    options.defaultDomain = "LAB";
    options.offlineDirectory = platform::tempFolder();
    TConfigurationOptionsForm form(options);
    // The form shows the options' values only after this call, and the state of the OK button is
    // read from the filled fields.
    form.ApplyValuesToScreen();
    EXPECT_TRUE(form.okbtn->isEnabled());
    form.PortField->clear();
    // The text arrives as single key presses, the way a user types it; the letters are dropped and
    // 206 remains.
    TypeText(form.PortField, "2a0b6");
    EXPECT_EQ(form.PortField->text(), "206");
    form.PortField->clear();
    EXPECT_FALSE(form.okbtn->isEnabled());
    EXPECT_FALSE(form.f10Label->isEnabled());
    // The port is filled again first, so that the user name alone accounts for the disabled OK
    // button. A name of blanks counts as empty and also disables the e-mail field.
    form.PortField->setText("2066");
    form.UserNameField->setText("   ");
    EXPECT_FALSE(form.okbtn->isEnabled());
    EXPECT_FALSE(form.EMailAddressField->isEnabled());
}

TEST(ConnectionOptionsDialog, MissingFolderAnsweredWithCancelKeepsTheValues) {
    platform::ScriptedUi ui;
    // The scripted answers are a local object, so the global pointer to them must be reset before
    // the test returns.
    platform::setUi(&ui);
    ServerConnectionOptions options;
    options.server = "korva.example";
    options.userName = "anna";
    options.defaultDomain = "LAB";
    options.offlineDirectory = platform::tempFolder();
    TConfigurationOptionsForm form(options);
    form.ApplyValuesToScreen();
    // The folder does not exist, which makes accepting the form ask a question. The backslash is
    // turned into a slash in the field, as the comparison further down shows.
    form.OfflineDirectoryField->setText(
        QString::fromStdString(platform::tempFolder() + "missing\\cache"));
    form.ServerField->setText("other.example");
    // Cancel makes the call return false and leaves the old server name in the options, although
    // `optionsChanged` is already set. The entries stay on the screen, so the second call,
    // answered with OK, stores them without any retyping.
    ui.queueAnswer(platform::idCancel);
    EXPECT_FALSE(form.ApplyScreenToValues());
    EXPECT_TRUE(options.optionsChanged);
    EXPECT_EQ(options.server, "korva.example");
    EXPECT_EQ(form.OfflineDirectoryField->text().toStdString(),
              platform::tempFolder() + "missing/cache");
    ui.queueAnswer(platform::idOk);
    EXPECT_TRUE(form.ApplyScreenToValues());
    EXPECT_EQ(options.server, "other.example");
    platform::setUi(nullptr);
}

TEST(LoginDialog, FieldLimitsAndFailedLoginShowsTheError) {
    peer::PeerServer server;
    server.faults.refuseConnect = true;
    NoUi noUi;
    // The client gets a factory for its transport, so a test chooses what it connects to; here the
    // peer refuses the connection.
    TClientFunctions client([&server] { return std::make_unique<peer::PeerTransport>(server); },
                            noUi);
    client.options.server = "localhost";
    client.loginUserName = "anna";
    TClientLoginForm form(client);
    form.ApplyValuesToScreen();
    EXPECT_EQ(form.UserNameField->text(), "anna");
    // Of the 40 characters set, 32 are kept.
    form.UserNameField->setText(QString(40, 'x'));
    EXPECT_EQ(form.UserNameField->text().size(), 32);
    EXPECT_EQ(form.PasswordField->echoMode(), QLineEdit::Password);
    form.PasswordField->setText("secret");
    form.doLogin();
    EXPECT_EQ(form.ErrorMessageField->text().toStdString(),
              "Unable to connect to server; possible causes:\nserver address/port is incorrect, or "
              "no internet connection");
    // The result is still 0 after the failed attempt: the dialog was not accepted and the error
    // stays on it.
    EXPECT_EQ(form.result(), 0);
}

// A transport whose server cannot be verified, for a long reason.
class UnverifiedTransport : public Transport {
public:
    // This status differs from a refused connection: the server was reached but its identity was
    // not confirmed, and the reason comes from lastError().
    TransportStatus open(const std::string&, uint16_t, bool) override {
        return TransportStatus::NotVerified;
    }
    bool isOpen() const override { return false; }
    bool write(const char*, size_t) override { return false; }
    bool read(char*, size_t) override { return false; }
    void close() override {}
    std::string lastError() const override {
        // The twelve reasons add up to 939 characters, well above the 600 that the test asks for,
        // so the text has to wrap over many lines.
        std::string reasons;
        for (int i = 1; i <= 12; ++i)
            reasons += "Reason " + std::to_string(i) +
                       ": the certificate chain could not be "
                       "built up to a trusted authority; ";
        return reasons;
    }
    void setReadTimeout(int32_t) override {}
};

TEST(LoginDialog, ALongErrorIsShownWholeNotCut) {
    NoUi noUi;
    TClientFunctions client([] { return std::make_unique<UnverifiedTransport>(); }, noUi);
    client.options.server = "localhost";
    TClientLoginForm form(client);
    // The form has to be shown and its events handled before its geometry means anything; the
    // width of 360 forces the long text to wrap.
    form.show();
    form.resize(360, form.height());
    QCoreApplication::processEvents();
    form.doLogin();
    QCoreApplication::processEvents();
    QLabel* error = form.ErrorMessageField;
    ASSERT_GT(error->text().size(), 600);
    // The label must be at least as tall as its wrapped text needs at the present width, and it
    // must end within the form; either check alone would miss a cut text.
    EXPECT_GE(error->height(), error->heightForWidth(error->width()));
    EXPECT_LE(error->geometry().bottom(), form.height());
}

TEST(PickList, PreselectionNotInTheListStartsOnTheFirstLine) {
    // The list is sorted for display, but selectedIndex() gives the position in the list as it was
    // passed in.
    TfrmSelectListItem dialog("Available files:", {"b", "a", "c"}, "zzz");
    EXPECT_EQ(dialog.list->item(0)->text(), "a");
    EXPECT_EQ(dialog.list->currentRow(), 0);
    EXPECT_EQ(dialog.selectedIndex(), 1); // "a" was given second
    // Two equal lines show that the position is kept per row: looking the text up again would give
    // 0 for the second one.
    TfrmSelectListItem twice("Available files:", {"x", "x"}, "");
    twice.list->setCurrentRow(1);
    EXPECT_EQ(twice.selectedIndex(), 1);
}

// Every test gets a fresh element. Risk type 1 supplies the product risk and type 2 the problem,
// and each dialog finds its record again by object id.
class ConflictDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        TElementShape shape = demoElementShape();
        element = makeFixtureElement(shape);
    }
    TItem& risk() { return *element->riskTypes[1].items.Get(0); }
    TItem& problem() { return *element->riskTypes[2].items.Get(0); }
    std::unique_ptr<TElement> element;
};

TEST_F(ConflictDialogTest, ProblemCodesAreShownAsProductRiskCodes) {
    std::string code = "PNAM";
    // The code is passed as a variable because the dialog rewrites it: "PNAM" comes back as
    // "RNAM", while the heading still speaks of a problem, judged by the object rather than the
    // code.
    TValue own, theirs;
    own.SetString("mine");
    theirs.SetString("theirs");
    TfrmResolveConflict dialog(*element, problem().objectId, code, "Bert", own, theirs);
    EXPECT_EQ(code, "RNAM");
    EXPECT_TRUE(dialog.heading->text().contains("Problem field"));
    EXPECT_TRUE(dialog.heading->text().endsWith("(by: Bert)"));
    EXPECT_EQ(dialog.edtOld->text(), "theirs");
    EXPECT_EQ(dialog.edtNewString->text(), "mine");
}

TEST_F(ConflictDialogTest, WeightedAnswerMustBeAccepted) {
    TQuestion* question = element->riskTypes[0].questions.Get(0);
    ASSERT_NE(question, nullptr);
    std::string code = "QWAC";
    TValue own, theirs;
    // The user's value carries just an answer, in the high byte of a word. The server's also
    // carries a weight: the upper 16 bits hold 3, the next byte the answer and the lowest byte the
    // partial score in tenths, so 5 is shown as 50%.
    own.SetWord(uint16_t(kAnswerYes << 8));
    theirs.SetCardinal(uint32_t(3) << 16 | uint32_t(kAnswerPartial) << 8 | 5);
    theirs.SetValueType(vtWeightedAnswer);
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    TfrmResolveConflict dialog(*element, question->objectId, code, "Bert", own, theirs);
    // This conflict has no Cancel button, so it has to end with an accepted answer. isVisibleTo is
    // used because the dialog itself is never shown and isVisible would be false for all its
    // widgets.
    EXPECT_FALSE(dialog.cancelbtn->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.edtMaxWeight->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.edtMaxWeight->value(), 3);
    EXPECT_EQ(dialog.lblOld->text(), "PARTIAL (50%) - Weight: 3");
    // Partial with a weight of 3 is refused with the weight message.
    dialog.cbxNewListItem->setCurrentIndex(kAnswerPartial);
    // The refused choice jumps back to Yes and the message is given at once, not when the dialog
    // is accepted.
    EXPECT_EQ(dialog.cbxNewListItem->currentIndex(), kAnswerYes);
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text, kPartialWeightMessage);
    // The weight is raised before the answer is chosen again, since the check runs on choosing;
    // with 4 the partial answer stays.
    dialog.edtMaxWeight->setValue(4);
    dialog.cbxNewListItem->setCurrentIndex(kAnswerPartial);
    const TValue accepted = dialog.acceptedValue();
    EXPECT_EQ(accepted.valueType, vtWeightedAnswer);
    // The accepted value is packed like the server's: weight above bit 16, answer in the second
    // byte.
    EXPECT_EQ(accepted.GetCardinal() >> 16, 4u);
    EXPECT_EQ((accepted.GetCardinal() >> 8) & 0xFF, kAnswerPartial);
    platform::setUi(nullptr);
}

TEST_F(ConflictDialogTest, DuplicatePersonnelNameAsksForANewOne) {
    TPersonnel* person = element->personnel.Get(0);
    // The code "UNAX" marks a name the server found to be taken. The dialog turns it into "UNAM",
    // so the new name is sent as an ordinary name change.
    std::string code = "UNAX";
    TValue own, theirs;
    own.SetString(person->name);
    TfrmResolveConflict dialog(*element, person->objectId, code, "Bert", own, theirs);
    EXPECT_EQ(code, "UNAM");
    EXPECT_TRUE(dialog.mmoOld->toPlainText().contains("MUST enter a new personnel name"));
}

TEST_F(ConflictDialogTest, PersonWithoutAValueIsBlankAndBlankGivesZero) {
    std::string code = "RINI";
    TValue own, theirs;
    // This id matches none of the listed people, so the line "(blank)" is chosen and 0 is accepted
    // instead of the unknown id being passed on.
    own.SetCardinal(0xDEAD);
    theirs.SetCardinal(element->personnel.Get(1)->objectId);
    TfrmResolveConflict dialog(*element, risk().objectId, code, "Bert", own, theirs);
    EXPECT_EQ(dialog.cbxNewListItem->currentText(), "(blank)");
    EXPECT_EQ(dialog.lblOld->text().toStdString(), element->personnel.Get(1)->name);
    EXPECT_EQ(dialog.acceptedValue().GetCardinal(), 0u);
}

TEST_F(ConflictDialogTest, ImpactAndLikelihoodListsAreInverted) {
    std::string code = "RIMP";
    TValue own, theirs;
    // The list runs against the values: index 1 gives 5, and the stored 6 is shown as "n/a".
    own.SetByte(2);
    theirs.SetByte(6);
    TfrmResolveConflict impact(*element, risk().objectId, code, "Bert", own, theirs);
    EXPECT_EQ(impact.lblOld->text(), "n/a");
    EXPECT_EQ(impact.cbxNewListItem->currentText(), "2");
    impact.cbxNewListItem->setCurrentIndex(1);
    EXPECT_EQ(impact.acceptedValue().GetByte(), 5);

    code = "RLIK";
    // The two values are reused with another type, so they are cleared before the small integers
    // go in.
    own.Clear();
    own.SetSmallInt(1);
    theirs.Clear();
    theirs.SetSmallInt(0);
    TfrmResolveConflict likelihood(*element, risk().objectId, code, "Bert", own, theirs);
    EXPECT_EQ(likelihood.lblOld->text(), "(Unknown)");
    EXPECT_EQ(likelihood.cbxNewListItem->currentText(), "1 - Very Low");
}

TEST_F(ConflictDialogTest, SelectionCodeListsItsDefinitionsOptions) {
    // The last letter of a "TUV" code picks the definition: C is slot 2, counted from A as 0. Its
    // name becomes the prompt.
    TUserVarDef& def = element->userVarDefs[2];
    def.name = "Phase";
    // Option texts and codes belong together by position, so the first code is "Design" and the
    // second "Build".
    def.optionTexts = "Design\nBuild";
    def.optionCodes = {0x41414141, 0x42424242};
    def.optionCount = 2;
    std::string code = "TUVC";
    TValue own, theirs;
    own.SetInteger(0x42424242);
    theirs.SetInteger(0x41414141);
    TItem& item = *element->riskTypes[0].items.Get(0);
    TfrmResolveConflict dialog(*element, item.objectId, code, "Bert", own, theirs);
    EXPECT_EQ(dialog.editorKind(), 'V');
    EXPECT_EQ(dialog.lblPromptOld->text(), "Phase:");
    // The list has one line more than there are options, so a line's index is not the option's
    // index; the accepted value is the option's code.
    EXPECT_EQ(dialog.cbxNewListItem->count(), 3);
    EXPECT_EQ(dialog.lblOld->text(), "Design");
    EXPECT_EQ(dialog.cbxNewListItem->currentText(), "Build");
    EXPECT_EQ(dialog.acceptedValue().GetInteger(), 0x42424242);
}

// Fields whose values are numbers or letters, the initial ratings among them: the dialog shows
// both values as the user knows them and accepting sends the value in the field's own type.
TEST_F(ConflictDialogTest, NumbersAndLettersAreShownAndSentInTheirOwnType) {
    // Each row gives its values as plain numbers plus the type they are to take, so one table
    // covers bytes, words, small integers and characters.
    struct Case {
        const char* code;
        TValueType type;
        uint32_t own, theirs;
        const char* shownTheirs;
        const char* shownOwn;
    } cases[] = {
        {"OLIK", vtSmallInt, 2, 3, "3 - Moderate", "2 - Low"},
        {"OIMC", vtByte, 4, 1, "1", "4"},
        {"TBMS", vtByte, 2, 3, "3", "2"},
        {"QMXW", vtWord, 12, 8, "8", "12"},
        {"TRNK", vtChar, 'H', 'M', "M", "H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string code = c.code;
        TValue own, theirs;
        own.SetCardinal(c.own);
        // The number is stored first and then given the field's type, which is how 'H' becomes a
        // character value.
        own.SetValueType(c.type);
        theirs.SetCardinal(c.theirs);
        theirs.SetValueType(c.type);
        TfrmResolveConflict dialog(*element, risk().objectId, code, "Bert", own, theirs);
        QString shownTheirs, shownOwn;
        // The kind of field decides which editor is visible, so the two texts are read from the
        // one in use: a list, a number field or a text field.
        if (dialog.cbxNewListItem->isVisibleTo(&dialog)) {
            shownTheirs = dialog.lblOld->text();
            shownOwn = dialog.cbxNewListItem->currentText();
        } else if (dialog.edtNewNumeric->isVisibleTo(&dialog)) {
            shownTheirs = dialog.lblOld->text();
            shownOwn = dialog.edtNewNumeric->text();
        } else {
            shownTheirs = dialog.edtOld->text();
            shownOwn = dialog.edtNewString->text();
        }
        EXPECT_EQ(shownTheirs.toStdString(), c.shownTheirs);
        EXPECT_EQ(shownOwn.toStdString(), c.shownOwn);
        // Nothing was edited, so accepting must give the user's own value back, with its type
        // unchanged; a value of another type would reach the server in the wrong form.
        const TValue accepted = dialog.acceptedValue();
        EXPECT_EQ(accepted.valueType, c.type);
        EXPECT_EQ(accepted.GetCardinal(), c.own);
    }
}

TEST(ConflictRules, EditorKindsFromTheCodeTable) {
    EXPECT_EQ(conflictEditorKind("TNAM"), 'S');
    EXPECT_EQ(conflictEditorKind("RNTE"), 'T');
    EXPECT_EQ(conflictEditorKind("ADUE"), 'D');
    EXPECT_EQ(conflictEditorKind("RINI"), 'P');
    EXPECT_EQ(conflictEditorKind("RUDF"), 'U');
    EXPECT_EQ(conflictEditorKind("RLIK"), 'L');
    EXPECT_EQ(conflictEditorKind("AIMS"), 'I');
    EXPECT_EQ(conflictEditorKind("QMXW"), 'N');
    EXPECT_EQ(conflictEditorKind("EFLG"), 'F');
    EXPECT_EQ(conflictEditorKind("QANS"), 'A');
    EXPECT_EQ(conflictEditorKind("RUVB"), 'V');
    // A code that the table does not know falls back to the text editor.
    EXPECT_EQ(conflictEditorKind("ZZZZ"), 'S');
    EXPECT_EQ(conflictSelectionSlot("TUVC"), 2);
    // Flags are counted from the top of the given width: with 8 bits, 0x80 is "Bit 0". The score
    // in the next check is in tenths, so 3 reads as 30%.
    EXPECT_EQ(flagsText(0x80, {"Bit 0", "Bit 1"}, 8), "[ X ] Bit 0     [    ] Bit 1     ");
    EXPECT_EQ(answerText(kAnswerPartial, 3), "PARTIAL (30%)");
    EXPECT_EQ(answerText(kAnswerNotApplicable, 0), "(Not Applicable)");
}

// A conflict met while sending is resolved in the dialog; the accepted value reaches the
// server and the other station.
TEST_F(ConflictDialogTest, ConflictResolvedInTheDialogEndToEnd) {
    TElementShape shape = demoElementShape();
    shape.transactions = false;
    shape.classified = false;
    auto file = makeFixtureElement(shape);
    // The baseline count in the element's bytes has to agree with the count given to addFile
    // below.
    file->baselineCount = 1;
    TMemoryElementStream stream;
    WriteElementStream(*file, stream, kWriteCopy);
    peer::PeerServer server;
    server.passwords = {{"user1", "secret"}, {"user2", "secret"}};
    server.addFile(7, "Plan.k4e", stream.takeBytes(), 1);

    // A station is one workstation with its own client and its own copy of the element. `ui` is
    // declared before `client` because members are built in that order and the client's
    // constructor is given `ui`.
    struct Station {
        NoUi ui;
        TClientFunctions client;
        std::unique_ptr<TElement> element = CreateElement();
        explicit Station(peer::PeerServer& s)
            : client([&s] { return std::make_unique<peer::PeerTransport>(s); }, ui) {}
        TItem& item() { return *element->riskTypes[0].items.Get(0); }
        void rename(const std::string& name) {
            TValue oldValue, newValue;
            // The old value is read before the field is set, because the server compares it with
            // its current value to detect a conflict. Setting changes the local element, and the
            // queued update waits for SendPendingTransactions.
            GetFieldByCode("TNAM", oldValue, &item(), *element);
            newValue.SetString(name);
            SetFieldByCode("TNAM", newValue, &item(), *element);
            client.QueueUpdate(newValue, oldValue, "TNAM", item().objectId, *element);
        }
    };
    Station a(server), b(server);
    // Both stations must hold the file before either changes it; otherwise the second would start
    // from the first one's name and no conflict would arise.
    for (auto* s : {&a, &b}) {
        s->element->serverFileId = 7;
        s->element->openMode = kOpenModeServer;
        std::string message;
        ASSERT_TRUE(s->client.Login(s == &a ? "user1" : "user2", "secret", "LAB"));
        s->client.GetUpdates(s->element.get(), message);
        ASSERT_EQ(message, "");
    }
    // The first change goes through, since its old value still matches. It leaves the other
    // station with an outdated old value.
    b.rename("B's name");
    ASSERT_EQ(b.client.SendPendingTransactions(*b.element), rcOk);

    a.rename("A's name");
    // The action is armed before sending, because SendPendingTransactions does not return while
    // the modal dialog is open.
    whenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmResolveConflict*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->edtOld->text(), "B's name");
        dialog->edtNewString->setText("Agreed name");
        dialog->okbtn->click();
    });
    // The send succeeds only after the dialog was answered, and the agreed name replaces both
    // proposals in the sender's own element.
    EXPECT_EQ(a.client.SendPendingTransactions(*a.element), rcOk);
    EXPECT_EQ(a.item().name, "Agreed name");
    std::string message;
    b.client.GetUpdates(b.element.get(), message);
    EXPECT_EQ(b.item().name, "Agreed name");
}

// A likelihood changed on both stations: the conflict on the likelihood is kept, and the one on
// the initial likelihood that follows it shows both values and sends a number, which the other
// station then holds. No dialog comes back after it.
TEST_F(ConflictDialogTest, TheInitialLikelihoodConflictShowsAndSendsItsNumber) {
    TElementShape shape = demoElementShape();
    shape.transactions = false;
    shape.classified = false;
    auto file = makeFixtureElement(shape);
    file->baselineCount = 1;
    auto& served = static_cast<TProdRisk&>(*file->riskTypes[1].items.Get(0));
    // Both likelihood fields start from 3, so the 2 and the 4 set later are real changes to each
    // of them.
    served.probability = served.origProbability = 3;
    for (auto& action : served.actions.items)
        if (action) action->completed = 0;
    TMemoryElementStream stream;
    WriteElementStream(*file, stream, kWriteCopy);
    peer::PeerServer server;
    server.passwords = {{"user1", "secret"}, {"user2", "secret"}};
    server.addFile(7, "Plan.k4e", stream.takeBytes(), 1);

    struct Station {
        NoUi ui;
        TClientFunctions client;
        std::unique_ptr<TElement> element = CreateElement();
        explicit Station(peer::PeerServer& s)
            : client([&s] { return std::make_unique<peer::PeerTransport>(s); }, ui) {}
        TProdRisk& risk() { return static_cast<TProdRisk&>(*element->riskTypes[1].items.Get(0)); }
        // One rating queues two updates, first the likelihood and then the initial likelihood, so
        // a send can meet two conflicts in a row.
        void rate(int16_t likelihood) {
            for (const char* code : {"RLIK", "OLIK"}) {
                TValue oldValue, newValue;
                GetFieldByCode(code, oldValue, &risk(), *element);
                newValue.SetSmallInt(likelihood);
                SetFieldByCode(code, newValue, &risk(), *element);
                client.QueueUpdate(newValue, oldValue, code, risk().objectId, *element);
            }
        }
    };
    Station a(server), b(server);
    for (auto* s : {&a, &b}) {
        s->element->serverFileId = 7;
        s->element->openMode = kOpenModeServer;
        std::string message;
        ASSERT_TRUE(s->client.Login(s == &a ? "user1" : "user2", "secret", "LAB"));
        s->client.GetUpdates(s->element.get(), message);
        ASSERT_EQ(message, "");
    }
    b.rate(2);
    ASSERT_EQ(b.client.SendPendingTransactions(*b.element), rcOk);

    // The old values queued here are still 3, while the server already holds 2 in both fields.
    a.rate(4);
    struct Shown {
        std::string code;
        char kind;
        std::string theirs;
        std::string own;
    };
    std::vector<Shown> shown;
    // A repeating timer is needed because one send opens several dialogs in turn, and
    // whenModalShows acts on a single one. It goes on firing inside each dialog's own event loop.
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TfrmResolveConflict*>(QApplication::activeModalWidget());
        // Ticks without a visible conflict dialog are ignored, and after five recorded dialogs no
        // more are answered. The exact number is checked after the send.
        if (!dialog || !dialog->isVisible() || shown.size() > 4) return;
        // The texts are read before the click, which ends the dialog.
        shown.push_back({dialog->lblPromptOld->text().toStdString(), dialog->editorKind(),
                         dialog->lblOld->text().toStdString(),
                         dialog->cbxNewListItem->currentText().toStdString()});
        dialog->okbtn->click();
    });
    answering.start(10);
    EXPECT_EQ(a.client.SendPendingTransactions(*a.element), rcOk);
    answering.stop();
    // One dialog for each of the two fields: fewer would mean a value was overwritten unasked,
    // more that an accepted value met a conflict again.
    ASSERT_EQ(shown.size(), 2u);
    // Both dialogs show the same pair of values, so the initial likelihood is offered as a named
    // level in the list editor just like the likelihood.
    for (const Shown& dialog : shown) {
        EXPECT_EQ(dialog.kind, 'L');
        EXPECT_EQ(dialog.theirs, "2 - Low");
        EXPECT_EQ(dialog.own, "4 - High");
    }
    EXPECT_EQ(a.risk().origProbability, 4);
    std::string message;
    b.client.GetUpdates(b.element.get(), message);
    // The other station receives both numbers, which shows that the accepted values reached the
    // server as well as the sender's own element.
    EXPECT_EQ(b.risk().probability, 4);
    EXPECT_EQ(b.risk().origProbability, 4);
}

} // namespace
