#pragma once

#include <QFont>

// The fonts of the compare window's bars, lists and gutter: the system
// interface font (or the fixed-pitch one) at `size` points, one point being one
// pixel as everywhere in this program.
QFont compareSystemFont(qreal size, QFont::Weight weight = QFont::Normal);
QFont compareFixedFont(qreal size, QFont::Weight weight = QFont::Normal);
