#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

// What the find-in-files window needs of the application: the open documents'
// texts, a way to put a replaced text into an open document, and opening a file
// at a line. The application shell implements it; tests give a stand-in.
// Main thread only.
class FindInFilesHost {
public:
    virtual ~FindInFilesHost() = default;

    // The texts of the open documents that have a file, by standardized file URL.
    // A file open in several documents appears once, with the text of the same
    // document applyBufferText() would change.
    virtual QHash<QUrl, QString> openDocumentBuffers() = 0;
    // Puts `text` into the open document of that file as one undoable edit;
    // false when no open document has the file (any more).
    virtual bool applyBufferText(const QString& text, const QUrl& url) = 0;
    // Shows the file with the caret on a 1-based line.
    virtual void openFile(const QString& path, int line) = 0;
    // The standardized file URLs of the documents the windows show that have
    // unsaved changes.
    virtual QSet<QUrl> modifiedOpenURLs() = 0;
};
