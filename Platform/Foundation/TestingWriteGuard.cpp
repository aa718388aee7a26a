/*
 * Decides whether a test run may change a path. refuses() acts only under the testing marker,
 * resolves the path and the folders it is compared with through canonical(), and hands them to
 * isUsersOwn(). That rule compares plain text, so its inputs must already be absolute and clean.
 */
#include "TestingWriteGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

namespace Platform {

namespace {

QString accountHome()
{
    static const QString home = [] {
        const passwd* entry = ::getpwuid(::geteuid());
        return entry && entry->pw_dir ? QDir::cleanPath(QString::fromLocal8Bit(entry->pw_dir)) : QString();
    }();
    return home;
}

// Links resolved as far as the path exists, so that neither a link nor ".."
// leads a write past the rule.
QString canonical(const QString& path)
{
    QString existing = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QString rest;
    // Moves missing trailing parts into `rest`, since canonicalFilePath() returns an empty string
    // for a path that doesn't exist. With only /home/a present, /home/a/new/x.txt splits into
    // /home/a and /new/x.txt.
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash < 0)
            break;
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString resolved = QFileInfo(existing.isEmpty() ? QStringLiteral("/") : existing).canonicalFilePath();
    return QDir::cleanPath((resolved.isEmpty() ? existing : resolved) + rest);
}

bool isInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (folder == u"/")
        return true;
    // The added slash keeps /home/ab from counting as inside /home/a.
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

bool TestingWriteGuard::isUsersOwn(const QString& path, const QString& accountHome, const QString& home,
                                   const QString& temporary)
{
    if (accountHome.isEmpty() || accountHome == u"/" || !isInside(path, accountHome))
        return false;
    // A home or temporary folder that is the account's home itself (or holds
    // it) is no scratch folder.
    for (const QString& scratch : {home, temporary}) {
        // With account home /home/a, a scratch folder /home/a/t frees /home/a/t/x, while a $HOME
        // of /home/a frees nothing.
        if (!scratch.isEmpty() && !isInside(accountHome, scratch) && isInside(path, scratch))
            return false;
    }
    return true;
}

bool TestingWriteGuard::refuses(const QString& path)
{
    if (qEnvironmentVariable("KORVEX_TESTING") != u"1")
        return false;
    const QString account = canonical(accountHome());
    const QString home = qEnvironmentVariableIsEmpty("HOME") ? QString() : canonical(qEnvironmentVariable("HOME"));
    if (!isUsersOwn(canonical(path), account, home, canonical(QDir::tempPath())))
        return false;
    static QMutex lock;
    static QSet<QString> reported;
    // Guards `reported`, which callers on different threads share; a repeated path is still
    // refused, only without another warning.
    const QMutexLocker locker(&lock);
    if (!reported.contains(path)) {
        reported.insert(path);
        qWarning("Korvex test run: refused to change %s, which belongs to the user's own files", qPrintable(path));
    }
    return true;
}

} // namespace Platform
