// Tree-sitter highlighting against the bare parse of the same input (the
// limit), fresh and after a one-character edit, and the regular-expression
// layer over the largest text it colours whole. A case times its variants in
// turn, round after round, in one run: the ratio between them then holds on a
// busy machine, where variants timed one after the other each met a different
// load (a bare parse once came out slower than the whole colouring).
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Highlighting/TreeSitterQueries.h>
#include <Platform/Foundation/Dispatch.h>

#include <bench/support/SampleStatistics.h>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <tree_sitter/api.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Points the resource look-up at the build tree before the first query is read.
const bool prefixSet = [] {
    if (qEnvironmentVariableIsEmpty("KORVEX_PREFIX"))
        qputenv("KORVEX_PREFIX", KORVEX_BUILD_PREFIX);
    return true;
}();

QString repeatTo(const QString& unit, qsizetype size)
{
    QString text;
    text.reserve(size + unit.size());
    for (int i = 0; text.size() < size; ++i)
        text += QString(unit).replace(QStringLiteral("@N"), QString::number(i));
    return text;
}

const QString& cppText()
{
    static const QString text = repeatTo(QStringLiteral(
        "// Accumulates the values of one row.\n"
        "template <typename T>\n"
        "T sum@N(const std::vector<T>& values, int limit) {\n"
        "    T total{};\n"
        "    for (size_t i = 0; i < values.size() && int(i) < limit; ++i) {\n"
        "        if (values[i] > 0) total += values[i] * 2; else total -= 1;\n"
        "    }\n"
        "    std::string name = \"row @N\";\n"
        "    return total;\n"
        "}\n\n"), 1'000'000);
    return text;
}

const QString& jsonText()
{
    static const QString text = [] {
        QString body = repeatTo(QStringLiteral(
            "  {\"id\": @N, \"name\": \"item @N\", \"tags\": [\"a\", \"b\"], \"price\": 12.5, \"ok\": true, \"next\": null},\n"),
            1'000'000);
        return QStringLiteral("[\n") + body + QStringLiteral("  {}\n]\n");
    }();
    return text;
}

