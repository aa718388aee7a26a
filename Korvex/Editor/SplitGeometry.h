#pragma once

// The two columns of a split editor area and the ways its ratio changes; the
// ratio (the left column's share) always stays within 0.2 ... 0.8.
namespace SplitGeometry {

constexpr double smallestRatio = 0.2;
constexpr double largestRatio = 0.8;
constexpr double ratioStep = 0.05;
constexpr double columnGap = 8;
constexpr double dividerWidth = 6;

double clampedRatio(double ratio);

struct Columns {
    double leftWidth;    // from the area's left edge
    double rightX;       // relative to the area's left edge
    double rightWidth;
    double dividerX;     // relative to the area's left edge
};

// The columns of an editor area `areaWidth` wide (after scroller, sidebar and minimap).
Columns columns(double areaWidth, double ratio);

// The ratio after dragging the divider `delta` points in an area `areaWidth` wide.
double draggedRatio(double ratio, double delta, double areaWidth);

} // namespace SplitGeometry
