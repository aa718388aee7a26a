#pragma once

#include "DocumentBookmarks.h"
#include "DocumentFileTypes.h"
#include "FileVersion.h"
#include "FileWriteCheck.h"
#include "LineEnding.h"
#include "TextEncoding.h"
#include <Platform/Text/Storage/TextRange.h>

#include <Platform/Foundation/Result.h>
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <QByteArrayView>
#include <QDateTime>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

struct TextFile;

// The one model object of an open text: its characters (always with LF line ends),
// the file they belong to with that file's encoding and line ending, the editor
// state kept for it, its own undo history and its tab identity. Shared by the tab,
// the editor and any pane that shows it (std::shared_ptr); main thread only.
//
// Files are read, re-read and written only through read(), reload() and write().
// The model has no side effects beyond the file it writes: it reads no settings
// and keeps no recent items (the application passes in the undo limit and calls
// DocumentDefaults::noteRecentDocument after a successful file operation).
class Document {
public:
    // An untitled document whose undo history keeps at most `undoLimit` levels
    // (below 1: unlimited).
    explicit Document(int undoLimit = 0);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // A new document filled by read(from); fails with read()'s error.
    static Platform::Result<std::shared_ptr<Document>> contentsOf(const QUrl& url, int undoLimit = 0);

    // The whole text, kept in the text storage that the views showing this
    // document share. setContent() replaces all of it (CR LF and CR become LF).
    const QString& content() const { return m_textStorage->text(); }
    // Bookmarks keep their line numbers across a whole new text.
    void setContent(QString text);
    // The same with a text already built with LF line ends only.
    void setContent(Platform::TextRope text);
    // Every change of the text is announced once, by the storage's textChanged,
    // whoever made it. While setContent() runs the change it announces is new
    // text (a read, a reload, a restore), not an edit: this tells the two apart.
    bool isTakingNewText() const { return m_takingNewText; }
    const std::shared_ptr<Platform::TextStorage>& textStorage() const { return m_textStorage; }
    // Follows an edit of the text: the document is modified, unless undo or redo
    // led back to the text last read or written (or, for a document that no file
    // holds and none ever did, back to nothing), which leaves nothing to lose.
    void noteEdit();

    std::optional<QUrl> fileURL;
    TextEncoding encoding = TextEncoding::utf8();
    bool isModified = false;
    qint64 cursorPosition = 0;
    QPointF scrollPosition;
    Platform::TextRange selectedRange;
    LineEnding lineEnding = LineEnding::lf;
    std::optional<QDateTime> lastKnownModificationDate;
    // The version of the file last read or written, and a hash of its bytes: a
    // change on disk is any difference from these (FileVersion.h).
    std::optional<FileVersion> lastKnownVersion;
    std::optional<size_t> lastKnownContentHash;
    bool hasExternalChange = false;
    // The file went to the trash from within the program. Nothing writes it
    // again on its own; a read or a write by the user clears this.
    bool fileWasDeleted = false;
    QUuid tabID = QUuid::createUuid();
    bool isPinned = false;
    std::optional<QString> untitledName;

    // The bookmarked lines, which follow the edits of the text.
    DocumentBookmarks& bookmarks() { return m_bookmarks; }
    const DocumentBookmarks& bookmarks() const { return m_bookmarks; }

    Platform::UndoManager& undoManager() { return m_undoManager; }
    const Platform::UndoManager& undoManager() const { return m_undoManager; }
    // Whether the undo history stands where the text was last read or written,
    // so that undoing back to it may clear isModified. Never for a document that
    // no file holds.
    bool isAtSavedText() const { return m_savedUndoState && *m_savedUndoState == m_undoManager.stateIdentifier(); }

    // The file name; for an untitled document untitledName in the interface
    // language, or "Untitled" through the application bundle's string table.
    QString displayName() const;
    // The name tabs and window titles show: displayName(), marked while the
    // file is deleted.
    QString shownName() const;