const QString& pythonText()
{
    static const QString text = repeatTo(QStringLiteral(
        "class Model@N(Base):\n"
        "    \"\"\"One model.\"\"\"\n"
        "    def run(self, values, limit=10):\n"
        "        total = 0\n"
        "        for i, v in enumerate(values):\n"
        "            if v > limit and i % 2 == 0:\n"
        "                total += v * 2  # doubled\n"
        "        return f\"{total} items\"\n\n"), 400'000);
    return text;
}

// Minified script on one line, as the editor's one-line case opens it.
const QString& minifiedText()
{
    static const QString text = repeatTo(
        QStringLiteral("function f@N(a,b){var c=a+b*@N;if(c>10){return \"s@N\"+c}else{return[a,b,{k:@N}]}};"), 1'000'000);
    return text;
}

// A C file whose macros the grammar cannot place, as a kernel source has: the
// tree's root is an error, which the re-parse after an edit visits again.
// $KORVEX_BENCH_C_FILE names a real file to use instead (the kernel's
// kernel/sched/core.c is the one the figures were first taken on).
const QString& cText()
{
    static const QString text = [] {
        if (const QString path = qEnvironmentVariable("KORVEX_BENCH_C_FILE"); !path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                return QString::fromUtf8(file.readAll());
            qFatal("cannot read %s", qPrintable(path));
        }
        return repeatTo(QStringLiteral(
            "/*\n * update_load_@N - account for the load of one entity\n */\n"
            "static DEFINE_PER_CPU(struct load_@N, load_@N) __aligned(64);\n"
            "SCHED_WARN_ON(cpu_@N)\n"
            "static inline int update_load_@N(struct rq *rq, struct task_struct *p, int flags)\n{\n"
            "\tstruct load_@N *lw = &p->se.load;\n\tint ret = 0;\n\n"
            "\tfor_each_cpu(cpu, rq->span) {\n\t\tret += cpu_rq(cpu)->nr_running;\n\t}\n"
            "\tif (unlikely(!rq || flags & ENQUEUE_WAKEUP))\n\t\treturn -EINVAL;\n"
            "\tpr_debug(\"load %lu on cpu %d\\n\", lw->weight, cpu_of(rq));\n\treturn ret;\n}\n"
            "EXPORT_SYMBOL_GPL(update_load_@N);\n\n"), 300'000);
    }();
    return text;
}

const QString& textFor(int which)
{
    switch (which) {
    case 0: return cppText();
    case 1: return jsonText();
    case 2: return pythonText();
    case 3: return minifiedText();
    default: return cText();
    }
}

const char* extensionFor(int which)
{
    static const char* const extensions[] = {"cpp", "json", "py", "js", "c"};
    return extensions[which];
}

void setLabel(benchmark::State& state, int which, const QString& text)
{
    state.SetLabel(std::string(extensionFor(which)) + ", " + std::to_string(text.size()) + " units");
}

// Rounds of each case: at least `least`, and more up to `most` while the case
// has taken under `seconds` (an edit's colouring takes a few milliseconds, or
// most of a second in the minified line under load). $KORVEX_HIGHLIGHT_ROUNDS
// sets an exact count.
struct Rounds {
    int least = 7, most = 7;
    double seconds = 0;
};

using Variant = std::pair<std::string, std::function<void()>>;

// Times the variants in turn, round after round, each round starting one
// variant further on, so that the machine's load and the warm caches fall on
// all of them alike; reports each one's median, p99 and worst as
// NAME_median_ms and so on.
void interleave(benchmark::State& state, Rounds rounds, const std::vector<Variant>& variants)
{
    if (const int asked = qEnvironmentVariableIntValue("KORVEX_HIGHLIGHT_ROUNDS"); asked > 0)
        rounds = {asked, asked, 0};
    std::vector<std::vector<double>> samples(variants.size());
    int round = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
        for (; round < rounds.least || (round < rounds.most && elapsed() < rounds.seconds); ++round) {
            for (size_t k = 0; k < variants.size(); ++k) {
                const size_t v = (size_t(round) + k) % variants.size();
                const auto start = std::chrono::steady_clock::now();
                variants[v].second();
                samples[v].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
        }
    }
    for (size_t v = 0; v < variants.size(); ++v)
        reportSampleStatistics(state, std::move(samples[v]), variants[v].first + "_");
    state.counters["rounds"] = double(round);
}

TSTree* parseWhole(TSParser* parser, const QString& text, TSTree* old = nullptr)
{
    return ts_parser_parse_string_encoding(parser, old, reinterpret_cast<const char*>(text.utf16()),
                                           uint32_t(text.size() * 2), TSInputEncodingUTF16LE);
}

// What tree-sitter itself does for a fresh highlight, without any of our work
// on its answers (predicates, capture names, token lists): the parse, then
// the locals and highlights queries' cursors over the tree in the same
// arrangement as the highlighter's (pieces of about 24,000 units between
// top-level nodes, each walked one node wider on each side, claimed in order
// on every core, the locals of every piece before the highlights of any; a
// piece is skipped once the finished pieces before it hold the locals' limit
// of 200,000 captures, or the highlights' room those locals leave). The floor
// of the fresh colouring for the texts parsed whole (the others are cut into
// regions, each parsed and queried apart). Returns the captures counted.
uint32_t parseAndQuery(TSParser* parser, const QString& text, TSQuery* const queries[2])
{
    constexpr uint32_t limit = 200'000;
    constexpr uint32_t unitsPerPiece = 24 * 1024;
    TSTree* tree = parseWhole(parser, text);
    struct Piece { uint32_t ownStart, ownEnd, walkedStart, walkedEnd; }; // bytes
    std::vector<std::pair<uint32_t, uint32_t>> children;
    const TSNode root = ts_tree_root_node(tree);
    for (uint32_t i = 0, n = ts_node_child_count(root); i < n; ++i) {
        const TSNode child = ts_node_child(root, i);
        children.emplace_back(ts_node_start_byte(child), ts_node_end_byte(child));
    }
    std::vector<size_t> firsts{0};
    for (size_t i = 1; i < children.size(); ++i) {
        if (children[i].first - children[firsts.back()].first >= unitsPerPiece * 2
            && text.size() * 2 - children[i].first >= unitsPerPiece)
            firsts.push_back(i);
    }
    std::vector<Piece> pieces;
    const uint32_t end = uint32_t(text.size() * 2);
    for (size_t k = 0; k < firsts.size(); ++k) {
        const bool last = k + 1 == firsts.size();
        const size_t next = last ? children.size() : firsts[k + 1];
        pieces.push_back({k == 0 ? 0 : children[firsts[k]].first, last ? end : children[next].first,
                          k == 0 ? 0 : children[firsts[k] - 1].first, last ? end : children[next].second});
    }
    // Captures of each finished piece (-1 while not), locals then highlights.
    const size_t n = pieces.size();
    std::vector<int64_t> counts(n * 2, -1);
    std::mutex lock;
    const auto needed = [&](size_t task) {
        std::lock_guard guard(lock);
        int64_t before = 0;
        int64_t locals = 0;
        for (size_t t = 0; t < n * 2; ++t) {
            if (counts[t] < 0)
                continue;
            if (t < n)
                locals += counts[t];
            if (t / n == task / n && t < task)
                before += counts[t];
        }
        return before < (task < n ? int64_t(limit) : int64_t(limit) - locals);
    };
    Platform::Dispatch::concurrentPerform(n * 2, [&](size_t task) {
        const bool highlights = task >= n;
        const Piece& piece = pieces[task % n];
        if (!queries[highlights] || !needed(task))
            return;
        TSTree* own = ts_tree_copy(tree);
        TSQueryCursor* cursor = ts_query_cursor_new();
        ts_query_cursor_set_byte_range(cursor, piece.walkedStart, piece.walkedEnd);
        ts_query_cursor_exec(cursor, queries[highlights], ts_tree_root_node(own));
        TSQueryMatch match;
        uint32_t index = 0;
        uint32_t count = 0;
        const auto startsInPiece = [&](const TSQueryCapture& capture) {
            const uint32_t start = ts_node_start_byte(capture.node);
            return start >= piece.ownStart && start < piece.ownEnd;
        };
        if (highlights) {
            while (count < limit && ts_query_cursor_next_capture(cursor, &match, &index))
                count += startsInPiece(match.captures[index]);
        } else {
            while (count < limit && ts_query_cursor_next_match(cursor, &match)) {
                for (uint16_t c = 0; c < match.capture_count; ++c)
                    count += startsInPiece(match.captures[c]);
            }
        }
        ts_query_cursor_delete(cursor);
        ts_tree_delete(own);
        std::lock_guard guard(lock);
        counts[task] = count;
    });
    uint32_t captured[2] = {0, 0};
    for (size_t task = 0; task < counts.size(); ++task)
        captured[task / n] += uint32_t(std::max<int64_t>(counts[task], 0));
    ts_tree_delete(tree);
    return std::min(captured[0], limit) + std::min(captured[1], limit);
}

// A fresh colouring beside the bare parse of the same text (the goal's
// measure) and, for the texts parsed whole, tree-sitter's own parse and query
// cursors alone (its floor).
void HighlightFresh(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QString& text = textFor(which);
    const TSLanguage* language = TreeSitterHighlighter::language(extensionFor(which));
    const QString id = *TreeSitterHighlighter::languageID(extensionFor(which));
    const auto compile = [language](const QHash<QString, QString>& table, const QString& id) -> TSQuery* {
        const QByteArray source = table.value(id).toUtf8();
        uint32_t offset = 0;
        TSQueryError error = TSQueryErrorNone;
        return source.isEmpty() ? nullptr
                                : ts_query_new(language, source.constData(), uint32_t(source.size()), &offset, &error);
    };
    TSQuery* const queries[2] = {compile(TreeSitterQueries::locals(), id), compile(TreeSitterQueries::highlights(), id)};
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, language);
    // The language's queries are compiled once for the process (the floor
    // compiles its own above, outside the timing too): a few units of text do it here.
    TreeSitterHighlighter::shared().highlight(text.left(16), extensionFor(which), std::nullopt, 200'000);
    size_t tokens = 0;
    uint32_t captures = 0;
    std::vector<Variant> variants{
        {"bare_parse", [&] { ts_tree_delete(parseWhole(parser, text)); }},
        {"highlight", [&] {
             tokens = TreeSitterHighlighter::shared().highlight(text, extensionFor(which), std::nullopt, 200'000).size();
         }},
    };
    const bool parsedWhole = which == 2 || which == 3;
    if (parsedWhole)
        variants.push_back({"parse_and_query", [&] { captures = parseAndQuery(parser, text, queries); }});
    interleave(state, {7, 7}, variants);
    ts_parser_delete(parser);
    for (TSQuery* query : queries) {
        if (query)
            ts_query_delete(query);
    }
    state.counters["tokens"] = double(tokens);
    if (parsedWhole)
        state.counters["captures"] = double(captures);
    setLabel(state, which, text);
}

// The editor's case: one session, one character typed in the middle and taken
// out again, beside the bare incremental re-parse after the same edit (its
// floor). Both free the tree the edit replaced on the pool.
void HighlightAfterEdit(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QString& text = textFor(which);
    QString edited = text;
    edited.insert(text.size() / 2, QLatin1Char(' '));
    const QString session = QStringLiteral("bench-%1").arg(which);
    auto& highlighter = TreeSitterHighlighter::shared();
    highlighter.highlight(text, extensionFor(which), session, 200'000);
    bool highlightFlip = false;

    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, TreeSitterHighlighter::language(extensionFor(which)));
    TSTree* tree = parseWhole(parser, text);
    bool parseFlip = false;
    interleave(state, {11, 41, 10}, {
        {"incremental_parse", [&] {
             parseFlip = !parseFlip;
             const QString& before = parseFlip ? text : edited;
             const QString& after = parseFlip ? edited : text;
             const auto edit = TreeSitterHighlighter::inputEdit(before, after);
             ts_tree_edit(tree, &*edit);
             TSTree* next = parseWhole(parser, after, tree);
             // Freed on the pool, as the highlighter frees the tree an edit
             // replaced: the floor is the parse itself.
             Platform::Dispatch::globalAsync([old = std::shared_ptr<TSTree>(tree, ts_tree_delete)] {});
             tree = next;
         }},
        // As the editor asks after an edit: the session's list and the range to paint again.
        {"highlight", [&] {
             highlightFlip = !highlightFlip;
             Platform::TextRange changed;
             benchmark::DoNotOptimize(
                 highlighter.tokenList(highlightFlip ? edited : text, extensionFor(which), session, 200'000, &changed));
         }},
    });
    ts_tree_delete(tree);
    ts_parser_delete(parser);
    // A quick answer counts only if it is the right one: one more edit's
    // colours against a fresh highlight of the same text. The row is not
    // measured when they differ.
    highlightFlip = !highlightFlip;
    const QString& last = highlightFlip ? edited : text;
    const bool matches = highlighter.tokenList(last, extensionFor(which), session, 200'000).flattened()
        == highlighter.highlight(last, extensionFor(which), std::nullopt, 200'000);
    state.counters["colours_match"] = matches ? 1 : 0;
    highlighter.clearSession(session);
    setLabel(state, which, text);
}

void RegexLayer(benchmark::State& state)
{
    const QString text = cppText().left(400'000);
    const ThemeColors theme = {{"foreground", "#d4d4d4"}, {"keyword", "#569cd6"}, {"string", "#ce9178"}};
    size_t runs = 0;
    for (auto _ : state)
        runs = SyntaxHighlighter::highlight(text, QStringLiteral("cpp"), theme)->runs.size();
    state.counters["runs"] = double(runs);
    state.SetLabel("cpp, 400000 units");
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

// The same without the declared names' colours: what the rules alone cost.
void RegexLayerRulesOnly(benchmark::State& state)
{
    const QString text = cppText().left(400'000);
    const ThemeColors theme = {{"foreground", "#d4d4d4"}, {"keyword", "#569cd6"}, {"string", "#ce9178"}};
    size_t runs = 0;
    for (auto _ : state)
        runs = SyntaxHighlighter::highlightPiece(text, 0, text.size() + 1, QStringLiteral("cpp"), theme)->runs.size();
    state.counters["runs"] = double(runs);
    state.SetLabel("cpp, 400000 units");
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

} // namespace

// One run of each case: its rounds are its repetitions.
BENCHMARK(HighlightFresh)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HighlightAfterEdit)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RegexLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(RegexLayerRulesOnly)->Unit(benchmark::kMillisecond);
