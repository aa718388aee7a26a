#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// The folded rendering of a text: every folded range replaced by one
// placeholder line, with a map from each display unit back to the offset in the
// full text it stands for. A pure value, built without any view.
struct FoldedDisplay {
    QString text;
    // One entry per UTF-16 unit of `text`, non-decreasing. A placeholder's first
    // unit stands for its fold's start, its other units for the end of the
    // fold's last line.
    QList<qsizetype> displayToOriginal;
    QList<Platform::TextRange> applied;  // the folds shown, ascending, none overlapping
    qsizetype caret = 0;                 // the display offset for the caret asked for
    // The file's 1-based line number of each display line: a placeholder line
    // shows the number of the first line it hides.
    QList<qsizetype> lineNumbers;

    // Builds the display of `original` with `ranges` folded. Ranges that are
    // empty, overlap an earlier one (in location order) or reach past the text
    // are dropped. `caretOriginal` is clamped to the text; it lands on the first
    // display unit standing for an offset at or after it. A placeholder ends
    // with a line feed unless its fold stops right before a line's end (or the
    // text's), so that the display shows no blank line the file lacks.
    static FoldedDisplay build(const QString& original, QList<Platform::TextRange> ranges, qsizetype caretOriginal);

    // The placeholder line's text for a hidden text (without its line feed):
    // "…  [已折疊 %d 行]" in the language in force.
    static QString placeholderText(QStringView hidden);
    // The lines a hidden text spans: its line feeds plus one, a final line feed
    // starting no further line.
    static qsizetype hiddenLineCount(QStringView hidden);

    // The offset in the full text that a display offset stands for.
    qsizetype originalOffset(qsizetype displayOffset, qsizetype originalLength) const;
};

// Which block a fold command folds. Returns none when it refuses (no block, an
// empty block, or one overlapping a fold already applied).
struct FoldBlockChoice {
    QStringView source;                          // the full text
    Platform::TextRange selection;               // the display selection
    qsizetype caret = 0;                         // caret in the full text
    bool foldsActive = false;
    std::vector<Platform::TextRange> candidates; // fold ranges of the language, ascending
    QList<Platform::TextRange> folded;           // folds already applied

    // A block from the language's ranges folds only what follows its first
    // line: the line that opens it (a function's signature, an `if`) stays in
    // view, whatever the range covers.
    std::optional<Platform::TextRange> choose() const;

private:
    // The candidate without its first line; none for a range on one line.
    std::optional<Platform::TextRange> bodyOf(Platform::TextRange candidate) const;
    std::optional<Platform::TextRange> braceBlock() const;
};
