#include "CaretPlacement.h"

#include <Platform/Text/Storage/TextStorage.h>

namespace CaretPlacement {

std::optional<qsizetype> adjacentLine(const Platform::TextStorage& storage, qsizetype reference, bool above)
{
    const qsizetype location = qBound<qsizetype>(0, reference, storage.length());
    const qsizetype line = storage.lineForOffset(location);
    const qsizetype column = location - storage.lineStart(line);
    qsizetype target = 0;
    if (above) {
        if (line == 0)
            return std::nullopt;
        target = line - 1;
    } else {
        if (storage.lineEnd(line) >= storage.length())
            return std::nullopt;
        target = line + 1;
    }
    const Platform::TextRange content = storage.lineContentRange(target);
    return content.location + qMin(column, content.length);
}

} // namespace CaretPlacement
