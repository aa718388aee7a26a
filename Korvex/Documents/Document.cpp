#include "Document.h"

#include "DocumentError.h"
#include "RecentItemsManager.h"
#include "RegularFile.h"
#include "TextFileReader.h"

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>
#include <Platform/Foundation/UserDefaults.h>

#include <limits>

Document::Document()
{
    const qint64 limit = Platform::UserDefaults::standard().integer(QStringLiteral("UndoLimit"));
    m_undoManager.setLevelsOfUndo(limit < 1 ? 0 : int(std::min<qint64>(limit, std::numeric_limits<int>::max())));
}

Platform::Result<std::shared_ptr<Document>> Document::contentsOf(const QUrl& url)
{
    auto document = std::make_shared<Document>();
    if (auto result = document->read(url); !result)
        return std::unexpected(result.error());
    return document;
}

QString Document::displayName() const
{
    if (fileURL)
        return fileURL->fileName();
    return Platform::Bundle::localizedString(untitledName.value_or(QStringLiteral("Untitled")));
}

Platform::Result<void> Document::read(const QUrl& from)
{
    const QString path = from.toLocalFile();
    // The encoding is taken only together with the text it decoded: a file that
    // fails leaves the document exactly as it was.
    auto file = TextFileReader::read(path);
    if (!file)
        return std::unexpected(file.error());
    encoding = std::move(file->encoding);
    lineEnding = file->lineEnding;
    setContent(std::move(file->text));
    selectedRange = {};
    cursorPosition = 0;
    adoptFile(from, path);
    m_undoManager.removeAllActions();
    RecentItemsManager::shared().add(from);
    return Platform::ok();
}

Platform::Result<void> Document::reload(const QUrl& from, const TextEncoding& usingEncoding)
{
    const QString path = from.toLocalFile();
    auto file = TextFileReader::read(path, usingEncoding);
    if (!file)
        return std::unexpected(file.error());
    encoding = std::move(file->encoding);
    lineEnding = file->lineEnding;
    setContent(std::move(file->text));
    adoptFile(from, path);
    m_undoManager.removeAllActions();
    RecentItemsManager::shared().add(from);
    return Platform::ok();
}

Platform::Result<void> Document::write(const QUrl& to)
{
    auto body = encoding.encode(applyingLineEnding(content(), lineEnding));
    if (!body)
        return std::unexpected(DocumentError::cannotEncodeLosslessly(encoding));
    if (encoding.bom)
        body->prepend(*encoding.bom);

    const QString path = to.toLocalFile();
    if (auto written = Platform::writeFileAtomically(path, *body); !written)
        return std::unexpected(written.error());
    adoptFile(to, path);
    RecentItemsManager::shared().add(to);
    return Platform::ok();
}

void Document::adoptFile(const QUrl& url, const QString& path)
{
    fileURL = url;
    isModified = false;
    lastKnownModificationDate = RegularFile::modificationDate(path);
}
