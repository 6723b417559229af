// What the administrator message editor stores, and which reference lines the file picker
// offers.
#include <gtest/gtest.h>

#include "setup/AdminMessage.h"

namespace korva {
namespace {

TEST(AdminMessage, StoresTheTextWithoutTrailingSpaceAndEmptyMeansUnread) {
    TAdminMessage message;
    // The result says whether the stored state changed. Spaces, tabs, CR and LF at the end are
    // dropped before comparing, so the same text with two trailing blanks and the same flag
    // returns false below.
    EXPECT_TRUE(storeAdminMessage(message, "Please check\r\n \t\r\n", true));
    EXPECT_EQ(message.text, "Please check");
    EXPECT_TRUE(adminMessageRead(message));
    EXPECT_FALSE(storeAdminMessage(message, "Please check  ", true));
    EXPECT_TRUE(storeAdminMessage(message, "Please check", false)); // the flag alone
    // White space alone is stored as an empty text, which counts as unread even though the flag
    // passed is true.
    EXPECT_TRUE(storeAdminMessage(message, " \r\n\t", true));
    EXPECT_EQ(message.text, "");
    EXPECT_FALSE(adminMessageRead(message));
    EXPECT_FALSE(storeAdminMessage(message, "", true));
}

TEST(AdminMessage, FilePickerKeepsOnlyLinesWithContentAsTheyStand) {
    EXPECT_TRUE(referenceFileChoices("").empty());
    EXPECT_TRUE(referenceFileChoices(" \r\n\r\n\t").empty());
    EXPECT_EQ(referenceFileChoices("\r\n  plan.pdf \r\n\r\n"),
              std::vector<std::string>{"  plan.pdf "});
    // A lone CR separates lines just as a lone LF does.
    EXPECT_EQ(referenceFileChoices("a.doc\rb.doc\nhttp://x.org"),
              (std::vector<std::string>{"a.doc", "b.doc", "http://x.org"}));
}

} // namespace
} // namespace korva
