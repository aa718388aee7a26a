#pragma once

#include <QPalette>

// The Fusion palette of a pinned light or dark appearance, installed as the
// application palette while a theme is chosen.
QPalette fusionPalette(bool dark);

// Whether a palette reads as dark: its window colour is darker than mid-grey.
bool paletteIsDark(const QPalette& palette);
