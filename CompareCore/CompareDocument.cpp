/*
 * Loads, clears, saves and aligns one side of a comparison, and answers what it shows. The source
 * lines and the row map are the state, and displayFromRowMap derives the display text and its
 * ranges from them, so code here that changes either runs it afterwards. Loading goes through
 * takeFile, then lays out either the source order or a single empty row that waits for applyDiff.
 * The version counter ties a laid-out diff to the lines it was laid out for.
 */
#include "CompareDocument.h"

#include "DiffNormalizer.h"

#include <algorithm>

CompareDocument::CompareDocument() = default;

std::optional<QUrl> CompareDocument::url() const
{
    return m_file ? m_file->url : std::nullopt;
}

QString CompareDocument::displayName() const
{
    return m_file ? m_file->displayName : QString();
}

QString CompareDocument::encodingName() const
{
    return m_file ? m_file->encodingName : QStringLiteral("UTF-8");
}

QString CompareDocument::lineEndingName() const
{
    return m_file ? m_file->lineEndingName : QStringLiteral("LF");
}

QString CompareDocument::language() const
{
    return m_file ? m_file->language : QStringLiteral("txt");
}

qint64 CompareDocument::byteSize() const
{
    return m_file ? m_file->byteSize : 0;
}

bool CompareDocument::isReadOnly() const
{
    return m_file ? m_file->isReadOnly : false;
}

void CompareDocument::load(const CompareFile& file)
{
    takeFile(file);
    resetDisplayToSource();
}

void CompareDocument::loadForAlignment(CompareFile file)
{
    takeFile(std::move(file));
    showNothing();
}

void CompareDocument::takeFile(CompareFile file)
{
    m_file = std::move(file);
    m_sourceLines = SourceLines::split(m_file->text);
    // The lines are the text from here on: a second copy of a large file would
    // double what the comparison holds.
    m_file->text = QString();
    m_savedLines = m_sourceLines;
    m_lineEnding = m_file->lineEnding;
    m_trailingNewline = m_file->hasTrailingNewline;
    m_diff = DiffResult::empty();
    m_isModified = false;
    resetHistory();
    // A new version makes applyDiff lay out the next diff even when it equals the one shown
    // before.
    ++m_version;
}

void CompareDocument::showNothing()
{
    // One filler row rather than none, since the row map and the ranges must not be empty.
    m_rowMap.assign(1, std::nullopt);
    displayFromRowMap();
}

void CompareDocument::clear()
{
    m_file.reset();
    m_sourceLines.clear();
    m_savedLines.clear();
    showNothing();
    m_diff = DiffResult::empty();
    m_isModified = false;
    resetHistory();
    ++m_version;
}

void CompareDocument::markSaved(const CompareFile& file)
{
    m_file = file;
    m_file->text = QString();
    m_lineEnding = file.lineEnding;
    m_trailingNewline = file.hasTrailingNewline;
    m_isModified = false;
    // The version stays, as the lines did not change: the diff already shown still counts as laid
    // out, and an open burst without edits still adds no undo step.
    m_savedLines = m_sourceLines;
}

bool CompareDocument::applyDiff(const DiffResult& diff, DiffSide side)
{
    // Edits raise the version without touching m_diff, so after typing even an equal diff is laid
    // out again and brings its filler rows back.
    if (m_alignedSide == side && m_alignedVersion == m_version && diff == m_diff)
        return false;
    m_alignedSide = side;
    m_alignedVersion = m_version;
    m_diff = diff;
    RowMap rowMap;
    rowMap.reserve(diff.rows.size());
    for (const DiffRow& row : diff.rows)
        rowMap.push_back(side == DiffSide::left ? row.leftLine : row.rightLine);
    if (rowMap.empty())
        rowMap.push_back(std::nullopt);

    const bool rowMapChanged = rowMap != m_rowMap;
    // Cheap to keep: QString shares its data, and displayFromRowMap builds a new string instead of
    // changing this one.
    const QString oldDisplayText = m_displayText;
    m_rowMap = std::move(rowMap);
    displayFromRowMap();
    // With the same rows, the same text means the same lines.
    return rowMapChanged || m_displayText != oldDisplayText;
}

