/*
 * Checks what the shell derives from a single element: its label text, which commands are enabled
 * or visible, and whether the current user counts as an administrator. The tests build a TElement
 * by hand, set the few fields the function under test reads, and compare the result, changing one
 * field at a time or stepping through a table of combinations.
 */
#include "shell/CurrentElement.h"

#include <gtest/gtest.h>

#include "model/Element.h"
#include "model/ModelState.h"
#include "setup/UserRights.h"

using namespace korva;

TEST(CurrentElementTest, LabelDoublesAmpersandsAndMarksDemoAndMasterFiles) {
    TElement element;
    element.name = "R&D && Test";
    element.fileType = kFileTypeElement;
    // Each ampersand is doubled by itself: the three in the name become six, so an existing pair
    // turns into four instead of being taken as already escaped.
    EXPECT_EQ(CurrentElementLabel(element), "R&&D &&&& Test");
    element.demo = "<D> 20240101";
    EXPECT_EQ(CurrentElementLabel(element), "R&&D &&&& Test  [DEMO]");
    element.fileType = kFileTypeMaster;
    EXPECT_EQ(CurrentElementLabel(element), "R&&D &&&& Test  [DEMO]  [MASTER]");
    element.demo = "<X>";
    EXPECT_EQ(CurrentElementLabel(element), "R&&D &&&& Test  [MASTER]");
}

TEST(CurrentElementTest, CommandsFollowOpenModeFileTypeAndServerKeeping) {
    struct Case {
        uint8_t openMode;
        uint8_t fileType;
        bool server;
        bool hasFileName;
        bool save, baselining, saveAsMaster, createExtracts, mergeExtracts, masterVisible,
            exportXml, exportVisible, personnel;
    };
    // Rows are best read in pairs that differ in one input. Rows 1 and 6 differ only in the file
    // name, and without one just the XML commands go off. Rows 1 and 2 differ only in the open
    // mode: 0 instead of 1 turns off saving and XML. Merging extracts needs type 4 together with
    // mode 1, as rows 3 and 4 show.
    const Case cases[] = {
        // mode type  server file  save  base  master create merge  vis   xml   xvis  pers
        {1, 2, false, true, true, true, true, false, false, true, true, true, true},
        {0, 2, false, true, false, true, true, false, false, true, false, true, true},
        {1, 4, false, true, true, true, false, true, true, true, true, true, false},
        {0, 4, false, true, false, true, false, true, false, true, false, true, false},
        {1, 3, false, true, true, false, false, false, false, true, true, true, false},
        {1, 2, false, false, true, true, true, false, false, true, false, true, true},
        {2, 2, true, true, false, false, true, false, false, false, false, false, false},
        {4, 2, false, true, false, true, true, false, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        TElement element;
        element.openMode = c.openMode;
        element.fileType = c.fileType;
        if (c.server) {
            element.svrInfo = std::make_unique<TSvrInfo>();
            element.svrInfo->serverType = kServerTypeKept;
        }
        if (c.hasFileName) element.fileName = platform::NativePath("/x/e.k4e");
        element.notesViewed = 0;
        const auto states = currentElementCommandStates(element, false);
        const std::string at = "mode " + std::to_string(c.openMode) + " type " +
                               std::to_string(c.fileType) + (c.server ? " server" : "");
        EXPECT_EQ(states.saveElement, c.save) << at;
        EXPECT_EQ(states.automaticDataEntry, c.save) << at;
        EXPECT_EQ(states.baselining, c.baselining) << at;
        EXPECT_EQ(states.saveAsMaster, c.saveAsMaster) << at;
        EXPECT_EQ(states.createExtracts, c.createExtracts) << at;
        EXPECT_EQ(states.mergeExtracts, c.mergeExtracts) << at;
        EXPECT_EQ(states.masterCommandsVisible, c.masterVisible) << at;
        EXPECT_EQ(states.patchFromXml, c.exportXml) << at;
        EXPECT_EQ(states.exportToXml, c.exportXml) << at;
        EXPECT_EQ(states.exportToXmlVisible, c.exportVisible) << at;
        EXPECT_EQ(states.editPersonnel, c.personnel) << at;
        EXPECT_TRUE(states.notesUnread) << at;
        EXPECT_FALSE(states.adminMessagesVisible) << at;
        // A true second argument enables editing personnel in every row, including those whose
        // personnel column is false.
        EXPECT_TRUE(currentElementCommandStates(element, true).editPersonnel) << at;
    }
}

TEST(CurrentElementTest, AdministratorsByModeMasterFileOrServerRight) {
    TElement element;
    element.fileType = kFileTypeElement;
    EXPECT_FALSE(CurrentUserIsAdmin(element));
    element.fileType = kFileTypeMaster;
    EXPECT_TRUE(CurrentUserIsAdmin(element));

    element.svrInfo = std::make_unique<TSvrInfo>();
    element.svrInfo->serverType = kServerTypeKept;
    // Once the element carries server information of the kept type, being a master file is no
    // longer enough; a current user's own flag has to grant the right.
    EXPECT_FALSE(CurrentUserIsAdmin(element));
    auto person = std::make_unique<TPersonnel>();
    person->objectId = 4711;
    person->flags = kPersonFlagAdministrator;
    appendPerson(element, person);
    element.currentUserIds = {4711, 12};
    // Person 4711 comes first and has the flag, so the answer is found before id 12, which names
    // nobody, can end the walk.
    EXPECT_TRUE(CurrentUserIsAdmin(element));
    // The walk over the current users stops at an id that names no person.
    element.currentUserIds = {12, 4711};
    EXPECT_FALSE(CurrentUserIsAdmin(element));
    element.currentUserIds = {4711, 12};
    element.personnel[0]->flags = 0;
    EXPECT_FALSE(CurrentUserIsAdmin(element));
    gAdminMode = true;
    // gAdminMode outweighs the rest: the same element, with its person's flag cleared, gave false
    // just before.
    EXPECT_TRUE(CurrentUserIsAdmin(element));
}
