#pragma once

#include <Korvex/Appearance/EditorTheme.h>
#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QString>

// Theme files: one editor theme per UTF-8 JSON file, written pretty-printed with
// the keys of every object sorted ("colors" first, its keys ascending), so files
// diff cleanly. Reading accepts any file whose content decodes as a theme,
// whatever its name.
namespace ThemeFiles {

inline const QString fileSuffix = QStringLiteral(".lumarin-theme.json");

// The theme's name followed by the suffix. A name is outside input (imported
// themes): path separators in it become "-", so the proposal names a file in the
// folder the panel shows, never one below it.
QString proposedFileName(const EditorTheme& theme);

QByteArray encode(const EditorTheme& theme);
// Written atomically: on failure the file is as it was.
Platform::Result<void> write(const EditorTheme& theme, const QString& path);
// A theme is a few kilobytes; larger files are refused unread.
inline constexpr qint64 maximumFileSize = qint64(1) << 20;

// Fails when the path is no regular file (links followed), is larger than
// maximumFileSize, cannot be read, is not a complete theme ("name", "isDark" and
// "colors" with their types) or holds a colour that is no hexadecimal colour.
Platform::Result<EditorTheme> read(const QString& path);

} // namespace ThemeFiles
