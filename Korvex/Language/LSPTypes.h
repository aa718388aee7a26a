#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The plain values in which the language services hand positions, edits,
// diagnostics, symbols and server answers around. Ranges are UTF-16 spans of the
// text their producer worked on; lines and characters are 0-based, characters in
// UTF-16 units. Kinds and severities keep the protocol's numbers. Values only:
// they own what they hold and may be built on any thread.

struct LSPPosition {
    qint64 line = 0;
    qint64 character = 0;  // past the line's end stands for the line's end

    friend bool operator==(const LSPPosition&, const LSPPosition&) = default;
};

struct LSPLocation {
    QUrl url;
    Platform::TextRange range;  // empty at 0 when not placed in the decoded text
    LSPPosition start;          // as sent; 0:0 when the server sent none
    std::optional<LSPPosition> end;
};

struct LSPTextEdit {
    LSPPosition start;
    LSPPosition end;  // equal to start for an insertion
    QString newText;
};

struct LSPWorkspaceEdit {
    // Edits per file in the order the server listed them; never an empty list.
    QHash<QUrl, QList<LSPTextEdit>> editsByURL;
    // The server also asked to create, rename or delete files, which the editor
    // does not do: the edit cannot be applied as the server meant it.
    bool hasFileOperations = false;
};

struct LSPDiagnostic {
    Platform::TextRange range;
    qint64 severity = 1;  // 1 error, 2 warning, 3 information, 4 hint
    QString message;
    // The server's own object (empty for the editor's own diagnostics): a
    // code-action request gives it back whole, since a server finds the fixes
    // it offers by what it published (its code, source, data and message).
    QJsonObject raw;
};

struct LSPCompletionItem {
    QString label;
    std::optional<QString> detail;
    QString insertText;
    std::optional<Platform::TextRange> textEditRange;
    std::optional<qint64> kind;
};

struct LSPHover {
    QString text;  // as received; never empty
    std::optional<Platform::TextRange> range;
};

struct LSPSignatureInformation {
    QString label;
    std::optional<QString> documentation;
    QList<QString> parameters;
};

struct LSPSignatureHelp {
    QList<LSPSignatureInformation> signatures;  // never empty when decoded
    qint64 activeSignature = 0;
    qint64 activeParameter = 0;

    // The shown signature (the active one, clamped), its active parameter and
    // its documentation, separated by blank lines.
    QString displayText() const;
};

struct LSPCommand {
    QString title;
    QString command;
    QJsonArray arguments;
};

struct LSPCodeAction {
    QString title;
    std::optional<QString> kind;
    std::optional<LSPWorkspaceEdit> edit;
    std::optional<LSPCommand> command;
    std::optional<QJsonValue> data;
    QJsonObject raw;  // sent back unchanged to resolve the action
};

struct LSPCodeLens {
    Platform::TextRange range;
    std::optional<LSPCommand> command;  // absent until resolved
    std::optional<QJsonValue> data;
    QJsonObject raw;
};

struct LSPInlayHint {
    LSPPosition position;
    qint64 offset = 0;  // of position, in the text the hint was decoded against
    QString label;
    std::optional<qint64> kind;
    bool paddingLeft = false;
    bool paddingRight = false;

    friend bool operator==(const LSPInlayHint&, const LSPInlayHint&) = default;
};

struct LSPDocumentSymbol {
    QString name;
    std::optional<QString> detail;
    std::optional<qint64> kind;
    Platform::TextRange range;
    Platform::TextRange selectionRange;
    QList<LSPDocumentSymbol> children;
};

struct LSPWorkspaceSymbol {
    QString name;
    std::optional<qint64> kind;
    std::optional<QString> containerName;
    std::optional<LSPLocation> location;
};

struct LSPCallHierarchyItem {
    QString name;
    std::optional<qint64> kind;
    std::optional<QString> detail;
    LSPLocation location;
    QJsonObject raw;  // sent back unchanged for incoming and outgoing calls
};

struct LSPSemanticToken {
    Platform::TextRange range;
    QString type;
};

struct LSPPrepareRename {
    std::optional<Platform::TextRange> range;
    std::optional<QString> placeholder;
};
