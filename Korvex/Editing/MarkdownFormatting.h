#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>
#include <QStringView>

#include <optional>

// The Markdown formatting commands as pure text edits: what replaces which range
// of the source and what is selected afterwards. Offsets and lengths are UTF-16
// code units. The editor applies the edit through its one undoable insertion path.
namespace MarkdownFormatting {

// Rows and columns of a table to insert (each 1 ... maximumTableSide).
struct TableSize {
    int rows = 2;
    int columns = 2;
    friend bool operator==(const TableSize&, const TableSize&) = default;
};
inline constexpr int maximumTableSide = 20;

struct Edit {
    Platform::TextRange replaced;   // the range of the source that is replaced
    QString text;                   // what stands there afterwards
    Platform::TextRange selection;  // the selection after the edit
    friend bool operator==(const Edit&, const Edit&) = default;
};

// The ten command names ("bold", "italic", "code", "codeblock", "link",
// "heading", "list", "task", "quote", "table").
bool isFormattingAction(QStringView name);

// The edit of `action` on `text` with `selection`. `url` is the link dialog's
// answer (none: "https://"); `table` the table dialog's (none: 2 x 2). None for a
// name that is no formatting command.
std::optional<Edit> edit(QStringView action, QStringView text, Platform::TextRange selection,
                         const std::optional<QString>& url = std::nullopt,
                         const std::optional<TableSize>& table = std::nullopt);

// The table as Markdown: a line break, the title row, the rule row, one row per
// table row, each ended by a line break.
QString tableText(TableSize size);

// The table dialog's answer read from its field, "columns, rows": exactly two
// decimal integers (optional sign, spaces and tabs around them) among the
// comma-separated pieces that are not empty; pieces that are no integer are
// dropped. Each must be at least 1; above maximumTableSide counts as the maximum.
std::optional<TableSize> parseTableSize(QStringView answer);

// The link dialog's answer: the field trimmed of white space; none when empty.
std::optional<QString> parseLinkAddress(QStringView answer);

// The command sent to an editable page instead of editing the source:
// "link|address", "table|rows|columns", or the name itself.
QString pageCommand(QStringView action, const std::optional<QString>& url, const std::optional<TableSize>& table);

} // namespace MarkdownFormatting
