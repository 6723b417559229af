/*
 * Runs the linked tests inside private folders.
 */
#include "TestEnv.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testenv::setUpPrivateFolders();
    testing::InitGoogleTest(&argc, argv);
    // Must precede the run, or tests inherit earlier tests' leftovers.
    testenv::resetLayersBeforeEachTest();
    int rc = RUN_ALL_TESTS();
    testenv::removePrivateFolders();
    return rc;
}
