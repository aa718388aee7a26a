#include <Platform/Foundation/MemoryArenas.h>
#include <tests/support/TestApplication.h>

#include <benchmark/benchmark.h>

#ifdef KORVEX_GUI_TEST_MAIN
#include <Platform/UI/Alert.h>

#include <cstdio>
#include <cstdlib>
#endif

#include <QTimer>

int main(int argc, char** argv)
{
    Platform::limitMemoryArenas();
    prepareTestApplication();
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("Korvex"));
    TestApplication::setApplicationName(QStringLiteral("KorvexBenchmarks"));
#ifdef KORVEX_GUI_TEST_MAIN
    // Nobody answers a question in a benchmark run: one that asks has stopped
    // measuring what it names, and waiting for an answer would hold up every
    // program after it, so it ends at once and says what it was asked.
    Platform::Alert::answerHookForTesting = [](const Platform::Alert& alert) {
        std::fprintf(stderr, "benchmark stopped: it was asked \"%s\"\n", qPrintable(alert.messageText));
        std::_Exit(3);
        return Platform::Alert::abortResponse;
    };
#endif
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
