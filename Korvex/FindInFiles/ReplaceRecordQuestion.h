#pragma once

#include <Korvex/Search/ReplaceJournalRecord.h>

#include <QString>

#include <memory>

class QListView;

// What the questions about a replace record show before anything is written
// back (at launch for a run that was killed, and for the undo command): how many
// files, in which folders, and every file in a scrollable list. Whatever the
// record holds, the texts and the list cost a bounded amount to build and draw.
namespace ReplaceRecordQuestion {

// The folders the run searched, quoted and joined, each bounded; beyond the
// first ten only their number is told.
QString foldersText(const QStringList& roots);

// The record's files in a list of one line per file, drawn from a model: the
// list holds no widget per file. The caller owns it.
QListView* makeFileList(std::shared_ptr<const ReplaceJournalRecord> record);

} // namespace ReplaceRecordQuestion
