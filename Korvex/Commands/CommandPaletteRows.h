#pragma once

#include <QString>

#include <vector>

// The fixed rows of the palette's command mode, in order: the source title
// (translated when shown), the shortcut shown beside it (never translated; the
// main menu's key for the same command) and the command it sends.
namespace CommandPaletteRows {

struct Row {
    QString title;
    QString detail;
    QString selector;
};

const std::vector<Row>& commandRows();

} // namespace CommandPaletteRows
