#include "EditorThemeColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <optional>

std::optional<QColor> EditorThemeColors::colorFromHex(const QString& hex)
{
    const QString text = hex.trimmed();
    if (!text.startsWith(u'#'))
        return std::nullopt;
    const QStringView digits = QStringView(text).mid(1);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    switch (digits.size()) {
    case 3:
        return QColor(((value >> 8) & 0xF) * 17, ((value >> 4) & 0xF) * 17, (value & 0xF) * 17);
    case 6:
        return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    case 8:
        return QColor((value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    default:
        return std::nullopt;
    }
}

QColor EditorThemeColors::role(const QHash<QString, QString>& colors, const QString& key, const QString& fallbackText,
                               const QColor& platform)
{
    return colorFromHex(colors.value(key, fallbackText)).value_or(platform);
}

EditorThemeColors EditorThemeColors::resolve(const QHash<QString, QString>& colors)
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
