/*
 * Matches each line of the error output against one pattern and maps its one-based line and column
 * to a clamped range of the text.
 */
#include "SwiftCompilerDiagnostics.h"

#include "LineStarts.h"

#include <QRegularExpression>

namespace SwiftCompilerDiagnostics {

QList<Result> parse(const QString& standardError, const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^<stdin>:(\\d+):(\\d+):\\s+(error|warning|note):\\s*(.+)$"));
    QList<Result> results;
    if (!pattern.isValid())
        return results;
    const QList<qsizetype> starts = lineStarts(text);
    const qsizetype textLength = text.size();
    for (const QStringView piece : QStringView(standardError).split(u'\n')) {
        const QRegularExpressionMatch match = pattern.match(piece);
        if (!match.hasMatch() || match.lastCapturedIndex() < 4)
            continue;
        bool lineOK = false;
        bool columnOK = false;
        // The pattern admits any number of digits, so a number too large for 64 bits fails here
        // and its line is dropped.
        const qint64 lineNumber = match.capturedView(1).toLongLong(&lineOK);
        const qint64 column = match.capturedView(2).toLongLong(&columnOK);
        if (!lineOK || !columnOK)
            continue;
        const QStringView kind = match.capturedView(3);
        if (kind == u"note")
            continue;

        // A line number outside the text is moved to the nearest existing line, so the message is
        // kept.
        const qsizetype lineIndex = static_cast<qsizetype>(std::max<qint64>(0, std::min<qint64>(lineNumber - 1, starts.size() - 1)));
        const qsizetype lineStart = starts[lineIndex];
        const qsizetype lineEnd = lineIndex + 1 < starts.size() ? starts[lineIndex + 1] - 1 : textLength;
        const qint64 columnOffset = std::max<qint64>(0, column - 1);
        // Capping the column offset at the text length first keeps the sum from overflowing on a
        // huge column; the outer limit then stops at the line's end.
        const qsizetype start = static_cast<qsizetype>(std::min<qint64>(lineStart + std::min<qint64>(columnOffset, textLength), lineEnd));
        // Column 9 of "let x = y" gives start 8 and length 1. A column past the end would leave
        // length 0, which is raised to 1 so that there is something to mark.
        const qsizetype length = std::clamp<qsizetype>(lineEnd - start, 1, 64);
        // A mark at the very end of a text without a final line feed would reach
        // one unit past it: keep every range inside the text.
        const Platform::TextRange range = Platform::TextRange{start, length}.clampedTo(textLength);
        results.append({range, kind == u"error" ? 1 : 2, match.captured(4)});
    }
    return results;
}

} // namespace SwiftCompilerDiagnostics
