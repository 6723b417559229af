#include "controls/FileMasks.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(FileMasks, MaskListMatching) {
    struct {
        const char* name;
        const char* masks;
        bool expected;
    } cases[] = {
        {"/w/Plan.XWGT", "*.XWGT;*.WGT", true},
        {"/w/plan.wgt", "*.xwgt,*.wgt", true},
        {"/w/plan.wgtx", "*.xwgt,*.wgt", false},
        {"/w/plan.wgt", "*.xwgt;   *.wgt", true}, // blanks after a separator are ignored
        {"/w/plan.xwgt", "*.xwgt ;*.wgt", false}, // blanks before it belong to the mask
        {"/w/plan.wgt", "*.xwgt ;*.wgt", true},
        {"/home/a/report.txt", "report.*", true}, // a bare-name mask sees the name only
        {"/home/a.b/makefile", "*.*", false},     // a dot in a folder name does not count
        {"/home/a/x.k4e", "/home/*/*.K4E", true}, // a mask with a folder sees the path
        {"/w/a1.txt", "a?.txt", true},
        {"/w/ab1.txt", "a?.txt", false},
        {"/w/b.txt", "[abc].txt", true},
        {"/w/B.txt", "[a-c].txt", true},
        {"/w/d.txt", "[!abc].txt", true},
        {"/w/a.txt", "[!abc].txt", false},
        {"/w/a.txt", "[abc.txt", false},
        {"/w/ÄBC.txt", "*.TXT", true},
        {"", "*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMaskList(c.name, c.masks), c.expected) << c.name << " " << c.masks;
}

TEST(FileMasks, FilterStringPairs) {
    FileFilter f = parseFilter("KORVA Weight Files (*.xwgt, *.wgt)|*.xwgt,*.wgt");
    ASSERT_EQ(f.descriptions.size(), 1u);
    EXPECT_EQ(f.descriptions[0], "KORVA Weight Files (*.xwgt, *.wgt)");
    EXPECT_EQ(masksForFileType(f, 0), "*.XWGT,*.WGT");

    f = parseFilter("Text|*.txt|All|*.*|Dangling");
    ASSERT_EQ(f.masks.size(), 2u);
    EXPECT_EQ(f.masks[1], "*.*");
    EXPECT_EQ(f.descriptions[1], "All");

    f = parseFilter("no bars at all");
    EXPECT_TRUE(f.descriptions.empty());
    EXPECT_EQ(masksForFileType(f, 0), "*.*");
    EXPECT_TRUE(parseFilter("").masks.empty());
}
