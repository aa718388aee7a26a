// Self-tests of the file-selection rules of find in files, the find-in-files
// engine, and replace in files with its backup journal.
#include "ScopedOverride.h"
#include "SelfTestRunner.h"

#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/GitIgnoreMatcher.h>
#include <Korvex/Search/GlobMatcher.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Platform/Foundation/AtomicFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// "korvex-<topic>-<pid>" in the temporary folder; not created here.
QString scratchPath(const QString& topic)
{
    // The process id keeps two runs apart. Within one run a topic always gives the same path, so
    // each folder here has its own topic and is removed at the end of its test.
    return QDir::tempPath() + QStringLiteral("/korvex-") + topic + u'-'
           + QString::number(QCoreApplication::applicationPid());
}

// Fixture writes ignore failures: the checks that need the file report them.
void writeText(const QString& folder, const QString& relative, const QString& text)
{
    (void)Platform::writeFileAtomically(folder + u'/' + relative, text.toUtf8());
}

// An unreadable file gives nullopt, which equals no expected text, not even an empty one, so a
// comparison with it fails.
std::optional<QString> readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// One matching pattern is enough; an empty list matches nothing.
bool anyMatches(const std::vector<GlobMatcher>& matchers, const QString& path)
{
    return std::any_of(matchers.begin(), matchers.end(), [&](const GlobMatcher& m) { return m.matches(path); });
}

// Keeps the order of the groups, with paths as the engine reports them, relative to the searched
// folder.
QStringList groupPaths(const FindInFilesOutcome& outcome)
{
    QStringList out;
    for (const auto& group : outcome.groups)
        out.append(group->relativePath);
    return out;
}

} // namespace

void SelfTestRunner::testGitIgnoreAndGlobs()
{
    const QString folder = scratchPath(QStringLiteral("gitignore"));
    QDir().mkpath(folder + QStringLiteral("/build"));
    QDir().mkpath(folder + QStringLiteral("/src"));
    // The three rules cover a wildcard, an exception and a folder. keep.log matches *.log, but the
    // later !keep.log wins. build/ names only the folder, so build/x.txt has to be ignored because
    // of its parent.
    writeText(folder, QStringLiteral(".gitignore"), QStringLiteral("*.log\n!keep.log\nbuild/\n"));
    writeText(folder, QStringLiteral("a.log"), QStringLiteral("log"));
    writeText(folder, QStringLiteral("keep.log"), QStringLiteral("keep"));
    writeText(folder, QStringLiteral("build/x.txt"), QStringLiteral("x"));
    writeText(folder, QStringLiteral("src/a.swift"), QStringLiteral("y"));

    const GitIgnoreMatcher matcher(QUrl::fromLocalFile(folder), true);
    check(matcher.isIgnored(QStringLiteral("a.log"), false), QStringLiteral(".gitignore ignores *.log"));
    check(!matcher.isIgnored(QStringLiteral("keep.log"), false), QStringLiteral(".gitignore negation restores keep.log"));
    check(matcher.isIgnored(QStringLiteral("build/x.txt"), false), QStringLiteral(".gitignore ignores build/"));
    check(!matcher.isIgnored(QStringLiteral("src/a.swift"), false), QStringLiteral(".gitignore leaves other files alone"));

    // One string holds several patterns separated by commas, and the space after the comma must
    // not become part of the second. src/a.swift fits both patterns.
    const auto include = GlobMatcher::list(u"*.swift, src/**");
    check(anyMatches(include, QStringLiteral("src/a.swift")), QStringLiteral("Include glob matches nested files"));
    const auto exclude = GlobMatcher::list(u"*.min.js");
    check(anyMatches(exclude, QStringLiteral("vendor/app.min.js")), QStringLiteral("Exclude glob matches a basename"));

    QDir(folder).removeRecursively();
}

