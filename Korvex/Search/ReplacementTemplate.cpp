/*
 * Builds one match's replacement text in a single pass over the template, asking the caller for
 * the groups it names.
 */
#include "ReplacementTemplate.h"

QString expandReplacementTemplate(QStringView replacementTemplate, int groupCount,
                                  const std::function<QStringView(int)>& group)
{
    QString out;
    out.reserve(replacementTemplate.size());
    const qsizetype n = replacementTemplate.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacementTemplate[i];
        if (c == u'\\') {
            // A backslash at the very end has nothing to escape and is dropped.
            if (i + 1 < n)
                out += replacementTemplate[++i];
            continue;
        }
        if (c != u'$' || i + 1 >= n || !replacementTemplate[i + 1].isDigit() || replacementTemplate[i + 1].unicode() > u'9') {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        int number = replacementTemplate[j].unicode() - u'0';
        ++j;
        while (j < n && replacementTemplate[j].unicode() >= u'0' && replacementTemplate[j].unicode() <= u'9') {
            // With 3 groups "$12" inserts group 1 and then a plain "2", because 12 exceeds 3.
            const int longer = number * 10 + (replacementTemplate[j].unicode() - u'0');
            if (longer > groupCount)
                break;
            number = longer;
            ++j;
        }
        // The digits are consumed even when the group does not exist.
        if (number <= groupCount)
            out += group(number);
        i = j - 1;
    }
    return out;
}
