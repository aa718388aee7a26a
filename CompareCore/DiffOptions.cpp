/*
 * Converts whitespace modes to case names and back. The reverse lookup compares against the
 * forward mapping, so a mode absent from allWhitespaceModes would still give a name but never
 * parse.
 */
#include "DiffOptions.h"

QString rawValue(WhitespaceMode mode)
{
    switch (mode) {
    case WhitespaceMode::none: return QStringLiteral("none");
    case WhitespaceMode::all: return QStringLiteral("all");
    case WhitespaceMode::leadingTrailing: return QStringLiteral("leadingTrailing");
    case WhitespaceMode::amount: return QStringLiteral("amount");
    }
    return {};
}

std::optional<WhitespaceMode> whitespaceModeFromRawValue(QStringView raw)
{
    for (WhitespaceMode mode : allWhitespaceModes) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}
