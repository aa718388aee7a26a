#pragma once

#include <Korvex/Documents/LineEnding.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Platform/Foundation/Result.h>
#include <Platform/Text/Storage/TextRange.h>

#include <QPointF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class Document;

// What is kept of a closed tab to bring it back: a value, holding no reference
// to the document or its undo history.
struct ClosedTabSnapshot {
    std::optional<QUrl> fileURL;
    std::optional<QString> untitledName;
    TextEncoding encoding = TextEncoding::utf8();
    LineEnding lineEnding = LineEnding::lf;
    // The text of a modified or untitled document; none for a clean file, which
    // is read again from disk.
    std::optional<QString> content;
    bool isModified = false;
    Platform::TextRange selectedRange;
    qint64 cursorPosition = 0;
    QPointF scrollPosition;
    bool isPinned = false;

    // None for an untitled document that is empty and not modified (nothing to bring back).
    static std::optional<ClosedTabSnapshot> of(const Document& document);
    // A new document from the snapshot: its stored text and modified flag, or the
    // file read again; the selection and caret are clamped to the text.
    Platform::Result<std::shared_ptr<Document>> makeDocument() const;
};
