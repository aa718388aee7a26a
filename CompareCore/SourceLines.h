#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <span>
#include <vector>

// The lines of one side of a comparison, each a view of a text kept whole:
// a file's decoded text is held once and its lines point into it, instead of
// one string per line (on a large file those strings cost more than the text
// and most of the time it takes to load). Lines an edit brings in are joined
// into a text of their own. A value: copies share the texts and the views of
// the lines until one of them changes its lines, which then takes views of its
// own (16 bytes a line), so a copy kept as the saved lines, as an undo step or
// for a diff on another thread costs nothing until then. The texts are never
// written to, so the views stay valid for as long as any copy holds them.
class SourceLines {
public:
    SourceLines() = default;
    // Each string one line; none may hold a line break.
    explicit SourceLines(const QStringList& lines);
    // The lines of `text` as DiffNormalizer::splitLines splits it; the text
    // is kept, not copied, unless it has carriage returns to fold.
    static SourceLines split(const QString& text);

    qsizetype size() const { return m_lines ? qsizetype(m_lines->size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    // Line `index` (< size()) without its ending.
    QStringView line(qsizetype index) const { return (*m_lines)[std::size_t(index)]; }
    // The same as a string of its own; the empty string past the lines.
    QString value(qsizetype index) const;
    std::span<const QStringView> views() const
    {
        return m_lines ? std::span<const QStringView>(*m_lines) : std::span<const QStringView>();
    }
    QStringList toStringList() const;
    // Lines [from, to), clamped to the lines there are.
    QStringList slice(qsizetype from, qsizetype to) const;
    // Replaces lines [from, to) (from <= to <= size()) by `lines`.
    void replace(qsizetype from, qsizetype to, const QStringList& lines);
    void clear();

    friend bool operator==(const SourceLines& left, const SourceLines& right);
    friend bool operator==(const SourceLines& left, const QStringList& right);

private:
    void append(QString text);
    // The views, this value's own from here on; copies keep theirs.
    std::vector<QStringView>& ownLines();
    // Edits leave texts behind that few or no lines still show; past this
    // many texts the lines are joined into one again.
    static constexpr std::size_t maxTexts = 32;
    void compactIfFragmented();

    std::vector<QString> m_texts;
    // None for no lines; shared with copies, never changed while shared.
    std::shared_ptr<std::vector<QStringView>> m_lines;
};
