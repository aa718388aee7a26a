#pragma once

#include "CompareFile.h"
#include "DiffResult.h"
#include "Ranges.h"
#include "SourceLines.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One side of a comparison: the file's source lines (what is compared and
// saved) and the aligned display of that side, where an empty filler row stands
// wherever the other side has a line this side lacks. The row map says which
// source line each display row shows (none for a filler).
//
// Invariants after every public operation: rowMap and lineRanges have the same
// length, at least 1; lineRanges are displayText's rows without the "\n" after
// them; the source lines named by rowMap are strictly increasing from top to
// bottom. The display is held as that one text: a row is a range of it, never
// a string of its own.
//
// Typed edits arrive as changes of the display text and are mapped back onto
// the source lines, filler rows that stay empty remaining fillers. Undo keeps
// snapshots of the source lines and row map: one per typing burst or per
// replacement, at most `maxUndoDepth`. Main thread only; shared, never copied.
class CompareDocument final {
public:
    using RowMap = std::vector<std::optional<qsizetype>>;

    static constexpr qsizetype maxUndoDepth = 100;

    CompareDocument();
    CompareDocument(const CompareDocument&) = delete;
    CompareDocument& operator=(const CompareDocument&) = delete;

    // The file last loaded or saved, without its text: the source lines hold it.
    const std::optional<CompareFile>& file() const { return m_file; }
    const QString& lineEnding() const { return m_lineEnding; }
    void setLineEnding(QString separator) { m_lineEnding = std::move(separator); }
    bool trailingNewline() const { return m_trailingNewline; }
    void setTrailingNewline(bool value) { m_trailingNewline = value; }
    const SourceLines& sourceLines() const { return m_sourceLines; }
    // Display row `row` (< displayLineCount()).
    QStringView displayLine(qsizetype row) const;
    // Every display row as a string of its own, made on each call.
    QStringList displayLines() const;
    const RowMap& rowMap() const { return m_rowMap; }
    const QString& displayText() const { return m_displayText; }
    const std::vector<UnitRange>& lineRanges() const { return m_lineRanges; }
    const DiffResult& diff() const { return m_diff; }
    bool isModified() const { return m_isModified; }

    // Called after undo or redo has restored a snapshot.
    std::function<void()> onRestore;

    // Taken from the file, with these values while there is none.
    std::optional<QUrl> url() const;
    QString displayName() const;     // ""
    QString encodingName() const;    // "UTF-8"
    QString lineEndingName() const;  // "LF"
    QString language() const;        // "txt"
    qint64 byteSize() const;         // 0
    bool isReadOnly() const;         // false

    qsizetype displayLineCount() const { return qsizetype(m_lineRanges.size()); }
    bool isEmpty() const { return m_sourceLines.isEmpty(); }

    // Shows a newly loaded file in source order; drops the diff, the undo
    // history and any open burst.
    void load(const CompareFile& file);
    // The same for a file a diff is about to align: the display stays one empty
    // row until applyDiff, so a large file's source order is never laid out.
    void loadForAlignment(CompareFile file);
    // Empties the document; the line ending and trailing-newline choice stay.
    void clear();
    // Adopts the file value a save returned: its line ending and trailing
    // newline, and not modified. Lines, display and undo history stay; an undo or
    // redo past the save then leaves the side modified, as its lines differ from
    // the file's.
    void markSaved(const CompareFile& file);

    // Aligns the display to `diff` as seen from `side`; a row naming a line this
    // side does not have shows empty. True when the display lines or the row
    // map changed. The diff this side already shows, with nothing changed since,
    // is not laid out again (false).
    bool applyDiff(const DiffResult& diff, DiffSide side);

    // The text to write: empty for no lines, else the lines joined with
    // lineEnding plus one more when trailingNewline (so one empty line with a
    // trailing newline is one line ending, as the file it was read from held).
    QString serializedText() const;
    // The source lines of `range`, clamped to the lines there are.
    QStringList text(IndexRange range) const;

    // The first display row showing source line `forSourceLine`.
    std::optional<qsizetype> displayRow(qsizetype forSourceLine) const;
    // The source line display row `forDisplayRow` shows; none for a filler row.
    std::optional<qsizetype> sourceLine(qsizetype forDisplayRow) const;
    std::optional<UnitRange> displayCharacterRange(qsizetype forRow) const;

