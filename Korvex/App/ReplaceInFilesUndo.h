#pragma once

#include <Korvex/Search/ReplaceJournal.h>

#include <QString>

// What the shell tells the user about giving back a replace in files: the undo
// command's report, and at launch the question about a run that was killed
// before it finished.
namespace ReplaceInFilesUndo {

// Shows the outcome of an undo of files (and of `tabs` open documents) in one alert.
void report(const ReplaceJournal::UndoResult& files, qsizetype tabs);

// For each interrupted run: asks whether to restore its files or keep them as
// they are (the run then becomes the last replace, which the undo command can
// still give back); a later decision leaves it for the next launch.
void offerInterruptedRuns();

} // namespace ReplaceInFilesUndo
