#pragma once

#include "GlobMatcher.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// One usable line of a ".gitignore".
struct GitIgnoreRule {
    GlobMatcher matcher;
    bool negated = false;  // the line began with "!"
};

// The rules of one ".gitignore", for paths under the folder that holds it.
struct GitIgnoreFile {
    QString basePath;  // that folder relative to the root; empty for the root
    int depth = 0;     // non-empty components of basePath
    std::vector<GitIgnoreRule> rules;
};

// The ".gitignore" rules under a searched folder, read once when made and only
// read afterwards (any thread). Deliberately simpler than git: "#" comments, "!"
// negates, a trailing "/" is dropped (a folder rule also hits a file of that
// name), a "/" elsewhere anchors the rule to the file's folder; the last matching
// rule wins, deeper files after shallower ones. Folders named ".git", ".build",
// "build", "DerivedData", "node_modules" and ".svn" are not searched for rules.
class GitIgnoreMatcher {
public:
    // With enabled false nothing is ever ignored and the disk is not read.
    GitIgnoreMatcher(const QUrl& root, bool enabled);

    // The answer does not depend on isDirectory.
    bool isIgnored(const QString& relativePath, bool isDirectory) const;

    const std::vector<GitIgnoreFile>& files() const { return m_files; }

    // The rules of one file's text (exposed for tests of the line rules).
    static std::vector<GitIgnoreRule> parseRules(const QString& contents);

    // The ".gitignore" at `filePath` for a folder at `basePath` (relative to the
    // root); none when it is missing, unreadable, not UTF-8 or has no rule.
    static std::optional<GitIgnoreFile> readFile(const QString& filePath, const QString& basePath);
    // Applies one file's rules to a root-relative path, over what the rules of
    // shallower files decided in `ignored`; files that do not hold the path
    // leave it alone.
    static void apply(const GitIgnoreFile& file, QStringView relativePath, bool& ignored);

private:
    static std::vector<GitIgnoreFile> loadFiles(const QString& rootPath);
    static QString relativePath(const QString& folderPath, const QString& rootPath);

    std::vector<GitIgnoreFile> m_files;
};
