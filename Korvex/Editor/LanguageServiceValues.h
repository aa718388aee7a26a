#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>

#include <optional>

// The language-service values the editor text view draws. Only the fields the
// view reads are here; the language services add what they exchange with a
// server.

struct LSPCommand {
    QString title;
    friend bool operator==(const LSPCommand&, const LSPCommand&) = default;
};

struct LSPInlayHint {
    qsizetype offset = 0; // UTF-16 offset in the document text
    QString label;
    bool paddingLeft = false; // 4 pixels of left padding instead of 1
    friend bool operator==(const LSPInlayHint&, const LSPInlayHint&) = default;
};

struct LSPCodeLens {
    Platform::TextRange range; // its location anchors the button; equal ranges are the same lens
    std::optional<LSPCommand> command;
    friend bool operator==(const LSPCodeLens&, const LSPCodeLens&) = default;
};
