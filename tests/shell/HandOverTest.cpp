/*
 * Checks the hand-over of file names from a second program start to the one already running.
 * Sender side: arguments are made absolute, joined with semicolons and wrapped in a message with a
 * binary header. Receiver side: a decoder takes the bytes in pieces of any size, and its text is
 * split into names, which are then sorted into files to open, names to report as missing and names
 * to ignore. The tests follow that path, mostly with in-memory strings; only the last one needs
 * real files.
 */
#include "shell/HandOver.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "support/TestEnv.h"

using namespace korva;

TEST(HandOverText, EveryArgumentIsFollowedBySemicolon) {
    EXPECT_EQ(buildHandOverText({}), "");
    EXPECT_EQ(buildHandOverText({"/a/one.K4e", "/b/two.K4e"}), "/a/one.K4e;/b/two.K4e;");
}

TEST(HandOverText, RelativeNamesAreMadeAbsoluteBySender) {
    // The empty argument stays empty instead of turning into the sender's folder, and dot segments
    // are resolved: "../up/two.K4e" from /home/u/work becomes /home/u/up/two.K4e.
    const auto args = absoluteHandOverArguments(
        {"one.K4e", "../up/two.K4e", "/abs/three.K4e", "", "./sub/./four.K4e"}, "/home/u/work");
    EXPECT_EQ(args, (std::vector<std::string>{"/home/u/work/one.K4e", "/home/u/up/two.K4e",
                                              "/abs/three.K4e", "", "/home/u/work/sub/four.K4e"}));
}

TEST(HandOverMessage, RoundTripsThroughDecoderInPieces) {
    const std::string message = encodeHandOverMessage("/x/a.K4e;/x/b.K4e;");
    // Each name has 8 characters and a semicolon, so the text is 18 bytes; the terminating NUL
    // makes 19.
    ASSERT_EQ(message.size(), kHandOverHeaderSize + 19u);
    // Tag 0xAFAF and length (text + NUL), little-endian.
    EXPECT_EQ(static_cast<unsigned char>(message[0]), 0xAF);
    EXPECT_EQ(static_cast<unsigned char>(message[1]), 0xAF);
    EXPECT_EQ(static_cast<unsigned char>(message[4]), 19);
    EXPECT_EQ(message.back(), '\0');

    HandOverDecoder decoder;
    // Stops one byte short of the end, so even the last semicolon must leave the decoder waiting;
    // only the NUL completes the message.
    for (size_t i = 0; i + 1 < message.size(); ++i) {
        ASSERT_EQ(decoder.Feed(message.substr(i, 1)), HandOverDecoder::State::NeedMore) << i;
    }
    ASSERT_EQ(decoder.Feed(message.substr(message.size() - 1)), HandOverDecoder::State::Complete);
    EXPECT_EQ(decoder.text(), "/x/a.K4e;/x/b.K4e;");
}

TEST(HandOverMessage, EmptyTextTravelsWithLengthZero) {
    const std::string message = encodeHandOverMessage("");
    EXPECT_EQ(message, std::string("\xAF\xAF\0\0\0\0\0\0", 8));
    HandOverDecoder decoder;
    EXPECT_EQ(decoder.Feed(message), HandOverDecoder::State::Complete);
    EXPECT_EQ(decoder.text(), "");
}

TEST(HandOverMessage, ReceiverReadsUpToFirstNulAndRefusesHugeLengths) {
    HandOverDecoder decoder;
    // The explicit size of 14 (8 header bytes plus 6 of text) keeps the embedded NULs, at which a
    // plain literal would be cut. All six text bytes are consumed, yet the text ends at the first
    // NUL.
    EXPECT_EQ(decoder.Feed(std::string("\xAF\xAF\0\0\x06\0\0\0a;\0b;\0", 14)),
              HandOverDecoder::State::Complete);
    EXPECT_EQ(decoder.text(), "a;");

    HandOverDecoder huge;
    // The length reads as 0x7FFFFFFF and is refused from the header alone, before any text
    // arrives. The refusal is final: later bytes do not revive the decoder.
    EXPECT_EQ(huge.Feed(std::string("\xAF\xAF\0\0\xFF\xFF\xFF\x7F", 8)),
              HandOverDecoder::State::Invalid);
    EXPECT_EQ(huge.Feed("more"), HandOverDecoder::State::Invalid);
}

TEST(HandOverReceiver, NamesStopAtEmptyNameAndIgnoreTail) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // A name counts only once its semicolon is seen, and an empty name ends the list, so ";a;b;"
    // gives nothing and "a;;b;" gives just "a".
    const Case cases[] = {
        {"", {}},
        {";a;b;", {}},
        {"a;b;", {"a", "b"}},
        {"a;;b;", {"a"}},
        {"a;b;tail without semicolon", {"a", "b"}},
        {"no semicolon", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(handOverNames(c.text), c.names) << c.text;
}

TEST(HandOverReceiver, ExistingFilesOpenAndOtherNamesAreReportedButOptions) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string one = folder + "/one.K4e";
    const std::string two = folder + "/two.K4e";
    std::ofstream(one) << "x";
    std::ofstream(two) << "x";
    // As a second start in `folder` sends them: relative arguments joined to its folder.
    const std::string text = one + ";PROGID=ACME;" + folder + "/PROGID=ACME;" + folder +
                             "/$last;/X;/TESTAIDS;" + folder + "/http:/example.org/a.K4e;" +
                             folder + ";" + folder + "/missing.K4e;" + two + ";";
    const auto isFile = [](const platform::NativePath& name) {
        return platform::fileSystem().isRegularFile(name);
    };
    // Option-like names and the web address land in neither list, even with the folder joined in
    // front. The folder itself exists but is not a regular file, so it is reported as missing.
    const HandOverFiles files = handOverFilesToOpen(text, isFile);
    EXPECT_EQ(files.open, (std::vector<platform::NativePath>{platform::NativePath(one),
                                                             platform::NativePath(two)}));
    EXPECT_EQ(files.missing,
              (std::vector<platform::NativePath>{platform::NativePath(folder),
                                                 platform::NativePath(folder + "/missing.K4e")}));
}