    // Maps a change the pane made to its text onto the source lines. `newText`
    // is the pane's whole text, `editedRange` the range of it that changed (as
    // the text storage reports it; a wider range is fine) and `changeInLength`
    // the change of the text's length. A range that cannot describe the change
    // (UnitRange::notFound, past the text, a negative length, lengths that do
    // not add up, carriage returns folded away, rows that would not line up
    // with the text after them) is recovered by comparing old and new text.
    // True when the document changed; false leaves it as it was and the pane
    // should show displayText again.
    bool applyDisplayEdit(const QString& newText, UnitRange editedRange, qsizetype changeInLength);

    // Replaces source lines (clamped to the lines there are) by `lines`, which
    // hold no line breaks, as one undo step, and shows the side in plain source
    // order until the next diff.
    void replaceSourceLines(IndexRange range, const QStringList& lines);
    // The same replacement, one undo step, then aligned at once to `alignment`
    // (a diff of the new lines) as seen from `side`, so that a large side's
    // display is built once instead of in source order first.
    void replaceSourceLines(IndexRange range, const QStringList& lines, const DiffResult& alignment, DiffSide side);

    // The pane opens a burst before a change and closes it after a pause; a
    // burst that changed something becomes one undo step.
    void beginEditBurst();
    void endEditBurst();

    // Both close an open burst first. False when there is nothing to take.
    bool undo();
    bool redo();
    bool canUndo() const { return m_burstStart.has_value() || !m_undoStack.empty(); }
    bool canRedo() const { return !m_redoStack.empty(); }

    // CR LF and lone CR become LF; a text without CR comes back as it is.
    static QString normalizeNewlines(const QString& text);
    // Every "\n" separates two rows, a final one included; "" gives one row.
    static QStringList splitDisplayLines(const QString& text);

    // The recovered edit between two texts: the range in `newText` between
    // their common prefix and common suffix, and the change in length.
    struct InferredEdit {
        UnitRange range;
        qsizetype changeInLength = 0;
    };
    static InferredEdit inferEdit(const QString& oldText, const QString& newText);

    qint64 versionForTesting() const { return m_version; }
    qsizetype undoDepthForTesting() const { return qsizetype(m_undoStack.size()); }
    qsizetype redoDepthForTesting() const { return qsizetype(m_redoStack.size()); }

private:
    struct Snapshot {
        SourceLines lines;
        RowMap rowMap;
        bool modified = false;
        qint64 version = 0;
    };

    // The rows a display edit replaces and the stretch of the new text that
    // replaces them.
    struct EditedRows {
        qsizetype first = 0;
        qsizetype last = 0;
        qsizetype segmentStart = 0;
        qsizetype segmentEnd = 0;
        bool matchesTail = true;
    };

    std::optional<EditedRows> locateEdit(const QString& text, UnitRange editedRange, qsizetype changeInLength) const;
    // The source lines replaced as one undo step; the display is left to the caller.
    void replaceSourceLinesOnly(IndexRange range, const QStringList& lines);
    Snapshot snapshot() const;
    void pushUndo(Snapshot snapshot);
    bool takeStep(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
    void restore(const Snapshot& snapshot);
    void takeFile(CompareFile file);
    void showNothing();
    void resetDisplayToSource();
    // Lays out displayText and lineRanges from the row map and the source lines.
    void displayFromRowMap();
    void resetHistory();

    std::optional<CompareFile> m_file;
    QString m_lineEnding = QStringLiteral("\n");
    bool m_trailingNewline = true;
    SourceLines m_sourceLines;
    // The lines as the file last loaded or saved holds them: undo and redo leave
    // the side modified exactly when its lines differ from these.
    SourceLines m_savedLines;
    RowMap m_rowMap{std::nullopt};
    QString m_displayText;
    std::vector<UnitRange> m_lineRanges{UnitRange{0, 0}};
    DiffResult m_diff;
    bool m_isModified = false;
    qint64 m_version = 0;
    // The side and version at which m_diff was last laid out.
    std::optional<DiffSide> m_alignedSide;
    qint64 m_alignedVersion = -1;
    std::optional<Snapshot> m_burstStart;
    std::vector<Snapshot> m_undoStack;
    std::vector<Snapshot> m_redoStack;
};
