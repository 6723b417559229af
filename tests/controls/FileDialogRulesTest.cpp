/*
 * Checks the rules behind the Open, Save and folder dialogs without showing one. Typed text is
 * first resolved into an action such as opening a folder or setting a mask; a name that proceeds
 * is completed, tested by runOkChecks and turned into the final file names by computeDialogResult.
 * Placement, recent names and the places bar are kept in a registry, which each test creates in a
 * scratch folder of its own. Tests that need real files build them through the DialogTree fixture.
 */
#include "controls/FileDialogRules.h"
#include "controls/PlacesBar.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace korva;
using platform::Hive;
using platform::NativePath;

namespace {

// A folder tree: <root>/docs/ (with weights.xwgt, plan.txt, locked.txt read-only, a link to
// plan.txt), <root>/a.b/ and <root>/docs/sub/.
class DialogTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = NativePath(testenv::makeScratchFolder());
        docs = root / "docs";
        ::mkdir(docs.c_str(), 0755);
        ::mkdir((docs / "sub").c_str(), 0755);
        ::mkdir((root / "a.b").c_str(), 0755);
        touch(docs / "weights.xwgt");
        touch(docs / "plan.txt");
        // The file has to be written before its mode changes to 0444, since an ordinary user could
        // not open it for writing afterwards.
        touch(docs / "locked.txt");
        ::chmod((docs / "locked.txt").c_str(), 0444);
        ::symlink((docs / "plan.txt").c_str(), (docs / "link.txt").c_str());
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // when the call returns.
    static void touch(const NativePath& p) { std::ofstream(p.bytes()) << "x"; }
    // Describes an entry of docs from its state on disk, so the name must belong to something
    // SetUp created.
    ListItem item(const char* name) const {
        ListItem it;
        it.path = docs / name;
        it.displayName = name;
        struct stat st {};
        ::stat(it.path.c_str(), &st);
        // stat follows links, so link.txt is described with the type and mode of plan.txt.
        it.isFolder = S_ISDIR(st.st_mode);
        // No write bit for owner, group or others counts as read-only: 0444 & 0222 is 0. Testing
        // the mode gives the same answer when the tests run as root, who could write anyway.
        it.isReadOnly = (st.st_mode & 0222) == 0;
        struct stat lst {};
        ::lstat(it.path.c_str(), &lst);
        // Only lstat looks at the link itself; the stat result above can never show one.
        it.isLink = S_ISLNK(lst.st_mode);
        if (it.isLink) it.linkTarget = docs / "plan.txt";
        return it;
    }

    NativePath root, docs;
};

} // namespace

TEST(FileDialogKeys, DefaultAndNormalisedKeys) {
    // The slashes inside the category stay as they are in the default key; turning them into
    // backslashes is the work of normaliseDialogKey.
    EXPECT_EQ(defaultDialogKey(AdvDialogKind::Open, "Category/Risk/Question Weights", "KORVA",
                               "OpenDialog1"),
              "\\Software\\HALVERN\\Category/Risk/Question Weights\\OpenDialog1");
    EXPECT_EQ(defaultDialogKey(AdvDialogKind::Directory, "", "KORVA", "dirDialog"),
              "\\Software\\NORVEX\\KORVA\\dirDialog");
    // Two trailing slashes shrink to one backslash, while a key without a trailing slash gets none
    // added.
    EXPECT_EQ(normaliseDialogKey("Software/A/B//"), "Software\\A\\B\\");
    EXPECT_EQ(normaliseDialogKey("Software/A"), "Software\\A");
}