QString CompareDocument::serializedText() const
{
    // One empty line is a line all the same: with a trailing newline it is a
    // file holding one line break, and saves as one.
    const qsizetype count = m_sourceLines.size();
    if (count == 0)
        return {};
    // One separator is counted per line, which is exact with a trailing newline and one too many
    // without: "a" and "b" joined by CR LF reserve 6 units and use 4 or 6.
    qsizetype length = 0;
    for (const QStringView line : m_sourceLines.views())
        length += line.size() + m_lineEnding.size();
    QString joined;
    joined.reserve(length);
    for (qsizetype index = 0; index < count; ++index) {
        if (index > 0)
            joined += m_lineEnding;
        joined += m_sourceLines.line(index);
    }
    if (m_trailingNewline)
        joined += m_lineEnding;
    return joined;
}

QStringList CompareDocument::text(IndexRange range) const
{
    if (range.isEmpty())
        return {};
    return m_sourceLines.slice(range.lowerBound, range.upperBound);
}

std::optional<qsizetype> CompareDocument::displayRow(qsizetype forSourceLine) const
{
    // A filler never matches, because an empty optional differs from every number.
    for (std::size_t row = 0; row < m_rowMap.size(); ++row) {
        if (m_rowMap[row] == forSourceLine)
            return qsizetype(row);
    }
    return std::nullopt;
}

std::optional<qsizetype> CompareDocument::sourceLine(qsizetype forDisplayRow) const
{
    if (forDisplayRow < 0 || forDisplayRow >= qsizetype(m_rowMap.size()))
        return std::nullopt;
    return m_rowMap[std::size_t(forDisplayRow)];
}

std::optional<UnitRange> CompareDocument::displayCharacterRange(qsizetype forRow) const
{
    if (forRow < 0 || forRow >= qsizetype(m_lineRanges.size()))
        return std::nullopt;
    return m_lineRanges[std::size_t(forRow)];
}

QString CompareDocument::normalizeNewlines(const QString& text)
{
    if (!text.contains(u'\r'))
        return text;
    QString normalized = text;
    // The pairs go first; replacing lone CRs before them would turn one CR LF into two line feeds.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    return normalized;
}

QStringList CompareDocument::splitDisplayLines(const QString& text)
{
    if (text.isEmpty())
        return QStringList{QString()};
    return normalizeNewlines(text).split(u'\n');
}

void CompareDocument::resetDisplayToSource()
{
    const qsizetype count = m_sourceLines.size();
    m_rowMap.clear();
    m_rowMap.reserve(std::size_t(std::max<qsizetype>(count, 1)));
    for (qsizetype line = 0; line < count; ++line)
        m_rowMap.push_back(line);
    if (count == 0)
        m_rowMap.push_back(std::nullopt);
    displayFromRowMap();
}

void CompareDocument::displayFromRowMap()
{
    // Both passes below use this lookup, so the length reserved and the text built treat a filler
    // or an out-of-range line alike, as empty.
    const auto shownLine = [&](const std::optional<qsizetype>& entry) {
        const bool shown = entry && *entry >= 0 && *entry < m_sourceLines.size();
        return shown ? m_sourceLines.line(*entry) : QStringView();
    };
    qsizetype length = 0;
    for (const auto& entry : m_rowMap)
        length += shownLine(entry).size() + 1;
    QString text;
    text.reserve(length);
    m_lineRanges.clear();
    m_lineRanges.reserve(std::max<std::size_t>(m_rowMap.size(), 1));
    for (const auto& entry : m_rowMap) {
        // The line feed goes between rows only, and it is added before the range is taken so that
        // no range includes it. Rows "ab", filler, "c" give "ab\n\nc" with ranges {0,2}, {3,0} and
        // {4,1}.
        if (!m_lineRanges.empty())
            text += u'\n';
        const QStringView line = shownLine(entry);
        m_lineRanges.push_back(UnitRange{text.size(), line.size()});
        text += line;
    }
    if (m_lineRanges.empty())
        m_lineRanges.push_back(UnitRange{0, 0});
    m_displayText = std::move(text);
}

QStringView CompareDocument::displayLine(qsizetype row) const
{
    const UnitRange range = m_lineRanges[std::size_t(row)];
    // The view points into m_displayText, so it must not be kept across a change of the display.
    return QStringView(m_displayText).sliced(range.location, range.length);
}

QStringList CompareDocument::displayLines() const
{
    QStringList lines;
    lines.reserve(displayLineCount());
    for (qsizetype row = 0; row < displayLineCount(); ++row)
        lines.append(displayLine(row).toString());
    return lines;
}
