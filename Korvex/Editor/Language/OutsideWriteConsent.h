#pragma once

#include <Korvex/Language/WriteScope.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>

class EditorViewController;

// The rule for writes that the user did not choose file by file (a language
// server's edit, the rename across a project): they stay inside the folder the
// window has open, or, without one, the folder of the editor's document.
// Outside it a file is changed only when the user agrees, asked once with every
// such file named; a file reached through a link that leads out of the folder is
// never changed. Main thread only.
namespace OutsideWriteConsent {

// The scope of `editor`'s writes: its window's open folder (a pane's editor
// takes its window's), else its document's folder; the document itself is always in.
WriteScope scopeOf(EditorViewController& editor);

struct Decision {
    // False: the user declined the files outside; nothing at all is to be written.
    bool proceed = true;
    // The files outside the folder that the user was asked about (real paths).
    QStringList outside;
    // Files never to be written, and "path: reason" for each, for the report.
    QSet<QUrl> refused;
    QStringList refusals;
    // Where each file judged writable really lies: what is read and written
    // for it is this path, never the name as given.
    QHash<QUrl, QString> realPaths;
};

// Judges `files` (in the order given) and asks about the ones outside, when
// there are any.
Decision decide(EditorViewController& editor, const QList<QUrl>& files);

// The two halves of decide() for many files: judging reads the file system for
// each one, so it may run on a worker (any thread) with the scope taken on the
// main thread; asking is on the main thread, and only when some are outside.
Decision judge(const WriteScope& scope, const QList<QUrl>& files);
void askAboutOutside(EditorViewController& editor, const WriteScope& scope, Decision& decision);

} // namespace OutsideWriteConsent
