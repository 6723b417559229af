/*
 * Checks how a form's place and size are worked out, kept in the registry and put back. Plain
 * input records go through defaultFormPlacement, and through restoreFormPlacement, which lays
 * stored values over the form's own and fits the result to the desktop, so no real window is
 * needed. Key building is checked on strings alone. The last two tests each use a registry file in
 * a scratch folder, and there the order of steps matters, because later checks build on what
 * earlier writes left behind.
 */
#include "controls/FormPlacement.h"

#include "platform/Registry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

// The work area is 30 shorter than the desktop on purpose: an expected top or height then shows
// which of the two rectangles was used. Margins, constraints and centring keep the defaults of
// TFormPlacementInput until a case sets them.
TFormPlacementInput Form(int32_t left, int32_t top, int32_t width, int32_t height) {
    TFormPlacementInput in;
    in.formLeft = left;
    in.formTop = top;
    in.formWidth = width;
    in.formHeight = height;
    in.formName = "frmTest";
    in.workArea = {0, 0, 1024, 738};
    in.desktop = {0, 0, 1024, 768};
    return in;
}

struct Expect {
    int32_t left, top, width, height;
};

// Uses EXPECT rather than ASSERT, so one wrong edge does not hide the other three. The
// SCOPED_TRACE in the calling loop names the case that failed.
void expectPlacement(const TFormVars& vars, Expect e) {
    EXPECT_EQ(vars.left, e.left);
    EXPECT_EQ(vars.top, e.top);
    EXPECT_EQ(vars.width, e.width);
    EXPECT_EQ(vars.height, e.height);
}

} // namespace