TEST(FileDialogKeys, PlacementFirstUseCentresAndStoredValuesStayOnTheDesktop) {
    platform::Registry reg(testenv::makeScratchFolder() + "/HKCU.reg", {});
    // The work area is 24 lower than the desktop, which shows which of them centres the form: 1000
    // gives a top of 320, where 1024 would give 332.
    const TScreenRect work{0, 0, 1280, 1000};
    const TScreenRect desktop{0, 0, 1280, 1024};
    const DialogPlacement form{0, 0, 545, 360, {}};
    const char* key = "\\Software\\HALVERN\\Form\\dlg";
    DialogPlacement p = readDialogPlacement(reg, key, form, work, desktop);
    EXPECT_EQ(p.left, (1280 - 545) / 2);
    EXPECT_EQ(p.top, (1000 - 360) / 2);
    EXPECT_FALSE(p.viewStyle);

    ASSERT_TRUE(writeDialogPlacement(reg, key, {1000, -20, 600, 400, {}}, vsxReport));
    for (const char* name : {"Left", "Top", "Width", "Height", "ViewStyle"})
        EXPECT_TRUE(reg.readDword(Hive::CurrentUser, key, name)) << name;
    p = readDialogPlacement(reg, key, form, work, desktop);
    // A left edge of 1000 plus a width of 600 would end at 1600, beyond the desktop's 1280, so the
    // form moves back to 680. The top of -20 becomes 0.
    EXPECT_EQ(p.left, 1280 - 600);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.width, 600);
    EXPECT_EQ(p.viewStyle, vsxReport);

    // A damaged size is never larger than the desktop.
    reg.writeDword(Hive::CurrentUser, key, "Width", 100000);
    // A number that is no known view style is dropped, as if none had been stored.
    reg.writeDword(Hive::CurrentUser, key, "ViewStyle", 9);
    p = readDialogPlacement(reg, key, form, work, desktop);
    // The width falls back to the form's own 545 and is not cut to the desktop's 1280.
    EXPECT_EQ(p.width, 545);
    EXPECT_FALSE(p.viewStyle);
}

TEST(FileDialogKeys, RecentNamesAreUniqueWithoutCaseAndCapped) {
    platform::Registry reg(testenv::makeScratchFolder() + "/HKCU.reg", {});
    RecentNames recent;
    recent.add("/w/A.xwgt");
    recent.add("/w/b.xwgt");
    recent.add("/w/a.XWGT");
    // The third name equals the first apart from case, so it replaces that entry, takes the last
    // place and keeps its new spelling. The newest name stands last.
    EXPECT_EQ(recent.names(), (std::vector<std::string>{"/w/b.xwgt", "/w/a.XWGT"}));
    ASSERT_TRUE(recent.save(reg, "\\Software\\HALVERN\\F\\d"));
    EXPECT_EQ(reg.readDword(Hive::CurrentUser, "Software\\HALVERN\\F\\d\\RecentFiles",
                            "RecentFilesCount"),
              2u);
    RecentNames loaded;
    loaded.load(reg, "\\Software\\HALVERN\\F\\d");
    EXPECT_EQ(loaded.names(), recent.names());
    // Loading from a key that does not exist empties the list; the names loaded before do not
    // linger.
    loaded.load(reg, "\\Software\\HALVERN\\F\\missing");
    EXPECT_TRUE(loaded.names().empty());

    // The oldest names make room once the cap is reached, so the last one added is still at the
    // end.
    for (int i = 0; i < 60; ++i) recent.add("/w/" + std::to_string(i));
    EXPECT_EQ(recent.names().size(), RecentNames::kMaxRecentNames);
    EXPECT_EQ(recent.names().back(), "/w/59");
}

TEST_F(DialogTree, TypedNavigationInOrder) {
    const NativePath elsewhere = root / "a.b";
    struct {
        const char* typed;
        AdvDialogKind kind;
        TypedAction action;
        NativePath folder;
    } cases[] = {
        {"", AdvDialogKind::Open, TypedAction::Nothing, {}},
        {".", AdvDialogKind::Open, TypedAction::ClearBox, {}},
        {"..", AdvDialogKind::Save, TypedAction::OpenParent, {}},
        {"\\", AdvDialogKind::Directory, TypedAction::OpenRoot, NativePath("/")},
        {"*.txt", AdvDialogKind::Open, TypedAction::SetMask, {}},
        {"*.txt", AdvDialogKind::Directory, TypedAction::Proceed, {}},
        {"sub", AdvDialogKind::Open, TypedAction::OpenFolder, docs / "sub"},
        {"sub", AdvDialogKind::Directory, TypedAction::OpenFolder, docs / "sub"},
        // Relative names are taken from the process's folder first (file dialogs only).
        {"docs", AdvDialogKind::Save, TypedAction::OpenFolder, root / "docs"},
        {"docs", AdvDialogKind::Directory, TypedAction::Proceed, {}},
        {"plan.txt", AdvDialogKind::Open, TypedAction::Proceed, {}},
        {"missing", AdvDialogKind::Directory, TypedAction::Proceed, {}},
    };
    for (const auto& c : cases) {
        // docs is the folder the dialog shows, and root plays the process's folder. That is why
        // "docs" opens root / "docs" in a file dialog although docs has no such subfolder.
        const TypedCommand cmd = resolveTypedName(c.typed, c.kind, docs, root);
        EXPECT_EQ(cmd.action, c.action) << c.typed;
        // The folder is filled in for OpenFolder and OpenRoot. For OpenParent it stays empty, so
        // the caller has to find the parent itself.
        EXPECT_EQ(cmd.folder, c.folder) << c.typed;
    }
    // The mask comes back in capitals, so whoever matches names against it must ignore case.
    EXPECT_EQ(resolveTypedName("*.txt", AdvDialogKind::Open, docs, root).mask, "*.TXT");
    // A full path opens from the file dialogs; the folder dialog does not open it this way.
    EXPECT_EQ(resolveTypedName(elsewhere.bytes(), AdvDialogKind::Open, docs, root).action,
              TypedAction::OpenFolder);
    EXPECT_EQ(resolveTypedName(elsewhere.bytes(), AdvDialogKind::Directory, docs, root).action,
              TypedAction::Proceed);
}

