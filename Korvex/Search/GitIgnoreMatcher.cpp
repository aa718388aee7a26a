/*
 * Decides whether a path is ignored by the ".gitignore" files under a root. The constructor reads
 * and parses them all, ordered from the root downwards, and queries then work from memory. A query
 * passes one flag through the files in that order, and the last rule that hits decides. When
 * disabled, no files are loaded and nothing is ignored.
 */
#include "GitIgnoreMatcher.h"

#include "DirectoryWalker.h"

#include <Korvex/Documents/RegularFile.h>

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>

#include <algorithm>

namespace {

const QSet<QString>& skippedFolderNames()
{
    static const QSet<QString> names{QStringLiteral(".git"),        QStringLiteral(".build"),
                                     QStringLiteral("build"),       QStringLiteral("DerivedData"),
                                     QStringLiteral("node_modules"), QStringLiteral(".svn")};
    return names;
}

// Gives none when the file cannot be read or is not valid UTF-8. The stateless flag makes a
// sequence cut off at the end count as an error.
std::optional<QString> readUTF8(const QString& path)
{
    const auto bytes = RegularFile::read(path);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Decoding is lazy and happens on conversion to QString, so the type must be spelled out: with
    // auto, hasError() would be asked before anything was decoded.
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QStringView trimSpacesAndTabs(QStringView line)
{
    while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
        line = line.mid(1);
    while (!line.isEmpty() && (line.back() == u' ' || line.back() == u'\t'))
        line.chop(1);
    return line;
}

QStringView lastComponent(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

GitIgnoreMatcher::GitIgnoreMatcher(const QUrl& root, bool enabled)
{
    if (enabled)
        m_files = loadFiles(QDir::cleanPath(root.toLocalFile()));
}

std::vector<GitIgnoreRule> GitIgnoreMatcher::parseRules(const QString& contents)
{
    std::vector<GitIgnoreRule> rules;
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    for (const QString& rawLine : contents.split(lineBreaks)) {
        QStringView line = trimSpacesAndTabs(rawLine);
        // Also drops the empty piece that splitting "\r\n" leaves between its two characters.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The "!" comes off before the trailing "/", so "!logs/" becomes a negated rule for
        // "logs". A line of "!" or "/" alone ends up empty and gives no rule.
        const bool negated = line.startsWith(u'!');
        if (negated)
            line = line.mid(1);
        if (line.endsWith(u'/'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (auto matcher = GlobMatcher::make(line))
            rules.push_back(GitIgnoreRule{std::move(*matcher), negated});
    }
    return rules;
}

QString GitIgnoreMatcher::relativePath(const QString& folderPath, const QString& rootPath)
{
    if (!folderPath.startsWith(rootPath))
        return QString();
    QString rest = folderPath.mid(rootPath.size());
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return rest;
}

std::vector<GitIgnoreFile> GitIgnoreMatcher::loadFiles(const QString& rootPath)
{
    std::vector<GitIgnoreFile> files;
    DirectoryWalker::walk(rootPath, DirectoryWalker::Options{false, false}, [&](const DirectoryWalker::Entry& entry) {
        if (entry.isDirectory)
            return skippedFolderNames().contains(entry.name) ? DirectoryWalker::Step::skip
                                                             : DirectoryWalker::Step::enter;
        if (entry.name != QStringLiteral(".gitignore"))
            return DirectoryWalker::Step::enter;
        // Cuts the name and its slash off the path: with the root "/r", "/r/a/.gitignore" gives
        // the folder "/r/a" and the base path "a". The root's own file gets an empty base path and
        // depth 0.
        if (auto file = readFile(entry.path, relativePath(entry.path.left(entry.path.size() - entry.name.size() - 1),
                                                          rootPath)))
            files.push_back(std::move(*file));
        return DirectoryWalker::Step::enter;
    });
    // Shallow files must come first so that deeper ones can overrule them. Files of equal depth
    // lie in different folders, so their order does not matter.
    std::stable_sort(files.begin(), files.end(),
                     [](const GitIgnoreFile& a, const GitIgnoreFile& b) { return a.depth < b.depth; });
    return files;
}

std::optional<GitIgnoreFile> GitIgnoreMatcher::readFile(const QString& filePath, const QString& basePath)
{
    const auto contents = readUTF8(filePath);
    if (!contents)
        return std::nullopt;
    GitIgnoreFile file;
    file.basePath = basePath;
    file.depth = int(basePath.split(u'/', Qt::SkipEmptyParts).size());
    file.rules = parseRules(*contents);
    if (file.rules.empty())
        return std::nullopt;
    return file;
}

// Leaves the flag alone unless the path is the file's folder or lies below it. With the base path
// "src", "src/gen/a.o" is tested as "gen/a.o", while "src2/a.o" fails the slash test and returns.
void GitIgnoreMatcher::apply(const GitIgnoreFile& file, QStringView relativePath, bool& ignored)
{
    QStringView local;
    if (file.basePath.isEmpty())
        local = relativePath;
    else if (relativePath == file.basePath)
        local = QStringView();
    else if (relativePath.startsWith(file.basePath) && relativePath.size() > file.basePath.size()
             && relativePath[file.basePath.size()] == u'/')
        local = relativePath.mid(file.basePath.size() + 1);
    else
        return;
    QStringView last;
    bool lastTaken = false;
    for (const GitIgnoreRule& rule : file.rules) {
        bool hit = rule.matcher.matches(local);
        if (!hit && rule.matcher.matchAnyComponent) {
            // The last component is worked out at most once per call, and only when a rule needs
            // it.
            if (!lastTaken) {
                last = lastComponent(local);
                lastTaken = true;
            }
            hit = rule.matcher.matches(last);
        }
        // No early exit: "*.log" followed by "!keep.log" sets the flag for "keep.log" and then
        // clears it.
        if (hit)
            ignored = !rule.negated;
    }
}

// The path must be relative to the root given to the constructor, without a leading slash, because
// it is compared with the base paths as text.
bool GitIgnoreMatcher::isIgnored(const QString& relativePath, bool) const
{
    bool ignored = false;
    for (const GitIgnoreFile& file : m_files)
        apply(file, relativePath, ignored);
    return ignored;
}
