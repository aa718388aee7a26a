#include "ComparePairs.h"

#include <CompareCore/DiffNormalizer.h>
#include <CompareCore/TextDiffEngine.h>

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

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

// The same lines in a shuffled order: nearly every line has partners, the
// shortest edit script is long, and the exact search gives up within its work
// bound so the greedy matcher finishes.
void BM_CompareShuffledLines(benchmark::State& state)
{
    const int lineCount = int(state.range(0));
    const QStringList left = DiffNormalizer::splitLines(makeComparePair(QStringLiteral("a"), lineCount, 1).left);
    QStringList right = left;
    QRandomGenerator random(5);
    for (qsizetype i = right.size() - 1; i > 0; --i)
        right.swapItemsAt(i, random.bounded(i + 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDiffEngine().diff(left, right, DiffOptions::defaults()));
}
BENCHMARK(BM_CompareShuffledLines)->Arg(2001)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
