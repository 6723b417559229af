#include "platform/UiServices.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(UiServices, DefaultAnswerFollowsTheButtonSet) {
    struct Case {
        MessageButtons set;
        int requested;
        int expected;
    };
    // A requested answer counts only if its button is in the set; 0 requests nothing. Otherwise
    // OK, Yes or Retry is taken when offered, then No before NoToAll, and an empty set still
    // answers idOk.
    const Case cases[] = {
        {buttons::OK, 0, idOk},
        {buttons::OKCancel, 0, idOk},
        {buttons::OKCancel, idCancel, idCancel},
        {buttons::YesNo, 0, idYes},
        {buttons::YesNo, idNo, idNo},
        {buttons::YesNo, idCancel, idYes}, // not in the set: the usual default
        {buttons::YesNoCancel, idCancel, idCancel},
        {buttons::AbortRetryIgnore, 0, idRetry},
        {buttons::AbortRetryIgnore, idIgnore, idIgnore},
        {buttons::Yes | buttons::No | buttons::YesToAll | buttons::NoToAll | buttons::Cancel,
         idNoToAll, idNoToAll},
        {buttons::No | buttons::NoToAll, 0, idNo},
        {buttons::Cancel, 0, idCancel},
        {0, 0, idOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultAnswer(c.set, c.requested), c.expected)
            << "set " << c.set << " requested " << c.requested;

    // Closing prefers Cancel, then No, even when Yes is the requested default. With neither in the
    // set it falls back to the default answer, here Retry.
    EXPECT_EQ(closeAnswer(buttons::YesNoCancel, idYes), idCancel);
    EXPECT_EQ(closeAnswer(buttons::YesNo, idYes), idNo);
    EXPECT_EQ(closeAnswer(buttons::AbortRetryIgnore, 0), idRetry);
}

TEST(UiServices, AnswerCodesAndButtonsMapBothWays) {
    for (int id : {idOk, idCancel, idAbort, idRetry, idIgnore, idYes, idNo, idNoToAll, idYesToAll})
        EXPECT_EQ(answerOfButton(buttonOfAnswer(id)), id);
    // Codes without a button give 0, and so does a set of two buttons, which has no single answer.
    EXPECT_EQ(buttonOfAnswer(8), 0u);
    EXPECT_EQ(answerOfButton(buttons::OKCancel), 0);
    EXPECT_EQ(idNoToAll, 9);
    EXPECT_EQ(idYesToAll, 10);
}

TEST(UiServices, MessageTextBecomesUtf8WithNewlines) {
    // "\r\n" becomes one newline and each lone "\r" its own, so "\r\r" keeps its blank line. The
    // bytes E9 and 80 are read as code page 1252, é and the euro sign.
    EXPECT_EQ(messageTextToUtf8("WARNING!\r\rNo printer.\r\nEnd\nx\xE9\x80"),
              "WARNING!\n\nNo printer.\nEnd\nx\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(defaultCaption(MessageKind::Confirmation), "Confirm");
    EXPECT_EQ(defaultCaption(MessageKind::Error), "Error");
}

TEST(ScriptedUi, AnswersFromTheQueueThenTheDefaultAndRecordsEveryCall) {
    ScriptedUi scripted;
    UiServices* previous = setUi(&scripted);
    scripted.queueAnswer(idNo);
    EXPECT_EQ(
        ui().messageBox(MessageKind::Confirmation, "Save changes?", "Korva", buttons::YesNoCancel),
        idNo);
    // The queue held one answer, so from here on the default button decides.
    EXPECT_EQ(ui().messageBox(MessageKind::Warning, "Sure?", "", buttons::YesNo, idNo), idNo);
    EXPECT_EQ(ui().messageBox(MessageKind::Error, "Failed", "", buttons::OK), idOk);

    ASSERT_EQ(scripted.calls().size(), 3u);
    const auto& first = scripted.calls()[0];
    EXPECT_EQ(first.type, ScriptedUi::Call::Type::Message);
    EXPECT_EQ(first.kind, MessageKind::Confirmation);
    EXPECT_EQ(first.text, "Save changes?");
    EXPECT_EQ(first.caption, "Korva");
    EXPECT_EQ(first.buttons, buttons::YesNoCancel);
    EXPECT_TRUE(first.scripted);
    EXPECT_FALSE(scripted.calls()[1].scripted);
    EXPECT_EQ(scripted.calls()[1].defaultButton, idNo);
    EXPECT_EQ(scripted.unusedAnswers(), 0u);

    // Puts the earlier services back before the local object goes away.
    EXPECT_EQ(setUi(previous), &scripted);
}

TEST(ScriptedUi, PasswordAnswersConfirmOrCancelAndUnscriptedCancels) {
    ScriptedUi scripted;
    scripted.queuePassword("s3cr\xE9t");
    scripted.queuePasswordCancel();
    std::string value = "start";
    EXPECT_TRUE(scripted.passwordBox("Security Key", "Enter the key:", value));
    EXPECT_EQ(value, "s3cr\xE9t");
    // A cancel leaves the value as the last confirmed entry, whether it was queued or came from an
    // empty queue.
    EXPECT_FALSE(scripted.passwordBox("Security Key", "Enter the key:", value));
    EXPECT_EQ(value, "s3cr\xE9t");
    EXPECT_FALSE(scripted.passwordBox("Security Key", "Again:", value));
    EXPECT_EQ(value, "s3cr\xE9t");

    ASSERT_EQ(scripted.calls().size(), 3u);
    EXPECT_EQ(scripted.calls()[0].type, ScriptedUi::Call::Type::Password);
    EXPECT_EQ(scripted.calls()[0].answer, idOk);
    EXPECT_EQ(scripted.calls()[1].answer, idCancel);
    EXPECT_TRUE(scripted.calls()[1].scripted);
    EXPECT_FALSE(scripted.calls()[2].scripted);
    EXPECT_EQ(scripted.calls()[2].text, "Again:");
    scripted.clear();
    EXPECT_TRUE(scripted.calls().empty());
}

TEST(UiServices, FallbackAnswersTheDefaultButtonAndCancelsPasswords) {
    // Also proves that no earlier test left its own services installed.
    ASSERT_EQ(setUi(nullptr), nullptr);
    EXPECT_EQ(ui().messageBox(MessageKind::Warning, "headless", "", buttons::YesNo, idNo), idNo);
    std::string value = "v";
    EXPECT_FALSE(ui().passwordBox("c", "p", value));
    EXPECT_EQ(value, "v");
}
