#pragma once

#include "CompareTheme.h"

#include <CompareCore/DiffKind.h>

#include <QColor>

// The theme colours of a diff kind, shared by the panes and the centre gutter.
// Each picks among three: insert, delete, and change (replace and, should one
// come, equal).
QColor colorByKind(DiffKind kind, const QColor& insert, const QColor& remove, const QColor& change);
QColor strongColor(const CompareTheme& theme, DiffKind kind);
QColor intralineColor(const CompareTheme& theme, DiffKind kind);
QColor lineNumberColor(const CompareTheme& theme, DiffKind kind);
// The outline of a hunk that is not current: its strong colour moved toward
// black in a light theme (0.24) and toward white in a dark one (0.38).
QColor hunkMarkColor(const CompareTheme& theme, DiffKind kind);
