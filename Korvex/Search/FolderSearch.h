#pragma once

#include <QString>
#include <QUrl>

#include <vector>

// One folder found by name.
struct FolderSearchResult {
    QUrl url;
    QString name;
    QString relativePath;  // FindInFilesEngine::relativePath(url, root)
};

// Lists the folders under a root whose name or root-relative path contains a
// query, skipping hidden folders and the usual tool and build folders (neither
// listed nor entered). Blocks its caller; any thread.
class FolderSearch {
public:
    FolderSearch() = delete;

    // The walk stops once `limit` folders are listed; the list is then sorted by
    // relative path in the Finder's order (numbers by value). An empty or blank
    // query lists every folder.
    static std::vector<FolderSearchResult> find(const QUrl& root, const QString& query, bool caseSensitive,
                                                qsizetype limit);
};
