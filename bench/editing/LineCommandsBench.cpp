// The line and CSV commands' transforms on a 200,000-line selection and on a
// 50 MB CSV block: sort, dedupe and align, as one command computes them. Beside
// them, the floor of every command on each block: its line feeds found and a
// new text of its size written, the least any command that replaces the block
// does.
#include <Korvex/Editing/DelimitedText.h>
#include <Korvex/Editing/LineBlock.h>
#include <Platform/Foundation/Dispatch.h>

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QString>
#include <QThread>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Source-like lines, a third of them repeated, in a fixed pseudo-random order.
const QString& selection()
{
    static const QString text = [] {
        QRandomGenerator random(34);
        QString out;
        for (int i = 0; i < 200000; ++i) {
            const quint32 key = random.bounded(140000u);
            out += QStringLiteral("    item_%1 = compute(value%2, File%3.txt);\n").arg(key).arg(key % 97).arg(key % 1000);
        }
        return out;
    }();
    return text;
}

// A CSV file of about 50 MB (UTF-8), with quoted fields here and there.
const QString& csv()
{
    static const QString text = [] {
        QRandomGenerator random(35);
        QString out;
        out += QStringLiteral("id,name,city,amount,note\n");
        while (out.size() < 50 * 1000 * 1000) {
            const quint32 id = random.generate();
            out += QStringLiteral("%1,Name %2,City%3,%4.%5,\"note, %6\"\n")
                       .arg(id)
                       .arg(id % 5000)
                       .arg(id % 300)
                       .arg(id % 100000)
                       .arg(id % 100)
                       .arg(id % 7);
        }
        return out;
    }();
    return text;
}

void check(benchmark::State& state, bool ok)
{
    if (!ok)
        state.SkipWithError("the transform did no work");
}

// The floor: the block's line feeds counted, then the block copied whole into a
// new text (one copy, no line at a time), both by slices on every core as the
// commands work: less than any command can do.
void copyBlock(benchmark::State& state, const QString& block)
{
    const std::size_t slices = std::size_t(std::max(QThread::idealThreadCount(), 1));
    const auto bound = [&](std::size_t slice) { return block.size() * qsizetype(slice) / qsizetype(slices); };
    for (auto _ : state) {
        std::vector<qsizetype> lines(slices, 0);
        QString copy(block.size(), Qt::Uninitialized);
        Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
            const QStringView part = QStringView(block).sliced(bound(slice), bound(slice + 1) - bound(slice));
            lines[slice] = part.count(u'\n');
            std::copy_n(part.data(), part.size(), copy.data() + bound(slice));
        });
        benchmark::DoNotOptimize(copy.data());
        check(state, std::accumulate(lines.begin(), lines.end(), qsizetype(0)) > 0 && copy.size() == block.size());
    }
}

void BM_CopyLines(benchmark::State& state)
{
    copyBlock(state, selection());
}
BENCHMARK(BM_CopyLines)->Unit(benchmark::kMillisecond);

void BM_CopyCSV(benchmark::State& state)
{
    copyBlock(state, csv());
}
BENCHMARK(BM_CopyCSV)->Unit(benchmark::kMillisecond);

void BM_SortLines(benchmark::State& state)
{
    selection(); // made before the clock starts
    for (auto _ : state) {
        const QString sorted = LineBlock::sortedAscending(selection());
        check(state, sorted.size() == selection().size());
    }
}
BENCHMARK(BM_SortLines)->Unit(benchmark::kMillisecond);

void BM_UniqueLines(benchmark::State& state)
{
    selection();
    for (auto _ : state) {
        const QString unique = LineBlock::unique(selection());
        check(state, unique.size() < selection().size());
    }
}
BENCHMARK(BM_UniqueLines)->Unit(benchmark::kMillisecond);

void BM_AlignLines(benchmark::State& state)
{
    const QString& text = selection();
    for (auto _ : state)
        check(state, DelimitedText::aligned(text, u',').has_value());
}
BENCHMARK(BM_AlignLines)->Unit(benchmark::kMillisecond);

void BM_SortCSV(benchmark::State& state)
{
    csv(); // made before the clock starts
    for (auto _ : state) {
        const QString sorted = LineBlock::sortedAscending(csv());
        check(state, sorted.size() == csv().size());
    }
}
BENCHMARK(BM_SortCSV)->Unit(benchmark::kMillisecond);

void BM_UniqueCSV(benchmark::State& state)
{
    csv();
    for (auto _ : state)
        check(state, !LineBlock::unique(csv()).isEmpty());
}
BENCHMARK(BM_UniqueCSV)->Unit(benchmark::kMillisecond);

void BM_AlignCSV(benchmark::State& state)
{
    csv();
    for (auto _ : state)
        check(state, DelimitedText::aligned(csv(), u',').has_value());
}
BENCHMARK(BM_AlignCSV)->Unit(benchmark::kMillisecond);

} // namespace
