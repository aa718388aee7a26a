// The shell's side of find in files: the one window, the open documents' texts
// lent to it and replaced by it, and the undo of the last replace.
#include "AppDelegate.h"

#include "DocumentWindow.h"
#include "ReplaceInFilesUndo.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Platform/Text/Storage/UndoableEdit.h>
#include <Platform/UI/Alert.h>

#include <QApplication>

namespace {

QUrl standardized(const QUrl& url)
{
    return FindInFilesEngine::standardizedFileURL(url);
}

} // namespace

void AppDelegate::presentFindInFiles(FindInFilesController::Mode mode, bool openTabsOnly)
{
    if (findInFilesController)
        findInFilesController->close();
    auto* panel = new FindInFilesController(mode, openTabsOnly, this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<AppDelegate> self(this);
    panel->onClose = [self, panel] {
        if (self && self->findInFilesController == panel)
            self->findInFilesController = nullptr;
    };
    findInFilesController = panel;
    QWidget* over = QApplication::activeWindow();
    if (!over && !windowControllers.isEmpty())
        over = windowControllers.first();
    panel->show(over);
}

QHash<QUrl, QString> AppDelegate::openDocumentBuffers()
{
    QHash<QUrl, QString> buffers;
    for (DocumentWindow* window : std::as_const(windowControllers)) {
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
    for (DocumentWindow* window : std::as_const(windowControllers)) {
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
            return true;
        }
    }
    return false;
}

QSet<QUrl> AppDelegate::modifiedOpenURLs()
{
    QSet<QUrl> urls;
    for (DocumentWindow* window : std::as_const(windowControllers)) {
        const std::shared_ptr<Document>& document = window->editor().document();
        if (document && document->isModified && document->fileURL)
            urls.insert(standardized(*document->fileURL));
    }
    return urls;
}

void AppDelegate::undoLastReplaceInFiles()
{
    const ReplaceJournal::UndoResult files = ReplaceJournal::undoLast();
    const QHash<QUrl, QString> originals = BufferReplaceJournal::shared().takeOriginals();
    qsizetype tabs = 0;
    for (auto it = originals.begin(); it != originals.end(); ++it) {
        if (applyBufferText(it.value(), it.key()))
            ++tabs;
    }
    ReplaceInFilesUndo::report(files, tabs);
}
