/*
 * Finds which line ending a text uses, turns it into LF for use in memory and puts the chosen
 * separator back for writing. One in-place pass does the normalising, for a whole QString or for a
 * bare buffer.
 */
#include "LineEnding.h"

QString rawValue(LineEnding ending)
{
    switch (ending) {
    case LineEnding::lf:
        return QStringLiteral("lf");
    case LineEnding::crlf:
        return QStringLiteral("crlf");
    case LineEnding::cr:
        return QStringLiteral("cr");
    }
    return QStringLiteral("lf");
}

std::optional<LineEnding> lineEndingFromRawValue(QStringView raw)
{
    // Searching through rawValue keeps both directions in step.
    for (const LineEnding ending : allLineEndings) {
        if (raw == rawValue(ending))
            return ending;
    }
    return std::nullopt;
}

QStringView lineSeparator(LineEnding ending)
{
    switch (ending) {
    case LineEnding::lf:
        return u"\n";
    case LineEnding::crlf:
        return u"\r\n";
    case LineEnding::cr:
        return u"\r";
    }
    return u"\n";
}

LineEnding detectLineEnding(QStringView text)
{
    const qsizetype firstCR = text.indexOf(u'\r');
    if (firstCR < 0)
        return LineEnding::lf;
    // No CR LF can start before the first CR. In "a\rb\r\nc" the first CR is alone, yet the later
    // pair makes it crlf.
    return text.indexOf(u"\r\n", firstCR) >= 0 ? LineEnding::crlf : LineEnding::cr;
}

LineEnding detectAndNormalizeLineEndings(QString& text)
{
    // Most files have no CR at all; the vectorised search settles those without
    // touching (or detaching) the string.
    if (!QStringView(text).contains(u'\r'))
        return LineEnding::lf;
    // data() detaches, so other strings sharing this text keep their old line ends.
    const NormalizedLineEnds pass = normalizeLineEndingsInPlace(text.data(), text.size());
    text.truncate(pass.length);
    return pass.sawCRLF ? LineEnding::crlf : LineEnding::cr;
}

NormalizedLineEnds normalizeLineEndingsInPlace(QChar* data, qsizetype size)
{
    const qsizetype firstCR = QStringView(data, size).indexOf(u'\r');
    if (firstCR < 0)
        return {.length = size};
    bool sawCRLF = false;
    // Writing never overtakes reading, so one buffer is enough: the 6 units of "a\r\nb\rc" become
    // the 5 of "a\nb\nc".
    qsizetype out = firstCR;
    for (qsizetype in = firstCR; in < size; ++in) {
        const QChar c = data[in];
        if (c == u'\r') {
            if (in + 1 < size && data[in + 1] == u'\n') {
                sawCRLF = true;
                ++in;
            }
            data[out++] = u'\n';
        } else {
            data[out++] = c;
        }
    }
    return {.length = out, .sawCR = true, .sawCRLF = sawCRLF};
}

QString applyingLineEnding(const QString& text, LineEnding ending)
{
    if (ending == LineEnding::lf)
        return text;
    QString result = text;
    // Expects LF alone: a CR LF already in the text would come out as CR CR LF under crlf.
    result.replace(QChar(u'\n'), lineSeparator(ending).toString());
    return result;
}
