#include <benchmark/benchmark.h>

#include <QtGlobal>
#ifdef KORVEX_GUI_BENCH_MAIN
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KORVEX_GUI_BENCH_MAIN
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    // Benchmarks keep away from the user's settings and data, as the tests do.
    qputenv("KORVEX_TESTING", "1");
    BenchApplication app(argc, argv);
    BenchApplication::setOrganizationName(QStringLiteral("Korvex"));
    BenchApplication::setApplicationName(QStringLiteral("KorvexBenchmarks"));
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
