#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The entries of the font-family pop-up: the system's fixed-width font first
// (family ""), then the installed fixed-width families. A stored family that is
// not installed stays choosable, right after the first entry, titled with the
// fallback the editor uses in its place, so the setting is never lost by looking.
struct FontFamilyChoice {
    QString title;
    QString family;  // what is stored under "EditorFontName"
};

namespace FontFamilyChoices {

// The fixed-width families this system offers, in the font database's order,
// the desktop's own fixed-width family first when the database does not count it.
QStringList installedFixedWidthFamilies();

QList<FontFamilyChoice> make(const QString& storedFamily, const QStringList& installedFamilies);
// The entry that shows the stored family; 0 when none does.
qsizetype indexOf(const QList<FontFamilyChoice>& choices, const QString& storedFamily);

} // namespace FontFamilyChoices
