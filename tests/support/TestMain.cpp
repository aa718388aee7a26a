#include <gtest/gtest.h>

#include <QtGlobal>
#ifdef KORVEX_GUI_TEST_MAIN
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KORVEX_TESTING", "1");
#ifdef KORVEX_GUI_TEST_MAIN
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("Korvex"));
    TestApplication::setApplicationName(QStringLiteral("KorvexTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
