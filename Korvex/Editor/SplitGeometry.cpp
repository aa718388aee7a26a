#include "SplitGeometry.h"

#include "EditorLayoutMetrics.h"

#include <algorithm>

namespace SplitGeometry {

double clampedRatio(double ratio)
{
    return std::clamp(ratio, smallestRatio, largestRatio);
}

Columns columns(double areaWidth, double ratio)
{
    const double V = std::max(areaWidth, 100.0);
    const double L = EditorLayoutMetrics::splitPrimaryWidth(V, ratio);
    return {L, L + columnGap, std::max(V - L - columnGap, 80.0), L + 1};
}

double draggedRatio(double ratio, double delta, double areaWidth)
{
    return clampedRatio(ratio + delta / std::max(areaWidth, 100.0));
}

} // namespace SplitGeometry
