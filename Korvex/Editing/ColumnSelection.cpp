#include "ColumnSelection.h"

#include <Platform/Text/Storage/TextStorage.h>

namespace ColumnSelection {

std::optional<Result> between(const Platform::TextStorage& storage, LineColumn from, LineColumn to)
{
    const qsizetype firstLine = qMin(from.line, to.line);
    const qsizetype lastLine = qMax(from.line, to.line);
    const qsizetype firstColumn = qMax<qsizetype>(0, qMin(from.column, to.column));
    const qsizetype lastColumn = qMax<qsizetype>(0, qMax(from.column, to.column));
    if (firstLine < 1 || lastLine > storage.lineCount())
        return std::nullopt;

    Result result;
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const Platform::TextRange content = storage.lineContentRange(line - 1);
        const qsizetype start = content.location + qMin(content.length, firstColumn);
        const qsizetype end = content.location + qMin(content.length, lastColumn);
        if (start < end)
            result.ranges.push_back(Platform::TextRange::fromBounds(start, end));
    }
    if (result.ranges.empty()) {
        const Platform::TextRange content = storage.lineContentRange(firstLine - 1);
        result.caret = content.location + qMin(content.length, firstColumn);
    }
    return result;
}

} // namespace ColumnSelection
