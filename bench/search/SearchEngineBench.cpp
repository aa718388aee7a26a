// The in-document engine over a 100 MB source-like text: literal (exact and
// caseless), whole word and a regular expression, with a rare query so that the
// scan, not the result list, is measured.
#include <Korvex/Search/SearchEngine.h>

#include <benchmark/benchmark.h>

#include <QString>

namespace {

const QString& sourceText()
{
    static const QString text = [] {
        const QString block = QStringLiteral(
            "static int compute_total(const struct item *items, size_t count)\n"
            "{\n"
            "    int total = 0; // running sum of the item weights\n"
            "    for (size_t i = 0; i < count; ++i)\n"
            "        total += items[i].weight * FACTOR;\n"
            "    return total;\n"
            "}\n\n");
        QString out;
        const qsizetype target = 50 * 1024 * 1024;  // UTF-16 units: 100 MB
        out.reserve(target + block.size());
        while (out.size() < target)
            out += block;
        out += QStringLiteral("the needle_in_haystack is here\n");
        return out;
    }();
    return text;
}

void run(benchmark::State& state, const QString& query, FindOptions options, std::size_t expected = 1)
{
    const QString& text = sourceText();
    for (auto _ : state) {
        const FindOutcome outcome = SearchEngine::find(text, query, options, 20000);
        benchmark::DoNotOptimize(outcome.ranges.data());
        if (outcome.ranges.size() != expected)
            state.SkipWithError("unexpected number of matches");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

void BM_LiteralCaseSensitive(benchmark::State& state)
{
    run(state, QStringLiteral("needle_in_haystack"), FindOptions{true, false, false, false, std::nullopt});
}
void BM_LiteralCaseless(benchmark::State& state)
{
    run(state, QStringLiteral("NEEDLE_in_Haystack"), FindOptions{false, false, false, false, std::nullopt});
}
void BM_LiteralWholeWord(benchmark::State& state)
{
    run(state, QStringLiteral("needle_in_haystack"), FindOptions{true, false, true, false, std::nullopt});
}
void BM_LiteralNonASCII(benchmark::State& state)
{
    // A query outside ASCII: every non-ASCII unit is a candidate, none here.
    run(state, QStringLiteral("néedle"), FindOptions{false, false, false, false, std::nullopt}, 0);
}
void BM_RegexLiteralPrefix(benchmark::State& state)
{
    run(state, QStringLiteral("needle_\\w+"), FindOptions{true, true, false, false, std::nullopt});
}
void BM_RegexCaseless(benchmark::State& state)
{
    run(state, QStringLiteral("NEEDLE_[a-z]+_haystack"), FindOptions{false, true, false, false, std::nullopt});
}

} // namespace

BENCHMARK(BM_LiteralCaseSensitive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralCaseless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralWholeWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralNonASCII)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexLiteralPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexCaseless)->Unit(benchmark::kMillisecond);
