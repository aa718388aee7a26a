#include "EditorLayoutMetrics.h"

#include <algorithm>
#include <cmath>

namespace EditorLayoutMetrics {

qreal estimatedDocumentHeight(qsizetype lineCount, qsizetype length, qreal lineHeight, qreal maxAdvance,
                              qreal width)
{
    const qsizetype lines = std::max<qsizetype>(lineCount, 1);
    const qsizetype columns = std::max<qsizetype>(qsizetype(width / std::max<qreal>(maxAdvance, 1)), 20);
    const qsizetype averageLength = std::max<qsizetype>(length / lines, 1);
    const qsizetype rowsPerLine = std::max<qsizetype>((averageLength + columns - 1) / columns, 1);
    return qreal(lines) * qreal(rowsPerLine) * std::max<qreal>(lineHeight * 1.35, 10) + 20;
}

qreal knobProportion(qreal visibleHeight, qreal documentHeight)
{
    qreal proportion = 1;
    if (visibleHeight >= 1)
        proportion = visibleHeight / std::max(documentHeight, visibleHeight);
    else if (documentHeight >= 1)
        proportion = 1 / documentHeight;
    return std::clamp<qreal>(proportion, 0.04, 1);
}

qreal splitPrimaryWidth(qreal areaWidth, qreal ratio)
{
    return std::max<qreal>((areaWidth - 8) * std::clamp<qreal>(ratio, 0.2, 0.8), smallestSplitSide);
}

} // namespace EditorLayoutMetrics
