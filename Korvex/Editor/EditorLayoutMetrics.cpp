#include "EditorLayoutMetrics.h"

#include <algorithm>
#include <cmath>

namespace EditorLayoutMetrics {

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
