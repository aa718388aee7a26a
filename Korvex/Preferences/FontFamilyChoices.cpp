#include "FontFamilyChoices.h"

#include <Korvex/Appearance/Localization.h>

#include <QFontDatabase>
#include <QFontInfo>

namespace FontFamilyChoices {

QStringList installedFixedWidthFamilies()
{
    QStringList families;
    const QStringList all = QFontDatabase::families();
    for (const QString& family : all) {
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
            families.append(family);
    }
    // The desktop's own fixed-width family is one, whatever the font database
    // says of its pitch (the default editor font must be in the list).
    const QString desktop = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    if (!desktop.isEmpty() && !families.contains(desktop))
        families.prepend(desktop);
    return families;
}

QList<FontFamilyChoice> make(const QString& storedFamily, const QStringList& installedFamilies)
{
    const QString systemTitle = Localization::string(QStringLiteral("系統等寬字型"));
    QList<FontFamilyChoice> choices{{systemTitle, QString()}};
    if (!storedFamily.isEmpty() && !installedFamilies.contains(storedFamily))
        choices.append({storedFamily + QStringLiteral(" → ") + systemTitle, storedFamily});
    for (const QString& family : installedFamilies)
        choices.append({family, family});
    return choices;
}

qsizetype indexOf(const QList<FontFamilyChoice>& choices, const QString& storedFamily)
{
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (choices[i].family == storedFamily)
            return i;
    }
    return 0;
}

} // namespace FontFamilyChoices