    // Fills the document from a file with a detected encoding and line ending.
    Platform::Result<void> read(const QUrl& from);
    // The same with what TextFileReader::read() made of the file at `from`
    // elsewhere (a large file is read off the interface thread).
    Platform::Result<void> read(const QUrl& from, Platform::Result<TextFile> file);
    // Fills the document from a file decoded with the given encoding.
    Platform::Result<void> reload(const QUrl& from, const TextEncoding& usingEncoding);
    // Writes the text with the document's line ending and encoding, mark first,
    // atomically; refuses (and writes nothing) when a character would be lost.
    Platform::Result<void> write(const QUrl& to);
    // The same over a file a writer knows (FileWriteCheck): written only when
    // the check allows it, to the file the check resolved; nothing is written
    // and the document is left as it was otherwise. Taken as the document's file
    // under its own fileURL (a name of the same file) when it has one.
    Platform::Result<FileWriteCheck> write(const FileWriteCheck& over, FileWriteCheck::Consent consent);
    // What the document knows of its own file, for a write over it through
    // write(over, consent): the file its fileURL led to when last read or
    // written, under the name it has now (a move followed since keeps it). A
    // link that took the file's place is never taken for it by reading the file
    // again or keeping the document's text over it (acceptFileOnDisk()): only a
    // document reading the name anew, or a write to a name the user chose,
    // takes it. A document that names a file it never read (its text came from
    // elsewhere) takes the file as it is now, as the change check does. None
    // without a local fileURL, or when no file could be known there.
    std::optional<FileWriteCheck> ownFile() const;

    // Whether the file at fileURL is another version than the one last read or
    // written: any difference in time, size, inode or device, or (when
    // `watcherFired`, as a write can keep all of those) in its bytes. A file that
    // is gone or was never read counts as unchanged; the callers deal with those.
    bool fileChangedOnDisk(bool watcherFired = false) const;
    // Takes the file as it is now as the known version, without reading it into
    // the document: the user chose to keep the document's text. A name that now
    // leads elsewhere through a link is not taken for the file: ownFile() still
    // answers so, and a write asks where to.
    void acceptFileOnDisk();

    // The decisions of DocumentFileTypes, under the names callers know.
    static bool looksLikeText(QByteArrayView data) { return DocumentFileTypes::looksLikeText(data); }
    static bool looksLikeTextFile(const QUrl& url) { return DocumentFileTypes::looksLikeTextFile(url); }
    static bool canOpen(const QUrl& url) { return DocumentFileTypes::canOpen(url); }
    static QStringList openPanelContentTypes() { return DocumentFileTypes::openPanelContentTypes(); }
    static QStringList openPanelNameFilters() { return DocumentFileTypes::openPanelNameFilters(); }
    static const QSet<QString>& textExtensions() { return DocumentFileTypes::textExtensions(); }
    static const QSet<QString>& binaryExtensions() { return DocumentFileTypes::binaryExtensions(); }
    static const QSet<QString>& ambiguousExtensions() { return DocumentFileTypes::ambiguousExtensions(); }

private:
    enum class Caret { reset, kept };
    // The one body of read() and reload(): takes the file's text, encoding and
    // line ending, or changes nothing when reading failed.
    Platform::Result<void> take(Platform::Result<TextFile> file, const QUrl& from, Caret caret);
    // The bytes write() puts on disk: the text with the document's line ending,
    // encoded, mark first; an error when a character would be lost.
    Platform::Result<QByteArray> fileBytes() const;
    // `written`: what the write that made the file knows of it, when it wrote under `path`.
    void adoptFile(const QUrl& url, const QString& path, size_t contentHash,
                   std::optional<FileWriteCheck> written = std::nullopt);
    // The file known, under `path`, when a link has taken its place there since.
    std::optional<FileWriteCheck> knownFileReplacedByLink(const QString& path) const;

    std::shared_ptr<Platform::TextStorage> m_textStorage = std::make_shared<Platform::TextStorage>();
    DocumentBookmarks m_bookmarks{*m_textStorage};
    Platform::UndoManager m_undoManager;
    std::optional<quint64> m_savedUndoState;
    std::optional<FileWriteCheck> m_ownFile;
    bool m_takingNewText = false;
};
