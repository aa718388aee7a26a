#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

// How every view of the compare window paints: interface and text colours, the
// colours of the diff kinds, of the gutter's copy arrows and of find
// highlights, syntax colours by token name, and three fonts. A plain value:
// each view keeps its own copy and reads colours from it at drawing time.
// Aggregate: braces take the 39 fields in declaration order.
struct CompareTheme {
    bool isDark = false;
    QColor windowBackground;
    QColor chromeBackground;
    QColor toolbarBackground;
    QColor headerBackground;
    QColor statusBackground;
    QColor separator;
    QColor textPrimary;
    QColor textSecondary;
    QColor accent;
    QColor editorBackground;
    QColor editorText;
    QColor lineNumberText;
    QColor lineNumberBackground;
    QColor selectionBackground;
    QColor gutterBackground;
    QColor fillerBackground;
    QColor deleteBackground;
    QColor deleteStrongBackground;
    QColor deleteLineNumberBackground;
    QColor deleteIntralineBackground;
    QColor insertBackground;
    QColor insertStrongBackground;
    QColor insertLineNumberBackground;
    QColor insertIntralineBackground;
    QColor changeBackground;
    QColor changeStrongBackground;
    QColor changeLineNumberBackground;
    QColor changeIntralineBackground;
    QColor arrowBackground;
    QColor arrowBorder;  // carried for hosts; no compare view draws with it
    QColor arrowTint;
    QColor arrowHoverBackground;
    QColor searchMatchBackground;
    QColor searchCurrentBackground;
    QHash<QString, QColor> syntax;
    QFont editorFont;
    QFont lineNumberFont;
    QFont interfaceFont;  // carried for hosts; the views use fixed interface fonts

    static CompareTheme dark();
    static CompareTheme light();

    // The height of one display row in panes, line-number columns and gutter,
    // whatever the fields say.
    static constexpr qreal rowHeight() { return 20; }

    // The token's entry in `syntax`, else its "foreground" entry, else editorText.
    QColor color(const QString& forToken) const;
};

// `base` moved toward `tint` by `fraction` (0 … 1) in sRGB, alpha included;
// `fallback` when either colour is invalid.
QColor blendedColor(const QColor& base, qreal fraction, const QColor& tint, const QColor& fallback);
