#include "Document.h"

#include "DocumentError.h"
#include "RegularFile.h"
#include "TextFileReader.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>

#include <QScopedValueRollback>

Document::Document(int undoLimit)
{
    m_undoManager.setLevelsOfUndo(undoLimit < 1 ? 0 : undoLimit);
}

namespace {

template <typename Text>
void replaceKeepingBookmarks(Platform::TextStorage& storage, DocumentBookmarks& bookmarks, Text text)
{
    const QList<qint64> bookmarked = bookmarks.lines();
    storage.setText(std::move(text));
    if (!bookmarked.isEmpty())
        bookmarks.setLines(bookmarked);
}

} // namespace

void Document::setContent(QString text)
{
    const QScopedValueRollback taking(m_takingNewText, true);
    replaceKeepingBookmarks(*m_textStorage, m_bookmarks, std::move(text));
}

void Document::setContent(Platform::TextRope text)
{
    const QScopedValueRollback taking(m_takingNewText, true);
    replaceKeepingBookmarks(*m_textStorage, m_bookmarks, std::move(text));
}

void Document::noteEdit()
{
    const bool backAtStart = isAtSavedText() || (!fileURL && !lastKnownVersion && m_textStorage->isEmpty());
    isModified = !((m_undoManager.isUndoing() || m_undoManager.isRedoing()) && backAtStart);
}

Platform::Result<std::shared_ptr<Document>> Document::contentsOf(const QUrl& url, int undoLimit)
{
    auto document = std::make_shared<Document>(undoLimit);
    if (auto result = document->read(url); !result)
        return std::unexpected(result.error());
    return document;
}

QString Document::displayName() const
{
    if (fileURL)
        return fileURL->fileName();
    // Names the program gives (such as the recovered tabs') are kept as source
    // texts, so a change of the interface language renames the tab too.
    if (untitledName)
        return Localization::string(*untitledName);
    return Platform::Bundle::localizedString(QStringLiteral("Untitled"));
}

QString Document::shownName() const
{
    if (!fileWasDeleted)
        return displayName();
    return Localization::format(QStringLiteral("%@（已刪除）"), {displayName()});
}

Platform::Result<void> Document::read(const QUrl& from)
{
    return take(TextFileReader::read(from.toLocalFile()), from, Caret::reset);
}

Platform::Result<void> Document::read(const QUrl& from, Platform::Result<TextFile> file)
{
    return take(std::move(file), from, Caret::reset);
}

Platform::Result<void> Document::reload(const QUrl& from, const TextEncoding& usingEncoding)
{
    return take(TextFileReader::read(from.toLocalFile(), usingEncoding), from, Caret::kept);
}

Platform::Result<void> Document::take(Platform::Result<TextFile> file, const QUrl& from, Caret caret)
{
    // The encoding is taken only together with the text it decoded: a file that
    // fails leaves the document exactly as it was.
    if (!file)
        return std::unexpected(file.error());
    const QString path = from.toLocalFile();
    // Reading the file again is not choosing what a link put in its place.
    std::optional<FileWriteCheck> kept = fileURL == from ? knownFileReplacedByLink(path) : std::nullopt;
    encoding = std::move(file->encoding);
    lineEnding = file->lineEnding;
    setContent(std::move(file->text));
    if (caret == Caret::reset) {
        selectedRange = {};
        cursorPosition = 0;
    }
    adoptFile(from, path, file->contentHash);
    if (kept)
        m_ownFile = std::move(kept);
    m_undoManager.removeAllActions();
    return Platform::ok();
}

Platform::Result<QByteArray> Document::fileBytes() const
{
    // A copy for this write alone: the storage's kept copy would double the
    // memory of a long text until the next edit, after every save.
    auto body = encoding.encode(applyingLineEnding(m_textStorage->snapshot().text(), lineEnding));
    if (!body)
        return std::unexpected(DocumentError::cannotEncodeLosslessly(encoding));
    if (encoding.bom)
        body->prepend(*encoding.bom);
    return std::move(*body);
}

Platform::Result<void> Document::write(const QUrl& to)
{
    auto body = fileBytes();
    if (!body)
        return std::unexpected(body.error());
    const QString path = to.toLocalFile();
    if (auto written = Platform::writeFileAtomically(path, *body); !written)
        return std::unexpected(written.error());
    ContentHasher hasher;
    hasher.add(*body);
    adoptFile(to, path, hasher.result());
    return Platform::ok();
}

Platform::Result<FileWriteCheck> Document::write(const FileWriteCheck& over, FileWriteCheck::Consent consent)
{
    auto body = fileBytes();
    if (!body)
        return std::unexpected(body.error());
    auto written = over.write(*body, consent);
    if (!written)
        return written;
    const QUrl url = fileURL && fileURL->isLocalFile() ? *fileURL : QUrl::fromLocalFile(over.path());
    adoptFile(url, url.toLocalFile(), written->contentHash(), *written);
    return written;
}

std::optional<FileWriteCheck> Document::ownFile() const
{
    if (!fileURL || !fileURL->isLocalFile())
        return std::nullopt;
    const QString path = fileURL->toLocalFile();
    if (m_ownFile)
        return m_ownFile->movedTo(path);
    if (lastKnownVersion)
        return std::nullopt;
    const std::optional<size_t> hash = ContentHasher::ofFile(path);
    return hash ? FileWriteCheck::of(path, *hash) : std::nullopt;
}

std::optional<FileWriteCheck> Document::knownFileReplacedByLink(const QString& path) const
{
    if (!m_ownFile)
        return std::nullopt;
    FileWriteCheck known = m_ownFile->movedTo(path);
    if (!known.isReplacedByLink())
        return std::nullopt;
    return known;
}

void Document::adoptFile(const QUrl& url, const QString& path, size_t contentHash, std::optional<FileWriteCheck> written)
{
    fileURL = url;
    fileWasDeleted = false;
    isModified = false;
    // Typing after a save starts a new undo step, so that undo can come back here.
    m_undoManager.breakCoalescing();
    m_savedUndoState = m_undoManager.stateIdentifier();
    lastKnownModificationDate = RegularFile::modificationDate(path);
    lastKnownVersion = FileVersion::of(path);
    lastKnownContentHash = contentHash;
    // Known under the document's own name: a write under another name of the
    // same file (the compare window's) is looked at again under this one.
    m_ownFile = written && written->path() == path ? std::move(written) : FileWriteCheck::of(path, contentHash);
}

bool Document::fileChangedOnDisk(bool watcherFired) const
{
    if (!fileURL || !fileURL->isLocalFile() || !lastKnownVersion)
        return false;
    return FileWriteCheck::versionDiffers(*lastKnownVersion, lastKnownContentHash, fileURL->toLocalFile(),
                                          watcherFired);
}

void Document::acceptFileOnDisk()
{
    if (!fileURL || !fileURL->isLocalFile())
        return;
    const QString path = fileURL->toLocalFile();
    lastKnownModificationDate = RegularFile::modificationDate(path);
    lastKnownVersion = FileVersion::of(path);
    lastKnownContentHash = ContentHasher::ofFile(path);
    // Keeping one's text over another version is not choosing the file a link
    // put in its place: that stays for the next write to ask about.
    if (knownFileReplacedByLink(path))
        return;
    // A file that is gone stays known as it was: the next write finds it gone.
    if (auto now = lastKnownContentHash ? FileWriteCheck::of(path, *lastKnownContentHash) : std::nullopt)
        m_ownFile = std::move(now);
}
