#pragma once

#include <QString>

#include <utility>

// Texts in the tests mark the caret with "|".
inline std::pair<QString, qsizetype> withCaret(const char* markedText)
{
    QString text = QString::fromUtf8(markedText);
    const qsizetype caret = text.indexOf(u'|');
    if (caret >= 0)
        text.remove(caret, 1);
    return {text, caret};
}

inline QString marked(const QString& text, qsizetype caret)
{
    QString result = text;
    result.insert(caret, u'|');
    return result;
}
