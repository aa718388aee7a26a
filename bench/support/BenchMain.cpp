#include <Platform/Foundation/MemoryArenas.h>
#include <tests/support/TestApplication.h>

#include <benchmark/benchmark.h>

#include <QTimer>

int main(int argc, char** argv)
{
    Platform::limitMemoryArenas();
    prepareTestApplication();
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("Korvex"));
    TestApplication::setApplicationName(QStringLiteral("KorvexBenchmarks"));
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Quit as the editor does, so that the language servers the runs asked to
    // end are ended (killed when they ignore it) before the program is: a
    // server still parsing a 100 MB file otherwise ran on for minutes at a
    // full core, under the benchmarks that came after it.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    return 0;
}
