#include "ProjectSymbolIndex.h"

#include "IcuRegex.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <mutex>

namespace {

struct CacheEntry {
    qint64 storedAt = 0;
    std::vector<ProjectSymbolIndex::Symbol> symbols;
};

std::mutex cacheLock;
QHash<QString, CacheEntry> cache;

std::mutex clockLock;
std::function<qint64()> clockOverride;

qint64 now()
{
    {
        std::lock_guard lock(clockLock);
        if (clockOverride)
            return clockOverride();
    }
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

bool isRootMarker(const QString& name)
{
    return name == QLatin1String(".git") || name == QLatin1String("Package.swift")
        || name == QLatin1String("buildServer.json") || name == QLatin1String("compile_commands.json")
        || name.endsWith(QLatin1String(".xcodeproj")) || name.endsWith(QLatin1String(".xcworkspace"))
        || name.endsWith(QLatin1String(".sln"));
}

bool isSkippedFolder(const QString& name)
{
    static const QSet<QString> skipped = {
        QStringLiteral(".git"), QStringLiteral(".build"), QStringLiteral("build"), QStringLiteral("DerivedData"),
        QStringLiteral("node_modules"), QStringLiteral("Pods"), QStringLiteral(".swiftpm"), QStringLiteral("Vendor"),
        QStringLiteral("vendor"), QStringLiteral(".venv"), QStringLiteral("venv"),
    };
    return skipped.contains(name);
}

std::optional<QString> readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

void ProjectSymbolIndex::setClockForTesting(std::function<qint64()> clock)
{
    std::lock_guard lock(clockLock);
    clockOverride = std::move(clock);
}

void ProjectSymbolIndex::clearCache()
{
    std::lock_guard lock(cacheLock);
    cache.clear();
}

QUrl ProjectSymbolIndex::root(const QUrl& fileURL)
{
    const QString fileFolder = QFileInfo(fileURL.toLocalFile()).absolutePath();
    QDir folder(fileFolder);
    while (folder.absolutePath() != QLatin1String("/")) {
        const auto names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (std::any_of(names.begin(), names.end(), isRootMarker))
            return QUrl::fromLocalFile(folder.absolutePath());
        if (!folder.cdUp())
            break;
    }
    return QUrl::fromLocalFile(fileFolder);
}

std::vector<qsizetype> ProjectSymbolIndex::lineStarts(const QString& text)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            starts.push_back(i + 1);
    }
    return starts;
}

std::vector<TreeSitterHighlighter::Symbol> ProjectSymbolIndex::fallbackSymbols(const QString& text)
{
    std::vector<TreeSitterHighlighter::Symbol> symbols;
    static const auto pattern = IcuRegex::compile(QStringLiteral(
        "\\b(?:class|struct|enum|protocol|actor|extension|interface|trait|typealias|object|record|module|namespace|"
        "func|function|def|fun|fn|method|constructor|init|const|let|var|val|type)\\s+([A-Za-z_][A-Za-z0-9_]*)"));
    if (!pattern)
        return symbols;
    pattern->forEachMatch(text, [&](const IcuRegex::Match& match) {
        const auto name = match.range(1);
        if (name.isValid() && !name.isEmpty())
            symbols.push_back({text.mid(name.location, name.length), name, QStringLiteral("symbol")});
        return symbols.size() < maxSymbols;
    });
    return symbols;
}

std::vector<ProjectSymbolIndex::Symbol> ProjectSymbolIndex::symbols(const QUrl& rootURL, int limit)
{
    const QString rootPath = QFileInfo(rootURL.toLocalFile()).absoluteFilePath();
    {
        std::lock_guard lock(cacheLock);
        const auto it = cache.constFind(rootPath);
        if (it != cache.constEnd() && now() - it->storedAt < cacheLifetimeMs)
            return it->symbols;
    }
    if (!QFileInfo(rootPath).isDir())
        return {};

    struct Found {
        QString path;
        Symbol symbol;
    };
    std::vector<Found> found;
    int filesRead = 0;
    auto& highlighter = TreeSitterHighlighter::shared();
    // Depth first, without following links to folders (a link cycle would
    // never end).
    std::vector<QString> folders{rootPath};
    bool stop = false;
    while (!folders.empty() && !stop) {
        const QString folder = folders.back();
        folders.pop_back();
        const auto entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                        QDir::Name);
        std::vector<QString> subfolders;
        for (const QFileInfo& entry : entries) {
            if (filesRead >= limit || found.size() >= maxSymbols) {
                stop = true;
                break;
            }
            const QString name = entry.fileName();
            if (entry.isDir()) {
                if (!entry.isSymLink() && !isSkippedFolder(name))
                    subfolders.push_back(entry.absoluteFilePath());
                continue;
            }
            if (name.startsWith(QLatin1Char('.')) || !entry.isFile() || entry.size() > maxFileSize)
                continue;
            const QString extension = entry.suffix().toLower();
            if (!TreeSitterHighlighter::supportedExtensions().contains(extension))
                continue;
            const auto text = readUtf8(entry.absoluteFilePath());
            if (!text)
                continue;
            std::vector<TreeSitterHighlighter::Symbol> fileSymbols;
            if (highlighter.supportsSymbols(extension))
                fileSymbols = highlighter.symbols(*text, extension);
            if (fileSymbols.empty())
                fileSymbols = fallbackSymbols(*text);
            ++filesRead;
            const auto starts = lineStarts(*text);
            const QUrl url = QUrl::fromLocalFile(entry.absoluteFilePath());
            const QString key = entry.absoluteFilePath().normalized(QString::NormalizationForm_C);
            for (const auto& symbol : fileSymbols) {
                const auto after = std::upper_bound(starts.begin(), starts.end(), symbol.range.location);
                const int line = static_cast<int>(after - starts.begin());
                found.push_back({key, {symbol.name, symbol.kind, url, line}});
            }
        }
        // Visit sub-folders in name order.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            folders.push_back(*it);
    }

    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        const int order = QString::compare(a.path, b.path, Qt::CaseSensitive);
        return order != 0 ? order < 0 : a.symbol.line < b.symbol.line;
    });
    std::vector<Symbol> result;
    result.reserve(found.size());
    for (auto& f : found)
        result.push_back(std::move(f.symbol));
    std::lock_guard lock(cacheLock);
    cache.insert(rootPath, {now(), result});
    return result;
}
