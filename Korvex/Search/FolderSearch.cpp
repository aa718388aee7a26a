/*
 * Gathers matching folders during one walk from the root and sorts them once the walk has ended.
 * The callback's return value steers the walk: skip keeps out of a folder, enter goes on below it,
 * stop ends it. Since the limit applies before the sort, a limited result holds the first folders
 * met, not the first in sorted order.
 */
#include "FolderSearch.h"

#include "DirectoryWalker.h"
#include "FindInFilesEngine.h"

#include <QCollator>
#include <QDir>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

const QSet<QString>& skippedFolderNames()
{
    static const QSet<QString> names{
        QStringLiteral(".git"),        QStringLiteral(".svn"),         QStringLiteral(".hg"),
        QStringLiteral(".build"),      QStringLiteral("build"),        QStringLiteral("DerivedData"),
        QStringLiteral("node_modules"), QStringLiteral("Pods"),        QStringLiteral(".swiftpm")};
    return names;
}

} // namespace

std::vector<FolderSearchResult> FolderSearch::find(const QUrl& root, const QString& query, bool caseSensitive,
                                                   qsizetype limit)
{
    std::vector<FolderSearchResult> results;
    // The limit is tested only after a folder is added, so zero would otherwise let one through.
    if (limit <= 0)
        return results;
    const QString trimmed = query.trimmed();
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString rootPath = FindInFilesEngine::standardizedFileURL(root).toLocalFile();
    DirectoryWalker::walk(rootPath, DirectoryWalker::Options{true, false}, [&](const DirectoryWalker::Entry& entry) {
        if (!entry.isDirectory)
            return DirectoryWalker::Step::skip;
        if (skippedFolderNames().contains(entry.name))
            return DirectoryWalker::Step::skip;
        const QUrl url = QUrl::fromLocalFile(entry.path);
        const QString relative = FindInFilesEngine::relativePath(url, root);
        // A folder that does not match is still entered, since one below it may. The path test
        // lets "src/ut" find "src/util".
        if (!trimmed.isEmpty() && !entry.name.contains(trimmed, sensitivity) && !relative.contains(trimmed, sensitivity))
            return DirectoryWalker::Step::enter;
        results.push_back(FolderSearchResult{url, entry.name, relative});
        return qsizetype(results.size()) >= limit ? DirectoryWalker::Step::stop : DirectoryWalker::Step::enter;
    });
    // The C locale has no collation rules (and no numeric mode): fall back to English.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Paths that differ only in case compare equal here; the stable sort leaves them in walk
    // order.
    std::stable_sort(results.begin(), results.end(), [&](const FolderSearchResult& a, const FolderSearchResult& b) {
        return collator.compare(a.relativePath, b.relativePath) < 0;
    });
    return results;
}
