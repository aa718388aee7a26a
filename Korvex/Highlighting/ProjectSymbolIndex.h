#pragma once

#include "TreeSitterHighlighter.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

// The definitions of a whole project: finds the project root of a file, walks
// it, asks each source file for its outline symbols (or, where the tree-sitter
// layer has none, for symbols a regular expression finds) and caches the list
// for 30 s per root. Runs on background threads; the cache lock is held only to
// read or store one entry, never during a walk.
class ProjectSymbolIndex {
public:
    ProjectSymbolIndex() = delete;

    struct Symbol {
        QString name;
        QString kind;
        QUrl url;
        int line = 1; // 1-based

        friend bool operator==(const Symbol&, const Symbol&) = default;
    };

    // The nearest folder above the file holding a root marker (".git",
    // "Package.swift", "buildServer.json", "compile_commands.json", or a name
    // ending in ".xcodeproj", ".xcworkspace" or ".sln"); "/" itself is never
    // examined. Without one, the file's own folder.
    static QUrl root(const QUrl& fileURL);

    // Symbols of the files under `rootURL`, sorted by file path and line. Reads
    // at most `limit` files, skips build and dependency folders, dot files and
    // files above 5,000,000 bytes, and stops past 20,000 symbols. A cached list
    // younger than 30 s is returned as it is, whatever the limit.
    static std::vector<Symbol> symbols(const QUrl& rootURL, int limit);

    // Forgets every cached list, so that the next call walks its root again
    // (for callers that have just changed project files).
    static void clearCache();

    static std::vector<TreeSitterHighlighter::Symbol> fallbackSymbols(const QString& text);
    static std::vector<qsizetype> lineStarts(const QString& text);

    static constexpr qint64 maxFileSize = 5'000'000;
    static constexpr size_t maxSymbols = 20'000;
    static constexpr qint64 cacheLifetimeMs = 30'000;

    // Milliseconds of a monotonic clock, for cache ages.
    static void setClockForTesting(std::function<qint64()> clock);
};
