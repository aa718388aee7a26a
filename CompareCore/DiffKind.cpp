/*
 * Converts diff kinds and sides to fixed strings and back; matching is exact and case-sensitive,
 * and an unknown string gives nullopt.
 */
#include "DiffKind.h"

QString rawValue(DiffKind kind)
{
    switch (kind) {
    case DiffKind::equal: return QStringLiteral("equal");
    case DiffKind::insert: return QStringLiteral("insert");
    case DiffKind::delete_: return QStringLiteral("delete");
    case DiffKind::replace: return QStringLiteral("replace");
    }
    return {};
}

std::optional<DiffKind> diffKindFromRawValue(QStringView raw)
{
    // Searching through rawValue keeps both directions in step, but a kind is found only if
    // allDiffKinds lists it.
    for (DiffKind kind : allDiffKinds) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QString rawValue(DiffSide side)
{
    return side == DiffSide::left ? QStringLiteral("left") : QStringLiteral("right");
}

std::optional<DiffSide> diffSideFromRawValue(QStringView raw)
{
    if (raw == u"left")
        return DiffSide::left;
    if (raw == u"right")
        return DiffSide::right;
    return std::nullopt;
}
