#pragma once

#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Editor/WorkspaceDiagnostic.h>
#include <Korvex/Language/LSPTypes.h>

#include <Platform/Text/OverlayStyle.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <QColor>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// What the language services draw, as plain values: the colours of diagnostic
// underlines and semantic tokens from a theme's colour table, the overlay runs
// a view is given, the names of symbol kinds and the outline entries made from
// tree-sitter symbols. Widget-free; any thread.
namespace LanguageDecorations {

using ThemeColors = QMap<QString, QString>;

// A range from an answer computed against an older text, made to fit `length`:
// none when nothing of it is left. An empty range inside a line widens to the
// character after it, so that a point diagnostic still shows.
std::optional<Platform::TextRange> clamped(Platform::TextRange range, qsizetype length);

// "error" for severities below 2 (0 and negative count as errors), else "warning".
QString diagnosticColorKey(qint64 severity);
// The theme's colour for the key, "#f14c4c" without it, the platform's red when
// the theme's text is no colour.
QColor diagnosticColor(qint64 severity, const ThemeColors& colors);
// Thick underlines over each diagnostic, clamped to `text`; later ones win where
// they overlap.
std::vector<Platform::Overlay> diagnosticOverlays(const QList<LSPDiagnostic>& diagnostics,
                                                  const Platform::TextStorage& text, const ThemeColors& colors);

// The theme key of a semantic token type ("foreground" for types outside the table).
QString semanticTokenColorKey(const QString& type);
// The key's colour, else the theme's "foreground", else "#d4d4d4"; none when that
// text does not parse (the token keeps its syntax colour).
std::optional<QColor> semanticTokenColor(const QString& type, const ThemeColors& colors);
std::vector<Platform::Overlay> semanticTokenOverlays(const QList<LSPSemanticToken>& tokens, qsizetype textLength,
                                                     const ThemeColors& colors);

// 1-based line and UTF-16 column of an offset, clamped to the text.
struct LineColumn {
    qsizetype line = 1;
    qsizetype column = 1;
    friend bool operator==(const LineColumn&, const LineColumn&) = default;
};
LineColumn lineAndColumn(qsizetype offset, QStringView text);

// The translated name of a protocol symbol kind (1 … 26); none for others.
std::optional<QString> symbolKindName(std::optional<qint64> kind);

// The definitions among tree-sitter symbols as a flat outline: the kind word as
// detail, no kind, the definition's range, and the name as selection range.
QList<LSPDocumentSymbol> outlineFromTreeSitter(const std::vector<TreeSitterHighlighter::Symbol>& symbols);

// The Markdown extensions whose outline comes from headings and whose text is linted.
bool isMarkdownExtension(const QString& extension);


// A file's diagnostics with their lines and columns in the storage's text
// (read from its line index: no scan of the text).
QList<WorkspaceDiagnostic> located(const QUrl& url, const QList<LSPDiagnostic>& diagnostics,
                                   const Platform::TextStorage& text);
// Ordered by file path (string order), then line; equal path and line keep their order.
void sortWorkspaceDiagnostics(QList<WorkspaceDiagnostic>& list);
} // namespace LanguageDecorations
