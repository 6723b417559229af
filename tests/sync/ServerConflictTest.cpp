// The editor the editing-conflict dialog gives each field code: chosen for every code the
// change log sends (and so the server can refuse), never left to the default by omission.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "sync/FieldTable.h"
#include "sync/ServerConflict.h"

namespace {

using namespace korva;

TEST(ConflictEditor, EveryCodeTheChangeLogSendsHasItsEditorChosen) {
    std::set<std::string_view> logged;
    for (const TFieldDescriptor* field : field::kAll) {
        if (!field->logged) continue;
        logged.insert(field->code);
        EXPECT_TRUE(conflictEditorChosen(field->code))
            << field->code
            << " has no editor in the conflict dialog: give it one in the table of "
               "sync/ServerConflict.cpp, or name it among the codes that keep the one-line editor";
    }
    // The codes kept at the one-line editor get it, and each is a code of the change log.
    const std::string_view kept = oneLineEditorCodes();
    for (size_t start = 0; start < kept.size();) {
        const size_t end = std::min(kept.find(' ', start), kept.size());
        const std::string_view code = kept.substr(start, end - start);
        EXPECT_EQ(conflictEditorKind(code), 'S') << code;
        EXPECT_TRUE(logged.count(code)) << code << " is no code of the change log";
        start = end + 1;
    }
    // Only whole codes count; selection codes are chosen by their shape.
    for (const std::string_view unnamed : {"RXYZ", "NTE", "", "TNTE QNTE"})
        EXPECT_FALSE(conflictEditorChosen(unnamed)) << unnamed;
    EXPECT_TRUE(conflictEditorChosen("QUVH"));
}

} // namespace
