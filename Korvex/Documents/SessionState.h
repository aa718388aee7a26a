#pragma once

#include "LineEnding.h"
#include "TextEncoding.h"
#include <Platform/Text/Storage/TextRange.h>

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// One tab of a saved window: the document's identity, caret, selection and scroll
// position and, for an untitled document, its text (inline or in a sidecar file).
struct DocumentState {
    std::optional<QUrl> fileURL;
    TextEncoding encoding = TextEncoding::utf8();
    qint64 cursorPosition = 0;
    QPointF scrollPosition;
    Platform::TextRange selectedRange;
    QUuid tabID;
    bool isPinned = false;
    std::optional<QString> content;
    std::optional<QString> contentFile;
    std::optional<bool> isModified;
    std::optional<QList<qint64>> bookmarks;
    std::optional<LineEnding> lineEnding;
    std::optional<QString> untitledName;

    friend bool operator==(const DocumentState&, const DocumentState&) = default;
};

// What the application remembers of its document windows between runs, and its
// JSON form. Decoding is all or nothing: one bad value anywhere fails the session.
struct SessionState {
    struct WindowState {
        QRectF frame;
        bool isPinned = false;
        QList<DocumentState> documents;
        qint64 activeDocumentIndex = 0;
        double sidebarWidth = 250;
        bool sidebarVisible = true;
        std::optional<bool> splitVisible;
        std::optional<double> splitRatio;
        std::optional<qint64> paneLayout;
        std::optional<QStringList> paneDocumentIDs;
        std::optional<qint64> foldedLocation;
        std::optional<qint64> foldedLength;
        std::optional<QList<Platform::TextRange>> foldedRanges;

        friend bool operator==(const WindowState&, const WindowState&) = default;
    };

    QList<WindowState> windows;

    // Compact JSON; fails only for a value JSON cannot hold (a non-finite number).
    Platform::Result<QByteArray> encode() const;
    static Platform::Result<SessionState> decode(const QByteArray& json);

    friend bool operator==(const SessionState&, const SessionState&) = default;
};
