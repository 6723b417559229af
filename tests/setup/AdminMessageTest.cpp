// What the administrator message editor stores, and which reference lines the file picker
// offers.
#include <gtest/gtest.h>

#include "setup/AdminMessage.h"

namespace korva {
namespace {

TEST(AdminMessage, StoresTheTextWithoutTrailingSpaceAndEmptyMeansUnread) {
    TAdminMessage message;
    EXPECT_TRUE(StoreAdminMessage(message, "Please check\r\n \t\r\n", true));
    EXPECT_EQ(message.text, "Please check");
    EXPECT_TRUE(AdminMessageRead(message));
    EXPECT_FALSE(StoreAdminMessage(message, "Please check  ", true));
    EXPECT_TRUE(StoreAdminMessage(message, "Please check", false)); // the flag alone
    EXPECT_TRUE(StoreAdminMessage(message, " \r\n\t", true));
    EXPECT_EQ(message.text, "");
    EXPECT_FALSE(AdminMessageRead(message));
    EXPECT_FALSE(StoreAdminMessage(message, "", true));
}

TEST(AdminMessage, FilePickerKeepsOnlyLinesWithContentAsTheyStand) {
    EXPECT_TRUE(ReferenceFileChoices("").empty());
    EXPECT_TRUE(ReferenceFileChoices(" \r\n\r\n\t").empty());
    EXPECT_EQ(ReferenceFileChoices("\r\n  plan.pdf \r\n\r\n"),
              std::vector<std::string>{"  plan.pdf "});
    EXPECT_EQ(ReferenceFileChoices("a.doc\rb.doc\nhttp://x.org"),
              (std::vector<std::string>{"a.doc", "b.doc", "http://x.org"}));
}

} // namespace
} // namespace korva
