#include "controls/LinkMap.h"
#include "controls/ThrowSite.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using namespace korva;

extern char** environ;

namespace {

// A small map in the layout the build writes: two units, publics with data lines after them.
const char* const kMap = R"(
 Start         Length     Name                   Class
 0001:00001000 00000400H .text                   CODE
 0002:00003000 00000100H .data                   DATA


  Address         Publics by Value

 0001:00000000       _init
 0001:00000100       Alpha::Run()
 0001:00000180       Alpha::Stop()
 0001:00000200       Beta(int)
 0002:00000000       gData


Line numbers for Alpha(/src/app/Alpha.cpp) segment .text

    10 0001:00000100     11 0001:00000108     12 0001:00000110     14 0001:00000120
    20 0001:00000180     21 0001:00000190

Line numbers for Beta(C:\work\Beta.pas) segment .text

     5 0001:00000200      6 0001:00000210

Bound resource files

)";

// The same map with its publics and pairs out of order and the sections swapped.
const char* const kUnsortedMap = R"(
  Address         Publics by Value

 0001:00000200       Beta(int)
 0001:00000180       Alpha::Stop()
 0001:00000000       _init
 0001:00000100       Alpha::Run()
 0002:00000000       gData

Line numbers for Beta(C:\work\Beta.pas) segment .text

      6 0001:00000210      5 0001:00000200

Line numbers for Alpha(/src/app/Alpha.cpp) segment .text

    21 0001:00000190     12 0001:00000110     10 0001:00000100     11 0001:00000108
    20 0001:00000180     14 0001:00000120

Bound resource files
)";

struct Lookup {
    uint32_t offset;
    const char* routine;
    const char* line;
    const char* unit;
};

const Lookup kLookups[] = {
    {0x00, "_init", "?", "(unknown)"}, // before the first line
    {0xFF, "_init", "?", "(unknown)"},
    {0x100, "Alpha::Run()", "10", "\"Alpha.cpp\""}, // exactly at a public and a line
    {0x10F, "Alpha::Run()", "11", "\"Alpha.cpp\""},
    {0x110, "Alpha::Run()", "12", "\"Alpha.cpp\""},
    {0x17F, "Alpha::Run()", "14", "\"Alpha.cpp\""},
    {0x180, "Alpha::Stop()", "20", "\"Alpha.cpp\""},
    {0x1FF, "Alpha::Stop()", "21", "\"Alpha.cpp\""}, // before the next section's first pair
    {0x200, "Beta(int)", "5", "\"Beta.pas\""},
    {0x215, "Beta(int)", "6", "\"Beta.pas\""},
    {0xFFFFFFFF, "Beta(int)", "6", "\"Beta.pas\""}, // beyond everything: the last entries
};

void expectLookups(const TLinkMap& map) {
    for (const auto& l : kLookups) {
        SCOPED_TRACE(l.offset);
        EXPECT_EQ(map.routineAt(l.offset), l.routine);
        const auto source = map.sourceLineAt(l.offset);
        EXPECT_EQ(source.line, l.line);
        EXPECT_EQ(source.unit, l.unit);
    }
}

} // namespace

TEST(LinkMap, FindsRoutineLineAndUnit) {
    const TLinkMap map = TLinkMap::Parse(kMap);
    EXPECT_EQ(map.publicCount(), 4u); // the data line ends the publics
    EXPECT_EQ(map.lineCount(), 8u);
    expectLookups(map);
}

TEST(LinkMap, AnUnsortedMapGivesTheSameAnswers) {
    expectLookups(TLinkMap::Parse(kUnsortedMap));
}

// A routine without lines of its own (a piece an optimised build moved away) never takes the
// last line of the code before it.
TEST(LinkMap, RoutineWithoutLinesHasAnUnknownLine) {
    std::string text = kMap;
    const std::string data = " 0002:00000000       gData";
    text.insert(text.find(data), " 0001:00000300       Gamma() [clone .cold]\n");
    const TLinkMap map = TLinkMap::Parse(text);
    EXPECT_EQ(map.routineAt(0x310), "Gamma() [clone .cold]");
    EXPECT_EQ(map.sourceLineAt(0x310).line, "?");
    EXPECT_EQ(map.sourceLineAt(0x310).unit, "(unknown)");
    EXPECT_EQ(map.sourceLineAt(0x215).line, "6");
}

TEST(LinkMap, PartsMissingFallBackToUnknown) {
    // No line-number sections: the routine is still found.
    const std::string publicsOnly(
        std::string_view(kMap).substr(0, std::string_view(kMap).find("Line numbers")));
    const TLinkMap map = TLinkMap::Parse(publicsOnly);
    EXPECT_EQ(map.routineAt(0x190), "Alpha::Stop()");
    EXPECT_EQ(map.sourceLineAt(0x190).line, "?");
    EXPECT_EQ(map.sourceLineAt(0x190).unit, "(unknown)");

    // Nothing that looks like a map at all.
    const TLinkMap none = TLinkMap::Parse("just some text\n0001: 0002:\nLine numbers for x\n");
    EXPECT_EQ(none.routineAt(0x190), "(unknown)");
    EXPECT_EQ(none.sourceLineAt(0x190).line, "?");

    // Damaged lines are skipped, the good ones kept.
    const TLinkMap damaged = TLinkMap::Parse(
        "Publics by Value\n 0001:0000010G  Bad\n 0001:123456789 TooLong\n 0001:00000040\n"
        " 0001:00000020  Good\n 0002:00000000 d\n"
        "Line numbers for U() segment .text\n  x 0001:00000010  7 0001:zz  9 0001:00000030 12\n");
    EXPECT_EQ(damaged.publicCount(), 1u);
    EXPECT_EQ(damaged.routineAt(0x30), "Good");
    EXPECT_EQ(damaged.lineCount(), 1u);
    EXPECT_EQ(damaged.sourceLineAt(0x30).line, "9");
    EXPECT_EQ(damaged.sourceLineAt(0x30).unit, "(unknown)"); // the header names no file

    TLinkMap missing;
    EXPECT_FALSE(missing.loadFile(testenv::makeScratchFolder() + "/absent.map"));
    EXPECT_TRUE(missing.empty());
}

