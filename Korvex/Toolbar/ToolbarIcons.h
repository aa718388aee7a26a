#pragma once

#include "FlatToolbarItemSpec.h"

#include <QString>

// The icon-set image that stands for a toolbar command. Commands whose catalog
// entry names no icon-set image (a system symbol only) get the drawing closest
// to that symbol, so every command has an image here.
namespace ToolbarIcons {

// The icon-set name for `toolbarItem`; empty when neither its own name nor its stand-in exists.
QString iconName(const FlatToolbarItemSpec& toolbarItem);

// The state icons of the word-wrap and pin buttons and the more button.
inline const QString wordWrapOn = QStringLiteral("text-wrap");
inline const QString wordWrapOff = QStringLiteral("text-wrap-disabled");
inline const QString pinned = QStringLiteral("pinned");
inline const QString unpinned = QStringLiteral("pin");
inline const QString more = QStringLiteral("dots");

} // namespace ToolbarIcons
