/*
 * Expands a printf-like template in one pass from left to right, taking the next value for each
 * specifier it recognises. Each branch moves the index to the last character of its specifier, and
 * the loop steps past it. Inserted values are not scanned again, so a "%d" inside a value stays as
 * text.
 */
#include "TemplateFormat.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

bool isIntegerConversion(QChar c)
{
    return c == QLatin1Char('d') || c == QLatin1Char('i') || c == QLatin1Char('u');
}

bool isLengthModifier(QChar c)
{
    return c == QLatin1Char('l') || c == QLatin1Char('z') || c == QLatin1Char('q') || c == QLatin1Char('h');
}

// printf's digits and rounding (a tie of the binary value goes to even), with the
// locale's decimal sign.
QString fixed(double value, int precision, const QLocale& locale)
{
    // QString::asprintf rounds ties up; the C library keeps printf's behaviour.
    const int length = std::snprintf(nullptr, 0, "%.*f", precision, value);
    // The first call only measures; its count leaves out the terminator, hence the extra byte. A
    // negative result, which means failure, is raised to 0 so that the size stays valid.
    std::string buffer(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), "%.*f", precision, value);
    QString text = QString::fromLatin1(buffer.c_str());
    const QString decimalPoint = locale.decimalPoint();
    if (decimalPoint != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimalPoint);
    return text;
}

} // namespace

QString formatTemplate(const QString& format, const QVariantList& values, const QLocale& locale)
{
    QString result;
    result.reserve(format.size() + 16);
    qsizetype next = 0;
    // Once the list is used up this yields an invalid QVariant, for which the branches below
    // append nothing.
    auto takeValue = [&]() -> QVariant { return next < values.size() ? values.at(next++) : QVariant(); };

    const qsizetype size = format.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = format.at(i);
        // A "%" at the very end has nothing to introduce and is copied.
        if (c != QLatin1Char('%') || i + 1 >= size) {
            result.append(c);
            continue;
        }
        qsizetype j = i + 1;
        if (format.at(j) == QLatin1Char('%')) {
            result.append(QLatin1Char('%'));
            i = j;
            continue;
        }
        if (format.at(j) == QLatin1Char('@') || format.at(j) == QLatin1Char('s')) {
            const QVariant value = takeValue();
            result.append(value.isValid() ? value.toString() : QString());
            i = j;
            continue;
        }
        // For "%.2f" k stops on the "f", precision becomes 2 and j moves there. In "%.f" or "%.2d"
        // j stays on the ".", no later branch matches, and the "%" is copied without using up a
        // value.
        int precision = -1;
        if (format.at(j) == QLatin1Char('.')) {
            qsizetype k = j + 1;
            int digits = 0;
            // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
            // a wrong number, hence the ASCII limit.
            while (k < size && format.at(k).isDigit() && format.at(k).unicode() < 128) {
                digits = digits * 10 + (format.at(k).unicode() - u'0');
                ++k;
            }
            if (k > j + 1 && k < size && format.at(k) == QLatin1Char('f')) {
                precision = digits;
                j = k;
            }
        }
        if (format.at(j) == QLatin1Char('f')) {
            const QVariant value = takeValue();
            if (value.isValid())
                result.append(fixed(value.toDouble(), precision < 0 ? 6 : precision, locale));
            i = j;
            continue;
        }
        // Length modifiers are skipped and do not narrow the value: "%hd" with 70000 prints 70000.
        // Only "u" selects the unsigned conversion.
        qsizetype k = j;
        while (k < size && isLengthModifier(format.at(k)))
            ++k;
        if (k < size && isIntegerConversion(format.at(k))) {
            const QVariant value = takeValue();
            if (value.isValid())
                result.append(format.at(k) == QLatin1Char('u') ? QString::number(value.toULongLong())
                                                                : QString::number(value.toLongLong()));
            i = k;
            continue;
        }
        result.append(c);  // not a specifier we know: keep the "%" and go on
    }
    return result;
}
