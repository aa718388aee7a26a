#pragma once

#include <Korvex/Commands/CommandRegistry.h>

#include <QString>

#include <vector>

// The fixed rows of the palette's command mode, in order: the palette lists the
// commands' ids, and each row reads its source title (translated when shown) and
// the key shown beside it (the table form of the command's key; empty for none)
// from the command's description. A command nobody described has an empty title.
namespace CommandPaletteRows {

struct Row {
    QString title;
    QString detail;
    QString selector;
};

std::vector<Row> commandRows(const CommandRegistry& registry = CommandRegistry::shared());

} // namespace CommandPaletteRows
