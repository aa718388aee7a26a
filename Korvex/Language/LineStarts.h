#pragma once

#include <QList>
#include <QStringView>

// The UTF-16 offsets at which the lines of a text start: 0, and one past every
// line feed. A carriage return is an ordinary character here, so a text of n
// line feeds has n + 1 lines and a final line feed starts an empty last line.
QList<qsizetype> lineStarts(QStringView text);
