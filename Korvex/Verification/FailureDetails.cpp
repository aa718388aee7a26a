/*
 * Turns numbers, rectangles and strings into text for failure messages. Lists and rectangles pass
 * each number through decimal(), so a value looks the same wherever it is printed.
 */
#include "FailureDetails.h"

#include <QStringList>

namespace FailureDetails {

QString decimal(double value)
{
    QString text = QString::number(value, 'g', 17);
    // Tries 1 to 17 significant digits and keeps the first form that reads back equal: 198.5 needs
    // four. A NaN equals nothing, so it keeps the 17-digit text set above.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(value, 'g', precision);
        if (candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    // Whole numbers get ".0", so 14 becomes "14.0". Exponents, "nan" and "inf" are recognised by
    // their letters and left alone.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

QString decimalList(const QList<double>& values)
{
    QStringList parts;
    for (const double value : values)
        parts.append(decimal(value));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString frame(const QRectF& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(decimal(rect.x()), decimal(rect.y()), decimal(rect.width()), decimal(rect.height()));
}

QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace FailureDetails
