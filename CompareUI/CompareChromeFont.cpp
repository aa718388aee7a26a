#include "CompareChromeFont.h"

#include <Platform/Text/FontSize.h>

#include <QFontDatabase>

namespace {

QFont sized(QFontDatabase::SystemFont kind, qreal size, QFont::Weight weight)
{
    QFont font = Platform::fontWithSize(QFontDatabase::systemFont(kind), size);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont compareSystemFont(qreal size, QFont::Weight weight)
{
    return sized(QFontDatabase::GeneralFont, size, weight);
}

QFont compareFixedFont(qreal size, QFont::Weight weight)
{
    return sized(QFontDatabase::FixedFont, size, weight);
}
