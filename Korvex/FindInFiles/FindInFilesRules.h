#pragma once

#include <Korvex/Search/FindInFilesOutcome.h>
#include <Korvex/Search/FindInFilesReplaceResult.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <optional>

// The decisions of the find-in-files window that need no window: which folder a
// run searches, which open documents take part, and the texts of its status line
// and reports. Widget-free.
namespace FindInFilesRules {

// The folder a path names: none when the text is empty, the path does not exist
// or is not a folder.
std::optional<QUrl> folderURL(const QString& text);

enum class RootProblem {
    noOpenTabs,  // open-tabs mode without an open document that has a file
    noFolder,    // folder mode without a valid folder
};

// The root of a search: the folder named by `folderText`; failing that, in
// open-tabs mode, the folder of one of the open documents (the one with the
// smallest path, so that the choice does not change between runs).
std::expected<QUrl, RootProblem> searchRoot(const QString& folderText, bool openTabsOnly,
                                            const QHash<QUrl, QString>& buffers);
// The root of a replace: the folder named by `folderText`, else the folder of an
// open document as above; none when there is neither.
std::optional<QUrl> replaceRoot(const QString& folderText, const QHash<QUrl, QString>& buffers);

// The open documents a run hands to the engine. Open-tabs mode: all of them.
// Folder mode: only those inside the root, so that a replace under a folder never
// changes a document elsewhere, and the list shows only what it would change.
QHash<QUrl, QString> buffersForRun(const QUrl& root, bool openTabsOnly, const QHash<QUrl, QString>& buffers);

// "n 個檔案，m 筆結果" with the truncation and large-file notes.
QString searchSummary(const FindInFilesOutcome& outcome);

// The lines of a replace's report, in order; `unappliedDocuments` open documents
// could not take their new text (they were closed during the run) and are
// already left out of the result's counts.
QStringList replaceReport(const FindInFilesReplaceResult& result, qsizetype unappliedDocuments);

} // namespace FindInFilesRules
