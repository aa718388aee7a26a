#include "EditorCompareFileService.h"

#include "EditorCompareFileError.h"

#include <CompareUI/CompareError.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentFileTypes.h>
#include <Korvex/Documents/FileWriteCheck.h>
#include <Korvex/Documents/LineEnding.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Documents/TextFileReader.h>
#include <Platform/UI/DialogPresentation.h>
#include <Platform/UI/FirstFilterProxyModel.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Marks a CompareFile's handle as an editor document of this service, so that a
// handle from anywhere else is never taken for one. It carries the file as the
// side read or last saved it, which every later save checks.
struct DocumentHandle {
    std::shared_ptr<Document> document;
    std::optional<FileWriteCheck> known;
    void operator()(void*) const {}
};

std::shared_ptr<void> makeHandle(const std::shared_ptr<Document>& document, std::optional<FileWriteCheck> known)
{
    return std::shared_ptr<void>(document.get(), DocumentHandle{document, std::move(known)});
}

const DocumentHandle* handleOf(const CompareFile& file)
{
    return std::get_deleter<DocumentHandle>(file.handle);
}

std::unexpected<Platform::Error> refusal(CompareFileService::SaveRefusal reason, const QString& name)
{
    QString description;
    switch (reason) {
    case CompareFileService::SaveRefusal::changedOnDisk:
        description = QStringLiteral("“%1” was changed on disk since it was read.");
        break;
    case CompareFileService::SaveRefusal::replacedByLink:
        description = QStringLiteral("“%1” was replaced by a link to another file.");
        break;
    case CompareFileService::SaveRefusal::vanished:
        description = QStringLiteral("“%1” was deleted or moved.");
        break;
    case CompareFileService::SaveRefusal::editorHasUnsavedText:
        description = QStringLiteral("“%1” has unsaved changes in an editor.");
        break;
    }
    return Platform::failure(CompareFileService::refusalDomain, int(reason), description.arg(name));
}

// The refusal a check answer stands for; none for a file that may be written.
std::optional<CompareFileService::SaveRefusal> refusalFor(FileWriteCheck::Answer answer, const CompareSaveConsent& consent)
{
    switch (answer) {
    case FileWriteCheck::Answer::unchanged:
        return std::nullopt;
    case FileWriteCheck::Answer::changed:
        if (consent.overwriteChange)
            return std::nullopt;
        return CompareFileService::SaveRefusal::changedOnDisk;
    case FileWriteCheck::Answer::replacedByLink:
        return CompareFileService::SaveRefusal::replacedByLink;
    case FileWriteCheck::Answer::vanished:
        return CompareFileService::SaveRefusal::vanished;
    }
    return CompareFileService::SaveRefusal::changedOnDisk;
}

// The one replacement that turns `from` into `to`: what lies between their
// common beginning and end, so that carets and marks elsewhere stay put.
Platform::UndoableEdit::Edit differingStretch(const QString& from, const QString& to)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype prefix = 0;
    while (prefix < shorter && from.at(prefix) == to.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && from.at(from.size() - 1 - suffix) == to.at(to.size() - 1 - suffix))
        ++suffix;
    return {Platform::TextRange{prefix, from.size() - prefix - suffix}, to.sliced(prefix, to.size() - prefix - suffix)};
}

Platform::Error fileError(EditorCompareFileError::Code code, const QUrl& url)
{
    return EditorCompareFileError{code, url.fileName()}.error();
}

// "LF", "CRLF" or "CR".
QString endingName(LineEnding ending)
{
    return rawValue(ending).toUpper();
}

// A file whose mode grants nobody writing is read-only for the superuser too,
// who could otherwise write it without a word.
bool isWritable(const QUrl& url)
{
    const QFileInfo info(url.toLocalFile());
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.isWritable() && (info.permissions() & anyWrite);
}

} // namespace

EditorCompareFileService::EditorCompareFileService(std::function<QList<std::shared_ptr<Document>>()> openDocuments)
    : m_openDocuments{std::move(openDocuments), {}, {}}
{
}

EditorCompareFileService::EditorCompareFileService(OpenDocuments openDocuments)
    : m_openDocuments(std::move(openDocuments))
{
}

std::shared_ptr<Document> EditorCompareFileService::documentOf(const CompareFile& file)
{
    if (const auto* handle = std::get_deleter<DocumentHandle>(file.handle))
        return handle->document;
    return nullptr;
}

