#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// One line of a journal's manifest: which backup holds the previous bytes of
// which file, and what the run wrote there.
struct ReplaceJournalEntry {
    QString original;  // absolute path of the changed file
    QString backup;    // file name of the backup inside the journal folder
    // Hex SHA-256 and size of the bytes the run wrote into the file. An undo puts
    // the backup back only while the file still holds exactly those bytes; an
    // entry without a digest cannot be checked and is never written back.
    QString digest;
    qint64 size = -1;
};

// The on-disk backups of one replace-in-files run, so that the run can be undone:
// a folder named by an upper-case UUID under the base folder, one "%04d.dat" file
// per changed file with its exact previous bytes, and "manifest.json" (a compact
// JSON array of {"original", "backup", "digest", "size"}) written when the run
// ends. Before a file is written its entry is appended to "pending.jsonl" in the
// same folder, so a run killed halfway still names every file it may have
// changed: a folder with that log and no manifest is an interrupted run. Only the
// newest finished run's journal is kept. One object per run, used on that run's
// thread.
class ReplaceJournal {
public:
    // Tests point the base folder at a scratch folder; none by default.
    static inline std::optional<QString> baseDirectoryOverride;
    // The override, else "FindInFilesBackups" in the application's data folder.
    // Reading it creates nothing.
    static QString baseDirectory();

    // A journal with a new, empty folder; none when the folder cannot be created.
    static std::unique_ptr<ReplaceJournal> make();
    ~ReplaceJournal();

    // Stores the file's current bytes and records, durably, that the file is about
    // to receive `replacement`. False (nothing recorded) when the backup or the
    // record cannot be written; the caller must then leave the file alone. Every
    // call uses up one number.
    bool add(const QString& originalPath, const QByteArray& data, const QByteArray& replacement);

    struct Finish {
        std::optional<QString> directory;  // the kept journal
        std::optional<QString> error;      // the run cannot be undone (the backups stay)
    };
    // Ends a run that wrote files: writes the manifest and removes older journals.
    // When the manifest cannot be written the backups are kept where they are, as
    // they may be the only copy of the previous bytes, and the error says so.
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

    // The entries of the journal in `directory`: its manifest, else the log of
    // an interrupted run; none when neither can be read.
    static std::optional<std::vector<ReplaceJournalEntry>> entriesOf(const QString& directory);

    struct UndoResult {
        int restored = 0;
        // No journal, or a manifest that cannot be read; nothing was written.
        std::optional<QString> error;
        // Files that no longer hold what the run wrote (edited, removed or
        // replaced since): left as they are.
        QStringList changedSince;
        // "path: message" for each file that still holds what the run wrote but
        // could not be written back; the journal is kept for them.
        QStringList failed;
        // Entries that cannot be used: a missing or unreadable backup, or paths
        // that are not acceptable.
        QStringList notRestored;
    };
    // Undoes the newest finished journal (undo(latestDirectory())).
    static UndoResult undoLast();
    // Writes each backup of the journal in `directory` back over its file, newest
    // entry first, while the file still holds what the run wrote; a file that
    // already holds its backup's bytes is left as it is. Goes on past failures.
    // The journal is removed unless a file failed, since then nothing of it can
    // be restored any more. The manifest is outside input: a backup must be a
    // plain "<digits>.dat" name of the journal folder and an original an
    // absolute, clean path; other entries are skipped.
    static UndoResult undo(const QString& directory);
    // Whether the newest finished journal still has a file to restore. Compares
    // sizes first and reads a file only when its size fits, stopping at the first
    // file that can be restored.
    static bool canUndoLast();
    // Makes an interrupted run an ordinary finished journal (its files stay as
    // they are, and the undo command can still give them back). False when its
    // manifest cannot be written.
    static bool keepInterrupted(const QString& directory);

    static bool isAcceptableBackupName(const QString& name);
    static bool isAcceptableOriginalPath(const QString& path);
    static QString digestOf(const QByteArray& bytes);

private:
    explicit ReplaceJournal(QString directory) : m_directory(std::move(directory)) {}

    QString m_directory;
    std::vector<ReplaceJournalEntry> m_entries;
    int m_counter = 0;
    QFile m_pending;
};
