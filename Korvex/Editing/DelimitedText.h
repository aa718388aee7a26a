#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

// The CSV/TSV commands as pure functions over a block of whole lines (the last
// one's LF included when it has one), read and written with the delimited-text
// codec. Each returns the block's replacement, or none when the block is left
// as it is (the caller beeps where that is news to the user). Any thread.
namespace DelimitedText {

// Tab for a "tsv" file, comma for a "csv" one (the extension in any case);
// otherwise tab when the block's first line holds one, else comma.
QChar delimiterFor(const QString& fileExtension, const QString& block);

// The rows of the block, or none when a field holds a quote that does not
// open it: the codec would drop that quote, so the block cannot be written back
// as it was read.
std::optional<QList<QStringList>> rows(const QString& block, QChar delimiter);

// Pads every field to its column's width (UTF-16 units of the unquoted text),
// the last column included; rows get the missing fields. None for a table of
// one column or none.
std::optional<QString> aligned(const QString& block, QChar delimiter);
// Whether the first row names the columns rather than holding data: none of its
// fields is empty or number-like, and more columns tell it from the rows below
// than liken it to them. A column tells it apart when the fields below are all
// number-like (numbers, amounts, percentages, dates), or all of one length that
// the first row's field does not have; a column of one length the first row's
// field shares likens it. Columns of free text say nothing.
bool looksLikeHeader(const QList<QStringList>& table);
// A stable sort of the rows by the natural order of field `column` (1-based; a
// missing field is empty). A first row that looks like a header stays first.
std::optional<QString> sortedByColumn(const QString& block, QChar delimiter, qint64 column);
// The first row and the rows with a field containing `text`, any case. None
// for fewer than two rows.
std::optional<QString> filtered(const QString& block, QChar delimiter, const QString& text);

// The answer to the column prompt: an optional sign and decimal digits, nothing
// else, at least 1. Numbers beyond any row are accepted (they sort nothing).
std::optional<qint64> columnNumber(const QString& answer);

} // namespace DelimitedText
