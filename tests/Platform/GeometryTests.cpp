/*
 * Checks conversions of rectangles between bottom-left and top-left origins against hand-worked
 * numbers.
 */
#include <Platform/Foundation/Geometry.h>

#include <gtest/gtest.h>

TEST(GeometryTest, FlippingMirrorsVerticallyAndIsItsOwnInverse)
{
    const QRectF bottomLeft(10, 20, 300, 200);  // 20 above the bottom of a 1000-high area
    const QRectF topLeft = Platform::toTopLeftOrigin(bottomLeft, 1000);
    // The new y is 1000 - 20 - 200 = 780; x and size stay.
    EXPECT_EQ(topLeft, QRectF(10, 780, 300, 200));
    EXPECT_EQ(Platform::toBottomLeftOrigin(topLeft, 1000), bottomLeft);
    EXPECT_EQ(Platform::flippedRect(QRectF(0, 0, 50, 1000), 1000), QRectF(0, 0, 50, 1000));
}
