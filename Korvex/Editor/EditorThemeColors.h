#pragma once

#include <QColor>
#include <QMap>
#include <QString>

// The colours an editor window takes from a theme's colour map. A missing key
// gives the role's default text; a text that is no colour gives the platform's
// colour for the role.
struct EditorThemeColors {
    QColor background;
    QColor text;
    QColor caret;
    QColor selection;
    QColor lineNumber;
    QColor invisibles;
    QColor bracketMatch;
    QColor sidebarBackground;

    static EditorThemeColors resolve(const QMap<QString, QString>& colors);
    // One role: the key's text (or `fallbackText`) as a colour, else `platform`.
    static QColor role(const QMap<QString, QString>& colors, const QString& key, const QString& fallbackText,
                       const QColor& platform);
};
