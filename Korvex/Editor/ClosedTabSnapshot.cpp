/*
 * Copies a closing document's state into a value and later builds a new document from it. Whether
 * content is set decides the way back: if so, text, names and encoding come from the snapshot; if
 * not, the file is read again.
 */
#include "ClosedTabSnapshot.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>

#include <algorithm>

std::optional<ClosedTabSnapshot> ClosedTabSnapshot::of(const Document& document)
{
    if (!document.fileURL && document.content().isEmpty() && !document.isModified)
        return std::nullopt;
    ClosedTabSnapshot snapshot;
    snapshot.fileURL = document.fileURL;
    snapshot.untitledName = document.untitledName;
    snapshot.encoding = document.encoding;
    snapshot.lineEnding = document.lineEnding;
    if (document.isModified || !document.fileURL)
        snapshot.content = document.content();
    snapshot.isModified = document.isModified;
    snapshot.selectedRange = document.selectedRange;
    snapshot.cursorPosition = document.cursorPosition;
    snapshot.scrollPosition = document.scrollPosition;
    snapshot.isPinned = document.isPinned;
    return snapshot;
}

Platform::Result<std::shared_ptr<Document>> ClosedTabSnapshot::makeDocument() const
{
    auto document = std::make_shared<Document>(DocumentDefaults::undoLimit());
    if (content) {
        document->fileURL = fileURL;
        document->untitledName = untitledName;
        document->encoding = encoding;
        document->lineEnding = lineEnding;
        document->setContent(*content);
        // Set after the text, so that the stored flag has the last word.
        document->isModified = isModified;
    } else if (fileURL) {
        // A failed read returns its error, and the half-built document is dropped.
        if (auto read = document->read(*fileURL); !read)
            return std::unexpected(read.error());
    }
    document->isPinned = isPinned;
    const qsizetype length = document->content().size();
    // The file may have become shorter since the tab closed. A selection at 90 of length 20
    // becomes 90 and 10 in a text of 100, and 50 and 0 in a text of 50.
    const qsizetype location = std::clamp<qsizetype>(selectedRange.location, 0, length);
    const qsizetype selectionLength = std::clamp<qsizetype>(selectedRange.length, 0, length - location);
    document->selectedRange = Platform::TextRange{location, selectionLength};
    document->cursorPosition = std::clamp<qint64>(cursorPosition, 0, length);
    // Only the vertical position is restored; the view starts at the left edge.
    document->scrollPosition = QPointF(0, std::max<qreal>(0, scrollPosition.y()));
    return document;
}
