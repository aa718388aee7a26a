#pragma once

#include <QHash>
#include <QString>

// What the page takes from the editor theme: its dark flag and its colour
// table (colour key -> "#rrggbb"-style text). The caller fills it from the
// resolved editor theme.
struct MarkdownPageTheme {
    bool isDark = false;
    QHash<QString, QString> colors;
};