void SelfTestRunner::testFindInFilesEngine()
{
    const QString folder = scratchPath(QStringLiteral("findfiles"));
    QDir().mkpath(folder + QStringLiteral("/src"));
    QDir().mkpath(folder + QStringLiteral("/node_modules"));
    // Each fixture has its own reason to be found or left out: b.txt and node_modules/x.swift fall
    // to these rules, .hidden.md only to its leading dot, while a.swift and src/c.swift remain.
    writeText(folder, QStringLiteral(".gitignore"), QStringLiteral("*.txt\nnode_modules/\n"));
    writeText(folder, QStringLiteral("a.swift"), QStringLiteral("needle needle\nsecond needle"));
    writeText(folder, QStringLiteral("b.txt"), QStringLiteral("needle"));
    writeText(folder, QStringLiteral("src/c.swift"), QStringLiteral("needle"));
    writeText(folder, QStringLiteral("node_modules/x.swift"), QStringLiteral("needle"));
    writeText(folder, QStringLiteral(".hidden.md"), QStringLiteral("needle"));

    FindInFilesOptions options;
    options.query = QStringLiteral("needle");
    options.useGitIgnore = true;
    const FindInFilesOutcome first = FindInFilesEngine::search(QUrl::fromLocalFile(folder), options, {});
    const QStringList paths = groupPaths(first);
    // a.swift has two matches on its first line and one on its second, and src/c.swift has one,
    // which makes four. Counting a single match per line would give only three and fail the check.
    const qsizetype matches = first.matchCount();
    check(matches >= 4, QStringLiteral("Find in Files finds multiple matches per line"),
          [&] { return QStringLiteral("matches=%1").arg(matches); });
    check(paths.contains(QStringLiteral("a.swift")) && paths.contains(QStringLiteral("src/c.swift")),
          QStringLiteral("Find in Files includes expected files"), [&] { return paths.join(u','); });
    check(!paths.contains(QStringLiteral("b.txt")) && !paths.contains(QStringLiteral("node_modules/x.swift")),
          QStringLiteral("Find in Files honors .gitignore"));
    check(!paths.contains(QStringLiteral(".hidden.md")), QStringLiteral("Find in Files skips hidden files by default"));

    // The ignore rules have to be off here: .gitignore lists *.txt, so b.txt would otherwise be
    // dropped before the include pattern could select it. The comparison is exact, so any further
    // file in the result fails the check.
    options.useGitIgnore = false;
    options.includePatterns = QStringLiteral("*.txt");
    const QStringList filtered = groupPaths(FindInFilesEngine::search(QUrl::fromLocalFile(folder), options, {}));
    check(filtered == QStringList{QStringLiteral("b.txt")}, QStringLiteral("Find in Files include glob filters files"));

    QDir(folder).removeRecursively();
}

// Runs a replace, undoes it from the journal, then runs a second replace with one file marked as
// modified. The undo comes before the second replace, so the last journal is still the one of the
// first.
void SelfTestRunner::testReplaceJournal()
{
    const QString backups = scratchPath(QStringLiteral("backups"));
    {
        // Journals go to a folder beside the work folder, not inside it, so the backups are never
        // among the files searched. The inner block ends this override before the backup folder is
        // deleted below.
        const ScopedOverride<std::optional<QString>> journalBase(ReplaceJournal::baseDirectoryOverride, backups);
        const QString work = scratchPath(QStringLiteral("replacefiles"));
        QDir().mkpath(work);
        const QString fileA = work + QStringLiteral("/a.swift");
        const QString fileB = work + QStringLiteral("/b.swift");
        writeText(work, QStringLiteral("a.swift"), QStringLiteral("needle needle"));

        FindInFilesOptions options;
        options.query = QStringLiteral("needle");
        const QUrl root = QUrl::fromLocalFile(work);
        // Only a.swift exists so far, so the expected result is one changed file with two
        // replacements. b.swift is written later to keep this count exact.
        const FindInFilesReplaceResult first =
            FindInFilesEngine::replace(root, options, QStringLiteral("done"), false, {}, {});
        check(first.changedFiles == 1 && first.replacements == 2, QStringLiteral("Replace in Files writes all matches"),
              [&] { return QStringLiteral("files=%1 matches=%2").arg(first.changedFiles).arg(first.replacements); });
        check(readText(fileA) == QStringLiteral("done done"), QStringLiteral("Replace in Files updates the file"));
        check(first.journalDirectory.has_value(), QStringLiteral("Replace in Files creates a backup journal"));

        // Takes no argument: the journal to undo is found through the base folder, so the override
        // must still be in force.
        const ReplaceJournal::UndoResult undo = ReplaceJournal::undoLast();
        check(undo.restored == 1 && readText(fileA) == QStringLiteral("needle needle"),
              QStringLiteral("Undo last replace restores the original bytes"), [&] {
                  return QStringLiteral("restored=%1 error=%2").arg(undo.restored).arg(undo.error.value_or(QStringLiteral("nil")));
              });

        writeText(work, QStringLiteral("b.swift"), QStringLiteral("needle"));
        // The set compares URLs, and two spellings of one path are not equal. The engine's own
        // function brings the path into standard form, so the entry can match the file the engine
        // finds.
        const QSet<QUrl> modified{FindInFilesEngine::standardizedFileURL(QUrl::fromLocalFile(fileB))};
        const FindInFilesReplaceResult second =
            FindInFilesEngine::replace(root, options, QStringLiteral("done"), false, modified, {});
        // The undo gave a.swift its needles back, so this run may change it again. The check looks
        // only at b.swift, which must be reported as skipped and keep its text.
        check(second.skippedModifiedFiles.size() == 1 && readText(fileB) == QStringLiteral("needle"),
              QStringLiteral("Replace in Files skips unsaved open buffers"));

        QDir(work).removeRecursively();
    }
    QDir(backups).removeRecursively();
}
