#include "ComparePairs.h"

#include <CompareCore/DiffNormalizer.h>
#include <CompareCore/TextDiffEngine.h>

#include <benchmark/benchmark.h>

namespace {

const ComparePair& pairOf(int lineCount)
{
    static const std::vector<ComparePair> pairs = standardComparePairs();
    for (const ComparePair& pair : pairs) {
        if (pair.name == QStringLiteral("lines-%1").arg(lineCount))
            return pair;
    }
    return pairs.front();
}

// What the compare window does on its diff queue: both sides' lines in, rows out.
void BM_CompareScatteredEdits(benchmark::State& state)
{
    const ComparePair& pair = pairOf(int(state.range(0)));
    const QStringList left = DiffNormalizer::splitLines(pair.left);
    const QStringList right = DiffNormalizer::splitLines(pair.right);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDiffEngine().diff(left, right, DiffOptions::defaults()));
    state.SetItemsProcessed(state.iterations() * (left.size() + right.size()));
}
BENCHMARK(BM_CompareScatteredEdits)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Two texts with nothing in common: the exact search gives up within its work
// bound and the greedy matcher finishes.
void BM_CompareUnrelatedTexts(benchmark::State& state)
{
    const int lineCount = int(state.range(0));
    const QStringList left = DiffNormalizer::splitLines(makeComparePair(QStringLiteral("a"), lineCount, 1).left);
    QStringList right = DiffNormalizer::splitLines(makeComparePair(QStringLiteral("b"), lineCount, 2).left);
    for (QString& line : right)
        line.prepend(u'#');
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDiffEngine().diff(left, right, DiffOptions::defaults()));
}
BENCHMARK(BM_CompareUnrelatedTexts)->Arg(2001)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
