#include "HexColor.h"

#include <cmath>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The full Unicode white-space and line-break set (Zs, Zl, Zp, tab, CR, LF, NEL, ...).
bool isWhiteSpaceOrNewline(QChar c)
{
    return c.isSpace();
}

int componentByte(float component)
{
    if (!(component > 0.0f))
        return 0;
    if (component >= 1.0f)
        return 255;
    // std::round rounds halves away from zero.
    return static_cast<int>(std::round(static_cast<double>(component) * 255.0));
}

} // namespace

std::optional<QColor> colorFromHex(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpaceOrNewline(text.at(begin)))
        ++begin;
    while (end > begin && isWhiteSpaceOrNewline(text.at(end - 1)))
        --end;
    if (begin < end && text.at(begin) == QLatin1Char('#'))
        ++begin;
    const qsizetype length = end - begin;
    if (length != 6 && length != 8)
        return std::nullopt;
    quint32 value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<quint32>(digit);
    }
    int red, green, blue, alpha;
    if (length == 6) {
        red = (value >> 16) & 0xff;
        green = (value >> 8) & 0xff;
        blue = value & 0xff;
        alpha = 255;
    } else {
        red = (value >> 24) & 0xff;
        green = (value >> 16) & 0xff;
        blue = (value >> 8) & 0xff;
        alpha = value & 0xff;
    }
    return QColor::fromRgbF(red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);
}

QString veskHexString(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("#000000");
    // Extended RGB keeps components outside 0..1, so that clamping is ours.
    const QColor rgb = color.toExtendedRgb();
    const int red = componentByte(rgb.redF());
    const int green = componentByte(rgb.greenF());
    const int blue = componentByte(rgb.blueF());
    return QStringLiteral("#%1%2%3")
        .arg(red, 2, 16, QLatin1Char('0'))
        .arg(green, 2, 16, QLatin1Char('0'))
        .arg(blue, 2, 16, QLatin1Char('0'))
        .toUpper();
}
