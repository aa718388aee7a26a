/*
 * Holds a stack of rule files, the root's at the bottom. Both public calls first pop the files
 * whose folder does not hold the given path, so paths must come in walk order: a popped file is
 * not read again. The rest apply bottom to top, letting deeper rules override.
 */
#include "GitIgnoreStack.h"

#include <QDir>

namespace {

bool holds(const GitIgnoreFile& file, QStringView relativePath)
{
    // The "/" test keeps "src" from holding "src2/a.cpp".
    const QString& base = file.basePath;
    return base.isEmpty()
           || (relativePath.startsWith(base)
               && (relativePath.size() == base.size() || relativePath[base.size()] == u'/'));
}

} // namespace

GitIgnoreStack::GitIgnoreStack(const QString& rootPath)
    : m_rootPath(QDir::cleanPath(rootPath))
{
    if (auto file = GitIgnoreMatcher::readFile(m_rootPath + QStringLiteral("/.gitignore"), QString()))
        m_files.push_back(std::move(*file));
}

void GitIgnoreStack::leaveFoldersOutside(QStringView relativePath)
{
    // Each base lies inside the one below it, so popping stops at the first that holds the path.
    while (!m_files.empty() && !holds(m_files.back(), relativePath))
        m_files.pop_back();
}

void GitIgnoreStack::reachFolder(QStringView relativePath)
{
    leaveFoldersOutside(relativePath);
    const QString base = relativePath.toString();
    if (auto file = GitIgnoreMatcher::readFile(m_rootPath + u'/' + base + QStringLiteral("/.gitignore"), base))
        m_files.push_back(std::move(*file));
}

bool GitIgnoreStack::isIgnored(QStringView relativePath)
{
    leaveFoldersOutside(relativePath);
    bool ignored = false;
    for (const GitIgnoreFile& file : m_files)
        GitIgnoreMatcher::apply(file, relativePath, ignored);
    return ignored;
}
