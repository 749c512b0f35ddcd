// Test entry shared by the core test programs: a Qt core application (not while gtest only
// lists the tests) and the Brazilian Portuguese locale the stored texts are written in.
#include "GuardedApplication.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    // Before InitGoogleTest, which takes its flags out of argv.
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    }
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (!listing) app = std::make_unique<GuardedApplication<QCoreApplication>>(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    quillo::test::RestoreLogStateAfterEachTest();
    return RUN_ALL_TESTS();
}