TEST(FileDialogNames, FoldersAreShownWithoutEmptyDotAndDotDotSteps) {
    const std::pair<const char*, const char*> cases[] = {
        {"/w/sub/", "/w/sub"},
        {"/w/sub//", "/w/sub"},
        {"/w/./sub/.", "/w/sub"},
        {"/w/sub/../sub", "/w/sub"},
        {"/w/sub/..", "/w"},
        {"/..", "/"},
        {"/", "/"},
        {"//", "/"},
        {"a/../../b/", "../b"},
    };
    // A ".." removes the step before it, and at the root it has nothing to remove. In the relative
    // "a/../../b/" the first one cancels "a" and the second stays in front, giving "../b".
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(plainFolderPath(NativePath(typed)).bytes(), shown) << typed;
}

TEST(FileDialogNames, CompletionAndDefaultExtension) {
    const NativePath w("/home/u/w");
    EXPECT_EQ(completeName("weights", w), NativePath("/home/u/w/weights"));
    // The root already ends in a slash, so joining must not add a second one.
    EXPECT_EQ(completeName("weights", NativePath("/")), NativePath("/weights"));
    EXPECT_EQ(completeName("/tmp/x", w), NativePath("/tmp/x"));
    // ":desktop" is no path that a name could be appended to, so the name stays as typed.
    EXPECT_EQ(completeName("weights", NativePath(":desktop")), NativePath("weights"));
    // Only a dot in the last step counts as an extension; the one in "/a.b" does not stop "xwgt"
    // from being added.
    EXPECT_EQ(withDefaultExt(NativePath("/a.b/weights"), "xwgt"), NativePath("/a.b/weights.xwgt"));
    EXPECT_EQ(withDefaultExt(NativePath("/a/w.old"), "xwgt"), NativePath("/a/w.old"));
    EXPECT_EQ(withDefaultExt(NativePath("/a/w"), ""), NativePath("/a/w"));
    // The folder of a name directly under the root is "/" and not empty, which would read as a
    // name without any folder, as in "c.txt".
    EXPECT_EQ(splitTypedName("/x").folder, "/");
    EXPECT_EQ(splitTypedName("a/b/c.txt").folder, "a/b");
    EXPECT_EQ(splitTypedName("c.txt").name, "c.txt");
}

TEST_F(DialogTree, OpenChecksAndMessages) {
    AdvCheckOptions o;
    // All three checks are on, so each case shows which refusal comes first. A missing folder is
    // reported as the path, before the file in it is looked for.
    o.pathMustExist = o.fileMustExist = o.noReadOnlyReturn = true;
    struct {
        const char* typed;
        std::vector<ListItem> selected;
        const char* ext;
        NativePath subject; // empty: accepted
        const char* message;
    } cases[] = {
        {"plan.txt", {}, "", {}, ""},
        {"weights", {}, "xwgt", {}, ""}, // tested with its extension
        {"nothere.txt", {}, "", docs / "nothere.txt", kOpenFileMissing},
        {"/no/such/dir/x.txt", {}, "", NativePath("/no/such/dir"), kOpenPathMissing},
        {"", {item("sub"), item("plan.txt")}, "", docs / "sub", kOpenFileMissing},
        {"", {item("locked.txt")}, "", docs / "locked.txt", kFileReadOnly},
    };
    for (const auto& c : cases) {
        // A selected folder is refused as a missing file: with "sub" and "plan.txt" chosen, "sub"
        // is the subject although the other file exists.
        auto refusal = runOkChecks(AdvDialogKind::Open, o, c.typed, c.selected, docs, c.ext);
        if (c.subject.empty()) {
            EXPECT_FALSE(refusal) << c.typed << ": " << (refusal ? refusal->message : "");
        } else {
            // ASSERT rather than EXPECT, because the lines below dereference the refusal.
            ASSERT_TRUE(refusal) << c.typed;
            EXPECT_EQ(refusal->subject, c.subject) << c.typed;
            EXPECT_EQ(refusal->message, c.message) << c.typed;
        }
    }
    // Without the options nothing is refused.
    EXPECT_FALSE(runOkChecks(AdvDialogKind::Open, {}, "nothere", {}, docs, ""));
}

