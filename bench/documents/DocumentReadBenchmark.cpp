// Reading and detecting large files into a Document, beside `cat` of the same
// file on the same machine. Figures are in MB/s (10^6 bytes) of the file's size
// (goal: 500 MB/s for UTF-8). Also the resident memory after 1,000 undoable
// edits all over the 100 MB document, each with a snapshot held as a background
// reader holds one, against the memory after opening (goal: within 1.2x).

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/EncodingConverter.h>

#include <Platform/Foundation/UndoManager.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/Text/Storage/UndoableEdit.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <bench/support/ResidentMemory.h>
#include <bench/support/RunToDevNull.h>

#include <random>

namespace {

constexpr qint64 kUtf8Size = 100'000'000;
constexpr qint64 kBig5Size = 50'000'000;

QString scratchFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/korvex-bench-documents");
    QDir().mkpath(folder);
    return folder;
}

// Repeats lines of the sample until the file has about `size` bytes; kept between
// runs so only the first run pays for it.
QString generated(const QString& name, qint64 size, const QStringList& lines, const char* converter)
{
    const QString path = scratchFolder() + u'/' + name;
    if (QFileInfo(path).size() >= size)
        return path;
    QByteArray block;
    for (int i = 0; block.size() < 1'000'000; ++i) {
        const QString line = QStringLiteral("%1 %2\n").arg(i, 6).arg(lines[i % lines.size()]);
        block += converter ? *EncodingConverter::encode(converter, line) : line.toUtf8();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block);
    return path;
}

QString utf8File()
{
    static const QString path = generated(
        QStringLiteral("utf8-100MB.txt"), kUtf8Size,
        {QStringLiteral("    for (const auto& item : collection) { total += item.weight * factor; }  // sum"),
         QStringLiteral("    今天早上下了一場大雨，街道上的行人都撐著傘匆匆走過。"),
         QStringLiteral("    return std::accumulate(values.begin(), values.end(), 0.0) / values.size();"),
         QStringLiteral("    // Ce matin, une grosse averse est tombée — « détecter l’encodage »"),
         QStringLiteral("    if (status != Status::ok) { log(\"unexpected status\", status); return false; }")},
        nullptr);
    return path;
}

QString big5File()
{
    static const QString path = generated(
        QStringLiteral("big5-50MB.txt"), kBig5Size,
        {QStringLiteral("今天早上下了一場大雨，街道上的行人都撐著傘匆匆走過。"),
         QStringLiteral("我們在咖啡館裡討論下一個版本的編輯器該加入哪些功能。"),
         QStringLiteral("有人建議先把檔案編碼的偵測做好，因為舊的文件常常是用不同的編碼儲存的。"),
         QStringLiteral("int main(void) { return 0; } /* 大家都同意這件事很重要 */")},
        "windows-950-2000");
    return path;
}

void reportMegabytesPerSecond(benchmark::State& state, const QString& path)
{
    state.counters["MB/s"] = benchmark::Counter(double(QFileInfo(path).size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

void readIntoDocument(benchmark::State& state, const QString& path, const TextEncoding& expected)
{
    Platform::UserDefaults::setStandardFileOverride(scratchFolder() + QStringLiteral("/settings.json"));
    const QUrl url = QUrl::fromLocalFile(path);
    for (auto _ : state) {
        auto document = Document::contentsOf(url);
        if (!document || (*document)->encoding != expected) {
            state.SkipWithError("the file did not read as expected");
            break;
        }
        benchmark::DoNotOptimize((*document)->textStorage()->length());
    }
    reportMegabytesPerSecond(state, path);
}

void catToDevNull(benchmark::State& state, const QString& path)
{
    const QByteArrayList command{"cat", QFile::encodeName(path)};
    for (auto _ : state) {
        if (!runToDevNull(command)) {
            state.SkipWithError("cat failed");
            break;
        }
    }
    reportMegabytesPerSecond(state, path);
}

void BM_ReadDocument_UTF8_100MB(benchmark::State& state)
{
    readIntoDocument(state, utf8File(), TextEncoding::utf8());
}

void BM_Cat_UTF8_100MB(benchmark::State& state)
{
    catToDevNull(state, utf8File());
}

void BM_ReadDocument_Big5_50MB(benchmark::State& state)
{
    readIntoDocument(state, big5File(), TextEncoding::big5());
}

void BM_Cat_Big5_50MB(benchmark::State& state)
{
    catToDevNull(state, big5File());
}

void BM_MemoryAfter1000Edits_UTF8_100MB(benchmark::State& state)
{
    Platform::UserDefaults::setStandardFileOverride(scratchFolder() + QStringLiteral("/settings.json"));
    const QUrl url = QUrl::fromLocalFile(utf8File());
    for (auto _ : state) {
        auto document = Document::contentsOf(url, 10'000);
        if (!document) {
            state.SkipWithError("the file did not read");
            break;
        }
        const std::shared_ptr<Platform::TextStorage>& storage = (*document)->textStorage();
        const double opened = residentMegabytes();
        std::mt19937 random(1);
        std::vector<Platform::TextSnapshot> readers;
        const QString edits[] = {QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("word "), QString()};
        for (int i = 0; i < 1'000; ++i) {
            const qsizetype at = std::uniform_int_distribution<qsizetype>(0, storage->length() - 8)(random);
            const QString& text = edits[i % std::size(edits)];
            const Platform::TextRange range{at, text.isEmpty() ? 5 : 0};
            Platform::UndoableEdit::replace(storage, &(*document)->undoManager(), range, text);
            // A few readers at a time, as the colour and minimap passes hold them.
            readers.push_back(storage->snapshot());
            if (readers.size() > 4)
                readers.erase(readers.begin());
        }
        const double edited = residentMegabytes();
        state.counters["opened_MB"] = opened;
        state.counters["edited_MB"] = edited;
        state.counters["ratio"] = opened > 0 ? edited / opened : 0;
        std::printf("\nmemory after 1,000 edits in 100 MB: opened %.0f MB, after edits %.0f MB, %.2fx (goal 1.2x)\n",
                    opened, edited, opened > 0 ? edited / opened : 0);
    }
}

} // namespace

BENCHMARK(BM_MemoryAfter1000Edits_UTF8_100MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocument_UTF8_100MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cat_UTF8_100MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDocument_Big5_50MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cat_Big5_50MB)->Unit(benchmark::kMillisecond)->UseRealTime();
