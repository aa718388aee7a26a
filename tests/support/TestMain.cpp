#include "TestApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    prepareTestApplication();
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("Korvex"));
    TestApplication::setApplicationName(QStringLiteral("KorvexTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
