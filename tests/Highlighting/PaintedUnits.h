#pragma once

#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <QStringList>

#include <vector>

// What a painter shows: the token that wins on each unit when the list is
// painted in order (later tokens over earlier ones), empty where none lies.
inline QStringList paintedUnits(const std::vector<TreeSitterToken>& tokens, qsizetype length)
{
    QStringList units(length);
    for (const auto& token : tokens) {
        for (qsizetype i = token.range.location; i < token.range.end() && i < length; ++i)
            units[i] = token.token;
    }
    return units;
}