TEST_F(DialogTree, SaveChecksAskAboutTheFinalName) {
    AdvCheckOptions o;
    o.overwritePrompt = true;
    std::vector<NativePath> asked;
    // Builds a prompt callback with a fixed answer. goOn is copied because it is gone when the
    // outer lambda returns; asked is shared by reference so that the test can see each question.
    auto answer = [&](bool goOn) {
        return [&asked, goOn](const NativePath& p) {
            asked.push_back(p);
            return goOn;
        };
    };
    EXPECT_FALSE(runOkChecks(AdvDialogKind::Save, o, "weights", {}, docs, "xwgt", answer(true)));
    ASSERT_EQ(asked.size(), 1u);
    // The question names the file with its extension, since that is the one that would be
    // overwritten. Asking about "weights" would find no file.
    EXPECT_EQ(asked[0], docs / "weights.xwgt");
    auto no = runOkChecks(AdvDialogKind::Save, o, "weights", {}, docs, "xwgt", answer(false));
    ASSERT_TRUE(no);
    // Answering no still refuses, but with an empty message: the user has just decided, so there
    // is nothing more to tell.
    EXPECT_TRUE(no->message.empty());
    asked.clear();
    // No file new.xwgt exists, so the prompt is not reached and its answer of false has no effect.
    EXPECT_FALSE(runOkChecks(AdvDialogKind::Save, o, "new", {}, docs, "xwgt", answer(false)));
    EXPECT_TRUE(asked.empty());

    AdvCheckOptions must;
    must.fileMustExist = must.pathMustExist = true;
    // docs exists and "new" does not, so the file is what is missing. With "/nope/x" both are
    // missing and the path is reported first.
    auto r = runOkChecks(AdvDialogKind::Save, must, "new", {}, docs, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, kSaveFileMissing);
    r = runOkChecks(AdvDialogKind::Save, must, "/nope/x", {}, docs, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, kSavePathMissing);
}

TEST_F(DialogTree, DirectoryCheck) {
    AdvCheckOptions o;
    o.directoryMustExist = true;
    EXPECT_FALSE(runOkChecks(AdvDialogKind::Directory, o, "", {item("sub")}, docs, ""));
    // A typed relative name is completed with the shown folder, so the refusal names docs /
    // "gone".
    auto r = runOkChecks(AdvDialogKind::Directory, o, "gone", {}, docs, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->subject, docs / "gone");
    EXPECT_EQ(r->message, "File does not exists. Please verify correct file name.");
    // Without directoryMustExist a missing folder is accepted, so a caller may receive one it
    // still has to create.
    EXPECT_FALSE(runOkChecks(AdvDialogKind::Directory, {}, "gone", {}, docs, ""));
}

TEST_F(DialogTree, ResultsOfTheThreeDialogs) {
    // Three files: the first is FileName, all three are Files, the first joins the recent
    // names last.
    AdvDialogResult r =
        computeDialogResult(AdvDialogKind::Open, {}, "",
                            {item("plan.txt"), item("weights.xwgt"), item("locked.txt")}, docs, "");
    EXPECT_EQ(r.fileName, docs / "plan.txt");
    EXPECT_EQ(r.files.size(), 3u);
    // The recent list keeps its newest name at the end, so adding the first file last makes it the
    // most recent.
    EXPECT_EQ(r.recentAdds.back(), docs / "plan.txt");

    // Links are followed for FileName only.
    AdvCheckOptions o;
    r = computeDialogResult(AdvDialogKind::Open, o, "", {item("link.txt"), item("locked.txt")},
                            docs, "");
    EXPECT_EQ(r.fileName, docs / "plan.txt");
    // Files keeps the link's own path while FileName above holds its target, so the two can differ
    // for the same entry.
    EXPECT_EQ(r.files[0], docs / "link.txt");
    o.noDereferenceLinks = true;
    r = computeDialogResult(AdvDialogKind::Open, o, "", {item("link.txt")}, docs, "");
    EXPECT_EQ(r.fileName, docs / "link.txt");
    // A single selection is returned through FileName alone; the list is filled when several files
    // are chosen.
    EXPECT_TRUE(r.files.empty());

    // No weights.xwgt exists in a.b, yet the name is completed: the result is worked out without
    // testing for the file, which is the task of runOkChecks.
    r = computeDialogResult(AdvDialogKind::Open, {}, "weights", {}, root / "a.b", "xwgt");
    EXPECT_EQ(r.fileName, root / "a.b" / "weights.xwgt");

    // Save As: the name box wins over the selection; nothing joins the recent names.
    r = computeDialogResult(AdvDialogKind::Save, {}, "other", {item("plan.txt")}, docs, "txt");
    EXPECT_EQ(r.fileName, docs / "other.txt");
    EXPECT_TRUE(r.recentAdds.empty());

    r = computeDialogResult(AdvDialogKind::Directory, {}, "new", {}, docs, "");
    EXPECT_EQ(r.fileName, docs / "new");
    // The folder dialog ranks its sources the other way round from Save As: a selected folder wins
    // over the typed name.
    r = computeDialogResult(AdvDialogKind::Directory, {}, "new", {item("sub")}, docs, "");
    EXPECT_EQ(r.fileName, docs / "sub");
}

