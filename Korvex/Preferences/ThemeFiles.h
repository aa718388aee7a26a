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
// Fails when the file cannot be read or is not a complete theme ("name", "isDark"
// and "colors" with their types).
Platform::Result<EditorTheme> read(const QString& path);

} // namespace ThemeFiles