TEST(FormPlacementDefaults, MarginsAndCentringOnTheWorkArea) {
    struct Case {
        const char* what;
        TFormPlacementInput in;
        Expect expect;
    };
    std::vector<Case> cases;
    {
        // The margins replace the designed place and size: the width becomes 1024 - 20 - 20 = 984
        // and the height 738 - 20 - 20 = 698.
        auto in = Form(5, 5, 640, 480); // the main window: all four margins 20
        in.defTopMargin = in.defLeftMargin = in.defBottomMargin = in.defRightMargin = 20;
        cases.push_back({"main window margins", in, {20, 20, 984, 698}});
    }
    {
        auto in = Form(0, 0, 400, 300);
        in.screenCentred = true;
        cases.push_back({"centred", in, {312, 219, 400, 300}});
    }
    {
        // The rest is halved first and the work area's origin added after: 100 + (1000 - 401) / 2
        // = 399 and 30 + (700 - 301) / 2 = 229, each half rounded down.
        auto in = Form(0, 0, 401, 301);
        in.screenCentred = true;
        in.workArea = {100, 30, 1000, 700};
        cases.push_back({"centred, odd sizes, shifted work area", in, {399, 229, 401, 301}});
    }
    {
        auto in = Form(0, 0, 600, 500);
        in.screenCentred = true;
        in.workArea = {0, 0, 300, 400};
        // Wider than the work area: the division truncates toward zero.
        cases.push_back({"centred, larger than the work area", in, {-150, -50, 600, 500}});
    }
    {
        // With only the far margins set the size stays as designed and the position is counted
        // back from the far edge: 1024 - 30 - 300 = 694 and 738 - 40 - 200 = 498.
        auto in = Form(7, 9, 300, 200);
        in.defRightMargin = 30; // no left margin: the right margin places the form
        in.defBottomMargin = 40;
        cases.push_back({"right and bottom margins only", in, {694, 498, 300, 200}});
    }
    {
        // Each axis is settled separately. Across, the width is 1024 - 50 - 30 = 944; down, the
        // single top margin places the form at 10 and leaves its height at 200.
        auto in = Form(7, 9, 300, 200);
        in.defLeftMargin = 50;
        in.defRightMargin = 30; // both: the width fills the space between them
        in.screenCentred = true;
        in.defTopMargin = 10;
        cases.push_back({"margins win over centring", in, {50, 10, 944, 200}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectPlacement(defaultFormPlacement(c.in), c.expect);
    }
}

TEST(FormPlacementRestore, StoredValuesConstraintsAndDesktopEdges) {
    struct Case {
        const char* what;
        TFormPlacementInput in;
        // Left, top, width, height and window state, each optional. An empty pair of braces in a
        // slot means the value is absent, which is different from a stored 0.
        TStoredPlacement stored;
        FormSaverVariant variant;
        Expect expect;
        uint8_t state;
    };
    const auto K = FormSaverVariant::Korva;
    const auto R = FormSaverVariant::Reader;
    // No maximum height is set, so a stored 900 by 400 comes out as 500 by 400: the width is cut
    // to its limit while the height passes unchanged.
    auto constrained = Form(10, 10, 400, 300);
    constrained.minWidth = 350;
    constrained.maxWidth = 500;
    constrained.minHeight = 250;
    // The desktop runs from -1280 to -1280 + 2304 = 1024, so a left of -900 is a visible position
    // here, while on the single monitor of the other cases a negative left is moved to 0.
    auto twoMonitors = Form(10, 10, 400, 300);
    twoMonitors.desktop = {-1280, 0, 2304, 768};
    // Edges are checked against the desktop, not the work area: a left of 2000 becomes 1024 - 400
    // = 624 and a top of 700 becomes 768 - 300 = 468. When the form is wider than the desktop, the
    // left edge wins: 1024 - 1500 would give -476, but the result is 0. The INT32_MAX case fails
    // if left plus width is added in 32 bits.
    std::vector<Case> cases = {
        {"nothing stored", Form(10, 20, 400, 300), {}, K, {10, 20, 400, 300}, wsNormal},
        {"stored values",
         Form(10, 20, 400, 300),
         {100, 50, 500, 350, 0u},
         K,
         {100, 50, 500, 350},
         wsNormal},
        {"left beyond the right edge",
         Form(0, 0, 400, 300),
         {2000, 10, {}, {}, {}},
         K,
         {624, 10, 400, 300},
         wsNormal},
        {"negative left on one monitor",
         Form(0, 0, 400, 300),
         {-30, -5, {}, {}, {}},
         K,
         {0, 0, 400, 300},
         wsNormal},
        {"negative left on a monitor left of the primary",
         twoMonitors,
         {-900, 10, {}, {}, {}},
         K,
         {-900, 10, 400, 300},
         wsNormal},
        {"bottom edge",
         Form(0, 0, 400, 300),
         {10, 700, {}, {}, {}},
         K,
         {10, 468, 400, 300},
         wsNormal},
        {"wider than the desktop",
         Form(0, 0, 400, 300),
         {50, 0, 1500, {}, {}},
         K,
         {0, 0, 1500, 300},
         wsNormal},
        {"width below the minimum",
         constrained,
         {{}, {}, 100, 100, {}},
         K,
         {10, 10, 350, 250},
         wsNormal},
        {"width above the maximum",
         constrained,
         {{}, {}, 900, 400, {}},
         K,
         {10, 10, 500, 400},
         wsNormal},
        {"the reader applies no constraints",
         constrained,
         {{}, {}, 100, 100, {}},
         R,
         {10, 10, 100, 100},
         wsNormal},
        {"nothing stored keeps the designed size",
         constrained,
         {},
         K,
         {10, 10, 400, 300},
         wsNormal},
        {"zero and negative sizes keep the default",
         Form(0, 0, 400, 300),
         {{}, {}, 0, -20, {}},
         K,
         {0, 0, 400, 300},
         wsNormal},
        {"stored minimised opens normal",
         Form(0, 0, 400, 300),
         {{}, {}, {}, {}, 1u},
         K,
         {0, 0, 400, 300},
         wsNormal},
        {"the reader keeps minimised",
         Form(0, 0, 400, 300),
         {{}, {}, {}, {}, 1u},
         R,
         {0, 0, 400, 300},
         wsMinimized},
        {"stored maximised",
         Form(0, 0, 400, 300),
         {{}, {}, {}, {}, 2u},
         K,
         {0, 0, 400, 300},
         wsMaximized},
        {"no window state at all",
         Form(0, 0, 400, 300),
         {{}, {}, {}, {}, 7u},
         K,
         {0, 0, 400, 300},
         wsNormal},
        {"huge left does not overflow",
         Form(0, 0, 400, 300),
         {INT32_MAX, INT32_MIN, {}, {}, {}},
         K,
         {624, 0, 400, 300},
         wsNormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TFormVars vars = restoreFormPlacement(c.in, c.stored, c.variant);
        expectPlacement(vars, c.expect);
        EXPECT_EQ(vars.windowState, c.state);
        // The name has to come through from the input, as the stored record carries none;
        // writeStoredPlacement needs it to find the form's key.
        EXPECT_EQ(vars.formName, "frmTest");
    }
}

// Forward slashes become backslashes and one closing separator is dropped, so that
// formPlacementKey can append its own "\Forms\" part without doubling the separator.
TEST(FormPlacementKeys, TypedKeysAreNormalised) {
    EXPECT_EQ(normaliseFormSaverKey("/Software/NORVEX/KORVA/Version 4/"),
              "\\Software\\NORVEX\\KORVA\\Version 4");
    EXPECT_EQ(normaliseFormSaverKey("\\Software\\NORVEX\\"), "\\Software\\NORVEX");
    EXPECT_EQ(normaliseFormSaverKey("A\\\\"), "A\\"); // only one trailing separator goes
    EXPECT_EQ(normaliseFormSaverKey(""), "");
    EXPECT_EQ(formPlacementKey("\\Software\\NORVEX\\KORVA\\Version 4", "main"),
              "\\Software\\NORVEX\\KORVA\\Version 4\\Forms\\main");
}

TEST(FormPlacementRegistry, WritesFiveDwordsAndReadsThemBack) {
    const std::string folder = testenv::makeScratchFolder();
    platform::Registry registry(folder + "/user.reg", {});
    const std::string key = "\\Software\\NORVEX\\KORVA\\Version 4";

    // Reading a form that was never saved gives absent values instead of an error or zeros, which
    // lets a restore fall back to the designed place.
    EXPECT_FALSE(readStoredPlacement(registry, key, "frmEdit").left.has_value());

    TFormVars vars;
    vars.formName = "frmEdit";
    vars.left = -1200; // on a monitor left of the primary one
    vars.top = 40;
    vars.width = 640;
    vars.height = 480;
    vars.windowState = wsMaximized;
    ASSERT_TRUE(writeStoredPlacement(registry, key, vars));

    const std::string formKey = key + "\\Forms\\frmEdit";
    EXPECT_EQ(registry.valueType(platform::Hive::CurrentUser, formKey, "Left"),
              platform::RegistryValueType::Dword);
    // The list is compared in order as well as content, so adding, renaming or reordering a stored
    // value breaks this check.
    EXPECT_EQ(registry.valueNames(platform::Hive::CurrentUser, formKey),
              (std::vector<std::string>{"Left", "Top", "Width", "Height", "WindowState"}));

    const TStoredPlacement stored = readStoredPlacement(registry, key, "frmEdit");
    // A DWORD has no sign: -1200 is kept as the bit pattern 0xFFFFFB50 and must be turned back
    // into a signed number on reading.
    EXPECT_EQ(stored.left, -1200);
    EXPECT_EQ(stored.top, 40);
    EXPECT_EQ(stored.width, 640);
    EXPECT_EQ(stored.height, 480);
    EXPECT_EQ(stored.windowState, 2u);

    // A value of another type counts as absent; the others are still read.
    registry.writeString(platform::Hive::CurrentUser, formKey, "Top", "40");
    const TStoredPlacement partly = readStoredPlacement(registry, key, "frmEdit");
    EXPECT_FALSE(partly.top.has_value());
    EXPECT_EQ(partly.left, -1200);

    EXPECT_FALSE(writeStoredPlacement(registry, "", vars));
}

TEST(FormPlacementRegistry, APlacementUnderTheDoubledKeyIsReadUntilTheRightOneIsWritten) {
    const std::string folder = testenv::makeScratchFolder();
    platform::Registry registry(folder + "/user.reg", {});
    constexpr auto hive = platform::Hive::CurrentUser;
    const std::string key = "\\Software\\NORVEX\\KORVA\\Version 4";
    const std::string right = key + "\\Forms\\frmMerge";
    // The doubled key repeats the form's own part: ...\Forms\frmMerge\Forms\frmMerge. Only this
    // one holds values at first, so the width of 500 read below can come from nowhere else.
    const std::string doubled = right + "\\Forms\\frmMerge";
    ASSERT_TRUE(registry.writeDword(hive, doubled, "Left", 70));
    ASSERT_TRUE(registry.writeDword(hive, doubled, "Width", 500));
    EXPECT_EQ(readStoredPlacement(registry, key, "frmMerge").width, 500);

    TFormVars vars;
    vars.formName = "frmMerge";
    vars.left = 80;
    vars.width = 600;
    ASSERT_TRUE(writeStoredPlacement(registry, key, vars));
    // Writing removes the doubled key and also the "Forms" key above it, once that has no other
    // subkey left.
    EXPECT_FALSE(registry.keyExists(hive, right + "\\Forms"));
    EXPECT_EQ(readStoredPlacement(registry, key, "frmMerge").width, 600);
    // Another form's subkeys under its key stay.
    ASSERT_TRUE(registry.writeDword(hive, right + "\\Forms\\other", "Left", 1));
    // Puts the doubled key back beside a foreign subkey, so the next write has to delete just its
    // own form's branch and leave the shared "Forms" parent standing.
    ASSERT_TRUE(registry.writeDword(hive, doubled, "Left", 70));
    ASSERT_TRUE(writeStoredPlacement(registry, key, vars));
    EXPECT_FALSE(registry.keyExists(hive, doubled));
    EXPECT_TRUE(registry.keyExists(hive, right + "\\Forms\\other"));
}
