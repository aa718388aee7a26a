#include "LanguageDecorations.h"

#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Appearance/Localization.h>

#include <QStringList>

#include <algorithm>

using Platform::TextRange;

namespace LanguageDecorations {

std::optional<TextRange> clamped(TextRange range, qsizetype length)
{
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype end = std::clamp<qsizetype>(range.location + std::max<qsizetype>(range.length, 0), start, length);
    if (end > start)
        return TextRange{start, end - start};
    if (start < length)
        return TextRange{start, 1};
    return std::nullopt;
}

QString diagnosticColorKey(qint64 severity)
{
    return severity < 2 ? QStringLiteral("error") : QStringLiteral("warning");
}

QColor diagnosticColor(qint64 severity, const ThemeColors& colors)
{
    const QString hex = colors.value(diagnosticColorKey(severity), QStringLiteral("#f14c4c"));
    // The platform's red, as the system draws it.
    return colorFromHex(hex).value_or(QColor(255, 59, 48));
}

std::vector<Platform::Overlay> diagnosticOverlays(const QList<LSPDiagnostic>& diagnostics,
                                                  const Platform::TextStorage& text, const ThemeColors& colors)
{
    std::vector<Platform::Overlay> runs;
    runs.reserve(std::size_t(diagnostics.size()));
    for (const LSPDiagnostic& diagnostic : diagnostics) {
        auto range = clamped(diagnostic.range, text.length());
        // A point diagnostic at a line's end underlines nothing rather than the line feed.
        if (!range || (diagnostic.range.length <= 0 && text.characterAt(range->location) == u'\n'))
            continue;
        Platform::OverlayStyle style;
        style.underline = Platform::UnderlineStyle::Thick;
        style.underlineColor = diagnosticColor(diagnostic.severity, colors);
        runs.push_back({*range, style});
    }
    return runs;
}

QString semanticTokenColorKey(const QString& type)
{
    struct Row {
        QStringList types;
        const char* key;
    };
    static const std::vector<Row> rows{
        {{QStringLiteral("comment")}, "comment"},
        {{QStringLiteral("string")}, "string"},
        {{QStringLiteral("number")}, "number"},
        {{QStringLiteral("keyword"), QStringLiteral("modifier")}, "keyword"},
        {{QStringLiteral("operator")}, "operator"},
        {{QStringLiteral("decorator")}, "decorator"},
        {{QStringLiteral("regexp")}, "regex"},
        {{QStringLiteral("class"), QStringLiteral("struct"), QStringLiteral("enum"), QStringLiteral("interface"),
          QStringLiteral("type"), QStringLiteral("typeParameter"), QStringLiteral("namespace"), QStringLiteral("event"),
          QStringLiteral("concept")},
         "type"},
        {{QStringLiteral("function"), QStringLiteral("method"), QStringLiteral("macro")}, "function"},
        {{QStringLiteral("parameter"), QStringLiteral("label")}, "parameter"},
        {{QStringLiteral("property")}, "property"},
        {{QStringLiteral("enumMember")}, "constant"},
        {{QStringLiteral("variable"), QStringLiteral("identifier")}, "variable"},
        {{QStringLiteral("bracket"), QStringLiteral("punctuation")}, "punctuation"},
    };
    for (const Row& row : rows) {
        if (row.types.contains(type))
            return QString::fromLatin1(row.key);
    }
    return QStringLiteral("foreground");
}

std::optional<QColor> semanticTokenColor(const QString& type, const ThemeColors& colors)
{
    const QString key = semanticTokenColorKey(type);
    const QString hex = colors.contains(key) ? colors.value(key)
                                             : colors.value(QStringLiteral("foreground"), QStringLiteral("#d4d4d4"));
    return colorFromHex(hex);
}

std::vector<Platform::Overlay> semanticTokenOverlays(const QList<LSPSemanticToken>& tokens, qsizetype textLength,
                                                     const ThemeColors& colors)
{
    std::vector<Platform::Overlay> runs;
    runs.reserve(std::size_t(tokens.size()));
    QHash<QString, std::optional<QColor>> byType;
    for (const LSPSemanticToken& token : tokens) {
        if (token.range.length <= 0 || token.range.location < 0 || token.range.location + token.range.length > textLength)
            continue;
        auto found = byType.find(token.type);
        if (found == byType.end())
            found = byType.insert(token.type, semanticTokenColor(token.type, colors));
        if (!*found)
            continue;
        Platform::OverlayStyle style;
        style.foreground = **found;
        runs.push_back({token.range, style});
    }
    return runs;
}

LineColumn lineAndColumn(qsizetype offset, QStringView text)
{
    const qsizetype end = std::clamp<qsizetype>(offset, 0, text.size());
    LineColumn result;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == u'\n') {
            ++result.line;
            lineStart = i + 1;
        }
    }
    result.column = end - lineStart + 1;
    return result;
}

std::optional<QString> symbolKindName(std::optional<qint64> kind)
{
    static const char* const names[] = {
        "檔案", "模組", "命名空間", "套件", "類別", "方法", "屬性", "欄位", "建構子",
        "列舉", "介面", "函式", "變數", "常數", "字串", "數字", "布林", "陣列",
        "物件", "鍵", "空值", "列舉成員", "結構", "事件", "運算子", "型別參數",
    };
    if (!kind || *kind < 1 || *kind > qint64(std::size(names)))
        return std::nullopt;
    return Localization::string(QString::fromUtf8(names[*kind - 1]));
}

QList<LSPDocumentSymbol> outlineFromTreeSitter(const std::vector<TreeSitterHighlighter::Symbol>& symbols)
{
    QList<LSPDocumentSymbol> outline;
    outline.reserve(qsizetype(symbols.size()));
    // The outline lists what the file defines, not what it calls, and a row
    // takes the caret to the name rather than selecting a whole class body.
    for (const TreeSitterHighlighter::Symbol& symbol : symbols) {
        if (symbol.definition)
            outline.append({symbol.name, symbol.kind, std::nullopt, symbol.range, symbol.nameRange, {}});
    }
    return outline;
}

bool isMarkdownExtension(const QString& extension)
{
    return extension == u"md" || extension == u"markdown" || extension == u"mdown" || extension == u"mkd";
}

} // namespace LanguageDecorations

namespace LanguageDecorations {

QList<WorkspaceDiagnostic> located(const QUrl& url, const QList<LSPDiagnostic>& diagnostics,
                                   const Platform::TextStorage& text)
{
    QList<WorkspaceDiagnostic> list;
    list.reserve(diagnostics.size());
    for (const LSPDiagnostic& diagnostic : diagnostics) {
        const qsizetype offset = std::clamp<qsizetype>(diagnostic.range.location, 0, text.length());
        const qsizetype line = text.lineForOffset(offset);
        list.append({url, diagnostic, line + 1, offset - text.lineStart(line) + 1});
    }
    return list;
}

void sortWorkspaceDiagnostics(QList<WorkspaceDiagnostic>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const WorkspaceDiagnostic& a, const WorkspaceDiagnostic& b) {
        const QString pathA = a.url.toLocalFile();
        const QString pathB = b.url.toLocalFile();
        if (pathA != pathB)
            return pathA < pathB;
        return a.line < b.line;
    });
}

} // namespace LanguageDecorations
