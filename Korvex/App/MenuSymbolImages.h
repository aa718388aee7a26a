#pragma once

#include <QIcon>
#include <QString>

// The menu's symbol images drawn from the icon set built into the program: each
// system symbol name the menu tables use maps to the icon-set drawing closest to it.
namespace MenuSymbolImages {

// The icon-set name for a symbol name; empty when there is none.
QString iconName(const QString& symbolName);
// The image tinted with the menu text colour; a null icon for an unknown name.
QIcon icon(const QString& symbolName);

} // namespace MenuSymbolImages
