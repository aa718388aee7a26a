#include "CommandPaletteSymbols.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

std::vector<CommandPaletteSymbols::FileRow> CommandPaletteSymbols::fileRows(const QString& text, const QString& extension)
{
    std::vector<FileRow> rows;
    if (text.size() > maxFileLength)
        return rows;
    const std::vector<qsizetype> starts = ProjectSymbolIndex::lineStarts(text);
    const auto lineNumber = [&starts](qsizetype offset) {
        return int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
    };
    QSet<QString> seen;
    const auto add = [&](const QString& name, const QString& kind, int line) {
        if (!seen.contains(name + QLatin1Char('#') + QString::number(line))) {
            seen.insert(name + QLatin1Char('#') + QString::number(line));
            rows.push_back({name, kind + QStringLiteral(" · ") + Localization::format(QStringLiteral("第 %d 行"), {line}), line});
        }
    };
    const std::vector<TreeSitterHighlighter::Symbol> symbols = TreeSitterHighlighter::shared().symbols(text, extension);
    for (const TreeSitterHighlighter::Symbol& symbol : symbols)
        add(symbol.name, symbol.kind, lineNumber(symbol.range.location));
    if (!symbols.empty())
        return rows;
    static const QRegularExpression declaration(QStringLiteral(
        "\\b(?:class|struct|enum|protocol|actor|extension|interface|trait|typealias|func|function|def|fun|fn|let|var|const|val)"
        "\\s+([A-Za-z_][A-Za-z0-9_]*)"));
    for (auto match = declaration.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.hasCaptured(1))
            add(found.captured(1), QStringLiteral("symbol"), lineNumber(found.capturedStart(1)));
    }
    return rows;
}

std::vector<CommandPaletteSymbols::ProjectRow> CommandPaletteSymbols::projectRows(
    const std::vector<ProjectSymbolIndex::Symbol>& symbols, const QUrl& shownFile)
{
    std::vector<ProjectRow> rows;
    const size_t walked = std::min(symbols.size(), size_t(projectRowLimit));
    for (size_t index = 0; index < walked; ++index) {
        const ProjectSymbolIndex::Symbol& symbol = symbols[index];
        if (symbol.url == shownFile)
            continue;
        const QString path = symbol.url.toLocalFile();
        rows.push_back({symbol.name,
                        symbol.kind + QStringLiteral(" · ") + QFileInfo(path).fileName() + QLatin1Char(':') + QString::number(symbol.line),
                        path, symbol.line});
    }
    return rows;
}
