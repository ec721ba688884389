// The test executables of the core start here: a QCoreApplication (no display platform: the core
// cannot reach one) in a temporary HOME.
#include "support/TestHome.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    const TestHome home;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
