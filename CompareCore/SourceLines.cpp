/*
 * Holds lines as views into whole texts and edits the list of views, never the characters.
 * Splitting or appending stores a text first and then takes views of it, so the views point into
 * storage this value keeps. Changes to the list go through ownLines(), which detaches it from
 * copies, and replace() ends by joining the texts again once too many have gathered.
 */
#include "SourceLines.h"

#include "DiffNormalizer.h"

#include <algorithm>

SourceLines::SourceLines(const QStringList& lines)
{
    // An empty list must stop here: joined, it gives an empty text, which append() would store as
    // one empty line.
    if (lines.isEmpty())
        return;
    ownLines().reserve(std::size_t(lines.size()));
    append(lines.join(u'\n'));
}

SourceLines SourceLines::split(const QString& text)
{
    SourceLines lines;
    lines.m_texts.push_back(DiffNormalizer::withLineFeeds(text));
    lines.m_lines = std::make_shared<std::vector<QStringView>>(DiffNormalizer::lineViews(lines.m_texts.back()));
    return lines;
}

std::vector<QStringView>& SourceLines::ownLines()
{
    if (!m_lines)
        m_lines = std::make_shared<std::vector<QStringView>>();
    else if (m_lines.use_count() > 1)
        m_lines = std::make_shared<std::vector<QStringView>>(*m_lines);
    return *m_lines;
}

void SourceLines::append(QString text)
{
    // Every line of a joined text, the empty ones at its ends included.
    const QString& kept = m_texts.emplace_back(std::move(text));
    // The view refers to the string's character data, which stays put when m_texts grows and moves
    // its QString objects.
    const QStringView view = kept;
    std::vector<QStringView>& lines = ownLines();
    qsizetype start = 0;
    while (true) {
        const qsizetype end = view.indexOf(u'\n', start);
        lines.push_back(view.sliced(start, (end < 0 ? view.size() : end) - start));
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
    // The lower bound is the clamped `from`, so a reversed range is empty: 5 to 2 of 10 lines
    // becomes 5 to 5.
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
    const std::span<const QStringView> addedLines = added.views();
    std::vector<QStringView>& own = ownLines();
    // In place where the counts allow, so that typing inside one line of a
    // long file does not shift the others.
    const auto removed = std::size_t(to - from);
    // Replacing 2 lines by 3 overwrites 2 views and inserts 1; replacing 3 by 1 overwrites 1 and
    // erases 2.
    const std::size_t common = std::min(removed, addedLines.size());
    const auto at = own.begin() + from;
    std::copy_n(addedLines.begin(), common, at);
    if (removed > common)
        own.erase(at + std::ptrdiff_t(common), at + std::ptrdiff_t(removed));
    else
        own.insert(at + std::ptrdiff_t(common), addedLines.begin() + std::ptrdiff_t(common), addedLines.end());
    // With no new lines `added` has no text, so front() would be invalid. Otherwise its single
    // text moves here and keeps the copied views valid.
    if (!lines.isEmpty())
        m_texts.push_back(std::move(added.m_texts.front()));
    compactIfFragmented();
}

void SourceLines::clear()
{
    m_texts.clear();
    m_lines.reset();
}

void SourceLines::compactIfFragmented()
{
    if (m_texts.size() <= maxTexts)
        return;
    qsizetype length = 0;
    for (const QStringView line : views())
        length += line.size() + 1;
    QString joined;
    joined.reserve(length);
    for (qsizetype index = 0; index < size(); ++index) {
        if (index > 0)
            joined += u'\n';
        joined += line(index);
    }
    // Read before clear(), since appending an empty text would turn no lines into one empty line.
    const bool empty = isEmpty();
    clear();
    if (!empty)
        append(std::move(joined));
}

bool operator==(const SourceLines& left, const SourceLines& right)
{
    return std::ranges::equal(left.views(), right.views());
}

bool operator==(const SourceLines& left, const QStringList& right)
{
    return std::ranges::equal(left.views(), right, [](QStringView line, const QString& other) { return line == other; });
}
