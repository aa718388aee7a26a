/*
 * Turns a byte count into a short decimal-unit text, scaling by thousands, rounding for the unit
 * reached and trimming idle zeros.
 */
#include "ByteCountFormatter.h"

#include <array>

namespace Platform {

QString formatFileSize(quint64 bytes, const QLocale& locale)
{
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(locale.toString(bytes));

    static constexpr std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // The limit is 999.5 because whole kilobytes would round that up to "1000 KB": 999,500 bytes
    // becomes 0.9995 MB and prints as "1 MB".
    while (value >= 999.5 && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    // Kilobytes whole; larger units with as many decimals as they need, up to two.
    const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    QString number = locale.toString(value, 'f', decimals);
    if (decimals > 0) {
        const QString point = locale.decimalPoint();
        // Needs the point present, so "2.00" shrinks to "2." and stops.
        while (number.endsWith(QLatin1Char('0')) && number.contains(point))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace Platform
