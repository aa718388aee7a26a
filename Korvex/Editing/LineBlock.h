#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The line commands as pure functions over a block of whole lines: the text of
// the lines under a selection, ending with the last line's LF when it has one
// (empty on the empty last line of a text). Each returns the block's
// replacement. Qt Core and ICU only; any thread.
namespace LineBlock {

// A block split at every LF. A final LF is not a line of its own: it sets
// `trailingNewline`. An empty block is one empty line without a final LF.
struct Lines {
    QStringList lines;
    bool trailingNewline = false;

    static Lines read(const QString& block);
    // The lines joined with LF, plus one LF when `trailingNewline`.
    QString text() const;
};

// Stable sorts by the natural order people expect of file lists: case- and
// width-insensitive first, digit runs by value, then a fixed order between lines
// that differ only in case or width. Descending is not the reverse of
// ascending: lines the order finds equal keep their order both ways.
QString sortedAscending(const QString& block);
QString sortedDescending(const QString& block);
QString reversed(const QString& block);
// Later repeats go; exact comparison, except that canonically equivalent
// Unicode counts as equal.
QString unique(const QString& block);
// Trims spaces and tabs off every line, drops the empty ones, joins the rest
// with one space.
QString joined(const QString& block);
// The lines, then the lines again, always ending with an LF.
QString duplicated(const QString& block);

} // namespace LineBlock
