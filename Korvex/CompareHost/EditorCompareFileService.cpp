#include "EditorCompareFileService.h"

#include "EditorCompareFileError.h"

#include <CompareUI/CompareError.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentFileTypes.h>
#include <Korvex/Documents/LineEnding.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Documents/TextFileReader.h>
#include <Platform/UI/DialogPresentation.h>
#include <Platform/UI/FirstFilterProxyModel.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QSet>

namespace {

// Marks a CompareFile's handle as an editor document of this service, so that a
// handle from anywhere else is never taken for one.
struct DocumentHandle {
    std::shared_ptr<Document> document;
    void operator()(void*) const {}
};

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
    file.handle = std::shared_ptr<void>(document.get(), DocumentHandle{document});
    return file;
}

Platform::Result<CompareFile> EditorCompareFileService::saveCompareFile(const CompareFile& file, const QString& text)
{
    if (!file.url)
        return std::unexpected(EditorCompareFileError{EditorCompareFileError::Code::unreadable, file.displayName}.error());
    std::shared_ptr<Document> document = documentOf(file);
    if (!document) {
        document = std::make_shared<Document>();
        document->fileURL = file.url;
    }
    document->lineEnding = LineEnding::lf;
    for (const LineEnding ending : allLineEndings) {
        if (file.lineEnding == lineSeparator(ending))
            document->lineEnding = ending;
    }
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    document->setContent(normalized);
    if (!document->write(*file.url))
        return std::unexpected(CompareError::saveFailed(file.displayName).error());
    SecurityScopedBookmarks::shared().activate(*file.url);
    const QFileInfo info(file.url->toLocalFile());
    CompareFile saved = file.updating(normalized, info.exists() ? info.size() : normalized.toUtf8().size());
    // A Save As to a new place carries the old place's read-only mark; what counts
    // is whether the file just written can be written again.
    saved.isReadOnly = !isWritable(*file.url);
    saved.handle = std::shared_ptr<void>(document.get(), DocumentHandle{document});
    return saved;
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
    if (!m_openDocuments)
        return urls;
    for (const std::shared_ptr<Document>& document : m_openDocuments()) {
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