TEST_F(DialogTree, NameBoxFollowsTheSelection) {
    EXPECT_EQ(nameBoxForSelection(AdvDialogKind::Open, {item("plan.txt")}), "plan.txt");
    EXPECT_EQ(nameBoxForSelection(AdvDialogKind::Open, {item("sub")}), "");
    // With several entries each file name is quoted and followed by a space, including the last,
    // and folders are left out.
    EXPECT_EQ(nameBoxForSelection(AdvDialogKind::Open,
                                  {item("plan.txt"), item("sub"), item("weights.xwgt")}),
              "\"plan.txt\" \"weights.xwgt\" ");
    EXPECT_EQ(nameBoxForSelection(AdvDialogKind::Save, {item("sub")}), "");
    EXPECT_EQ(nameBoxForSelection(AdvDialogKind::Directory, {item("sub")}), (docs / "sub").bytes());
    // No value differs from an empty text: a caller can tell "nothing to show" from "clear the
    // box".
    EXPECT_EQ(nameBoxForSelection(AdvDialogKind::Directory, {}), std::nullopt);
}

TEST(PlacesBar, DefaultsPolicyValuesAndUnknownNumbers) {
    platform::Registry reg(testenv::makeScratchFolder() + "/HKCU.reg", {});
    SpecialFolders sf{
        NativePath("/h/Desktop"), NativePath("/h/Documents"), NativePath("/h"), {}, {}, {}};
    Places places;
    // The key holds no values yet, so the places are filled with the defaults.
    fillPlaces(reg, sf, places);
    EXPECT_EQ(places[0].DisplayName, "Recent");
    EXPECT_EQ(places[1].folder, NativePath("/h/Desktop"));
    EXPECT_EQ(places[2].DisplayName, "Documents");
    EXPECT_EQ(places[3].folder, NativePath("/"));
    EXPECT_FALSE(places[4].used()); // no network places

    // Only the first value: the others keep what the previous show left.
    reg.writeString(Hive::CurrentUser, kPlacesKey, "Place0", "D:\\Projects");
    // The same array goes in again on purpose, since fillPlaces overwrites just the places that
    // have a stored value.
    fillPlaces(reg, sf, places);
    EXPECT_EQ(places[0].DisplayName, "Projects");
    // A stored text is taken as a folder with its backslashes turned into slashes, and its last
    // step becomes the caption.
    EXPECT_EQ(places[0].folder, NativePath("D:/Projects"));
    EXPECT_EQ(places[2].DisplayName, "Documents");
    // The match goes by the shown name and not by the path: "/x/Projects" lights up place 0
    // although that one leads to "D:/Projects".
    EXPECT_EQ(placeToHighlight(places, shownFolderName(NativePath("/x/Projects"), places)), 0);
    EXPECT_EQ(placeToHighlight(places, shownFolderName(NativePath("/h/Desktop"), places)), 1);
    EXPECT_EQ(placeToHighlight(places, shownFolderName(NativePath("/x/y"), places)), -1);
    // A folder given with a trailing "/" shows the name before it.
    EXPECT_EQ(shownFolderName(NativePath("/home/a-planner-with-a-long-folder-name/"), places),
              "a-planner-with-a-long-folder-name");

    // A number instead of a text selects a special folder by its code, and a code that is not
    // supported ends in an exception.
    reg.writeDword(Hive::CurrentUser, kPlacesKey, "Place1", 18); // network places
    try {
        fillPlaces(reg, sf, places);
        // Reached only when nothing was thrown, so a silently accepted number fails the test.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown CSIDL value for special folder!");
    }
}
