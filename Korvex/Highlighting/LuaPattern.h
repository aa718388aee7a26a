#pragma once

#include <QString>

#include <optional>

// Translates a Lua pattern, as "#lua-match?" predicates carry them, into an ICU
// regular expression: the classes %a %d %l %s %u %w %x %p %c (and their
// upper-case complements), "%" escapes, sets, anchors and the lazy "-". None
// for what has no counterpart (%b, %f, back references).
std::optional<QString> luaPatternToIcu(const QString& lua);
