// The shell's side of find in files: the one window, the open documents' texts
// lent to it and replaced by it, and the undo of the last replace.
#include "AppDelegate.h"

#include "DocumentWindow.h"
#include "ReplaceInFilesUndo.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Platform/Text/Storage/UndoableEdit.h>
#include <Platform/UI/Alert.h>

#include <QFileInfo>
#include <QPointer>

#include <QApplication>

namespace {

QUrl standardized(const QUrl& url)
{
    return FindInFilesEngine::standardizedFileURL(url);
}

} // namespace

void AppDelegate::presentFindInFiles(FindInFilesController::Mode mode, bool openTabsOnly)
{
    if (m_findInFilesController)
        m_findInFilesController->close();
    auto* panel = new FindInFilesController(mode, openTabsOnly, this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<AppDelegate> self(this);
    panel->onClose = [self, panel] {
        if (self && self->m_findInFilesController == panel)
            self->m_findInFilesController = nullptr;
    };
    m_findInFilesController = panel;
    QWidget* over = QApplication::activeWindow();
    if (!over && !m_windowControllers.isEmpty())
        over = m_windowControllers.first();
    panel->show(over);
}

QHash<QUrl, QString> AppDelegate::openDocumentBuffers()
{
    QHash<QUrl, QString> buffers;
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        for (const std::shared_ptr<Document>& document : window->editor().windowDocuments()) {
            if (!document || !document->fileURL)
                continue;
            // The first document of a file is the one applyBufferText changes:
            // the text searched and replaced must be that one's.
            const QUrl url = standardized(*document->fileURL);
            if (!buffers.contains(url))
                buffers.insert(url, document->content());
        }
    }
    return buffers;
}

bool AppDelegate::applyBufferText(const QString& text, const QUrl& url)
{
    const QUrl target = standardized(url);
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        EditorViewController& editor = window->editor();
        for (const std::shared_ptr<Document>& document : editor.windowDocuments()) {
            if (!document || !document->fileURL || standardized(*document->fileURL) != target)
                continue;
            if (document == editor.document() && editor.editorTextView()) {
                // The view edits the document's text; folded, it shows a copy.
                if (editor.foldsActive())
                    editor.unfoldAllFolds();
                EditorFindFeature::applyReplacement(text, *editor.editorTextView());
            } else {
                // A document in another tab: the same undoable edit, in its own history.
                (void)Platform::UndoableEdit::replace(document->textStorage(), &document->undoManager(),
                                                      Platform::TextRange{0, document->textStorage()->length()},
                                                      text);
                document->isModified = true;
                editor.syncTabForPane(*document);
            }
            // A view that refused the edit (not editable) changed nothing: that is
            // no replace, whatever was asked.
            return document->content() == text;
        }
    }
    return false;
}

QSet<QUrl> AppDelegate::modifiedOpenURLs()
{
    QSet<QUrl> urls;
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        const std::shared_ptr<Document>& document = window->editor().document();
        if (document && document->isModified && document->fileURL)
            urls.insert(standardized(*document->fileURL));
    }
    return urls;
}

ReplaceInFilesUndo::Tabs AppDelegate::replaceUndoTabs()
{
    // Journals name files by their real paths; so does this.
    const auto realPathOf = [](const QUrl& url) {
        const QString path = standardized(url).toLocalFile();
        const QString real = QFileInfo(path).canonicalFilePath();
        return real.isEmpty() ? path : real;
    };
    const QPointer<AppDelegate> self(this);
    const auto documentsOf = [self, realPathOf](const QString& path) {
        std::vector<std::shared_ptr<Document>> found;
        for (DocumentWindow* window : std::as_const(self->m_windowControllers)) {
            for (const std::shared_ptr<Document>& document : window->editor().windowDocuments()) {
                if (document && document->fileURL && realPathOf(*document->fileURL) == path)
                    found.push_back(document);
            }
        }
        return found;
    };
    ReplaceInFilesUndo::Tabs tabs;
    tabs.snapshot = [self, realPathOf] {
        ReplaceJournal::OpenTabs open;
        if (!self)
            return open;
        for (DocumentWindow* window : std::as_const(self->m_windowControllers)) {
            for (const std::shared_ptr<Document>& document : window->editor().windowDocuments()) {
                if (!document || !document->fileURL)
                    continue;
                bool& modified = open[realPathOf(*document->fileURL)];
                modified = modified || document->isModified;
            }
        }
        return open;
    };
    tabs.restore = [self, documentsOf](const QString& path, const QByteArray& bytes) {
        if (!self)
            return false;
        const auto documents = documentsOf(path);
        if (documents.empty())
            return false;
        for (const std::shared_ptr<Document>& document : documents) {
            if (document->isModified)
                return false;
        }
        const TextEncoding::Detection detection = TextEncoding::detectAndDecode(bytes);
        const std::optional<QString> text = documents.front()->encoding.decode(bytes);
        const std::optional<QString> chosen = text ? text : detection.text;
        if (!chosen)
            return false;
        return self->applyBufferText(Platform::TextStorage::normalizedLineEnds(*chosen), *documents.front()->fileURL);
    };
    return tabs;
}

void AppDelegate::undoLastReplaceInFiles()
{
    const QPointer<AppDelegate> self(this);
    // The open documents the run changed in memory: each goes back while it still
    // holds what the run put there; one edited since keeps its edits. Taken only
    // once the user has agreed to the undo.
    const auto takeDocuments = [self] {
        ReplaceInFilesUndo::DocumentOutcome documents;
        if (!self)
            return documents;
        const QHash<QUrl, BufferReplaceJournal::Change> changes = BufferReplaceJournal::shared().takeChanges();
        const QHash<QUrl, QString> current = self->openDocumentBuffers();
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            const auto now = current.constFind(standardized(it.key()));
            if (now != current.constEnd() && now.value() == it.value().after
                && self->applyBufferText(it.value().before, it.key()))
                ++documents.restored;
            else
                documents.changedSince.append(it.key().toLocalFile());
        }
        return documents;
    };
    // The find-in-files list showed the state after the replace: it is searched again.
    ReplaceInFilesUndo::undoLast(replaceUndoTabs(), takeDocuments, [self] {
        if (self && self->m_findInFilesController)
            self->m_findInFilesController->searchAgain();
    });
}