Platform::Result<CompareFile> EditorCompareFileService::loadCompareFile(const QUrl& url)
{
    SecurityScopedBookmarks::shared().activate(url);
    const QFileInfo info(url.toLocalFile());
    const bool known = info.exists();
    // A file that is not there cannot be called "not text": it is unreadable.
    if (!known || !info.isFile())
        return std::unexpected(fileError(EditorCompareFileError::Code::unreadable, url));
    if (known && info.size() > maxFileSize)
        return std::unexpected(fileError(EditorCompareFileError::Code::tooLarge, url));
    if (!Document::canOpen(url))
        return std::unexpected(fileError(EditorCompareFileError::Code::notText, url));
    // The comparison keeps the text, decoded straight into its one string; the
    // document only knows the file's encoding, line ending and version, to
    // write it back the way it was read, and takes the text again when it does.
    auto read = TextFileReader::readString(url.toLocalFile());
    if (!read)
        return std::unexpected(fileError(EditorCompareFileError::Code::unreadable, url));
    const auto document = std::make_shared<Document>();
    if (!document->read(url, TextFile{std::move(read->encoding), {}, read->lineEnding, read->contentHash}))
        return std::unexpected(fileError(EditorCompareFileError::Code::unreadable, url));
    CompareFile file;
    file.url = url;
    file.displayName = url.fileName();
    file.text = std::move(read->text);
    const QString suffix = info.suffix().toLower();
    file.language = suffix.isEmpty() ? QStringLiteral("txt") : suffix;
    file.encodingName = document->encoding.name;
    file.lineEndingName = endingName(document->lineEnding);
    file.lineEnding = lineSeparator(document->lineEnding).toString();
    file.hasTrailingNewline = file.text.endsWith(u'\n');
    file.byteSize = known ? info.size() : file.text.toUtf8().size();
    file.isReadOnly = !isWritable(url);
    file.handle = makeHandle(document, FileWriteCheck::of(url.toLocalFile(), read->contentHash));
    return file;
}

Platform::Result<CompareFile> EditorCompareFileService::saveCompareFile(const CompareFile& file, const QString& text,
                                                                        CompareSaveConsent consent)
{
    if (!file.url)
        return std::unexpected(EditorCompareFileError{EditorCompareFileError::Code::unreadable, file.displayName}.error());
    const QString path = file.url->toLocalFile();
    const DocumentHandle* handle = handleOf(file);
    std::shared_ptr<Document> document = handle ? handle->document : nullptr;
    if (!document) {
        document = std::make_shared<Document>();
        document->fileURL = file.url;
    }
    // The side's own file is checked against what the side read; a new place
    // (Save As) is one the user just chose in the panel.
    std::optional<FileWriteCheck> known;
    if (handle && handle->known && handle->known->path() == path && !consent.chosenInPanel)
        known = handle->known;
    if (known) {
        if (const auto refused = refusalFor(known->check(), consent))
            return refusal(*refused, file.displayName);
    }
    const auto consentToWrite = consent.overwriteChange ? FileWriteCheck::Consent::overwriteChange
                                                        : FileWriteCheck::Consent::none;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');

    // A file open in an editor has one text there that the user may be typing
    // in: the save goes through that document, never past it.
    const std::shared_ptr<Document> open = openDocumentOf(path);
    const std::shared_ptr<Document> writer = open ? open : document;
    if (open) {
        if (open->isModified && !consent.replaceEditorText)
            return refusal(SaveRefusal::editorHasUnsavedText, file.displayName);
        if (open->content() != normalized && !editOpenDocument(open, normalized))
            return std::unexpected(CompareError::saveFailed(file.displayName).error());
    } else {
        document->lineEnding = LineEnding::lf;
        for (const LineEnding ending : allLineEndings) {
            if (file.lineEnding == lineSeparator(ending))
                document->lineEnding = ending;
        }
        document->setContent(normalized);
    }

    std::optional<FileWriteCheck> written;
    if (known) {
        auto result = writer->write(*known, consentToWrite);
        if (!result) {
            // Another program came between the check and the write.
            if (const auto answer = FileWriteCheck::answerOf(result.error()))
                if (const auto refused = refusalFor(*answer, consent))
                    return refusal(*refused, file.displayName);
            return std::unexpected(CompareError::saveFailed(file.displayName).error());
        }
        written = *result;
    } else {
        // An open document keeps its own name for the file.
        const QUrl target = open ? *open->fileURL : *file.url;
        if (!writer->write(target))
            return std::unexpected(CompareError::saveFailed(file.displayName).error());
        written = FileWriteCheck::of(path, writer->lastKnownContentHash.value_or(0));
    }
    if (open) {
        open->hasExternalChange = false;
        if (m_openDocuments.saved)
            m_openDocuments.saved(open);
        // The side writes the way the editor's document does from now on.
        document->encoding = open->encoding;
        document->lineEnding = open->lineEnding;
    }

    SecurityScopedBookmarks::shared().activate(*file.url);
    const QFileInfo info(path);
    CompareFile saved = file.updating(normalized, info.exists() ? info.size() : normalized.toUtf8().size());
    saved.encodingName = writer->encoding.name;
    saved.lineEndingName = endingName(writer->lineEnding);
    saved.lineEnding = lineSeparator(writer->lineEnding).toString();
    // A Save As to a new place carries the old place's read-only mark; what counts
    // is whether the file just written can be written again.
    saved.isReadOnly = !isWritable(*file.url);
    saved.handle = makeHandle(document, std::move(written));
    return saved;
}

