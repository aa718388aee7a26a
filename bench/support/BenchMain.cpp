#include <Platform/Foundation/MemoryArenas.h>
#include <tests/support/TestApplication.h>

#include <benchmark/benchmark.h>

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
    return 0;
}
