#pragma once

#include "ReplaceJournalRecord.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SearchCancellation;

// The on-disk backups of one replace-in-files run, so that the run can be undone:
// a folder named by an upper-case UUID under the base folder, one "%04d.dat" file
// per changed file with its exact previous bytes, and the record of the run
// (ReplaceJournalRecord.h: the log while it runs, the manifest once it ended).
// Before a file is written its entry reaches the log, so a run killed halfway
// still names every file it may have changed: a folder with that log and no
// manifest is an interrupted run. One object per run, used on that run's thread.
//
// Everything read back from the folder is untrusted: a record that does not read
// is set aside, never removed with the backups it protects; a backup is written
// back only inside the folders the run searched, never through a link, onto the
// very file the run wrote while it still holds what the run wrote, and only when
// the backup still holds its own recorded bytes. Backups that an undo cannot
// give back stay until the next run replaces the journal.
class ReplaceJournal {
public:
    // Tests point the base folder at a scratch folder; none by default.
    static inline std::optional<QString> baseDirectoryOverride;
    // The override, else "FindInFilesBackups" in the application's data folder.
    // Reading it creates nothing.
    static QString baseDirectory();

    // A journal with a new, empty folder for a run over `roots` (real paths of
    // the searched folders); none when the folder cannot be created.
    static std::unique_ptr<ReplaceJournal> make(const QStringList& roots);
    ~ReplaceJournal();

    // Stores the file's current bytes and records, durably, that the file is about
    // to receive `replacement`. False (nothing recorded) when the backup or the
    // record cannot be written; the caller must then leave the file alone. Every
    // call uses up one number.
    bool add(const QString& originalPath, const QByteArray& data, const QByteArray& replacement);
    // Records which file the last add()'s write produced, so that an undo writes
    // back onto that file only.
    void noteWritten(const ReplaceJournalFileIdentity& identity);

    struct Finish {
        std::optional<QString> directory;  // the kept journal
        std::optional<QString> error;      // the run cannot be undone (the backups stay)
    };
    // Ends a run that wrote files: writes the manifest and removes older journals
    // whose records account for every backup they hold (others stay). When the
    // manifest cannot be written the backups are kept where they are, as they may
    // be the only copy of the previous bytes, and the error says so.
    Finish finish();
    // Ends a run that wrote nothing: removes this journal's folder.
    void discard();

    const QString& directory() const { return m_directory; }
    const std::vector<ReplaceJournalEntry>& entries() const { return m_entries; }

    // The folder of the newest journal with a manifest, by modification date.
    static std::optional<QString> latestDirectory();
    // Runs that ended before writing their manifest (the program was killed), in
    // name order.
    static QStringList interruptedDirectories();

    // A file open in a tab, by clean absolute path: whether its tab holds edits
    // that are not on disk. The tab's text is then the file's content.
    using OpenTabs = QHash<QString, bool>;
    using Progress = std::function<void(qsizetype done, qsizetype total)>;

    // A file whose backup goes back through its unchanged tab, as one undoable
    // edit of the document, instead of onto the disk.
    struct TabRestore {
        QString path;
        QByteArray bytes;
        QString backup;  // the backup's name, for settle()
    };

    struct UndoResult {
        int restored = 0;
        // No journal, or a record that cannot be read or used; nothing was written.
        std::optional<QString> error;
        // The error is only that there was no journal (a run that changed open
        // documents alone keeps none).
        bool noJournal = false;
        // Files that no longer hold what the run wrote (edited, in a tab too,
        // removed or replaced since): left as they are.
        QStringList changedSince;
        // "path: message" for each file that still holds what the run wrote but
        // could not be written back.
        QStringList failed;
        // Entries that cannot be used: a missing or damaged backup, a file outside
        // the searched folders, a link, a path that is not acceptable.
        QStringList notRestored;
        // Backups that no readable line names: kept, since nobody knows whose.
        qsizetype unaccountedBackups = 0;
        // Files for the caller to give back through their tabs.
        std::vector<TabRestore> tabs;
        // Where the backups that were not given back stay; none when the journal
        // was removed.
        std::optional<QString> keptDirectory;
        // The record could not be read or used (one from before the searched
        // folders were kept), and its folder was moved here, backups and all.
        std::optional<QString> setAsideDirectory;
        bool cancelled = false;

        qsizetype couldNotRestore() const
        {
            return changedSince.size() + failed.size() + notRestored.size() + unaccountedBackups;
        }
    };
    // Undoes the newest finished journal (undo(latestDirectory())).
    static UndoResult undoLast(const OpenTabs& openTabs = {}, const SearchCancellation* cancellation = nullptr,
                               const Progress& progress = {});
    // Writes each backup of the journal in `directory` back over its file, newest
    // entry first, under the rules above; a file that already holds its backup's
    // bytes is left as it is. Goes on past failures; a stop leaves the rest for a
    // later undo. Afterwards the journal keeps exactly the backups not given back
    // (and those of `tabs`, until settle()), or is removed when none is left. Also
    // removes the temporary files an interrupted run left beside its files.
    // Blocks: call it off the interface thread.
    static UndoResult undo(const QString& directory, const OpenTabs& openTabs = {},
                           const SearchCancellation* cancellation = nullptr, const Progress& progress = {});
    // As above, for the record as it was read (and shown to the user) before:
    // only its entries are given back, whatever the folder holds by now.
    static UndoResult undo(const QString& directory, const ReplaceJournalRecord& record, const OpenTabs& openTabs,
                           const SearchCancellation* cancellation, const Progress& progress);
    // Whether a record can be given back at all: one from before the searched
    // folders were kept names no folder its paths can be checked against.
    static bool isRestorable(const ReplaceJournalRecord& record);
    // Why a record that isRestorable() refuses cannot be given back, for the user.
    static QString unrestorableReason();
    // Drops the named backups, given back through their tabs, from the journal.
    static void settle(const QString& directory, const QStringList& backups);
    // Whether the newest finished journal still has a file to restore. Reads the
    // journalled files: never on the interface thread.
    static bool canUndoLast();
    // What canUndoLast() answered when last asked, kept up to date by runs,
    // undos and refreshUndoAvailability(): the undo command's enabled state,
    // known without touching the disk. An undo that stopped, or could not write
    // a file, leaves it on: the record still names files to give back.
    static bool undoMayBeAvailable();
    static void refreshUndoAvailability();
    // Posted (from any thread; heard on the interface thread) whenever
    // undoMayBeAvailable() changes, so that menus and toolbars follow.
    static inline const QString undoAvailabilityDidChangeNotification =
        QStringLiteral("ReplaceJournalUndoAvailabilityDidChange");
    // Makes an interrupted run an ordinary finished journal (its files stay as
    // they are, and the undo command can still give them back), and removes the
    // temporary files it left. False when its record cannot be read or its
    // manifest cannot be written.
    static bool keepInterrupted(const QString& directory);
    // Removes the temporary files an interrupted run left beside its files,
    // inside its searched folders only.
    static void removeLeftovers(const QString& directory);

    static bool isAcceptableOriginalPath(const QString& path);
    static QString digestOf(const QByteArray& bytes);

private:
    ReplaceJournal(QString directory, QStringList roots)
        : m_directory(std::move(directory)), m_roots(std::move(roots)) {}

    bool appendToLog(const QByteArray& line);

    QString m_directory;
    QStringList m_roots;
    std::vector<ReplaceJournalEntry> m_entries;
    int m_counter = 0;
    QFile m_pending;
};
