#pragma once

#include <QString>
#include <QStringView>

// What Return inserts when auto-indent is on: the caret's line keeps its
// indentation on the new line, one unit more after an opening bracket, and a
// closing bracket right after the caret moves to a line of its own.
namespace AutoIndent {

// One indent unit: `tabWidth` spaces with soft tabs, else one tab character.
QString indentUnit(int tabWidth, bool useSoftTabs);

struct Insertion {
    QString text;
    // Where the caret goes, counted from the start of `text`.
    qsizetype caretOffset = 0;
};

// The text Return inserts at `caret` (clamped to the text) in `text`.
Insertion newlineInsertion(QStringView text, qsizetype caret, int tabWidth, bool useSoftTabs);

} // namespace AutoIndent
