#include "RegisteredDefaults.h"

#include <Platform/Foundation/UserDefaults.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace {

// The desktop's own fixed-width family, so that the preferences name a font that
// exists. Without a GUI application there is no font database: the empty name,
// which also means the system's fixed-width font.
QString desktopFixedWidthFamily()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    // The theme may name an alias such as "monospace"; store what it resolves to.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

} // namespace

QJsonObject RegisteredDefaults::table()
{
    return QJsonObject{
        {QStringLiteral("ThemeMode"), QStringLiteral("system")},
        {QStringLiteral("EditorFontName"), desktopFixedWidthFamily()},
        {QStringLiteral("EditorFontSize"), 13},
        {QStringLiteral("EditorLineHeight"), 1.35},
        {QStringLiteral("EditorTabWidth"), 4},
        {QStringLiteral("ShowLineNumbers"), true},
        {QStringLiteral("ShowInvisibles"), false},
        {QStringLiteral("HighlightingEnabled"), true},
        {QStringLiteral("ShowStatusBar"), true},
        {QStringLiteral("AutoIndent"), true},
        {QStringLiteral("SoftTabs"), true},
        {QStringLiteral("WordWrap"), true},
        {QStringLiteral("AutoSaveInterval"), 30},
        // Command sign, shift sign, P / command sign, option sign, L.
        {QStringLiteral("WindowPinShortcut"), QStringLiteral(u"\u2318\u21E7P")},
        {QStringLiteral("DarkModeShortcut"), QStringLiteral(u"\u2318\u2325L")},
        {QStringLiteral("FindFilesGitIgnore"), true},
        {QStringLiteral("OpenFilesInTabs"), true},
        {QStringLiteral("MarkdownPreviewAutoOpen"), true},
        {QStringLiteral("UndoLimit"), 0},
    };
}

void RegisteredDefaults::registerIn(Platform::UserDefaults& defaults)
{
    defaults.registerDefaults(table());

    // Line numbers were once off by default; every settings file gets them turned
    // on exactly once, after which the user's own choice stands.
    if (!defaults.boolValue(lineNumbersMigrationKey())) {
        defaults.setBool(QStringLiteral("ShowLineNumbers"), true);
        defaults.setBool(lineNumbersMigrationKey(), true);
    }
}

QString RegisteredDefaults::lineNumbersMigrationKey()
{
    return QStringLiteral("ShowLineNumbersDefaultApplied");
}
