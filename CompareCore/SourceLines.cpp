#include "SourceLines.h"

#include "DiffNormalizer.h"

#include <algorithm>

SourceLines::SourceLines(const QStringList& lines)
{
    m_lines.reserve(std::size_t(lines.size()));
    append(lines.join(u'\n'));
    if (lines.isEmpty())
        m_lines.clear();
}

SourceLines SourceLines::split(const QString& text)
{
    SourceLines lines;
    lines.m_texts.push_back(DiffNormalizer::withLineFeeds(text));
    lines.m_lines = DiffNormalizer::lineViews(lines.m_texts.back());
    return lines;
}

void SourceLines::append(QString text)
{
    // Every line of a joined text, the empty ones at its ends included.
    const QString& kept = m_texts.emplace_back(std::move(text));
    const QStringView view = kept;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = view.indexOf(u'\n', start);
        m_lines.push_back(view.sliced(start, (end < 0 ? view.size() : end) - start));
        if (end < 0)
            break;
        start = end + 1;
    }
}

QString SourceLines::value(qsizetype index) const
{
    return index >= 0 && index < size() ? line(index).toString() : QString();
}

QStringList SourceLines::toStringList() const
{
    return slice(0, size());
}

QStringList SourceLines::slice(qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, size());
    to = std::clamp<qsizetype>(to, from, size());
    QStringList lines;
    lines.reserve(to - from);
    for (qsizetype index = from; index < to; ++index)
        lines.append(line(index).toString());
    return lines;
}

void SourceLines::replace(qsizetype from, qsizetype to, const QStringList& lines)
{
    SourceLines added(lines);
    // In place where the counts allow, so that typing inside one line of a
    // long file does not shift the others.
    const auto removed = std::size_t(to - from);
    const std::size_t common = std::min(removed, added.m_lines.size());
    const auto at = m_lines.begin() + from;
    std::copy_n(added.m_lines.begin(), common, at);
    if (removed > common)
        m_lines.erase(at + std::ptrdiff_t(common), at + std::ptrdiff_t(removed));
    else
        m_lines.insert(at + std::ptrdiff_t(common), added.m_lines.begin() + std::ptrdiff_t(common), added.m_lines.end());
    if (!lines.isEmpty())
        m_texts.push_back(std::move(added.m_texts.front()));
    compactIfFragmented();
}

void SourceLines::clear()
{
    m_texts.clear();
    m_lines.clear();
}

void SourceLines::compactIfFragmented()
{
    if (m_texts.size() <= maxTexts)
        return;
    qsizetype length = 0;
    for (const QStringView line : m_lines)
        length += line.size() + 1;
    QString joined;
    joined.reserve(length);
    for (std::size_t index = 0; index < m_lines.size(); ++index) {
        if (index > 0)
            joined += u'\n';
        joined += m_lines[index];
    }
    const bool empty = m_lines.empty();
    clear();
    append(std::move(joined));
    if (empty)
        m_lines.clear();
}

bool operator==(const SourceLines& left, const SourceLines& right)
{
    return std::ranges::equal(left.m_lines, right.m_lines);
}

bool operator==(const SourceLines& left, const QStringList& right)
{
    return std::ranges::equal(left.m_lines, right, [](QStringView line, const QString& other) { return line == other; });
}
