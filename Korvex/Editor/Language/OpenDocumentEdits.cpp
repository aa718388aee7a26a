#include "OpenDocumentEdits.h"

#include <Korvex/Editor/EditorHost.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/FileVersion.h>
#include <Korvex/Language/WriteScope.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Platform/Foundation/RealPath.h>

#include <QDir>
#include <QFileInfo>

namespace OpenDocumentEdits {

QList<OpenDocument> all(EditorViewController& fallback)
{
    QList<EditorViewController*> editors = fallback.host().openEditors();
    // An editor outside the shell's windows (a pane, one made by a test) still
    // holds its own documents.
    if (!editors.contains(&fallback))
        editors.append(&fallback);
    QList<OpenDocument> documents;
    for (EditorViewController* editor : std::as_const(editors)) {
        for (const std::shared_ptr<Document>& document : editor->windowDocuments()) {
            if (document && document->fileURL)
                documents.append({document, editor});
        }
    }
    return documents;
}

std::optional<OpenDocument> find(const QUrl& fileURL, EditorViewController& fallback)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    const QString named = QDir::current().absoluteFilePath(fileURL.toLocalFile());
    const std::optional<QString> location = WriteScope::entryLocation(named);
    const std::optional<QString> real = Platform::realPath(named);
    const std::optional<FileVersion> reached = FileVersion::of(named);
    const QUrl asText = FindInFilesEngine::standardizedFileURL(fileURL);
    for (const OpenDocument& open : all(fallback)) {
        const QString path = open.document->fileURL->toLocalFile();
        const std::optional<QString> openLocation = WriteScope::entryLocation(path);
        if (openLocation && (openLocation == location || openLocation == real))
            return open;
        // Neither can be placed (a folder gone): the names alone can tell.
        if ((!openLocation || !location) && FindInFilesEngine::standardizedFileURL(*open.document->fileURL) == asText)
            return open;
        // Another hard link, or a path through links, to the file the document read.
        const std::optional<FileVersion>& known = open.document->lastKnownVersion;
        if (reached && known && reached->device == known->device && reached->inode == known->inode)
            return open;
    }
    return std::nullopt;
}

bool apply(const OpenDocument& open, const std::vector<Platform::UndoableEdit::Edit>& edits)
{
    if (edits.empty())
        return true;
    EditorViewController* shownBy = nullptr;
    QList<EditorViewController*> editors{open.owner};
    editors += open.owner->panes().shownPaneEditors();
    for (EditorViewController* editor : std::as_const(editors)) {
        if (editor->document() == open.document && editor->editorTextView())
            shownBy = editor;
    }
    if (shownBy) {
        // A folded view shows a copy of the text and takes no edits.
        if (shownBy->foldsActive())
            shownBy->unfoldAllFolds();
        // Through the base view, whose edit gate is public.
        Platform::TextView* view = shownBy->editorTextView();
        if (!view->isEditGateOpen())
            return false;
        view->breakUndoCoalescing();
        if (Platform::UndoableEdit::replaceMany(view->textStorage(), view->undoManager(), edits) == 0)
            return false;
        view->breakUndoCoalescing();
        return true;
    }
    const std::shared_ptr<Document>& document = open.document;
    if (Platform::UndoableEdit::replaceMany(document->textStorage(), &document->undoManager(), edits) == 0)
        return false;
    document->isModified = true;
    open.owner->syncTabForPane(*document);
    return true;
}

} // namespace OpenDocumentEdits
