#pragma once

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

// The one model object of an open text: its characters (always with LF line ends),
// the file they belong to with that file's encoding and line ending, the editor
// state kept for it, its own undo history and its tab identity. Shared by the tab,
// the editor and any pane that shows it (std::shared_ptr); main thread only.
//
// Files are read, re-read and written only through read(), reload() and write().
class Document {
public:
    // An untitled document. The undo limit comes from "UndoLimit" (below 1: unlimited).
    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // A new document filled by read(from); fails with read()'s error.
    static Platform::Result<std::shared_ptr<Document>> contentsOf(const QUrl& url);

    // The whole text, kept in the text storage that the views showing this
    // document share. setContent() replaces all of it (CR LF and CR become LF).
    const QString& content() const { return m_textStorage->text(); }
    void setContent(QString text) { m_textStorage->setText(std::move(text)); }
    const std::shared_ptr<Platform::TextStorage>& textStorage() const { return m_textStorage; }

    std::optional<QUrl> fileURL;
    TextEncoding encoding = TextEncoding::utf8();
    bool isModified = false;
    qint64 cursorPosition = 0;
    QPointF scrollPosition;
    Platform::TextRange selectedRange;
    LineEnding lineEnding = LineEnding::lf;
    std::optional<QDateTime> lastKnownModificationDate;
    bool hasExternalChange = false;
    QUuid tabID = QUuid::createUuid();
    bool isPinned = false;
    QSet<qint64> bookmarks;  // 1-based line numbers
    std::optional<QString> untitledName;

    Platform::UndoManager& undoManager() { return m_undoManager; }
    const Platform::UndoManager& undoManager() const { return m_undoManager; }

    // The file name; for an untitled document untitledName or "Untitled" through the
    // application bundle's string table.
    QString displayName() const;

    // Fills the document from a file with a detected encoding and line ending.
    Platform::Result<void> read(const QUrl& from);
    // Fills the document from a file decoded with the given encoding.
    Platform::Result<void> reload(const QUrl& from, const TextEncoding& usingEncoding);
    // Writes the text with the document's line ending and encoding, mark first,
    // atomically; refuses (and writes nothing) when a character would be lost.
    Platform::Result<void> write(const QUrl& to);

    // Whether bytes in memory can be shown as text (no state; any thread).
    static bool looksLikeText(QByteArrayView data);
    // The same decision on at most the first 8,192 bytes of a regular file.
    static bool looksLikeTextFile(const QUrl& url);
    // Whether the editor opens the file: by extension, MIME type, then first bytes.
    static bool canOpen(const QUrl& url);
    // What open panels offer: MIME type names, and the name filters they stand for.
    static QStringList openPanelContentTypes();
    static QStringList openPanelNameFilters();

    static const QSet<QString>& textExtensions();
    static const QSet<QString>& binaryExtensions();
    static const QSet<QString>& ambiguousExtensions();

private:
    void adoptFile(const QUrl& url, const QString& path);

    std::shared_ptr<Platform::TextStorage> m_textStorage = std::make_shared<Platform::TextStorage>();
    Platform::UndoManager m_undoManager;
};
