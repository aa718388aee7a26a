#pragma once

#include "GitIgnoreMatcher.h"

#include <QString>
#include <QStringView>

#include <vector>

// The ".gitignore" rules that hold inside a depth-first walk of a folder (the
// order of DirectoryWalker): the root's file and those of the folders the walk
// is in, each read when the walk reaches its folder, so a search lists no folder
// twice and tests a path only against the files above it. For every path the
// walk visits it decides as GitIgnoreMatcher would, the same rules in the same
// order. One walk, one thread.
class GitIgnoreStack {
public:
    // Reads the root's own ".gitignore".
    explicit GitIgnoreStack(const QString& rootPath);

    // Call for every folder the walk reaches, before asking about it or anything
    // in it: reads the folder's ".gitignore", whose rules may hold for the folder
    // itself. `relativePath` is the folder's path below the root.
    void reachFolder(QStringView relativePath);
    // Paths come in walk order: asking about a path forgets the files of the
    // folders the walk has left.
    bool isIgnored(QStringView relativePath);

private:
    void leaveFoldersOutside(QStringView relativePath);

    QString m_rootPath;
    std::vector<GitIgnoreFile> m_files;  // root first, then one deeper folder after another
};
