#pragma once

#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Platform {

// The one way the program writes a file: a temporary file in the target's folder,
// fsync, rename over the target. The reader sees the old bytes or the new ones,
// never a mix. A symbolic link is written through to its target and stays a link.
// Temporary files that an earlier run left in that folder (killed during a save)
// are removed at the first write into it.
//
// An existing file keeps its owner, group, mode and extended attributes. A file the
// user may not write (for root: one without any write bit) is refused with EACCES
// and left alone. Where the renamed file could not keep the owner, group, mode or
// an extended attribute, the file has more than one hard link, or the folder does
// not let the user replace the file (not writable, sticky), the file is written in
// place instead, after a copy of its old contents has been put aside in the backup
// folder with a manifest naming the file; a write that fails halfway puts the old
// contents back, and the copy is removed once the file is whole again. A run that
// ends during such a write leaves the copy for interruptedWrites().
Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes);

// Where copies of files being written in place are kept: the program points it
// next to its recovery copies. Unset, "Autosave/In-place writes" under the
// application data folder. Any thread.
void setInPlaceBackupDirectory(const QString& folder);

// Removes our own stale temporary files (".korvex-save-…", regular, this user's,
// older than this run) from a folder, as the first write into it would; also
// when this run has written there already.
void removeStaleTemporaryFiles(const QString& folder);

// A write in place that did not finish: the file may hold part of the new bytes.
struct InterruptedWrite {
    QString path;          // the file written
    QString backupPath;    // its contents before the write
    QString manifestPath;
};

// The interrupted writes found in the backup folder. Copies whose file holds
// exactly the old or the new bytes are removed on the way; a manifest naming no
// regular file of this user is dropped and its copy left alone.
QList<InterruptedWrite> interruptedWrites();
// Puts the old contents back (atomically) and removes the copy.
Result<void> restoreInterruptedWrite(const InterruptedWrite& write);
// Keeps the file as it is and removes the copy.
void discardInterruptedWrite(const InterruptedWrite& write);

} // namespace Platform
