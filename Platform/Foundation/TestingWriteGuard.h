#pragma once

#include <QString>

namespace Platform {

// Keeps test runs away from the files a user would miss. While the testing
// marker is set ($KORVEX_TESTING=1, which every test program and CI run sets),
// the stores of settings, session, sidecars and recovery copies neither write
// nor delete inside the account's home folder (as the password database names
// it), except inside $HOME when that is a scratch home of the test's own, or
// inside the temporary folder. A test that forgot to point a store at a
// scratch location then fails to write instead of replacing the user's files.
// Outside tests it refuses nothing. Any thread.
class TestingWriteGuard {
public:
    TestingWriteGuard() = delete;

    // True when `path` must be left alone; says so once on the log.
    static bool refuses(const QString& path);

    // The rule itself, for a home folder, a $HOME and a temporary folder given
    // as absolute paths.
    static bool isUsersOwn(const QString& path, const QString& accountHome, const QString& home,
                           const QString& temporary);
};

} // namespace Platform
