#pragma once

#include <QColor>
#include <QMap>
#include <QString>

#include <optional>

// The colour table of an editor theme: colour key ("keyword", "comment",
// "foreground", ...) to a hex colour text. The highlighters read nothing else
// of a theme, so they take this map and stay free of the appearance module.
using ThemeColors = QMap<QString, QString>;

namespace ThemeColor {

// "#RRGGBB" or "#RRGGBBAA" (surrounding white space and the "#" optional);
// none for any other text.
std::optional<QColor> fromHex(const QString& text);

// The hex text a key paints with: the key's own colour, else "foreground",
// else "#d4d4d4".
QString hexFor(const ThemeColors& colors, const QString& key);

} // namespace ThemeColor
