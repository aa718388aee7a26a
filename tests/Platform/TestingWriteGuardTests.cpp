/*
 * Checks the rule that keeps test runs from writing into the real home folder of the account.
 * isUsersOwn() is tried on made-up paths, with the account home, $HOME and temporary folder passed
 * in, so the table needs no such folders. refuses() is then asked about real paths while HOME and
 * KORVEX_TESTING are changed for a scope; the test itself writes nothing to the account's files.
 */
#include <Platform/Foundation/TestingWriteGuard.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using Platform::TestingWriteGuard;

namespace {

// Reads the home folder from the password database, since HOME is replaced during the test. The
// result is empty if the account has no entry or the folder does not exist.
QString accountHome()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QDir(QString::fromLocal8Bit(entry->pw_dir)).canonicalPath() : QString();
}

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    // Whether the variable was set is kept apart from its value, because qgetenv() gives an empty
    // result both for an unset and for an empty variable.
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace

TEST(TestingWriteGuardTest, RefusesTheAccountsHomeOutsideTheTestsOwnFolders)
{
    // A path under /home/ann is refused unless $HOME or the temporary folder is a folder further
    // inside that home and contains the path. If either one is /home/ann itself, it excuses
    // nothing. Whole path components are compared, so /home/annex does not count as inside
    // /home/ann.
    const struct {
        const char* path;
        const char* home;
        const char* temporary;
        bool refused;
    } rows[] = {
        {"/home/ann/.local/share/Korvex/Session/session.json", "/build/test-homes/Menu", "/tmp", true},
        {"/home/ann/.config/Korvex/settings.json", "/home/ann", "/tmp", true},  // $HOME is the account's own
        {"/home/ann", "/tmp/scratch", "/tmp", true},
        {"/home/ann/src/build/test-homes/Menu/.config/Korvex/settings.json", "/home/ann/src/build/test-homes/Menu", "/tmp",
         false},
        {"/home/ann/tmp/korvex-stores-1/Session/session.json", "/home/ann", "/home/ann/tmp", false},
        {"/home/ann/.config/Korvex/settings.json", "/tmp/scratch", "/home/ann", true},  // a "temporary" home
        {"/home/annex/settings.json", "/tmp/scratch", "/tmp", false},                   // another folder
        {"/tmp/korvex-stores-1/Session/session.json", "/home/ann", "/tmp", false},
        {"/srv/data/settings.json", "/", "/tmp", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TestingWriteGuard::isUsersOwn(row.path, "/home/ann", row.home, row.temporary), row.refused)
            << row.path << " with HOME " << row.home << " and temporary folder " << row.temporary;
    }
    EXPECT_FALSE(TestingWriteGuard::isUsersOwn("/root/.config/Korvex/settings.json", "/", "/tmp/x", "/tmp"))
        << "an account whose home is the root folder is not told apart";
}

TEST(TestingWriteGuardTest, AppliesOnlyWhileTesting)
{
    const QString account = accountHome();
    ASSERT_FALSE(account.isEmpty());
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString usersOwn = account + "/.local/share/Korvex/Session/session.json";
    const ScopedVariable home("HOME", QFile::encodeName(scratch.path()));
    {
        const ScopedVariable testing("KORVEX_TESTING", "1");
        if (!scratch.path().startsWith(account + '/'))
            EXPECT_TRUE(TestingWriteGuard::refuses(usersOwn));
        EXPECT_FALSE(TestingWriteGuard::refuses(scratch.filePath("Korvex/Session/session.json")));
        // ".." does not lead out of the scratch home into the account's.
        const QString escaping = scratch.path() + QString("/..").repeated(scratch.path().count('/')) + usersOwn;
        // The path climbs one level for each slash in the scratch path, so /tmp/ab gets two "/.."
        // and reaches the root before going down into the account's home. Its text still begins
        // with the scratch folder, so comparing prefixes without resolving ".." would let it
        // through.
        if (!scratch.path().startsWith(account + '/'))
            EXPECT_TRUE(TestingWriteGuard::refuses(escaping)) << escaping.toStdString();
    }
    // The inner scope has ended and put the variable back; the value "0" counts as not testing.
    const ScopedVariable notTesting("KORVEX_TESTING", "0");
    EXPECT_FALSE(TestingWriteGuard::refuses(usersOwn));
}
