/*
 * Pins down the dark and light palettes, the lookup of token colours, the row height and colour
 * blending. A theme is a plain value: the tests copy one, change its fields and check that the
 * source keeps its own. A changed palette entry has to be changed in the table here as well.
 */
#include <CompareUI/CompareTheme.h>

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

// Splits 0xRRGGBB into its bytes: 0x3794FF becomes 55, 148, 255.
QColor rgb(quint32 value)
{
    return QColor::fromRgb(int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF);
}

} // namespace

TEST(CompareTheme, PalettesHoldTheirColours)
{
    const CompareTheme dark = CompareTheme::dark();
    const CompareTheme light = CompareTheme::light();
    struct Case {
        const char* name;
        // A pointer to member lets one table entry read the same field from both palettes.
        QColor CompareTheme::*field;
        quint32 dark;
        quint32 light;
    };
    const Case cases[] = {
        {"windowBackground", &CompareTheme::windowBackground, 0x1E1E1E, 0xF2F3F5},
        {"separator", &CompareTheme::separator, 0x3C3C3C, 0xCFD2D7},
        {"accent", &CompareTheme::accent, 0x3794FF, 0x0066CC},
        {"lineNumberText", &CompareTheme::lineNumberText, 0x858585, 0x1F6F7D},
        {"fillerBackground", &CompareTheme::fillerBackground, 0x232324, 0xF7F8F9},
        {"deleteStrongBackground", &CompareTheme::deleteStrongBackground, 0x4A2528, 0xFBDEDB},
        {"insertIntralineBackground", &CompareTheme::insertIntralineBackground, 0x356343, 0xA9E2BC},
        {"changeLineNumberBackground", &CompareTheme::changeLineNumberBackground, 0x223247, 0xDFEAFA},
        {"arrowBorder", &CompareTheme::arrowBorder, 0x4F6A88, 0xA9BFD8},
        {"searchCurrentBackground", &CompareTheme::searchCurrentBackground, 0x8A6A10, 0xFFBE45},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dark.*(c.field), rgb(c.dark)) << c.name;
        EXPECT_EQ(light.*(c.field), rgb(c.light)) << c.name;
    }
    EXPECT_TRUE(dark.isDark);
    EXPECT_FALSE(light.isDark);
    // Both palettes hold 17 token colours, so adding a token means adding it to each of them and
    // raising these counts.
    EXPECT_EQ(dark.syntax.size(), 17);
    EXPECT_EQ(light.syntax.keys().size(), 17);
    EXPECT_EQ(light.syntax.value(QStringLiteral("controlKeyword")), rgb(0xAF00DB));
    EXPECT_EQ(dark.syntax.value(QStringLiteral("namespace")), rgb(0x4EC9B0));
    EXPECT_EQ(dark.editorFont, light.editorFont);
    // QFontInfo describes the font actually resolved on the platform, not the one asked for.
    EXPECT_EQ(QFontInfo(dark.editorFont).pixelSize(), 12);
    EXPECT_EQ(QFontInfo(dark.lineNumberFont).pixelSize(), 10);
}

TEST(CompareTheme, TokenColourFallsBackToForegroundThenEditorText)
{
    const CompareTheme dark = CompareTheme::dark();
    EXPECT_EQ(dark.color(QStringLiteral("keyword")), rgb(0x569CD6));
    EXPECT_EQ(dark.color(QStringLiteral("noSuchToken")), rgb(0xD4D4D4));

    CompareTheme custom = CompareTheme::light();
    // Replaces the whole map, so "keyword" is missing and "foreground" is the next choice. Once
    // the map is empty, editorText is the last resort.
    custom.syntax = {{QStringLiteral("foreground"), Qt::red}};
    EXPECT_EQ(custom.color(QStringLiteral("keyword")), QColor(Qt::red));
    custom.syntax.clear();
    custom.editorText = Qt::green;
    EXPECT_EQ(custom.color(QStringLiteral("keyword")), QColor(Qt::green));
}

TEST(CompareTheme, RowHeightIsTwentyOnEveryThemeAndCopiesAreIndependent)
{
    const CompareTheme built{};
    EXPECT_EQ(built.rowHeight(), 20);
    EXPECT_EQ(CompareTheme::dark().rowHeight(), 20);

    const CompareTheme original = CompareTheme::light();
    CompareTheme copy = original;
    copy.accent = Qt::magenta;
    // Writing through the copy makes Qt's shared container detach, so the original map keeps its
    // entry.
    copy.syntax[QStringLiteral("keyword")] = Qt::magenta;
    EXPECT_EQ(original.accent, rgb(0x0066CC));
    EXPECT_EQ(original.color(QStringLiteral("keyword")), rgb(0x0000FF));
}

TEST(CompareTheme, BlendingMovesTowardTheTintByTheFraction)
{
    // The exact results are 138.75, 63.75 and 213.75, so the channels are rounded; truncating
    // would give 138, 63 and 213.
    const QColor blended = blendedColor(QColor(100, 0, 200), 0.25, QColor(Qt::white), Qt::red);
    EXPECT_EQ(blended.red(), 139);   // 100 + 155 · 0.25
    EXPECT_EQ(blended.green(), 64);  // 255 · 0.25
    EXPECT_EQ(blended.blue(), 214);  // 200 + 55 · 0.25
    // An invalid base colour cannot be blended, so the last argument is returned unchanged.
    EXPECT_EQ(blendedColor(QColor(), 0.25, Qt::white, Qt::red), QColor(Qt::red));
}
