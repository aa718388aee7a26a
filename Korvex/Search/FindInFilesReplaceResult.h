#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The result of a replace across files.
struct FindInFilesReplaceResult {
    qsizetype changedFiles = 0;   // files written plus open documents changed
    qsizetype replacements = 0;
    QList<QUrl> skippedModifiedFiles;       // their document has unsaved changes
    QList<QUrl> skippedOutsideFiles;        // links in the folder to files outside it
    // Files with matches whose path is not UTF-8 (the name or a folder's): the
    // undo could not name them, so they are not written.
    QList<QUrl> skippedUndecodableFiles;
    QHash<QUrl, QString> updatedBuffers;    // new texts of open documents, by standardized URL
    qsizetype skippedLargeFiles = 0;
    bool truncated = false;                 // a limit, never a large file alone
    bool cancelled = false;
    QStringList errors;                     // "name: message", in order
    std::optional<QString> journalDirectory;  // the backups of this run, when files were written
};