std::shared_ptr<Document> EditorCompareFileService::openDocumentOf(const QString& path) const
{
    if (!m_openDocuments.list)
        return nullptr;
    const QString cleanPath = QDir::cleanPath(path);
    const std::optional<FileVersion> file = FileVersion::of(path);
    for (const std::shared_ptr<Document>& candidate : m_openDocuments.list()) {
        if (!candidate || !candidate->fileURL || !candidate->fileURL->isLocalFile())
            continue;
        const QString candidatePath = candidate->fileURL->toLocalFile();
        if (QDir::cleanPath(candidatePath) == cleanPath)
            return candidate;
        if (!file)
            continue;
        const std::optional<FileVersion> other = FileVersion::of(candidatePath);
        if (other && other->device == file->device && other->inode == file->inode)
            return candidate;
    }
    return nullptr;
}

bool EditorCompareFileService::editOpenDocument(const std::shared_ptr<Document>& document, const QString& text) const
{
    const Platform::UndoableEdit::Edit edit = differingStretch(document->content(), text);
    if (m_openDocuments.edit)
        return m_openDocuments.edit(document, edit) && document->content() == text;
    if (Platform::UndoableEdit::replaceMany(document->textStorage(), &document->undoManager(), {edit}) == 0)
        return false;
    document->isModified = true;
    return document->content() == text;
}

bool EditorCompareFileService::canCompare(const QUrl& url)
{
    return Document::canOpen(url);
}

QFileDialog* EditorCompareFileService::makeOpenPanel(const std::optional<QUrl>& current, QWidget* parent) const
{
    auto* panel = new QFileDialog(parent, Localization::string(QStringLiteral("選擇要比對的純文字檔")));
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setNameFilters(Document::openPanelNameFilters());
    Platform::FirstFilterProxyModel::install(panel, DocumentFileTypes::openPanelListsFileName);
    panel->setLabelText(QFileDialog::Accept, Localization::string(QStringLiteral("比對")));
    if (current)
        panel->setDirectory(QFileInfo(current->toLocalFile()).absolutePath());
    return panel;
}

void EditorCompareFileService::chooseCompareFile(QWidget* window, const std::optional<QUrl>& current,
                                                 std::function<void(Platform::Result<QUrl>)> completion)
{
    QFileDialog* panel = makeOpenPanel(current, window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto finish = [panel, completion = std::move(completion)](int result) {
        const QList<QUrl> urls = panel->selectedUrls();
        if (result == QDialog::Accepted && !urls.isEmpty())
            completion(urls.first());
        else
            completion(std::unexpected(Platform::Error::make(QStringLiteral("NSCocoaErrorDomain"), userCancelledCode,
                                                             QString())));
    };
    QObject::connect(panel, &QDialog::finished, panel, finish);
    Platform::keepInFront(panel, window);
    if (window)
        panel->open();
    else
        panel->exec();
}

QList<QUrl> EditorCompareFileService::openCompareFiles(int limit)
{
    QList<QUrl> urls;
    QSet<QString> seen;
    if (!m_openDocuments.list)
        return urls;
    for (const std::shared_ptr<Document>& document : m_openDocuments.list()) {
        if (urls.size() >= limit)
            break;
        if (!document || !document->fileURL || document->isModified)
            continue;
        const QString path = document->fileURL->toLocalFile();
        if (seen.contains(path))
            continue;
        seen.insert(path);
        urls << *document->fileURL;
    }
    return urls;
}

QList<QUrl> EditorCompareFileService::recentCompareFiles(int limit)
{
    return RecentItemsManager::shared().recentDocumentURLs().mid(0, limit);
}
