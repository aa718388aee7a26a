#pragma once

#include <Korvex/Search/ReplaceJournal.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// What the shell does to give back a replace in files: the undo command's run
// and report, and at launch the question about a run that was killed before it
// finished. The files are read and written on a worker, with a progress window
// that can stop it; the window stays usable meanwhile.
namespace ReplaceInFilesUndo {

// What the shell lends an undo: the files open in tabs, and a way to give a
// file's previous bytes back through its tab.
struct Tabs {
    std::function<ReplaceJournal::OpenTabs()> snapshot;
    // Puts the bytes, read as the tab reads its file, into the file's tab as one
    // undoable edit; false when the tab is gone or holds edits by now.
    std::function<bool(const QString& path, const QByteArray& bytes)> restore;
};

// The open documents a run changed in memory that the undo gave back, and those
// it left alone because they were edited after the run.
struct DocumentOutcome {
    qsizetype restored = 0;
    QStringList changedSince;
};

// Whether an undo or restore is going on (a second one is not started).
bool isRunning();

// Gives back the journal in `directory` (none: the newest finished one) on a
// worker, then the tabs it names, then reports with `documents` added in. With
// `record`, exactly the entries of that record (the one the user was shown) are
// given back; without, the folder's record is read. `done` runs on the interface
// thread at the end.
void start(std::optional<QString> directory, const Tabs& tabs, const DocumentOutcome& documents,
           std::function<void()> done = {}, std::shared_ptr<const ReplaceJournalRecord> record = {});

// The undo command. When the newest finished journal names files, first asks,
// showing what the launch question shows (how many files, the folders the run
// searched, every file in a list), and does nothing on Cancel. Then calls
// `takeDocuments`, which gives back the open documents the run changed in
// memory, and starts the undo of the files; `done` runs at the end.
void undoLast(const Tabs& tabs, const std::function<DocumentOutcome()>& takeDocuments, std::function<void()> done = {});

// Shows the outcome in one alert: what was restored (files, open documents) and
// what could not be, and why.
void report(const ReplaceJournal::UndoResult& files, const DocumentOutcome& documents);

// For each interrupted run: asks whether to restore its files or keep them as
// they are (the run then becomes the last replace, which the undo command can
// still give back), listing the files; a later decision leaves it for the next
// launch. A record that cannot be read, or that can never be given back (one
// from before the searched folders were kept), is set aside and the user told
// why and where its backups are: it is not asked about again. Every choice
// removes the temporary files the run left.
void offerInterruptedRuns(const Tabs& tabs);

} // namespace ReplaceInFilesUndo