TEST(ExceptionText, HasTheDialogsLines) {
    const TLinkMap map = TLinkMap::Parse(kMap);
    EXPECT_EQ(exceptionMessageText("Division by zero", 0x10F, &map),
              "ERROR: Division by zero\r\rError address: $0000010F\r\r"
              "Occurred at line 11 in \"Alpha.cpp\"\r(Alpha::Run())");
    EXPECT_EQ(exceptionMessageText("Oops", 0xABCDEF01, nullptr),
              "ERROR: Oops\r\rError address: $ABCDEF01\r\r"
              "Occurred at line ? in (unknown)\r((unknown))");
    EXPECT_EQ(withCrLfLineEnds("a\r\rb\r"), "a\r\n\r\nb\r\n");
}

TEST(ExceptionText, MapFileNameFromTheProgram) {
    EXPECT_EQ(mapFileNameFor("korva4.map", "/opt/korva/korva4"), "korva4.map");
    EXPECT_EQ(mapFileNameFor("", "/opt/korva/korva4"), "korva4.map");
    EXPECT_EQ(mapFileNameFor("", "/opt/korva/KORVA4.EXE"), "KORVA4.map");
    EXPECT_EQ(mapFileNameFor("", "/opt/k.v/korva.4.bin"), "korva.4.map");
}

// ---- The whole path: a map generated from this test program by the build's own script ----

namespace {

std::string findMapScript() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    for (; !ec && !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        const auto script = dir / "tools" / "make-map.sh";
        if (std::filesystem::exists(script, ec)) return script.string();
    }
    return {};
}

bool runMapScript(const std::string& script, const std::string& mapFile) {
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string bash = "bash";
    char* argv[] = {bash.data(), const_cast<char*>(script.c_str()), exe.data(),
                    const_cast<char*>(mapFile.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "bash", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int gThrowLine = 0;

[[gnu::noinline]] void throwFromAKnownLine(int depth) {
    if (depth > 0) {
        gThrowLine = __LINE__ + 1;
        throw std::runtime_error("injected");
    }
}

} // namespace

TEST(ExceptionPath, GeneratedMapNamesTheLineOfTheThrow) {
    const std::string script = findMapScript();
    if (script.empty()) GTEST_SKIP() << "tools/make-map.sh not found above the test program";
    const std::string mapFile = testenv::makeScratchFolder() + "/test.map";
    ASSERT_TRUE(runMapScript(script, mapFile));
    TLinkMap map;
    ASSERT_TRUE(map.loadFile(mapFile));
    ASSERT_GT(map.publicCount(), 100u);

    prepareThrowSites();
    TCaughtException caught;
    try {
        throwFromAKnownLine(1);
    } catch (...) {
        caught = describeCurrentException();
    }
    EXPECT_EQ(caught.message, "injected");
    const auto offset = programCodeOffset(caught.address);
    ASSERT_TRUE(offset.has_value());
    EXPECT_NE(map.routineAt(*offset).find("throwFromAKnownLine"), std::string::npos)
        << map.routineAt(*offset);
    if (map.lineCount() == 0) GTEST_SKIP() << "built without line tables";
    const auto source = map.sourceLineAt(*offset);
    // An optimised build may move the throw into a piece of the routine without line
    // information: the line is then unknown, never one of other code.
    if (source.line == "?") {
        EXPECT_EQ(source.unit, "(unknown)");
        EXPECT_NE(map.routineAt(*offset).find("cold"), std::string::npos)
            << "only a moved piece lacks lines";
        return;
    }
    EXPECT_EQ(source.unit, "\"LinkMapTest.cpp\"");
    EXPECT_EQ(source.line, std::to_string(gThrowLine));
}

TEST(ExceptionPath, LibraryThrowsAreTracedBackIntoTheProgram) {
    std::vector<int> empty;
    TCaughtException caught;
    try {
        (void)empty.at(3);
    } catch (const std::out_of_range&) {
        caught = describeCurrentException();
    }
    EXPECT_NE(caught.message.find("range"), std::string::npos);
    EXPECT_TRUE(programCodeOffset(caught.address).has_value());

    // An exception that is no standard one still gets a text and its own site.
    try {
        throw 42;
    } catch (...) {
        caught = describeCurrentException();
    }
    EXPECT_EQ(caught.message, "Unknown exception");
    EXPECT_TRUE(programCodeOffset(caught.address).has_value());
}
