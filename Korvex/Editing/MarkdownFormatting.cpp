/*
 * Turns a command name and a selection into one replacement of the source, with the selection that
 * follows it. The edit tries the wrapping marks, then the line prefixes, then link and table; the
 * first two come from lookups that also decide which names count as commands. The dialog parsers
 * give the optional address and size that both the edit and the page command accept.
 */
#include "MarkdownFormatting.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace MarkdownFormatting {

namespace {

std::optional<QString> wrapMarker(QStringView action)
{
    if (action == u"bold")
        return QStringLiteral("**");
    if (action == u"italic")
        return QStringLiteral("*");
    if (action == u"code")
        return QStringLiteral("`");
    // The line breaks belong to the marker, so both fences stand on lines of their own: `x`
    // becomes a line break, a fence, `x`, a fence and a line break.
    if (action == u"codeblock")
        return QStringLiteral("\n```\n");
    return std::nullopt;
}

std::optional<QString> linePrefix(QStringView action)
{
    if (action == u"heading")
        return QStringLiteral("# ");
    if (action == u"list")
        return QStringLiteral("- ");
    if (action == u"task")
        return QStringLiteral("- [ ] ");
    if (action == u"quote")
        return QStringLiteral("> ");
    return std::nullopt;
}

QString joinedRow(int columns, const std::function<QString(int)>& cell)
{
    QStringList cells;
    for (int column = 0; column < columns; ++column)
        cells << cell(column);
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
}

// A selection past the text (a stale range) is cut to the text.
Platform::TextRange clamped(Platform::TextRange selection, qsizetype length)
{
    // The location is cut first, so that the room left for the length is never negative. In a text
    // of 10, location 8 with length 5 becomes 8 with 2, and location 15 becomes an empty range at
    // 10.
    const qsizetype location = std::clamp<qsizetype>(selection.location, 0, length);
    return {location, std::clamp<qsizetype>(selection.length, 0, length - location)};
}

} // namespace

bool isFormattingAction(QStringView name)
{
    return wrapMarker(name) || linePrefix(name) || name == u"link" || name == u"table";
}

std::optional<Edit> edit(QStringView action, QStringView text, Platform::TextRange selection,
                         const std::optional<QString>& url, const std::optional<TableSize>& table)
{
    const Platform::TextRange range = clamped(selection, text.size());
    const QStringView selected = text.mid(range.location, range.length);
    if (const auto marker = wrapMarker(action)) {
        // The selection moves past the opening marker and keeps its length: bold on three
        // characters at 4 selects three at 6. An empty selection leaves the caret between the
        // markers.
        return Edit{range, *marker + selected.toString() + *marker, {range.location + marker->size(), selected.size()}};
    }
    if (const auto prefix = linePrefix(action)) {
        // Location 0 is handled apart because a start of -1 would make lastIndexOf search from the
        // end of the text. With no LF before the selection, -1 + 1 gives the start of the text.
        const qsizetype lineStart = range.location == 0 ? 0 : text.lastIndexOf(u'\n', range.location - 1) + 1;
        // A pure insertion at the start of the selection's first line; later selected lines get no
        // prefix. The selection shifts by the prefix, so a caret at 5 stands at 7 after "- ".
        return Edit{{lineStart, 0}, *prefix, {range.location + prefix->size(), range.length}};
    }
    if (action == u"link") {
        const QString label = selected.isEmpty() ? QStringLiteral("text") : selected.toString();
        const QString address = url.value_or(QStringLiteral("https://"));
        const QString opening = QStringLiteral("[") + label + QStringLiteral("](");
        return Edit{range, opening + address + QStringLiteral(")"), {range.location + opening.size(), address.size()}};
    }
    if (action == u"table") {
        const QString inserted = tableText(table.value_or(TableSize{}));
        return Edit{range, inserted, {range.location + inserted.size(), 0}};
    }
    return std::nullopt;
}

QString tableText(TableSize size)
{
    QString text = QStringLiteral("\n");
    text += joinedRow(size.columns, [](int column) { return QStringLiteral("Column %1").arg(column + 1); });
    text += joinedRow(size.columns, [](int) { return QStringLiteral("---"); });
    for (int row = 0; row < size.rows; ++row)
        text += joinedRow(size.columns, [](int) { return QStringLiteral("Value"); });
    return text;
}

std::optional<TableSize> parseTableSize(QStringView answer)
{
    QList<int> numbers;
    for (QStringView piece : answer.split(u',', Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        while (start < end && (piece[start] == u' ' || piece[start] == u'\t'))
            ++start;
        while (end > start && (piece[end - 1] == u' ' || piece[end - 1] == u'\t'))
            --end;
        bool ok = false;
        // Decimal only, with an optional sign; no other white space inside.
        const QStringView digits = piece.mid(start, end - start);
        const qlonglong value = digits.toLongLong(&ok, 10);
        // Clamping before the narrowing keeps large numbers within int: 500 becomes 20, while -5
        // becomes -1 and is still refused below. A number too large for qlonglong fails to parse
        // and is dropped like a word.
        if (ok && !digits.isEmpty() && !digits.contains(u' ') && !digits.contains(u'\t'))
            numbers << int(std::clamp<qlonglong>(value, -1, maximumTableSide));
    }
    // Counted after the dropping, so "3, x, 4" passes with two numbers, while "3, 4, 5" and "3, 0"
    // do not.
    if (numbers.size() != 2 || numbers[0] < 1 || numbers[1] < 1)
        return std::nullopt;
    // The field names columns first: "3, 5" gives 5 rows of 3 columns.
    return TableSize{.rows = numbers[1], .columns = numbers[0]};
}

std::optional<QString> parseLinkAddress(QStringView answer)
{
    const QString trimmed = answer.trimmed().toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString pageCommand(QStringView action, const std::optional<QString>& url, const std::optional<TableSize>& table)
{
    if (action == u"link")
        return url ? QStringLiteral("link|") + *url : QStringLiteral("link");
    // Rows come first here, the reverse of the dialog's field: 5 rows of 3 columns are sent as
    // "table|5|3".
    if (action == u"table")
        return table ? QStringLiteral("table|%1|%2").arg(table->rows).arg(table->columns) : QStringLiteral("table");
    return action.toString();
}

} // namespace MarkdownFormatting
