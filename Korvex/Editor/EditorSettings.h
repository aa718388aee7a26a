#pragma once

#include <QString>

// The ways the editor reads its settings from the standard user defaults.
namespace EditorSettings {

// A stored (or registered) bool, else `fallback` (absent or another type).
bool storedBool(const QString& key, bool fallback);
// The plain bool reading: absent means false.
bool plainBool(const QString& key);
qint64 integer(const QString& key);
double number(const QString& key);
// "EditorTabWidth": 0 or less gives 4, else clamped to 1 ... 16.
int tabWidth();

} // namespace EditorSettings
