// Tree-sitter highlighting against the bare parse of the same input (the
// limit), fresh and after a one-character edit, and the regular-expression
// layer over the largest text it colours whole.
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <tree_sitter/api.h>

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
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

void BareParse(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QString& text = textFor(which);
    const TSLanguage* language = TreeSitterHighlighter::language(extensionFor(which));
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, language);
    for (auto _ : state) {
        TSTree* tree = ts_parser_parse_string_encoding(parser, nullptr, reinterpret_cast<const char*>(text.utf16()),
                                                       uint32_t(text.size() * 2), TSInputEncodingUTF16LE);
        benchmark::DoNotOptimize(tree);
        ts_tree_delete(tree);
    }
    ts_parser_delete(parser);
    setLabel(state, which, text);
}

void HighlightFresh(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QString& text = textFor(which);
    size_t tokens = 0;
    for (auto _ : state)
        tokens = TreeSitterHighlighter::shared().highlight(text, extensionFor(which), std::nullopt, 200'000).size();
    state.counters["tokens"] = double(tokens);
    setLabel(state, which, text);
}

// The editor's case: one session, one character typed in the middle.
void HighlightAfterEdit(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QString& text = textFor(which);
    QString edited = text;
    edited.insert(text.size() / 2, QLatin1Char(' '));
    const QString session = QStringLiteral("bench-%1").arg(which);
    auto& highlighter = TreeSitterHighlighter::shared();
    highlighter.highlight(text, extensionFor(which), session, 200'000);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(highlighter.highlight(flip ? edited : text, extensionFor(which), session, 200'000));
    }
    highlighter.clearSession(session);
    setLabel(state, which, text);
}

// The bare incremental re-parse after the same edit: the limit of the above.
void IncrementalParse(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QString& text = textFor(which);
    QString edited = text;
    edited.insert(text.size() / 2, QLatin1Char(' '));
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, TreeSitterHighlighter::language(extensionFor(which)));
    const auto parse = [&](const QString& t, TSTree* old) {
        return ts_parser_parse_string_encoding(parser, old, reinterpret_cast<const char*>(t.utf16()),
                                               uint32_t(t.size() * 2), TSInputEncodingUTF16LE);
    };
    TSTree* tree = parse(text, nullptr);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const QString& before = flip ? text : edited;
        const QString& after = flip ? edited : text;
        const auto edit = TreeSitterHighlighter::inputEdit(before, after);
        ts_tree_edit(tree, &*edit);
        TSTree* next = parse(after, tree);
        ts_tree_delete(tree);
        tree = next;
    }
    ts_tree_delete(tree);
    ts_parser_delete(parser);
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

BENCHMARK(BareParse)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(HighlightFresh)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(IncrementalParse)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(HighlightAfterEdit)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(RegexLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(RegexLayerRulesOnly)->Unit(benchmark::kMillisecond);
