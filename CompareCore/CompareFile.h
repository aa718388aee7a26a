#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// A file as the compare feature sees it: its decoded text plus what is needed to
// show it and to write it back the way it was read. Aggregate: braces take the
// eleven fields in declaration order.
struct CompareFile {
    std::optional<QUrl> url;      // none for a text that has no file
    QString displayName;
    QString text;                 // the whole decoded text
    QString language;             // lower-case file extension, picks the syntax colouring
    QString encodingName;
    QString lineEndingName;
    QString lineEnding;           // the separator itself ("\n", "\r\n" or "\r"), used on save
    bool hasTrailingNewline = false;
    qint64 byteSize = 0;
    bool isReadOnly = false;
    // Owned by the host's file service; this module only carries it.
    std::shared_ptr<void> handle;

    // A copy with a new text and size; every other field is kept.
    CompareFile updating(QString newText, qint64 newByteSize) const;
};
