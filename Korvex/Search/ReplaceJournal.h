#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// One line of a journal's manifest: which backup holds the previous bytes of
// which file.
struct ReplaceJournalEntry {
    QString original;  // absolute path of the changed file
    QString backup;    // file name of the backup inside the journal folder
};

// The on-disk backups of one replace-in-files run, so that the run can be undone:
// a folder named by an upper-case UUID under the base folder, one "%04d.dat" file
// per changed file with its exact previous bytes, and "manifest.json" (a compact
// JSON array of {"original", "backup"}) written when the run ends. Only the newest
// run's journal is kept. One object per run, used on that run's thread.
class ReplaceJournal {
public:
    // Tests point the base folder at a scratch folder; none by default.
    static inline std::optional<QString> baseDirectoryOverride;
    // The override, else "FindInFilesBackups" in the application's data folder.
    // Reading it creates nothing.
    static QString baseDirectory();

    // A journal with a new, empty folder; none when the folder cannot be created.
    static std::unique_ptr<ReplaceJournal> make();

    // Stores the file's current bytes before it is changed; false (nothing recorded)
    // when the backup cannot be written. Every call uses up one number.
    bool add(const QString& originalPath, const QByteArray& data);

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

    struct UndoResult {
        int restored = 0;
        std::optional<QString> error;
        // Files named by the manifest that were not written back: a backup that is
        // missing or unreadable, or an entry whose paths are not acceptable. When
        // there are any, the journal is kept.
        QStringList notRestored;
    };
    // Writes every backup of the newest journal back over its file and removes the
    // journal. Stops at the first write error, keeping the journal. The manifest is
    // outside input: a backup must be a plain "<digits>.dat" name of the journal
    // folder and an original an absolute, clean path; other entries are skipped.
    static UndoResult undoLast();

    static bool isAcceptableBackupName(const QString& name);
    static bool isAcceptableOriginalPath(const QString& path);

private:
    explicit ReplaceJournal(QString directory) : m_directory(std::move(directory)) {}

    QString m_directory;
    std::vector<ReplaceJournalEntry> m_entries;
    int m_counter = 0;
};
