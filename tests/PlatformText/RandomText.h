#pragma once

#include <QRandomGenerator>
#include <QString>

// Up to `maxLength` units drawn from letters, blanks, line feeds, brackets,
// CJK and a surrogate pair: what random-edit tests insert.
inline QString randomText(QRandomGenerator& random, int maxLength)
{
    static const QString alphabet = QStringLiteral("abc xyz\n\n\t{}中文😀");
    QString text;
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text.append(alphabet[random.bounded(int(alphabet.size()))]);
    return text;
}
