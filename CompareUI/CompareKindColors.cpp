#include "CompareKindColors.h"

QColor colorByKind(DiffKind kind, const QColor& insert, const QColor& remove, const QColor& change)
{
    switch (kind) {
    case DiffKind::insert:
        return insert;
    case DiffKind::delete_:
        return remove;
    case DiffKind::equal:
    case DiffKind::replace:
        break;
    }
    return change;
}

QColor strongColor(const CompareTheme& theme, DiffKind kind)
{
    return colorByKind(kind, theme.insertStrongBackground, theme.deleteStrongBackground,
                       theme.changeStrongBackground);
}

QColor intralineColor(const CompareTheme& theme, DiffKind kind)
{
    return colorByKind(kind, theme.insertIntralineBackground, theme.deleteIntralineBackground,
                       theme.changeIntralineBackground);
}

QColor lineNumberColor(const CompareTheme& theme, DiffKind kind)
{
    return colorByKind(kind, theme.insertLineNumberBackground, theme.deleteLineNumberBackground,
                       theme.changeLineNumberBackground);
}

QColor hunkMarkColor(const CompareTheme& theme, DiffKind kind)
{
    const QColor strong = strongColor(theme, kind);
    const QColor tint = theme.isDark ? QColor(Qt::white) : QColor(Qt::black);
    return blendedColor(strong, theme.isDark ? 0.38 : 0.24, tint, strong);
}
