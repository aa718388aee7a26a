/*
 * Supplies the built-in dark and light themes, looks up syntax colours and mixes two colours. Both
 * themes are built from positional braces, so each value's place decides which field it fills, and
 * the order has to match the declaration of CompareTheme. Syntax colours are found by token name
 * at drawing time, with fallbacks, so a table may leave names out.
 */
#include "CompareTheme.h"

#include <Platform/Text/FontSize.h>

#include <QFontDatabase>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// Splits 0xRRGGBB into its bytes and gives an opaque colour: 0x264F78 becomes 38, 79, 120.
QColor rgb(quint32 value)
{
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

// Names are read as Latin-1, so they should stay plain ASCII. If a name occurs twice, the later
// entry replaces the earlier one.
QHash<QString, QColor> syntaxTable(std::initializer_list<std::pair<const char*, quint32>> entries)
{
    QHash<QString, QColor> table;
    for (const auto& [name, value] : entries)
        table.insert(QString::fromLatin1(name), rgb(value));
    return table;
}

// Uses the desktop's fixed-pitch font, so that characters line up in columns.
QFont systemEditorFont()
{
    return Platform::fontWithSize(QFontDatabase::systemFont(QFontDatabase::FixedFont), 12);
}

QFont systemLineNumberFont()
{
    // Line numbers are right-aligned; the system font's digits are of equal
    // width in the fonts this desktop ships.
    return Platform::fontWithSize(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 10);
}

QFont systemInterfaceFont()
{
    return Platform::fontWithSize(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 11);
}

} // namespace

// The line breaks follow groups of fields. The three rows of four after the filler colour are
// deletion, insertion and change, each as normal, strong, line number and intraline. Neighbouring
// fields share the type QColor, so two swapped values still compile and show up only on screen.
CompareTheme CompareTheme::dark()
{
    return CompareTheme{
        true,
        rgb(0x1E1E1E), rgb(0x2D2D2D), rgb(0x2D2D2D), rgb(0x282828), rgb(0x2D2D2D), rgb(0x3C3C3C),
        rgb(0xCCCCCC), rgb(0x969696), rgb(0x3794FF),
        rgb(0x1E1E1E), rgb(0xD4D4D4), rgb(0x858585), rgb(0x1E1E1E), rgb(0x264F78), rgb(0x252526),
        rgb(0x232324),
        rgb(0x3A2224), rgb(0x4A2528), rgb(0x402326), rgb(0x6A3036),
        rgb(0x1E3524), rgb(0x24422D), rgb(0x213A29), rgb(0x356343),
        rgb(0x1F2A3A), rgb(0x243B57), rgb(0x223247), rgb(0x355B87),
        rgb(0x3C3C3C), rgb(0x4F6A88), rgb(0x7FC4FF), rgb(0x24405C),
        rgb(0x5A4A10), rgb(0x8A6A10),
        syntaxTable({{"foreground", 0xD4D4D4}, {"comment", 0x6A9955}, {"keyword", 0x569CD6},
                     {"controlKeyword", 0xC586C0}, {"string", 0xCE9178}, {"number", 0xB5CEA8},
                     {"function", 0xDCDCAA}, {"type", 0x4EC9B0}, {"variable", 0x9CDCFE},
                     {"constant", 0x4FC1FF}, {"operator", 0xD4D4D4}, {"punctuation", 0xD4D4D4},
                     {"tag", 0x569CD6}, {"attribute", 0x9CDCFE}, {"decorator", 0xDCDCAA},
                     {"preprocessor", 0xC586C0}, {"namespace", 0x4EC9B0}}),
        systemEditorFont(), systemLineNumberFont(), systemInterfaceFont(),
    };
}

// Fills the same fields in the same order as dark(), with the same token names. A name added to
// one table alone would fall back to "foreground" in the other.
CompareTheme CompareTheme::light()
{
    return CompareTheme{
        false,
        rgb(0xF2F3F5), rgb(0xE9EAEE), rgb(0xE9EAEE), rgb(0xF3F4F6), rgb(0xE9EAEE), rgb(0xCFD2D7),
        rgb(0x111214), rgb(0x555A63), rgb(0x0066CC),
        rgb(0xFFFFFF), rgb(0x111111), rgb(0x1F6F7D), rgb(0xF3F6F8), rgb(0xB6D9FF), rgb(0xEEF0F3),
        rgb(0xF7F8F9),
        rgb(0xFDECEB), rgb(0xFBDEDB), rgb(0xF9DEDC), rgb(0xF2B6B1),
        rgb(0xEAF7EE), rgb(0xD9F2E1), rgb(0xDCF1E3), rgb(0xA9E2BC),
        rgb(0xEEF4FD), rgb(0xD6E5FA), rgb(0xDFEAFA), rgb(0xB6D0F6),
        rgb(0xFFFFFF), rgb(0xA9BFD8), rgb(0x0B62B5), rgb(0xE8F1FC),
        rgb(0xFFE58A), rgb(0xFFBE45),
        syntaxTable({{"foreground", 0x111111}, {"comment", 0x008000}, {"keyword", 0x0000FF},
                     {"controlKeyword", 0xAF00DB}, {"string", 0xA31515}, {"number", 0x098658},
                     {"function", 0x795E26}, {"type", 0x267F99}, {"variable", 0x001080},
                     {"constant", 0x0070C1}, {"operator", 0x000000}, {"punctuation", 0x000000},
                     {"tag", 0x800000}, {"attribute", 0xFF0000}, {"decorator", 0x795E26},
                     {"preprocessor", 0xAF00DB}, {"namespace", 0x267F99}}),
        systemEditorFont(), systemLineNumberFont(), systemInterfaceFont(),
    };
}

// Searching with constFind leaves the table unchanged for unknown names, where a non-const
// operator[] would insert an empty entry.
QColor CompareTheme::color(const QString& forToken) const
{
    if (const auto it = syntax.constFind(forToken); it != syntax.constEnd())
        return *it;
    if (const auto it = syntax.constFind(QStringLiteral("foreground")); it != syntax.constEnd())
        return *it;
    // Reached only when the table has no "foreground" entry, for instance in a default-constructed
    // theme.
    return editorText;
}

QColor blendedColor(const QColor& base, qreal fraction, const QColor& tint, const QColor& fallback)
{
    if (!base.isValid() || !tint.isValid())
        return fallback;
    // A fraction outside the range is limited, not extrapolated: 1.4 counts as 1, so no channel
    // leaves the span between the two colours.
    const qreal f = std::clamp<qreal>(fraction, 0, 1);
    const QColor a = base.toRgb();
    const QColor b = tint.toRgb();
    // Mixes one channel in a straight line: from 0 toward 1 with fraction 0.25 gives 0.25, about
    // 64 of 255. Alpha goes through the same formula, so a translucent tint also changes the
    // opacity.
    const auto mix = [f](float x, float y) { return x + (y - x) * float(f); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}
