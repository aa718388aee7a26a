#pragma once

#include <QtGlobal>

// The fixed sizes of the editor area and the arithmetic of its offset scrolling,
// free of any view so that they can be checked on their own.
namespace EditorLayoutMetrics {

constexpr qreal flatToolbarHeight = 30;
constexpr qreal tabStripHeight = 36;
constexpr qreal findBarHeight = 36;
constexpr qreal markdownToolbarHeight = 30;
constexpr qreal statusBarHeight = 22;
constexpr qreal scrollerWidth = 14;
constexpr qreal minimapWidth = 92;
constexpr qreal smallestAreaWidth = 100;
constexpr qreal smallestHeightBelowChrome = 100;
constexpr qreal smallestEditorHeight = 60;
constexpr qreal smallestSplitSide = 80;
constexpr qreal containerWidthLoss = 8;
constexpr qreal smallestLayoutWidth = 80;
constexpr qreal unwrappedContainerWidth = 100000;
constexpr qsizetype largeTextThreshold = 1000000;  // more than this many UTF-16 units
constexpr qreal extraHeightBelowText = 20;
constexpr qreal horizontalOverscroll = 10;
constexpr qreal caretMargin = 12;

// The scroller's knob share for a visible height and a document height, 0.04 ... 1.
qreal knobProportion(qreal visibleHeight, qreal documentHeight);

// The primary side's width of a split editor area of width `areaWidth`.
qreal splitPrimaryWidth(qreal areaWidth, qreal ratio);

} // namespace EditorLayoutMetrics
