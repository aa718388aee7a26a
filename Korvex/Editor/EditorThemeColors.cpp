/*
 * Turns a theme's map of colour texts into a full set of editor colours. resolve() reads the
 * application's palette at each call and passes every role through role(), so the result is a
 * snapshot that must be resolved again when theme or palette changes.
 */
#include "EditorThemeColors.h"

#include <Korvex/Appearance/HexColor.h>

#include <QGuiApplication>
#include <QPalette>


QColor EditorThemeColors::role(const QMap<QString, QString>& colors, const QString& key, const QString& fallbackText,
                               const QColor& platform)
{
    // The palette steps in only for a text that does not parse, not for a missing key: without
    // "cursor" the caret is #000000, even under a dark palette.
    return colorFromHex(colors.value(key, fallbackText)).value_or(platform);
}

EditorThemeColors EditorThemeColors::resolve(const QMap<QString, QString>& colors)
{
    const QPalette palette = QGuiApplication::palette();
    EditorThemeColors resolved;
    resolved.background = role(colors, QStringLiteral("background"), QStringLiteral("#ffffff"), palette.color(QPalette::Base));
    resolved.text = role(colors, QStringLiteral("foreground"), QStringLiteral("#000000"), palette.color(QPalette::Text));
    resolved.caret = role(colors, QStringLiteral("cursor"), QStringLiteral("#000000"), palette.color(QPalette::Text));
    resolved.selection = role(colors, QStringLiteral("selection"), QStringLiteral("#a8d0ff"), palette.color(QPalette::Highlight));
    resolved.lineNumber = role(colors, QStringLiteral("lineNumber"), QStringLiteral("#6e7781"), palette.color(QPalette::PlaceholderText));
    resolved.invisibles = role(colors, QStringLiteral("invisibles"), QStringLiteral("#c8c8c8"), palette.color(QPalette::Mid));
    resolved.bracketMatch = role(colors, QStringLiteral("bracketMatch"), QStringLiteral("#888888"), QColor(0x0a, 0x84, 0xff));
    resolved.sidebarBackground = role(colors, QStringLiteral("lineNumberBackground"), QStringLiteral("#f6f8fa"), palette.color(QPalette::Window));
    return resolved;
}
