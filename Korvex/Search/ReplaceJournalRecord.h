#pragma once

#include <QString>
#include <QStringList>

#include <Platform/Foundation/Result.h>

#include <expected>
#include <optional>
#include <vector>

#include <sys/types.h>

// The file a path reached when the run wrote it: its device and inode.
struct ReplaceJournalFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const ReplaceJournalFileIdentity&, const ReplaceJournalFileIdentity&) = default;
};

// One line of a journal's record: which backup holds the previous bytes of
// which file, and what the run wrote there.
struct ReplaceJournalEntry {
    QString original;  // absolute path of the changed file
    QString backup;    // file name of the backup inside the journal folder
    // Hex SHA-256 and size of the bytes the run wrote into the file. An undo puts
    // the backup back only while the file still holds exactly those bytes; an
    // entry without a digest cannot be checked and is never written back.
    QString digest;
    qint64 size = -1;
    // Hex SHA-256 and size of the backup's bytes: a backup that no longer matches
    // (a damaged disk, a hand edit) is never written back. Records from before
    // backups carried a digest have none, and are not written back either.
    QString backupDigest;
    qint64 backupSize = -1;
    // The file the run wrote; none while the write has not finished.
    std::optional<ReplaceJournalFileIdentity> written;
};

// What a journal folder says about its run, read as untrusted input: the record
// may be cut short by a kill, damaged by a full disk or a bad sector, or written
// by someone else. The record is "manifest.json" once the run ended, else the
// run's log "pending.jsonl".
//
// Formats (a reader takes every older shape too):
// - manifest.json: {"roots": [folder, …], "entries": [entry, …]}; records from
//   before the roots were kept are a bare array of entries.
// - pending.jsonl: one JSON object a line: first {"roots": [folder, …]}, then an
//   entry before each file is written, and {"written": backup, "device": "n",
//   "inode": "n"} once it is. A last line cut short by a kill is ignored.
// - entry: {"original", "backup", "digest", "size", "backupDigest",
//   "backupSize"}, and in a manifest "device" and "inode" (decimal strings).
// Roots are the real paths (every link resolved) of the folders the run searched.
struct ReplaceJournalRecord {
    QStringList roots;
    std::vector<ReplaceJournalEntry> entries;
    // "*.dat" files of the folder that no entry names: a line lost to a cut or a
    // damage. Kept whatever happens to the rest.
    QStringList unaccountedBackups;

    // A record larger than this is not read at all.
    static constexpr qint64 maximumSize = 32 * 1024 * 1024;

    static inline const QString manifestName = QStringLiteral("manifest.json");
    static inline const QString pendingName = QStringLiteral("pending.jsonl");

    // The record of the journal in `directory`; an error text for the user when it
    // cannot be read, is too large or is damaged (nothing of it is then trusted).
    // A folder with neither file reads as an empty record.
    static std::expected<ReplaceJournalRecord, QString> read(const QString& directory);

    // Writes the record as the folder's manifest, atomically, and removes the log.
    static Platform::Result<void> writeManifest(const QString& directory, const QStringList& roots,
                                                const std::vector<ReplaceJournalEntry>& entries);

    // Why a journal folder is set aside.
    enum class AsideReason { damaged, unrestorable };
    // Moves a journal folder whose record cannot be trusted, or cannot be used,
    // out of the way under a new name in the same base folder
    // ("<name>.damaged-<time>", "<name>.unrestorable-<time>"), so that no later
    // run or undo reads, offers or removes it; its backups stay as they are. The
    // new path, or none when the folder could not be renamed.
    static std::optional<QString> setAside(const QString& directory, AsideReason reason = AsideReason::damaged);
    static bool isSetAsideName(const QString& name);

    // The lines of the log, each ending in a newline.
    static QByteArray rootsLine(const QStringList& roots);
    static QByteArray entryLine(const ReplaceJournalEntry& entry);
    static QByteArray writtenLine(const QString& backup, const ReplaceJournalFileIdentity& identity);

    // A plain "<digits>.dat" name: the only backup names a record may use.
    static bool isBackupName(const QString& name);
};
