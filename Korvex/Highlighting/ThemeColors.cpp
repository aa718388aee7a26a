/*
 * Looks up a theme key's hex text and, separately, parses such text into a colour.
 */
#include "ThemeColors.h"

#include <cctype>

namespace ThemeColor {

std::optional<QColor> fromHex(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    if (hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    // Needed before toUInt, which also takes a "0x" prefix: "0x12ab" has six units but fails here
    // on its x.
    for (const QChar c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7f)
            return std::nullopt;
    }
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    if (hex.size() == 6)
        return QColor::fromRgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
    // Alpha is the lowest byte, unlike Qt's "#AARRGGBB": "11223380" gives alpha 0x80.
    return QColor::fromRgb((value >> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

QString hexFor(const ThemeColors& colors, const QString& key)
{
    // A key that is present wins even when its text is malformed; nothing is parsed here.
    if (const auto it = colors.constFind(key); it != colors.constEnd())
        return *it;
    if (const auto it = colors.constFind(QStringLiteral("foreground")); it != colors.constEnd())
        return *it;
    return QStringLiteral("#d4d4d4");
}

} // namespace ThemeColor
