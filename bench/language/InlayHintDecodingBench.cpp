// Decoding one inlay-hint answer of 200 hints against a 12,000-line C text: the
// conversion the editor used to make (every position placed by scanning the
// whole text for its line starts) beside the decoder, which places all of an
// answer's positions through one line index, given the text as a string (line
// starts built once) or as the client's rope (its own line index, no copy).

#include <Korvex/Language/LanguageServerClient.h>
#include <Korvex/Language/WorkspaceEditApplier.h>

#include <Platform/Text/Storage/TextRope.h>

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr int lineCount = 12000;
constexpr int hintCount = 200;

const QString& sourceText()
{
    static const QString text = [] {
        QString result;
        for (int line = 0; line < lineCount; ++line)
            result += QStringLiteral("    value_%1 = compute(rq, task, %1);\n").arg(line);
        return result;
    }();
    return text;
}

const QJsonArray& answer()
{
    static const QJsonArray hints = [] {
        QJsonArray result;
        for (int i = 0; i < hintCount; ++i) {
            const int line = i * (lineCount / hintCount) + 17;
            result.append(QJsonObject{{QStringLiteral("position"),
                                       QJsonObject{{QStringLiteral("line"), line}, {QStringLiteral("character"), 30}}},
                                      {QStringLiteral("label"), QStringLiteral("rq:")},
                                      {QStringLiteral("kind"), 2},
                                      {QStringLiteral("paddingRight"), true}});
        }
        return result;
    }();
    return hints;
}

// The former conversion: each position resolved on its own against the text.
void BM_DecodeInlayHintsPerPosition(benchmark::State& state)
{
    const QString& text = sourceText();
    const QJsonArray& hints = answer();
    for (auto _ : state) {
        QList<qsizetype> offsets;
        for (const QJsonValueConstRef hint : hints) {
            const auto position = LanguageServerClient::decodePosition(hint.toObject().value(u"position"));
            if (const auto offset = position ? WorkspaceEditApplier::offset(*position, text) : std::nullopt)
                offsets.append(*offset);
        }
        benchmark::DoNotOptimize(offsets);
    }
    state.counters["hints"] = hintCount;
}

void BM_DecodeInlayHintsAgainstString(benchmark::State& state)
{
    const QString& text = sourceText();
    const QJsonValue hints = answer();
    for (auto _ : state)
        benchmark::DoNotOptimize(LanguageServerClient::decodeInlayHints(hints, text));
    state.counters["hints"] = hintCount;
}

void BM_DecodeInlayHintsAgainstRope(benchmark::State& state)
{
    const Platform::TextRope rope(sourceText());
    const QJsonValue hints = answer();
    for (auto _ : state)
        benchmark::DoNotOptimize(LanguageServerClient::decodeInlayHints(hints, rope));
    state.counters["hints"] = hintCount;
}

BENCHMARK(BM_DecodeInlayHintsPerPosition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeInlayHintsAgainstString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeInlayHintsAgainstRope)->Unit(benchmark::kMicrosecond);

} // namespace
