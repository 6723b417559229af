#include "TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

// Qt and fontconfig keep caches alive until the process ends; leak reports would be noise.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    testenv::setUpPrivateFolders();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    testenv::resetLayersBeforeEachTest();
    QApplication app(argc, argv);
    int rc = RUN_ALL_TESTS();
    testenv::removePrivateFolders();
    return rc;
}
