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
    m_sourceLines = DiffNormalizer::splitLines(m_file->text);
    // The lines are the text from here on: a second copy of a large file would
    // double what the comparison holds.
    m_file->text = QString();
    m_savedLines = m_sourceLines;
    m_lineEnding = m_file->lineEnding;
    m_trailingNewline = m_file->hasTrailingNewline;
    m_diff = DiffResult::empty();
    m_isModified = false;
    resetHistory();
    ++m_version;
}

void CompareDocument::showNothing()
{
    m_rowMap.assign(1, std::nullopt);
    m_displayLines = QStringList{QString()};
    rebuildDisplayCache();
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
    m_savedLines = m_sourceLines;
}

bool CompareDocument::applyDiff(const DiffResult& diff, DiffSide side)
{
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
    const QStringList oldDisplayLines = m_displayLines;
    m_rowMap = std::move(rowMap);
    displayLinesFromRowMap();
    const bool changed = rowMapChanged || m_displayLines != oldDisplayLines;
    rebuildDisplayCache();
    return changed;
}

QString CompareDocument::serializedText() const
{
    if (m_sourceLines.isEmpty() || (m_sourceLines.size() == 1 && m_sourceLines.front().isEmpty()))
        return {};
    return DiffNormalizer::joinLines(m_sourceLines, m_lineEnding, m_trailingNewline);
}

QStringList CompareDocument::text(IndexRange range) const
{
    if (range.isEmpty())
        return {};
    const qsizetype count = m_sourceLines.size();
    const qsizetype lower = std::clamp<qsizetype>(range.lowerBound, 0, count);
    const qsizetype upper = std::clamp<qsizetype>(range.upperBound, lower, count);
    return m_sourceLines.mid(lower, upper - lower);
}

std::optional<qsizetype> CompareDocument::displayRow(qsizetype forSourceLine) const
{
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
    m_displayLines = count > 0 ? m_sourceLines : QStringList{QString()};
    rebuildDisplayCache();
}

void CompareDocument::displayLinesFromRowMap()
{
    QStringList lines;
    lines.reserve(qsizetype(m_rowMap.size()));
    for (const auto& entry : m_rowMap) {
        const bool shown = entry && *entry >= 0 && *entry < m_sourceLines.size();
        lines.append(shown ? m_sourceLines[*entry] : QString());
    }
    if (lines.isEmpty())
        lines.append(QString());
    m_displayLines = std::move(lines);
}

void CompareDocument::rebuildDisplayCache()
{
    m_displayText = m_displayLines.join(u'\n');
    m_lineRanges.clear();
    m_lineRanges.reserve(std::size_t(m_displayLines.size()));
    qsizetype start = 0;
    for (const QString& line : m_displayLines) {
        m_lineRanges.push_back(UnitRange{start, line.size()});
        start += line.size() + 1;
    }
}
